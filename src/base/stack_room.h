// How far the running thread may still recurse on its machine stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/link.h"

// The lowest address the calling thread's stack may grow to, keeping
// `margin` bytes spare (at most `cap` bytes below the caller's frame).
uintptr_t machine_stack_floor(size_t margin, size_t cap) VESK_LINK(machine_stack_floor);
// True when the calling thread has less than a megabyte of its machine stack
// left: deep recursions (nested run loops, compile-time tree walks) stop
// with a fatal error while there is still room to report it.
bool machine_stack_low() VESK_LINK(machine_stack_low);
