// Fast substring search: plain searches, skip tables, study.
#include <gtest/gtest.h>

#include <string>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "runtime/stack.h"
#include "values/sv.h"

namespace {

// Passes the length explicitly, so NUL bytes survive. The caller frees the result.
SV *string_value(const std::string &s) {
    SV *sv = new_sv(s.size());
    sv_setpvn(sv, s.data(), s.size());
    return sv;
}

SV *compiled_needle(const std::string &s, bool fold = false) {
    SV *sv = string_value(s);
    // The table is built from the bytes present now, so the string has to be set first.
    bm_compile(sv, fold);
    return sv;
}

// Offset of the result in the text, -1 for not found.
long offset_in(std::string &text, const char *found) { return found ? found - text.data() : -1; }

// Takes the text by value to get a writable buffer. The offset is worked out before that copy is
// destroyed, so no pointer into it escapes.
long search(std::string text, SV *needle) {
    return offset_in(text, bm_search(text.data(), text.data() + text.size(), needle));
}

long plain(std::string text, const std::string &little) {
    return offset_in(text, substr_search(text.data(), text.data() + text.size(), little.data(),
                                         little.data() + little.size()));
}

long plain_last(std::string text, const std::string &little) {
    return offset_in(text, substr_rsearch(text.data(), text.data() + text.size(), little.data(),
                                          little.data() + little.size()));
}

long cstr(std::string text, const char *little) { return offset_in(text, cstr_search(text.data(), little)); }

// A fixed pseudo-random sequence, so that failures repeat.
struct random_source {
    U32 seed;
    U32 operator()(U32 n) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined, so a seed gives the same
        // sequence on every platform.
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits because the low bits of this kind of generator repeat after short
        // periods. n must not be zero.
        return (seed >> 16) % n;
    }
    // min_len to min_len + spread - 1 characters of the five-letter alphabet.
    std::string text(const char *alphabet, U32 min_len, U32 spread) {
        std::string s;
        // The alphabet must hold at least five characters. The length is drawn once, before the
        // letters: a minimum of 0 and a spread of 40 give 0 to 39 characters.
        for (U32 i = min_len + (*this)(spread); i > 0; --i) s += alphabet[(*this)(5)];
        return s;
    }
};

// Leftmost occurrence by direct comparison at every offset.
long first_match(const std::string &text, const std::string &little, bool fold) {
    // Adding on the left avoids the unsigned underflow that text.size() - little.size() would have
    // when the needle is longer. bytes_differ_fold returns zero for equal bytes, hence the
    // negation below.
    for (size_t p = 0; p + little.size() <= text.size(); ++p)
        if (fold ? !bytes_differ_fold(text.data() + p, little.data(), little.size())
                 : !text.compare(p, little.size(), little))
            return static_cast<long>(p);
    return -1;
}

// Runs the study operator alone by building a two-step program: pp_study works on the current op
// and must return its o_next. The previous op is put back afterwards.
IV run_study(SV *sv) {
    op_base next{};
    op_base study{};
    study.o_next = &next;
    OP *saved = op;
    op = &study;
    // Room is made before stack_sp is used, so the push cannot run past the end of the stack.
    extend_stack(1);
    *++stack_sp = sv;
    EXPECT_EQ(pp_study(), &next);
    // pp_study leaves its result where the argument was; popping it returns the stack to its
    // earlier height.
    const IV result = SvIVX(*stack_sp--);
    op = saved;
    return result;
}

struct search_case {
    const char *text;
    const char *needle;
    long first;  // leftmost offset, -1 none
    long last;   // rightmost offset, -1 none
};

// Needle at the start, at the end, overlapping itself, nowhere, empty,
// longer than the text.
const search_case search_cases[] = {
    {"abcabd", "abd", 3, 3},
    {"abcabd", "xyz", -1, -1},
    {"abcabd", "ab", 0, 3},
    {"abcabd", "d", 5, 5},
    {"aaaaab", "aaab", 2, 2},
    {"abababa", "aba", 0, 4},
    {"ab", "abc", -1, -1},
    {"", "a", -1, -1},
};

TEST(FastSearch, PlainSearches) {
    for (const auto &c : search_cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(plain(c.text, c.needle), c.first);
        EXPECT_EQ(plain_last(c.text, c.needle), c.last);
        EXPECT_EQ(cstr(c.text, c.needle), c.first);
    }
    // An empty needle matches at the near end of the search: offset 0 going forward, offset 3
    // going backward.
    EXPECT_EQ(plain("abc", ""), 0);
    EXPECT_EQ(plain_last("abc", ""), 3);
    EXPECT_EQ(cstr("abc", ""), 0);
    EXPECT_EQ(cstr("abc", nullptr), 0);
    // counted searches see through NUL bytes
    EXPECT_EQ(plain(std::string("a\0b\0c", 5), std::string("\0c", 2)), 3);
}

TEST(FastSearch, SkipTableSearchAgreesWithPlainSearch) {
    for (const auto &c : search_cases) {
        SV *needle = compiled_needle(c.needle);
        EXPECT_TRUE(SvFLAGS(needle) & SVf_BM_VALID);
        EXPECT_EQ(search(c.text, needle), c.first) << c.text << " / " << c.needle;
        sv_free(needle);
    }
    SV *empty = compiled_needle("");
    // An empty needle must also survive bm_compile and match at once.
    EXPECT_EQ(search("abc", empty), 0);
    sv_free(empty);
}

// Small alphabets make near misses and self-overlap common.
TEST(FastSearch, SkipTableSearchMatchesPlainSearchOnRandomTexts) {
    random_source next{12345};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = next.text("abAB\n", 0, 40);
        // Needles have one to five characters, so the empty needle, tested on its own above, does
        // not occur here.
        const std::string little = next.text("abAB\n", 1, 5);
        const bool fold = next(2);
        SV *needle = compiled_needle(little, fold);
        // first_match knows nothing of the skip table, so it is an independent check. A failure
        // prints the text, the needle and the fold flag.
        const long expected = first_match(text, little, fold);
        ASSERT_EQ(search(text, needle), expected) << text << " / " << little << " fold " << fold;
        sv_free(needle);
    }
}

TEST(FastSearch, SkipTableLayout) {
    SV *sv = compiled_needle("abcab");
    EXPECT_EQ(SvTYPE(sv), static_cast<U32>(SVt_SEARCHABLE));
    // Room for the five characters, their closing NUL, the 256 table entries and one byte more.
    ASSERT_GE(SvLEN(sv), 5u + 258u);
    // The table starts just past the string's NUL, at length + 1: 6 here, and 3 for the
    // two-character needle below.
    const U8 *table = reinterpret_cast<const U8 *>(SvPVX(sv)) + 6;
    // Each entry is the distance from a character's rightmost occurrence to the end of the needle.
    // In "abcab" the last index is 4, so b gives 0, a at 3 gives 1 and c at 2 gives 2; an absent
    // byte gives the full length, 5.
    EXPECT_EQ(table['b'], 0);
    EXPECT_EQ(table['a'], 1);
    EXPECT_EQ(table['c'], 2);
    EXPECT_EQ(table['z'], 5);
    EXPECT_EQ(table['A'], 5);
    EXPECT_TRUE(mg_find(sv, 'B'));
    sv_free(sv);

    sv = compiled_needle("aB", true);
    table = reinterpret_cast<const U8 *>(SvPVX(sv)) + 3;
    // A case-blind table fills the entries of both cases, so the search can index it with the
    // text's bytes as they are.
    EXPECT_EQ(table['b'], 0);
    EXPECT_EQ(table['B'], 0);
    EXPECT_EQ(table['a'], 1);
    EXPECT_EQ(table['A'], 1);
    EXPECT_TRUE(SvFLAGS(sv) & SVf_BM_FOLD);
    sv_free(sv);
}

TEST(FastSearch, LongNeedlesAreSearchedPlainly) {
    std::string text(1000, 'x');
    // Table entries are single bytes, so 255 is the longest distance they can hold. A needle of
    // 256 gets no table, and the search must still give the same answers without one.
    for (size_t len : {255u, 256u}) {
        const std::string little = std::string(len - 1, 'x') + "y";
        // The run of x's gives a near miss at every earlier offset; only the "y" settles the
        // match, which therefore begins at exactly 1000.
        std::string haystack = text + little + "x";
        SV *needle = compiled_needle(little);
        EXPECT_EQ((SvFLAGS(needle) & SVf_BM_VALID) != 0, len == 255) << len;
        EXPECT_EQ(search(haystack, needle), 1000) << len;
        EXPECT_EQ(search(text, needle), -1) << len;
        sv_free(needle);
    }
}

TEST(FastSearch, TailMarkedNeedleMatchesOnlyAtTheEnd) {
    for (bool fold : {false, true}) {
        SV *needle = compiled_needle("ab", fold);
        // Set by hand after compiling. The match must then end at the end of the text or just
        // before one final newline; two newlines are too many.
        SvFLAGS(needle) |= SVf_BM_TAIL;
        EXPECT_EQ(search("xxab", needle), 2) << fold;
        EXPECT_EQ(search("xxab\n", needle), 2) << fold;
        EXPECT_EQ(search("abxx", needle), -1) << fold;
        EXPECT_EQ(search("ab\n\n", needle), -1) << fold;
        EXPECT_EQ(search("ab", needle), 0) << fold;
        EXPECT_EQ(search("b", needle), -1) << fold;
        // In multi-line mode the restriction to the end is dropped, so the same needle is found at
        // the start of "abxx".
        multiline_mode = true;
        EXPECT_EQ(search("abxx", needle), 0) << fold;
        multiline_mode = false;
        sv_free(needle);
    }
}

TEST(FastSearch, CaseBlindTable) {
    SV *needle = compiled_needle("Ab", true);
    EXPECT_EQ(search("xxaB", needle), 2);
    EXPECT_EQ(search("AB", needle), 0);
    EXPECT_EQ(search("xab", needle), 1);
    EXPECT_EQ(search("xa_b", needle), -1);
    sv_free(needle);
    EXPECT_EQ(bytes_differ_fold("HeLLo", "hello", 5), 0);
    EXPECT_NE(bytes_differ_fold("hello", "help!", 5), 0);
    EXPECT_NE(bytes_differ_fold("@", "`", 1), 0);  // not letters: no case
}

TEST(FastSearch, RarestCharacter) {
    struct {
        const char *text;
        bool fold;
        // Index of the character with the lowest frequency score in the needle.
        U16 pos;
    } cases[] = {
        {"hello", false, 0},  // h 240 against e 255, l 245, o 247
        {"abab", false, 1},   // b; the earliest of equal scores
        {"Ab", false, 0},     // A 208 below b 227
        {"Ab", true, 1},      // folding scores A as a (248)
    };
    for (const auto &c : cases) {
        SV *sv = compiled_needle(c.text, c.fold);
        EXPECT_EQ(SvBM(sv)->rare_pos, c.pos) << c.text;
        EXPECT_EQ(SvBM(sv)->rare_char, static_cast<U8>(c.text[c.pos])) << c.text;
        sv_free(sv);
    }
}

TEST(FastSearch, ByteTables) {
    EXPECT_EQ(char_frequency[0], 1);
    EXPECT_EQ(char_frequency[' '], 255);
    EXPECT_EQ(char_frequency['e'], 255);
    EXPECT_EQ(char_frequency['h'], 240);
    EXPECT_EQ(char_frequency[255], 146);
    for (int c = 0; c < 256; ++c) {
        // Upper and lower case letters lie 32 apart in ASCII. Other bytes, including those from
        // 128 up, must map to themselves.
        const int swapped = (c >= 'A' && c <= 'Z') ? c + 32 : (c >= 'a' && c <= 'z') ? c - 32 : c;
        EXPECT_EQ(fold_table[c], swapped) << c;
    }
}

TEST(FastSearch, ChangingTheStringDropsTheTable) {
    SV *sv = compiled_needle("abc");
    sv_setpvn(sv, "xyz", 3);
    // The assignment alone does not run the magic; this call does, and that is what discards the
    // table.
    mg_set(sv);
    EXPECT_FALSE(SvFLAGS(sv) & SVf_BM_VALID);
    EXPECT_FALSE(mg_find(sv, 'B'));
    // A search with the old needle would find "abc" at 0, so 3 shows that the new string is used,
    // now without a table.
    EXPECT_EQ(search("abcxyz", sv), 3);
    sv_free(sv);
}

TEST(Study, Tables) {
    SV *sv = string_value("abcab");
    EXPECT_EQ(run_study(sv), 1);
    EXPECT_EQ(last_studied, sv);
    EXPECT_TRUE(SvFLAGS(sv) & SVf_STUDIED);
    EXPECT_EQ(study_first['a'], 0);
    EXPECT_EQ(study_first['b'], 1);
    EXPECT_EQ(study_first['c'], 2);
    EXPECT_EQ(study_first['d'], -1);
    // A positive entry is the distance to the next occurrence of the same character: a goes from 0
    // to 3, b from 1 to 4. The last occurrences hold their own position negated, here -2, -3 and
    // -4.
    const I32 expected_next[] = {3, 3, -2, -3, -4};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(study_next[p], expected_next[p]) << p;
    EXPECT_GE(study_capacity, 5);

    // A modified value is no longer studied; studying another releases it.
    sv_setpvn(sv, "zz", 2);
    mg_set(sv);
    EXPECT_FALSE(SvFLAGS(sv) & SVf_STUDIED);
    SV *empty = string_value("");
    // An empty string yields 0 and gets no studied flag, yet it still takes over last_studied.
    EXPECT_EQ(run_study(empty), 0);
    EXPECT_EQ(last_studied, empty);
    EXPECT_FALSE(SvFLAGS(empty) & SVf_STUDIED);
    sv_free(sv);
    sv_free(empty);
}

TEST(Study, StudiedSearch) {
    SV *subject = string_value("xyzabcab cabd");
    ASSERT_EQ(run_study(subject), 1);
    struct {
        const char *needle;
        long found;
    } cases[] = {{"cab", 5}, {"cabd", 9}, {"abd", 10}, {"x", 0}, {"q", -1}, {"abe", -1}, {"d", 12}};
    for (const auto &c : cases) {
        SV *needle = compiled_needle(c.needle);
        const char *found = studied_search(subject, needle);
        EXPECT_EQ(found ? found - SvPVX(subject) : -1, c.found) << c.needle;
        // Only "q" is ruled out by its rarest character. For "abe" that character is b (227
        // against 248 for a and 255 for e), which does occur, so the search itself has to fail.
        EXPECT_EQ(studied_lacks_rare(needle), c.needle[0] == 'q') << c.needle;
        sv_free(needle);
    }
    sv_free(subject);
}

TEST(Study, StudiedSearchMatchesPlainSearchOnRandomTexts) {
    const bool saved = saw_fold_pattern;
    random_source next{777};
    for (int round = 0; round < 2000; ++round) {
        // At least one character, because studying an empty string returns 0 and the assertion
        // below expects 1.
        const std::string text = next.text("abcAB", 1, 30);
        const std::string little = next.text("abcAB", 1, 4);
        const bool fold = next(2);
        // Drawn separately from fold and set before the study, so all four pairings of folded or
        // exact needle with either kind of study are covered.
        saw_fold_pattern = next(2);
        SV *subject = string_value(text);
        ASSERT_EQ(run_study(subject), 1);
        SV *needle = compiled_needle(little, fold);
        const long expected = first_match(text, little, fold);
        const char *found = studied_search(subject, needle);
        ASSERT_EQ(found ? found - SvPVX(subject) : -1, expected)
            << text << " / " << little << " fold " << fold << " folded study " << saw_fold_pattern;
        // Checked in one direction only: a match proves that the rare character is present, but
        // its presence does not prove a match.
        if (expected >= 0) {
            ASSERT_FALSE(studied_lacks_rare(needle));
        }
        sv_free(needle);
        sv_free(subject);
    }
    // The flag is global, so the value found on entry is put back for other tests.
    saw_fold_pattern = saved;
}

TEST(Study, CaseBlindLiteralFindsEitherCase) {
    const bool saved = saw_fold_pattern;
    SV *needle = compiled_needle("abc", true);
    for (bool fold_seen : {false, true}) {
        saw_fold_pattern = fold_seen;
        SV *subject = string_value("xBy aBC");
        ASSERT_EQ(run_study(subject), 1);
        const char *found = studied_search(subject, needle);
        EXPECT_EQ(found ? found - SvPVX(subject) : -1, 4) << fold_seen;
        // The rarest character cannot be a, which scores 248 against 227 for b, and b and c occur
        // here only as capitals. Looking up just the needle's own case would wrongly report it
        // missing.
        EXPECT_FALSE(studied_lacks_rare(needle)) << fold_seen;
        sv_free(subject);
    }
    saw_fold_pattern = saved;
    sv_free(needle);
}

}  // namespace
