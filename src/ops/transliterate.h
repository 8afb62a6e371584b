// Transliteration, chop and chomp, and the vec lvalue's store.
#pragma once

#include "base/link.h"

// Rewrites a value through a tr/// table; returns the count of matches.
IV trans_apply(SV *sv, const I16 *table, U8 flags) VESK_LINK(trans_apply);
// chop: `result` gets the byte removed (of the last scalar chopped).
void chop_value(SV *result, SV *value) VESK_LINK(chop_value);
// chomp: removes what $/ says from the end; returns the bytes removed.
IV chomp_value(SV *value) VESK_LINK(chomp_value);
// Installs the store callback of the vec lvalue proxy (start-up).
void init_transliteration_magic() VESK_LINK(init_transliteration_magic);
