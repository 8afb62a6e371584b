// Joining values with a separator.
#pragma once

#include "base/link.h"

// Sets `result` to the strings of the values in (first, last] (the slots
// after `first` up to and including `last`) with the separator's string
// between them; a null slot reads as the empty string.  Runs set-magic on
// the result.
void join_values(SV *result, SV *separator, SV **first, SV **last) VESK_LINK(join_values);
