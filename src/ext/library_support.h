// The bootstrap entries of the native parts of Benchmark and Sys::Hostname,
// registered at start-up beside the compiled-in extensions.
#pragma once

#include "driver/link.h"

void register_library_support() VESK_LINK(register_library_support);
