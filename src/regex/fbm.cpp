// Fast substring search and study.
//
// A searched-for string value can carry a Boyer-Moore skip table right after
// its bytes, so a constant compiled once is searched sub-linearly forever.
// study indexes one subject string by byte, so that a literal can be looked
// for only where its rarest character occurs.
#include "regex/fbm.h"

#include <cstring>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "regex/regcomp.h"
#include "runtime/stack.h"
#include "values/sv.h"

// Finds literal byte strings in text, either by plain scanning, through a skip table stored behind
// the literal, or through an index of one studied subject. bm_compile prepares a literal by adding
// the table and noting its rarest byte, judged by the frequency ranks below; bm_search uses the
// table and studied_search the rare byte. pp_study fills the study_first and study_next tables,
// which are shared globals and describe one string at a time. studied_search therefore uses them
// only for the value in last_studied while its studied flag is set, and otherwise falls back to
// bm_search.
const U8 char_frequency[256] = {
      1,   2,  84, 151, 154, 155, 156, 157, 165, 246, 250,   3, 158,   7,  18,  29,
     40,  51,  62,  73,  85,  96, 107, 118, 129, 140, 147, 148, 149, 150, 152, 153,
    255, 182, 224, 205, 174, 176, 180, 217, 233, 232, 236, 187, 235, 228, 234, 226,
    222, 219, 211, 195, 188, 193, 185, 184, 191, 183, 201, 229, 181, 220, 194, 162,
    163, 208, 186, 202, 200, 218, 198, 179, 178, 214, 166, 170, 207, 199, 209, 206,
    204, 160, 212, 216, 215, 192, 175, 173, 243, 172, 161, 190, 203, 189, 164, 230,
    167, 248, 227, 244, 242, 255, 241, 231, 240, 253, 169, 210, 245, 237, 249, 247,
    239, 168, 252, 251, 254, 238, 223, 221, 213, 225, 177, 197, 171, 196, 159,   4,
      5,   6,   8,   9,  10,  11,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,
     23,  24,  25,  26,  27,  28,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
     41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  52,  53,  54,  55,  56,  57,
     58,  59,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  74,  75,
     76,  77,  78,  79,  80,  81,  82,  83,  86,  87,  88,  89,  90,  91,  92,  93,
     94,  95,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
    130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146,
};

// Swaps the case of ASCII letters and maps other bytes, including those from 128 up, to
// themselves. Entry 65 ('A') is 97 and entry 97 is 65, so applying it twice gives the byte back.
const U8 fold_table[256] = {
#define ROW(b) U8(b), U8(b + 1), U8(b + 2), U8(b + 3), U8(b + 4), U8(b + 5), U8(b + 6), U8(b + 7)
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    // "@" "A".."Z" "[" ... and "`" "a".."z" "{" ...: the letters change places
    64, ROW(97), ROW(105), ROW(113), 'y', 'z', 91, 92, 93, 94, 95,
    96, ROW(65), ROW(73), ROW(81), 'Y', 'Z', 123, 124, 125, 126, 127,
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

// While true, bm_search ignores a literal's tail flag and looks for it anywhere in the text.
bool multiline_mode = false;
bool study_used = false;
// 256 entries, one for each byte value: the lowest position of that byte in the studied string, or
// -1 when it does not occur. Null until the first study of a non-empty string.
I32 *study_first = nullptr;
// One entry for each position: the distance to the next occurrence of the same byte, or minus the
// position at the last one. Adding it to the position thus gives 0 exactly when the chain ends. In
// "banana" the entries for 'a' at 1, 3 and 5 are 2, 2 and -5.
I32 *study_next = nullptr;
// Number of positions study_next has room for; -1 means that neither table has been allocated.
IV study_capacity = -1;
// Holds a reference count, so the address cannot be reused by another value while it is compared
// against here.
SV *last_studied = nullptr;

namespace {

// Whether the current study tables treat the two cases of a letter alike.
bool study_folded = false;

inline U8 byte_at(const char *p) { return static_cast<U8>(*p); }

// Folding one side is enough, because fold_table pairs the two cases with each other.
inline bool same_byte(U8 a, U8 b, bool fold) { return a == b || (fold && fold_table[a] == b); }

char *fold_search(char *text, char *text_end, const char *little, STRLEN len) {
    // Must come before last is computed, which would otherwise point before the text.
    if (static_cast<STRLEN>(text_end - text) < len) return nullptr;
    for (char *p = text, *last = text_end - len; p <= last; ++p)
        if (!bytes_differ_fold(p, little, len)) return p;
    return nullptr;
}

// The string of a value, converting it when it has no public string.
const char *string_of(SV *sv, STRLEN *len) {
    if (SvPOK(sv)) {
        *len = SvCUR(sv);
        return SvPVX(sv);
    }
    return sv_2pv(sv, len);
}

bool has_table(SV *sv) { return SvTYPE(sv) == SVt_SEARCHABLE && (SvFLAGS(sv) & SVf_BM_VALID); }

}  // namespace

// Records the byte of the literal that is expected least often, and where it stands, for
// studied_search to follow. In "the" the ranks are 254, 240 and 255, so 'h' at position 1 is
// chosen. On a tie the earliest position stays.
void bm_choose_rare(SV *sv, bool fold) {
    const U8 *s = reinterpret_cast<const U8 *>(SvPVX(sv));
    STRLEN len = SvCUR(sv);
    // rare_pos is a U16, so only positions that fit in it are considered.
    if (len > 65535) len = 65535;
    unsigned best = 256;
    STRLEN best_pos = 0;
    for (STRLEN i = 0; i < len; ++i) {
        unsigned score = char_frequency[s[i]];
        // Either case can match when folding, so a letter is as common as the more frequent of its
        // two cases.
        if (fold && char_frequency[fold_table[s[i]]] > score) score = char_frequency[fold_table[s[i]]];
        if (score < best) {
            best = score;
            best_pos = i;
        }
    }
    SvBM(sv)->rare_pos = static_cast<U16>(best_pos);
    SvBM(sv)->rare_char = len ? s[best_pos] : 0;
}

// Appends the skip table to the literal's buffer and marks the value as searchable. It returns
// quietly when it cannot do so, and bm_search then scans without a table. The table depends on the
// bytes and length at this moment, so a changed literal has to be compiled again.
void bm_compile(SV *sv, bool fold) {
    if (SvTYPE(sv) > SVt_SEARCHABLE) return;
    STRLEN len = 0;
    string_of(sv, &len);
    // Distances up to len are stored in single bytes, which limits the literal to 255.
    if (!SvPOK(sv) || len > 255) return;
    // Room for the string, its terminator, the 256 table entries and one byte more.
    char *s = sv_grow(sv, len + 258);
    U8 *table = reinterpret_cast<U8 *>(s) + len + 1;
    // A byte that does not occur in the literal lets the search jump by the whole length.
    memset(table, static_cast<int>(len), 256);
    // The distance from the end, 0 for the last character; the rightmost
    // occurrence wins because it is met first.
    for (STRLEN i = 0; i < len; ++i) {
        const U8 c = byte_at(s + len - 1 - i);
        // Real distances are below len, so an entry equal to len has not been set yet. In "aba"
        // the last 'a' stores 0 and the first one leaves it so.
        if (table[c] == len) {
            table[c] = static_cast<U8>(i);
            if (fold) table[fold_table[c]] = static_cast<U8>(i);
        }
    }
    if (SvTYPE(sv) < SVt_SEARCHABLE) sv_upgrade(sv, SVt_SEARCHABLE);
    sv_magic(sv, nullptr, 'B', nullptr, 0);
    SvFLAGS(sv) |= SVf_BM_VALID;
    if (fold)
        SvFLAGS(sv) |= SVf_BM_FOLD;
    else
        SvFLAGS(sv) &= ~SVf_BM_FOLD;
    bm_choose_rare(sv, fold);
}

// Returns the leftmost match or null. The probe stands on the text byte under the literal's last
// character, and the table says how far it may move right without missing a match. Looking for
// "abd" in "abcabd", it starts on 'c', skips 3 to the 'd', compares backwards and returns offset
// 3.
char *bm_search(char *text, char *text_end, SV *little) {
    if (!has_table(little)) {
        STRLEN len = 0;
        const char *s = string_of(little, &len);
        return substr_search(text, text_end, s, s + len);
    }
    const STRLEN len = SvCUR(little);
    if (len == 0) return text;
    const U8 *s = reinterpret_cast<const U8 *>(SvPVX(little));
    const U8 *table = s + len + 1;
    const bool fold = SvFLAGS(little) & SVf_BM_FOLD;
    const STRLEN text_len = static_cast<STRLEN>(text_end - text);
    char *start = text;

    // A tail literal can match only at the very end or just before a final newline, so at most two
    // places need checking.
    if ((SvFLAGS(little) & SVf_BM_TAIL) && !multiline_mode) {
        if (text_len < len) return nullptr;
        // "end" in "end\n" matches before the newline. A literal that itself ends in a newline has
        // to use that newline, so it gets no second place.
        const bool before_newline = text_end[-1] == '\n' && s[len - 1] != '\n' && text_len > len;
        if (!fold) {
            if (!memcmp(text_end - len, s, len)) return text_end - len;
            if (before_newline && !memcmp(text_end - 1 - len, s, len)) return text_end - 1 - len;
            return nullptr;
        }
        // Case-blind, the loop below does the comparing; moving the start leaves it only the one
        // or two allowed places.
        start = text_end - len - (before_newline ? 1 : 0);
    }

    if (static_cast<STRLEN>(text_end - start) < len) return nullptr;
    const U8 *probe = reinterpret_cast<const U8 *>(start) + len - 1;
    const U8 *const end = reinterpret_cast<const U8 *>(text_end);
    const U8 last = s[len - 1];
    while (probe < end) {
        const U8 skip = table[*probe];
        // Zero means that this byte is the literal's last character, or its other case when
        // folding.
        if (skip) {
            probe += skip;
            // Case-sensitive, a match can only end at the next copy of the
            // last character: memchr reaches it much faster than skipping.
            if (!fold && probe < end) {
                probe = static_cast<const U8 *>(memchr(probe, last, static_cast<size_t>(end - probe)));
                if (!probe) return nullptr;
            }
            continue;
        }
        if (same_byte(*probe, last, fold)) {
            // Compare the rest backwards.
            const U8 *p = probe;
            STRLEN i = len - 1;
            while (i > 0 && same_byte(p[-1], s[i - 1], fold)) {
                --p;
                --i;
            }
            if (i == 0) return reinterpret_cast<char *>(const_cast<U8 *>(p));
        }
        // The last character fitted but an earlier one did not. One step is the shift that cannot
        // pass over a match.
        ++probe;
    }
    return nullptr;
}

// Walks the occurrences of the literal's rare byte in the subject and compares the whole literal
// around each. In "banana" with rare byte 'n' at position 0 of "na", the first candidate is offset
// 2.
char *studied_search(SV *subject, SV *little) {
    char *const text = SvPVX(subject);
    char *const text_end = text + SvCUR(subject);
    const bool usable = subject == last_studied && (SvFLAGS(subject) & SVf_STUDIED) && SvTYPE(little) == SVt_SEARCHABLE;
    const bool fold = SvTYPE(little) == SVt_SEARCHABLE && (SvFLAGS(little) & SVf_BM_FOLD);
    if (!usable) return bm_search(text, text_end, little);
    const STRLEN len = SvCUR(little);
    const char *s = SvPVX(little);
    // Tables built with the cases apart would miss places where the rare letter has the other
    // case, so the whole text is scanned.
    if (fold && !study_folded) return fold_search(text, text_end, s, len);
    if (len == 0) return text;

    const I32 rare_pos = SvBM(little)->rare_pos;
    I32 p = study_first[SvBM(little)->rare_char];
    if (p < 0) return nullptr;
    // Occurrences closer to the start than rare_pos would put the literal's beginning before the
    // text.
    while (p < rare_pos) {
        p += study_next[p];
        if (p == 0) return nullptr;
    }
    for (;;) {
        char *candidate = text + p - rare_pos;
        // Later candidates lie further right, so once the literal no longer fits none of them can.
        if (len > static_cast<STRLEN>(text_end - candidate)) return nullptr;
        if (fold ? !bytes_differ_fold(candidate, s, len) : !memcmp(candidate, s, len)) return candidate;
        p += study_next[p];
        if (p == 0) return nullptr;
    }
}

// Answers from the index alone, without a subject argument, so the result concerns the string that
// was studied last. For a case-blind literal both cases of the rare byte must be absent, as the
// tables may hold them apart.
bool studied_lacks_rare(SV *little) {
    if (SvTYPE(little) != SVt_SEARCHABLE || !study_first) return false;
    const U8 c = SvBM(little)->rare_char;
    if (study_first[c] >= 0) return false;
    return !((SvFLAGS(little) & SVf_BM_FOLD) && study_first[fold_table[c]] >= 0);
}

char *substr_search(char *text, char *text_end, const char *little, const char *little_end) {
    const STRLEN len = static_cast<STRLEN>(little_end - little);
    // An empty literal matches at the start here and at the end in substr_rsearch.
    if (len == 0) return text;
    if (text_end - text < static_cast<ptrdiff_t>(len)) return nullptr;
    char *const last = text_end - len;
    const char first = *little;
    for (char *p = text; p <= last; ++p) {
        // Only bytes that leave room for the whole literal are offered as starts, which keeps the
        // memcmp below inside the text.
        p = static_cast<char *>(memchr(p, first, static_cast<size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (!memcmp(p + 1, little + 1, len - 1)) return p;
    }
    return nullptr;
}

char *substr_rsearch(char *text, char *text_end, const char *little, const char *little_end) {
    const STRLEN len = static_cast<STRLEN>(little_end - little);
    if (len == 0) return text_end;
    if (text_end - text < static_cast<ptrdiff_t>(len)) return nullptr;
    const char first = *little;
    for (char *p = text_end - len;; --p) {
        if (*p == first && !memcmp(p + 1, little + 1, len - 1)) return p;
        // Tested before the decrement, so p never moves in front of the text.
        if (p == text) return nullptr;
    }
}

// Takes no lengths: both strings must end in a NUL, and bytes after an embedded one are not seen.
char *cstr_search(char *text, const char *little) {
    if (!little || !*little) return text;
    return strstr(text, little);
}

// Follows the sense of memcmp, 0 for equal, but a difference gives 1 whatever the order.
int bytes_differ_fold(const char *a, const char *b, STRLEN length) {
    for (STRLEN i = 0; i < length; ++i)
        if (!same_byte(byte_at(a + i), byte_at(b + i), true)) return 1;
    return 0;
}

namespace {

// Room for a subject of `len` bytes; false when the memory is not there.
bool grow_study_tables(STRLEN len) {
    if (static_cast<IV>(len) <= study_capacity) return true;
    // The first allocation adds a fixed 80 entries and later ones a quarter, so slightly longer
    // subjects need no new block: 1000 bytes get room for 1080, a later 2000 for 2500.
    if (study_capacity < 0) {
        study_first = static_cast<I32 *>(alloc_bytes(256 * sizeof(I32)));
        study_capacity = static_cast<IV>(len) + 80;
    } else {
        study_capacity = static_cast<IV>(len) + static_cast<IV>(len / 4);
    }
    const size_t bytes = checked_size(static_cast<size_t>(study_capacity), sizeof(I32));
    study_next = static_cast<I32 *>(study_next ? realloc_bytes(study_next, bytes) : alloc_bytes(bytes));
    return study_first && study_next;
}

// Links every position to the next one holding the same byte (or, after a
// case-blind pattern was seen, the same letter in either case).
void build_study_tables(const U8 *s, I32 len) {
    // Kept with the tables, because saw_fold_pattern may change after they are built and
    // studied_search must know how these were made.
    study_folded = saw_fold_pattern;
    for (int c = 0; c < 256; ++c) study_first[c] = -1;
    // Going from the end to the start, study_first[key] is always the nearest occurrence to the
    // right, and finally the first in the string.
    for (I32 p = len - 1; p >= 0; --p) {
        U8 key = s[p];
        // Both cases share the chain of the lowercase letter; the uppercase entry of study_first
        // is then pointed at the same position.
        if (study_folded && key >= 'A' && key <= 'Z') key = fold_table[key];
        study_next[p] = study_first[key] >= 0 ? study_first[key] - p : -p;
        study_first[key] = p;
        if (study_folded) study_first[fold_table[key]] = p;
    }
}

}  // namespace

OP *pp_study() {
    SV *sv = *stack_sp;
    STRLEN len = 0;
    const char *s = string_of(sv, &len);
    if (sv == last_studied) {
        // The tables are about to be rebuilt. If the string is now empty the flag stays off, and
        // searches do not rely on the old index.
        SvFLAGS(sv) &= ~SVf_STUDIED;
    } else {
        if (last_studied) {
            SvFLAGS(last_studied) &= ~SVf_STUDIED;
            // Gives back the count taken when that value was studied.
            sv_free(last_studied);
        }
        last_studied = sv_refcnt_inc(sv);
    }
    IV result = 0;
    if (len > 0) {
        if (!grow_study_tables(len)) return die_op("do_study: out of memory");
        build_study_tables(reinterpret_cast<const U8 *>(s), static_cast<I32>(len));
        // Set only once the tables match the string, since studied_search relies on this flag.
        SvFLAGS(sv) |= SVf_STUDIED;
        // No match position: a new position record reads as unset.
        sv_magic(sv, nullptr, 'g', nullptr, -1);
        result = 1;
    }
    *stack_sp = sv_2mortal(newSViv(result));
    return op->o_next;
}
