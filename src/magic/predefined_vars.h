// The special variables: state that only they reach, and the start-up
// that installs their magic callbacks.
#pragma once

#include "base/link.h"

// $^A: the body format accumulator (created on first assignment).
extern SV *format_accumulator_value VESK_LINK(format_accumulator_value);
// $^D: the debug flags.
extern I32 special_debug_flags VESK_LINK(special_debug_flags);
// Identity changes collected while a list assignment runs (bit 1 real
// uid, 2 effective uid, 0x10 real gid, 0x20 effective gid); 0 otherwise.
extern I32 delayed_identity_changes VESK_LINK(delayed_identity_changes);
// The match saved while $^P turns the debugger flag off.
extern OP *debugger_saved_match VESK_LINK(debugger_saved_match);
// $: as formats read it.
extern char *format_line_break_characters VESK_LINK(format_line_break_characters);
// The value of $^A, where formline collects the lines of a report.
SV *body_accumulator() VESK_LINK(body_accumulator);
// An empty value of the kind formline collects into.
SV *new_accumulator() VESK_LINK(new_accumulator);

// Installs the get, set and length callbacks of the '\0' magic.
void predefined_vars_init() VESK_LINK(predefined_vars_init);
