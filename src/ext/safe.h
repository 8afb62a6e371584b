// The Safe extension: operation masks as strings of one byte per op type,
// conversions between op names, descriptions, numbers and masks, and the
// compartment call that runs code under a mask with its own main package.
#pragma once

#include "base/link.h"

// The bootstrap entry: checks the version, registers the Safe:: functions.
void boot_Safe(CV *cv) VESK_LINK(boot_Safe);

