// Report formats: picture compilation, formline and write.
#pragma once

#include "base/link.h"
#include "values/sv.h"

// Where formline appends: the body accumulator ($^A), or the top-of-page
// accumulator while a page header runs.
extern SV *format_accumulator VESK_LINK(format_accumulator);

// Compiles a picture in place: its codes are kept in its own buffer after
// the text, so every later formline of the same picture reuses them.
void format_compile(SV *picture) VESK_LINK(format_compile);

// Starts running a format as a call: pushes its context, switches to its
// pad and makes `gv` the default output handle.  Returns its first op.
OP *format_start(CV *cv, GV *gv, OP *return_op) VESK_LINK(format_start);
