// The pattern matcher: runs a compiled pattern's node program against a
// subject string and records where the match and its groups lie.
#pragma once

#include "base/link.h"

struct compiled_pattern;

// Searches [start, subject_end) for the leftmost match, returning 1 or 0.
// `subject_begin` is the start of the whole string (for ^, \b and $`);
// `min_end` (0 or 1) is the least offset from `start` a match may end at;
// `studied` is the subject value when it carries study tables, else null.
// With `keep_in_place` the group pointers refer to the caller's string,
// which the caller consumes at once; otherwise, when the pattern has groups
// or the program reads $& and its kin, the matcher keeps a private copy of
// what the match variables need (the whole subject when $`, $& or $' are
// in use, else only the span the groups cover).  A failed search leaves the
// groups of the previous successful match untouched.
int pattern_exec(compiled_pattern *rx, char *start, char *subject_end, char *subject_begin, I32 min_end,
                 SV *studied, int keep_in_place) VESK_LINK(pattern_exec);

// Where the last successful match began and ended, as offsets from the
// caller's subject_begin (valid whatever copy the groups were moved into).
extern I32 match_start_offset VESK_LINK(match_start_offset);
extern I32 match_end_offset VESK_LINK(match_end_offset);

// pattern_exec for a caller that has rewritten the byte before `start`
// (in-place substitution): `previous` is that byte's original value.
int pattern_exec_after(compiled_pattern *rx, char *start, char *subject_end, char *subject_begin, I32 min_end,
                       int keep_in_place, char previous) VESK_LINK(pattern_exec_after);

// Copies what the match variables of the last successful match need out of
// [subject_begin, subject_end) (the caller's string, about to change or to
// be freed) into the pattern's private copy, and re-points the groups there.
void pattern_keep_subject(compiled_pattern *rx) VESK_LINK(pattern_keep_subject);

// A pattern op is being freed: it leaves the list of once-only patterns
// `reset` re-arms, and stops being the current match.
void pattern_op_released(OP *o) VESK_LINK(pattern_op_released);
