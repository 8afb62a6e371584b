// The compiled-in extension packages: their registration at start-up and
// the boot protocol every bootstrap entry follows.
#pragma once

#include "base/link.h"

// Registers the bootstrap entries of the extensions, then the native parts
// of library modules (Cwd's among them); the extension_init of the driver.
void register_static_extensions() VESK_LINK(register_static_extensions);
