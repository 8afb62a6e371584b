// Larger stream buffers for files and redirected standard streams.
#pragma once

#include <cstdio>

#include "base/link.h"

// Gives a stream on a regular file, pipe or other non-terminal a larger
// buffer than the C library's default, so bulk reading and writing makes
// fewer system calls.  Only a stream that has not buffered anything yet is
// changed; a terminal keeps its line buffering.
void give_large_buffer(FILE *fp) VESK_LINK(give_large_buffer);

// A stream reading a copy of `len` bytes, which close_stream frees.
FILE *open_string_stream(const char *bytes, size_t len) VESK_LINK(open_string_stream);

// Closes a stream as fclose does and releases the buffer it was given.
int close_stream(FILE *fp) VESK_LINK(close_stream);
