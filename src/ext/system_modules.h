// The compiled-in parts of the library modules over system interfaces:
// Socket (constants and address records) and IPC::SysV (constants).
#pragma once

#include "base/link.h"

void boot_Socket(CV *cv) VESK_LINK(boot_Socket);
void boot_IPC_SysV(CV *cv) VESK_LINK(boot_IPC_SysV);
