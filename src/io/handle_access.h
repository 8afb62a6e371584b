// Small lookups shared by the handle and record operations.
#pragma once

#include <cstdio>

#include "compiler/op.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "values/sv.h"

// The handle of a glob, or null when the value is not a glob with one.
inline IO *glob_handle(SV *gv) {
    if (!gv || SvTYPE(gv) != SVt_GLOB || !GvGP(gv)) return nullptr;
    return GvIO(gv);
}

// The handle of the glob last read from, whose line count `$.` shows.
inline IO *last_read_handle() { return glob_handle(last_read_glob); }

inline FILE *handle_input(SV *gv) {
    IO *io = glob_handle(gv);
    return io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr;
}

// The unqualified name of the glob that created the slot record, as
// messages about a handle show it.
inline const char *effective_name(GV *gv) {
    GV *effective = GvGP(gv) && GvEGV(gv) ? GvEGV(gv) : gv;
    return GvNAME(effective);
}

// How many operands the argument checker found for the current op.
inline int op_arg_count() { return op->o_private & 15; }
