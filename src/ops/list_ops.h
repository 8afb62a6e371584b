// List and hash operators: what other operations share with them.
#pragma once

#include "driver/link.h"

// Pushes a hash's keys and values (key before value) as temporaries.
void push_hash_listing(HV *hv) VESK_LINK(push_hash_listing);
