// The empty file handle's files: the next file of @ARGV, opened on the
// ARGV handle (with in-place editing when $^I is set).
#pragma once

#include <cstdio>

#include "driver/link.h"

// Closes out the previous in-place file and opens the next file of @ARGV
// on `gv`'s handle; returns its input stream, or null when @ARGV is done.
FILE *next_argv_file(GV *gv) VESK_LINK(next_argv_file);
