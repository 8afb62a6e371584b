// The matcher: where matches and groups land, start-position hints,
// folding, the byte before the search start and its failure modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/op.h"
#include "base/diag.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "regex/regexec.h"
#include "support.h"
#include "values/sv.h"

namespace {

// Compiles the text as a begin/end range. The op_pattern lives only for this call, so its flags
// count at compile time alone, and the caller must give the result to pattern_free.
compiled_pattern *compile(const std::string &text, U16 flags = 0) {
    op_pattern pm{};
    pm.pm_flags = flags;
    return pattern_compile(text.data(), text.data() + text.size(), &pm);
}

// "start-end" of each group 0..n ("-" when unset), or "none".
std::string run(compiled_pattern *rx, std::string &subject, I32 min_end = 0, size_t from = 0) {
    // Reported offsets count from here, even when the search itself starts later at `from`.
    char *begin = subject.data();
    if (!pattern_exec(rx, begin + from, begin + subject.size(), begin, min_end, nullptr, 1)) return "none";
    std::string out;
    for (U32 i = 0; i <= rx->group_count; ++i) {
        if (i) out += ' ';
        // A group needs both ends set and a number no higher than last_group. For "(a)|b" on "b",
        // group 1 took no part, so the text is "0-1 -".
        if (!rx->group_start[i] || !rx->group_end[i] || i > rx->last_group) {
            out += '-';
            continue;
        }
        out += std::to_string(rx->group_start[i] - begin) + "-" + std::to_string(rx->group_end[i] - begin);
    }
    return out;
}

// The subject comes by value because run needs writable bytes. The pattern can be freed before
// returning, since the positions have already been turned into text.
std::string match(const std::string &pattern, std::string subject, U16 flags = 0) {
    compiled_pattern *rx = compile(pattern, flags);
    std::string out = run(rx, subject);
    pattern_free(rx);
    return out;
}

struct match_case {
    const char *pattern;
    const char *subject;
    U16 flags;
    const char *expected;
};

TEST(Matcher, GroupPositionsForEveryKindOfNode) {
    // Expected text lists the whole match first, then the groups. In "(a*)*b" on "aab" the group
    // reads 2-2 because its last pass matched nothing, just before the b.
    const std::vector<match_case> cases = {
        {"b+", "abbbc", 0, "1-4"},
        {"b+?", "abbbc", 0, "1-2"},
        {"x*", "abc", 0, "0-0"},
        {"(a|ab)c", "abc", 0, "0-3 0-2"},
        {"(a)|b", "b", 0, "0-1 -"},
        {"(a*)*b", "aaac", 0, "none"},
        {"(a*)*b", "aab", 0, "0-3 2-2"},
        {"(ab)*", "ababx", 0, "0-4 2-4"},
        {"(ab)*?x", "ababx", 0, "0-5 2-4"},
        {"(?:a|b){2,3}", "abab", 0, "0-3"},
        {"a{2}", "aaa", 0, "0-2"},
        {"(\\w)\\1", "abccd", 0, "2-4 2-3"},
        {"fox|dog", "a dog", 0, "2-5"},
        {"(?:B|c)+", "xbC", PM_NOCASE, "1-3"},
        {"[ab]+|\\d+", "--B2", PM_NOCASE, "2-3"},
        {"(a)?\\1b", "b", 0, "none"},
        {"()\\1b", "b", 0, "0-1 0-0"},
        {"^\\d+$", "12\n", 0, "0-2"},
        {"^b", "a\nb", 0, "none"},
        {"\\Aa", "ba", 0, "none"},
        {"a\\Z", "a\n", 0, "0-1"},
        {"\\bb", "ab b", 0, "3-4"},
        {"\\Bb", "ab b", 0, "1-2"},
        {"[^\\n]+", "\nxy\n", 0, "1-3"},
        {".+", "ab\ncd", 0, "0-2"},
        {".+", "ab\ncd", PM_DOT_ANY, "0-5"},
        {"a(?=b)", "acab", 0, "2-3"},
        {"a(?!b)", "abac", 0, "2-3"},
        {"(?=(a))a", "a", 0, "0-1 0-1"},
        {"abc", "xABCx", PM_NOCASE, "1-4"},
        {"[a-c]+", "xABCx", PM_NOCASE, "1-4"},
        {"(b)\\1", "bB", PM_NOCASE, "0-2 0-1"},
    };
    for (const auto &c : cases) EXPECT_EQ(match(c.pattern, c.subject, c.flags), c.expected) << c.pattern;
    // The explicit length 3 keeps the zero byte in the subject. That byte matches \W and \D but
    // not \S.
    EXPECT_EQ(match("\\W", std::string("a\0b", 3)), "1-2");
    EXPECT_EQ(match("a\\Sb", std::string("a\0b", 3)), "none");
    EXPECT_EQ(match("a\\Db", std::string("a\0b", 3)), "0-3");
}

// Multi-line mode is what the operators switch on for the m modifier.
TEST(Matcher, MultiLineAnchors) {
    // The pattern flag alone isn't enough: the last check below uses the same flag with this
    // global off and finds nothing. It also has to be off again for later tests.
    multiline_mode = true;
    EXPECT_EQ(match("^b", "a\nb", PM_LINE_ANCHORS), "2-3");
    EXPECT_EQ(match("a$", "a\nb", PM_LINE_ANCHORS), "0-1");
    multiline_mode = false;
    EXPECT_EQ(match("^b", "a\nb", PM_LINE_ANCHORS), "none");
}

TEST(Matcher, MultiLineStartNeverMatchesAtTheVeryEnd) {
    compiled_pattern *rx = compile("^", PM_LINE_ANCHORS);
    std::string s = "a\n";
    EXPECT_EQ(run(rx, s), "0-0");
    // Offset 2 follows a newline but is also the end of the subject, so "^" is refused there.
    EXPECT_EQ(run(rx, s, 0, 2), "none");
    pattern_free(rx);
}

TEST(Matcher, MinimumEndRejectsAnEmptyMatchAtTheStart) {
    compiled_pattern *rx = compile("x*");
    std::string s = "ab";
    // An empty match at 0 ends too early for a minimum of 1, so the search moves on to 1-1. The
    // minimum counts from the search start: from offset 2, nothing can end one byte further.
    EXPECT_EQ(run(rx, s, 1, 0), "1-1");
    EXPECT_EQ(run(rx, s, 1, 2), "none");
    pattern_free(rx);
}

TEST(Matcher, GroupRepeatsStopAfterTheLimitSimpleRepeatsDoNot) {
    std::string many(40000, 'a');
    EXPECT_EQ(match("^(?:ab)*$", many), "none");
    EXPECT_EQ(match("^a*$", many), "0-40000");
    std::string pairs;
    // 32767 passes of two bytes give the expected end, 65534. The single-character repeat above
    // goes beyond that count with 40000.
    for (int i = 0; i < 32767; ++i) pairs += "ab";
    EXPECT_EQ(match("^(?:ab)*$", pairs), "0-65534");
}

TEST(Matcher, DeepBacktrackingNeitherCrashesNorFails) {
    std::string subject;
    for (int i = 0; i < 30000; ++i) subject += "ab,";
    EXPECT_EQ(match("^(?:(?:a|b)*,)*$", subject), "0-90000");
    // The added byte spoils the final "$", so the matcher has to back out of 30000 group passes
    // before it can report failure.
    subject += "!";
    EXPECT_EQ(match("^(?:(?:a|b)*,)*$", subject), "none");
}

TEST(Matcher, FailedSearchKeepsThePreviousGroups) {
    compiled_pattern *rx = compile("(a)(b)?");
    std::string s = "xab";
    EXPECT_EQ(run(rx, s), "1-3 1-2 2-3");
    std::string t = "zzz";
    EXPECT_EQ(run(rx, t), "none");
    // The second search failed, so the positions still point into `s`, which must stay alive until
    // here.
    EXPECT_EQ(rx->group_start[1] - s.data(), 1);
    EXPECT_EQ(rx->last_group, 2u);
    pattern_free(rx);
}

TEST(Matcher, PrivateCopyOutlivesTheSubject) {
    compiled_pattern *rx = compile("(w\\w+)");
    std::string *s = new std::string("hello world");
    // The last argument is 0 here, where run passes 1. With 0 the pattern keeps its own subject,
    // so the groups stay readable after the delete.
    ASSERT_TRUE(pattern_exec(rx, s->data(), s->data() + s->size(), s->data(), 0, nullptr, 0));
    delete s;
    ASSERT_TRUE(rx->saved_subject);
    EXPECT_EQ(std::string(rx->group_start[1], rx->group_end[1]), "world");
    EXPECT_EQ(match_start_offset, 6);
    EXPECT_EQ(match_end_offset, 11);
    pattern_free(rx);
}

TEST(Matcher, RewrittenPreviousByteIsTakenFromTheCaller) {
    compiled_pattern *rx = compile("\\b.");
    std::string s = "-- b";  // an edit turned "a b" into "-- b" up to offset 1
    char *begin = s.data();
    // The byte stored at offset 0 is '-', which would give no word boundary before the '-' at
    // offset 1. Passing 'a' as the previous byte makes one, so the match starts at 1.
    ASSERT_TRUE(pattern_exec_after(rx, begin + 1, begin + s.size(), begin, 0, 1, 'a'));
    EXPECT_EQ(rx->group_start[0] - begin, 1);
    pattern_free(rx);
}

TEST(Matcher, MustLiteralHintStopsCostingWhenUseless) {
    compiled_pattern *rx = compile("a.*b");
    // The subject has the closing b but no a, so finding the literal must not be taken for a
    // match.
    std::string s = "xxb";
    EXPECT_EQ(run(rx, s), "none");
    pattern_free(rx);
}

TEST(Matcher, Errors) {
    EXPECT_EQ(fatal_message_of([] { pattern_exec(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1); }),
              "NULL regexp parameter.\n");
    compiled_pattern *rx = compile("ab");
    // The first program element must hold RX_MAGIC, and the matcher refuses to run without it. It
    // is put back before the pattern is freed.
    rx->program[0] = 0;
    std::string s = "ab";
    EXPECT_EQ(fatal_message_of([&] { run(rx, s); }), "/ab/: corrupted regexp program.\n");
    rx->program[0] = RX_MAGIC;
    pattern_free(rx);
}

}  // namespace
