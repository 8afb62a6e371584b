// The native part of the library module Cwd (getcwd, abs_path).
#pragma once

#include "base/link.h"

// Registers Cwd::bootstrap, which the module calls to get its functions.
void register_cwd() VESK_LINK(register_cwd);
