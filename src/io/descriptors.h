// Handles made from descriptors the system hands out (pipes, sockets,
// accepted connections), and the warning of a descriptor operation on a
// handle that is not open.
#pragma once

#include "base/link.h"

// Makes `fd` the handle of `gv` (closing what the handle had open) with
// an input stream, an output stream or both.  On failure the descriptor is
// closed and false returned with errno set.
bool attach_descriptor(GV *gv, int fd, bool readable, bool writable) VESK_LINK(attach_descriptor);

// The descriptor of a glob's open handle; -1 with errno EBADF (and, under
// -w, "%s() on closed %s <%s>" naming the operation and the noun) when it
// has none.
int open_descriptor(SV *gv, const char *operation, const char *noun) VESK_LINK(open_descriptor);

// Writes out what the handle of `gv` (which has a descriptor) buffered,
// before a call that acts on the descriptor directly.
void flush_handle_output(SV *gv) VESK_LINK(flush_handle_output);
