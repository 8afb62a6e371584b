// Record input and output through open handles: reading records with $/,
// printing with $, and $\, end-of-file tests and positioning.
#pragma once

#include <cstdio>

#include "driver/link.h"

// Writes one value as print does ($# applied to numbers when set); false
// when writing failed or left the stream in error.
bool do_print(SV *sv, FILE *fp) VESK_LINK(do_print);
// The engine of readline, rcatline and glob: reads from last_read_glob.
OP *do_readline() VESK_LINK(do_readline);
// Makes `separator` (whose reference the call takes over) the record
// separator until the current scope ends; the one in force is then put back
// and the replacement released.
void save_record_separator(SV *separator) VESK_LINK(save_record_separator);
// True at end of file (or for no handle at all); eof() moves on to the next
// ARGV file.
bool do_eof(GV *gv) VESK_LINK(do_eof);
IV do_tell(GV *gv) VESK_LINK(do_tell);
bool do_seek(GV *gv, IV pos, int whence) VESK_LINK(do_seek);
