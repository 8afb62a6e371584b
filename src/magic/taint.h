// Taint checks: values from outside the program carry a mark, and
// operations that act on the world refuse to run on marked data.
#pragma once

#include "base/link.h"
#include "values/sv.h"

// True when the value carries the taint mark.
bool sv_is_tainted(SV *sv) VESK_LINK(sv_is_tainted);
// Fails (or warns under -U with -w) when taint checks are on and the
// current expression used tainted data; `fmt` takes `name` and the reason.
void taint_proper(const char *fmt, const char *name) VESK_LINK(taint_proper);
// taint_proper with "Insecure dependency in %s%s", after noting the taint
// of the operands between `first` and `last` (inclusive).
void taint_operands(const char *name, SV **first, SV **last) VESK_LINK(taint_operands);
// Checks $ENV{PATH} and $ENV{IFS} before a command is run.
void taint_env() VESK_LINK(taint_env);
// Marks a PATH element record whose list names a directory others can
// change (a relative entry, or one writable by anyone).
void note_insecure_path(MG *record, const char *path) VESK_LINK(note_insecure_path);
void taint_init() VESK_LINK(taint_init);
