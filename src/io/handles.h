// File handles: opening a glob's handle from a mode-and-name string or with
// explicit flags, closing it, and the handle state shared by the I/O
// operations (the default output handle and the output separators).
//
// A handle is the I/O value in a glob's slot record; its streams are C
// library streams.  A read-only handle has only in_stream; a writable one
// has out_stream too (the same stream, except for sockets and character
// devices, which get a second stream on the same descriptor).
#pragma once

#include <cstdio>

#include "base/link.h"

// The glob print and write go to when no handle is named; holds one count.
extern GV *default_output VESK_LINK(default_output);
// $, and $# (null when unset); $\ is output_record_separator (switches.h).
extern char *output_field_separator VESK_LINK(output_field_separator);
extern STRLEN output_field_separator_length VESK_LINK(output_field_separator_length);
extern char *numeric_output_format VESK_LINK(numeric_output_format);

// Opens the handle of `gv` (creating its I/O value).  With `raw` the name is
// a path opened with open(2) flags and permissions; otherwise `name` is a
// mode string of `len` bytes ("<f", ">f", ">>f", "+<f", "|cmd", "cmd|",
// ">&H", "<&=3", "-", ...).  `supplied_fp` serves a bare "&" duplication.
// False on failure, with errno telling why; the handle is then as it was
// when its descriptor was kept for reuse, else closed.
bool do_open(GV *gv, const char *name, STRLEN len, bool raw, int raw_flags, int raw_mode, FILE *supplied_fp)
    VESK_LINK(do_open);
// The three-argument open: `mode` is one of "<", ">", ">>", "+<", "+>",
// "+>>" (with optional I/O layers, which change nothing), and the name in
// args[0] is used as it is; "-|" and "|-" run the command args[0] through
// the shell, or the list of args[0..nargs-1] directly; a mode ending in "&"
// or "&=" duplicates the handle or descriptor args[0].  An unknown mode is
// fatal.
bool do_open_with_mode(GV *gv, const char *mode, STRLEN mode_len, SV **args, int nargs) VESK_LINK(do_open_with_mode);
// Closes the streams of a handle (waiting for a pipe's child); false when
// it was not open or closing failed.
bool io_close(IO *io) VESK_LINK(io_close);
// Closes a glob's handle (null means ARGV); an explicit close also restarts
// the line and page counters.
bool do_close(GV *gv, bool explicit_close) VESK_LINK(do_close);
// Makes `gv` the default output handle (counts move with it).
void set_default_output(GV *gv) VESK_LINK(set_default_output);

// Installs the handle-body release used when an I/O value is freed; called
// once at interpreter construction, before any handle exists.
void io_init() VESK_LINK(io_init);
