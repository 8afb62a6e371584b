// Record input and output through open handles: reading records with $/,
// printing with $, and $\, end-of-file tests and positioning.
#pragma once

#include <cstdio>

#include "base/link.h"

// Writes one value as print does ($# applied to numbers when set); false
// when writing failed or left the stream in error.
bool do_print(SV *sv, FILE *fp) VESK_LINK(do_print);
// The engine of readline, rcatline and glob: reads from last_read_glob.
OP *do_readline() VESK_LINK(do_readline);
// True at end of file (or for no handle at all); eof() moves on to the next
// ARGV file.
bool do_eof(GV *gv) VESK_LINK(do_eof);
IV do_tell(GV *gv) VESK_LINK(do_tell);
bool do_seek(GV *gv, IV pos, int whence) VESK_LINK(do_seek);

// The separator the record readers use.  input_record_separator and
// default_record_separator each hold a count of their value, so every
// replacement goes through these.
// Installs `owned` (whose count passes to the reader) and releases the old one.
void replace_input_separator(SV *owned) VESK_LINK(replace_input_separator);
// The readers go back to the separator $/ was last given (or -0 set).
void use_default_separator() VESK_LINK(use_default_separator);
// Puts the current separator back, with its count, when the scope is left.
void save_input_separator() VESK_LINK(save_input_separator);
