// Method resolution: methods found through @ISA and UNIVERSAL, cached in
// each class's own glob of that name.
#pragma once

#include "values/sv.h"

// Finds a method by inheritance, caching a hit found in a parent class.
GV *gv_find_method(HV *stash, const char *name, STRLEN len, I32 level) VESK_LINK(gv_find_method);
// Resolves a possibly qualified method name for a call (SUPER::, the
// silent import/unimport, AUTOLOAD); returns a glob, sv_yes or null.
SV *gv_resolve_method(HV *stash, const char *name) VESK_LINK(gv_resolve_method);
// The same, falling back to AUTOLOAD only when `autoload` is non-zero.
SV *gv_fetchmethod_autoload(HV *stash, const char *name, int autoload) VESK_LINK(gv_fetchmethod_autoload);
// The class destructor call installed as the values' destructor hook.
void call_destructor(SV *object) VESK_LINK(call_destructor);

// Declares a sub without a body in the glob (a forward declaration).
CV *declare_stub_sub(GV *gv) VESK_LINK(declare_stub_sub);
