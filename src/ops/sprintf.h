// The formatter behind sprintf and printf.
#pragma once

#include "base/link.h"

// Builds into `result` the string that items[0] (the pattern) describes,
// taking items[1 .. count-1] one per conversion.  A missing or null
// argument reads as the empty string (0 as a number); extra arguments are
// ignored.  Runs set-magic on the result.
void format_sprintf(SV *result, I32 count, SV **items) VESK_LINK(format_sprintf);
