// Fast substring search: skip tables kept inside the searched-for string
// value, the study tables of one subject string, and the plain searches.
#pragma once

#include "base/link.h"

// How common a byte is in ordinary text (higher = more common); chooses a
// literal's rarest character.
extern const U8 char_frequency[256] VESK_LINK(char_frequency);
// Swaps the case of ASCII letters; every other byte maps to itself.
extern const U8 fold_table[256] VESK_LINK(fold_table);

// Multi-line matching ($*, or the m modifier while a match runs): the end
// anchoring of tail-marked literals is not applied while it is on.
extern bool multiline_mode VESK_LINK(multiline_mode);
// Set once the program text has used study: pattern literals then get skip
// tables even when a single byte long.
extern bool study_used VESK_LINK(study_used);

// Study tables of last_studied: the first position of each byte, and for
// every position the distance to the next occurrence of the same byte (or
// the negated position when there is none, so that adding it gives 0).
// After a case-blind pattern has been seen, the two cases of a letter count
// as the same byte.
extern I32 *study_first VESK_LINK(study_first);
extern I32 *study_next VESK_LINK(study_next);
extern IV study_capacity VESK_LINK(study_capacity);
extern SV *last_studied VESK_LINK(last_studied);

// Builds the skip table of the value's string in place (strings longer than
// 255 bytes are left alone and searched plainly).
void bm_compile(SV *sv, bool fold) VESK_LINK(bm_compile);
// Records the rarest character of the value (a searchable string) and its position.
void bm_choose_rare(SV *sv, bool fold) VESK_LINK(bm_choose_rare);
// Leftmost occurrence of the value's string in [text, text_end), or null.
char *bm_search(char *text, char *text_end, SV *little) VESK_LINK(bm_search);
// Leftmost occurrence of the literal in the studied subject, or null.
char *studied_search(SV *subject, SV *little) VESK_LINK(studied_search);
// True when the study tables show that the studied subject holds no
// occurrence of the literal's rarest character (in either case when the
// literal is case-blind), so that the literal cannot occur.
bool studied_lacks_rare(SV *little) VESK_LINK(studied_lacks_rare);

// Leftmost occurrence, or null; an empty little is found at text.
char *substr_search(char *text, char *text_end, const char *little, const char *little_end)
    VESK_LINK(substr_search);
// Rightmost occurrence, or null; an empty little is found at text_end.
char *substr_rsearch(char *text, char *text_end, const char *little, const char *little_end)
    VESK_LINK(substr_rsearch);
// First occurrence in NUL-terminated text; a null or empty little is found at text.
char *cstr_search(char *text, const char *little) VESK_LINK(cstr_search);
// 0 when the ranges are equal ignoring the case of ASCII letters.
int bytes_differ_fold(const char *a, const char *b, STRLEN length) VESK_LINK(bytes_differ_fold);
