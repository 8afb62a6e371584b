// The empty file handle's files: the next file of @ARGV, opened on the
// ARGV handle (with in-place editing when $^I is set).
#pragma once

#include <cstdio>

#include "base/link.h"

// Closes out the previous in-place file and opens the next file of @ARGV
// on `gv`'s handle; returns its input stream, or null when @ARGV is done.
FILE *next_argv_file(GV *gv) VESK_LINK(next_argv_file);
// `exec` replacing the process ends an unfinished in-place edit, keeping
// the original: its temporary is removed first, and the output moved to a
// new one when the exec fails and the edit goes on.
void inplace_edit_before_exec() VESK_LINK(inplace_edit_before_exec);
void inplace_edit_after_failed_exec() VESK_LINK(inplace_edit_after_failed_exec);
