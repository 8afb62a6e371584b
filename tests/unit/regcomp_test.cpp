// The pattern compiler: node programs, search hints, modifiers and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "runtime/stack.h"
#include "support.h"
#include "values/sv.h"

namespace {

// Compiles pattern texts and checks the node program, the search hints, the stored-back modifiers
// and the error messages. Most checks go through a few helpers: compile builds a record the caller
// must free, listing turns it into a dump text and frees it, and error_of returns the fatal
// message. Tables of cases feed these helpers, and a long run over generated texts then checks the
// links of whatever compiles. Some tests set globals such as dowarn, warn_hook or saw_fold_pattern
// first, because the compiler reads or writes them.
compiled_pattern *compile(const std::string &text, U16 flags = 0) {
    op_pattern pm{};
    pm.pm_flags = flags;
    // The op is local, so modifiers written back to it are lost here; InlineModifiersAreStoredBack
    // calls pattern_compile itself to see them.
    return pattern_compile(text.data(), text.data() + text.size(), &pm);
}

std::string listing(const std::string &text, U16 flags = 0) {
    compiled_pattern *rx = compile(text, flags);
    char *dump = pattern_dump(rx);
    // The text is copied before the dump is released, since the dump has to be freed separately
    // from the pattern.
    std::string result(dump);
    free_bytes(dump);
    pattern_free(rx);
    return result;
}

std::string error_of(const std::string &text, U16 flags = 0) {
    // If the text compiles after all, the record is freed inside the lambda and the message comes
    // back empty, so an error case that wrongly succeeds fails on the comparison instead of
    // leaking.
    return fatal_message_of([&] { pattern_free(compile(text, flags)); });
}

// The message without what croak adds: " at FILE line N" when a statement
// is current, then ".\n".
std::string without_location(std::string message) {
    if (message.size() >= 2 && message.compare(message.size() - 2, 2, ".\n") == 0) message.resize(message.size() - 2);
    const size_t at = message.rfind(" at ");
    if (at != std::string::npos && message.find(" line ", at) != std::string::npos) message.resize(at);
    return message;
}

// A null pointer reads as "-", which lets the tables write "no literal" as a string. The length
// comes from the SV, so a NUL byte inside does not cut the text.
std::string text_of(SV *sv) { return sv ? std::string(SvPVX(sv), SvCUR(sv)) : std::string("-"); }

struct layout_case {
    const char *pattern;
    U16 flags;
    // The offsets follow from the node sizes. In "ab*c" the ALT takes 3 bytes from 1, and a pad
    // byte moves the next node to 5; LITERAL "a" takes 5 + 1 bytes, so the star sits at 11, its
    // operand at 15, "c" at 21 and END at 27. A node shown without ">n" has no next link.
    const char *program;
};

// Offsets are from the start of the program (byte 0 is the magic number);
// every node sits at an odd offset and ">n" is where its next link leads.
const layout_case layout_cases[] = {
    // the literal run stops before a quantified character
    {"ab*c", 0, "1:ALT>27 5:LITERAL\"a\">11 11:STAR_SIMPLE>21 15:LITERAL\"b\" 21:LITERAL\"c\">27 27:END"},
    {"a{2,3}", 0, "1:ALT>19 5:REPEAT_SIMPLE{2,3}>19 13:LITERAL\"a\" 19:END"},
    {"x{3,0}", 0, "1:ALT>19 5:REPEAT_SIMPLE{3,0}>19 13:LITERAL\"x\" 19:END"},
    {"a{,3}", 0, "1:ALT>15 5:LITERAL\"a{,3}\">15 15:END"},
    {"(a|b)*", 0,
     "1:ALT>53 5:REPEAT_GROUP{0,32767}>49 13:GROUP_OPEN(1)>19 19:ALT>29 23:LITERAL\"a\">39 "
     "29:ALT>39 33:LITERAL\"b\">39 39:GROUP_CLOSE(1)>45 45:REPEAT_TAIL 49:NOTHING>53 53:END"},
    {"(?:ab)*?", 0,
     "1:ALT>41 5:MINIMAL>9 9:REPEAT_GROUP{0,32767}>37 17:ALT>29 21:LITERAL\"ab\">29 29:NOTHING>33 "
     "33:REPEAT_TAIL 37:NOTHING>41 41:END"},
    {"\\w+\\d*?", 0,
     "1:ALT>25 5:PLUS_SIMPLE>13 9:WORD_CHAR 13:MINIMAL>17 17:STAR_SIMPLE>25 21:DIGIT_CHAR 25:END"},
    {"a|b", 0, "1:ALT>11 5:LITERAL\"a\">21 11:ALT>21 15:LITERAL\"b\">21 21:END"},
    {"", 0, "1:ALT>9 5:NOTHING>9 9:END"},
    {"(?=ab)c", 0,
     "1:ALT>35 5:LOOKAHEAD>25 9:ALT>21 13:LITERAL\"ab\">21 21:SUCCEED 25:NOTHING>29 29:LITERAL\"c\">35 35:END"},
    {"a(?!b)cd", 0,
     "1:ALT>41 5:LITERAL\"a\">11 11:NEG_LOOKAHEAD>29 15:ALT>25 19:LITERAL\"b\">25 25:SUCCEED "
     "29:NOTHING>33 33:LITERAL\"cd\">41 41:END"},
    // classes: a leading "]" is a member, "-" before "]" too, a set cannot end a range
    {"[a-c_]", 0, "1:ALT>41 5:CHAR_CLASS[_a-c]>41 41:END"},
    {"[^a]", 0, "1:ALT>41 5:CHAR_CLASS[\\x00-`b-\\xff]>41 41:END"},
    {"[]a-]", 0, "1:ALT>41 5:CHAR_CLASS[\\x2d\\x5da]>41 41:END"},
    {"[\\d-z]", 0, "1:ALT>41 5:CHAR_CLASS[\\x2d0-9z]>41 41:END"},
    {"[A-C\\x41\\n]", PM_NOCASE, "1:ALT>41 5:CHAR_CLASS[\\x0aA-Ca-c]>41 41:END"},
    // anchors and dot by modifier
    {"^.$", 0, "1:ALT>17 5:LINE_START>9 9:ANY_BUT_NL>13 13:LINE_END>17 17:END"},
    {"^.$", PM_LINE_ANCHORS, "1:ALT>17 5:MLINE_START>9 9:ANY_BUT_NL>13 13:MLINE_END>17 17:END"},
    {"^.$", PM_DOT_ANY, "1:ALT>17 5:STRING_START>9 9:ANY_CHAR>13 13:STRING_END>17 17:END"},
    {"\\A\\G\\Z\\b\\B", 0,
     "1:ALT>25 5:STRING_START>9 9:SEARCH_START>13 13:STRING_END>17 17:WORD_EDGE>21 21:NOT_WORD_EDGE>25 25:END"},
    // escapes in literals; \10 is octal while fewer than ten groups are open
    {"a\\x41\\cA\\e\\0101\\81\\q", 0, "1:ALT>19 5:LITERAL\"aA\\x01\\x1b\\x08181q\">19 19:END"},
    {"\\10", 0, "1:ALT>11 5:LITERAL\"\\x08\">11 11:END"},
    {"(((((((((((a)))))))))))\\10", 0,
     "1:ALT>193 5:GROUP_OPEN(1)>11 11:ALT>181 15:GROUP_OPEN(2)>21 21:ALT>175 25:GROUP_OPEN(3)>31 "
     "31:ALT>169 35:GROUP_OPEN(4)>41 41:ALT>163 45:GROUP_OPEN(5)>51 51:ALT>157 55:GROUP_OPEN(6)>61 "
     "61:ALT>151 65:GROUP_OPEN(7)>71 71:ALT>145 75:GROUP_OPEN(8)>81 81:ALT>139 85:GROUP_OPEN(9)>91 "
     "91:ALT>133 95:GROUP_OPEN(10)>101 101:ALT>127 105:GROUP_OPEN(11)>111 111:ALT>121 "
     "115:LITERAL\"a\">121 121:GROUP_CLOSE(11)>127 127:GROUP_CLOSE(10)>133 133:GROUP_CLOSE(9)>139 "
     "139:GROUP_CLOSE(8)>145 145:GROUP_CLOSE(7)>151 151:GROUP_CLOSE(6)>157 157:GROUP_CLOSE(5)>163 "
     "163:GROUP_CLOSE(4)>169 169:GROUP_CLOSE(3)>175 175:GROUP_CLOSE(2)>181 181:GROUP_CLOSE(1)>187 "
     "187:BACKREF(10)>193 193:END"},
    // free spacing, comments, and modifiers switched on inline
    {"(?x) a b ", 0, "1:ALT>13 5:LITERAL\"ab\">13 13:END"},
    {"a b # c\n *", PM_FREE_SPACING, "1:ALT>21 5:LITERAL\"a\">11 11:STAR_SIMPLE>21 15:LITERAL\"b\" 21:END"},
    {"a b*", 0, "1:ALT>23 5:LITERAL\"a \">13 13:STAR_SIMPLE>23 17:LITERAL\"b\" 23:END"},
    {"a(?#xyz", 0, "1:ALT>11 5:LITERAL\"a\">11 11:END"},
    {"a(?#x)b", 0, "1:ALT>13 5:LITERAL\"ab\">13 13:END"},
    {"A(?i)b", 0, "1:ALT>17 5:LITERAL\"a\">11 11:LITERAL\"b\">17 17:END"},
    {"(?i)|b", 0, "1:ALT>9 5:NOTHING>19 9:ALT>19 13:LITERAL\"b\">19 19:END"},
    {"a(?i)", 0, "1:ALT>11 5:LITERAL\"a\">11 11:END"},
};

TEST(PatternCompiler, NodeProgram) {
    for (const auto &c : layout_cases) EXPECT_EQ(listing(c.pattern, c.flags), c.program) << "/" << c.pattern << "/";
}

TEST(PatternCompiler, LiteralRunsHoldAtMost127Characters) {
    // A full literal takes 5 + 127 = 132 bytes, so the second node starts at 5 + 132 = 137. The
    // three characters left over take 8 bytes and put END at 145.
    EXPECT_EQ(listing(std::string(130, 'a')), "1:ALT>145 5:LITERAL\"" + std::string(127, 'a') +
                                                  "\">137 137:LITERAL\"aaa\">145 145:END");
}

struct hint_case {
    const char *pattern;
    U16 flags;
    const char *start_literal;  // "-" for none
    int start_class;            // kind of the start-class node, -1 for none
    // A text that must occur in every match; it may lie anywhere, whereas start_literal has to
    // stand at the beginning.
    const char *must_literal;
    // Distance of must_literal from the start of the match, or -1 when the compiler records none.
    // In "[ab]xy" the class consumes one character, so "xy" is at 1.
    I32 must_offset;
    // Set when the literal has to stand at the end, as in "(ab)c$".
    bool must_tail;
    // A lower bound that may be below the true minimum: "ab+c\d{3}" gives 1 + 1 + 3 = 5, with
    // nothing counted for b+.
    I32 min_length;
    U8 anchors;
};

const hint_case hint_cases[] = {
    // literals under + or {} do not count towards the minimum length; \d{3} does
    {"ab+c\\d{3}", 0, "a", -1, "-", -1, false, 5, 0},
    {"(ab)c$", 0, "ab", -1, "abc", 0, true, 3, 0},
    {"^abc$", 0, "abc", -1, "-", -1, false, 3, RXA_ANCHORED},
    {"\\Gab", 0, "ab", -1, "-", -1, false, 2, RXA_ANCHORED},
    {".*foo", 0, "-", -1, "foo", -1, false, 3, RXA_ANCHORED | RXA_LEADING_DOTSTAR},
    {"^.*foo", 0, "-", -1, "foo", -1, false, 3, RXA_ANCHORED},
    {"\\bfoo", 0, "-", RX_WORD_EDGE, "foo", 0, false, 3, 0},
    {"[ab]xy", 0, "-", RX_CHAR_CLASS, "xy", 1, false, 3, 0},
    {"x(a|b)y", 0, "x", -1, "y", -1, false, 2, 0},
    {"a(?!b)cd", 0, "a", -1, "cd", -1, false, 3, 0},
    {"(?=ab)c", 0, "-", -1, "c", 0, false, 1, 0},
    {"A(?i)b", 0, "a", -1, "ab", 0, false, 2, 0},
    {"a{2}b", 0, "a", -1, "b", -1, false, 1, 0},
    {"a{0}b", 0, "-", -1, "b", -1, false, 1, 0},
    // runs of the start character are skipped after +, unless a group may
    // be referred back to
    {"x+y", 0, "x", -1, "y", -1, false, 1, RXA_SKIP_RUNS},
    {"\\d+(a)\\1", 0, "-", RX_DIGIT_CHAR, "a", -1, false, 2, RXA_SKIP_RUNS},
    {"(\\d+)\\1", 0, "-", RX_DIGIT_CHAR, "-", -1, false, 1, 0},
    // two top-level alternatives: no hints at all
    {"ab|cd", 0, "-", -1, "-", -1, false, 0, 0},
};

TEST(PatternCompiler, SearchHints) {
    for (const auto &c : hint_cases) {
        compiled_pattern *rx = compile(c.pattern, c.flags);
        SCOPED_TRACE(std::string("/") + c.pattern + "/");
        EXPECT_EQ(text_of(rx->start_literal), c.start_literal);
        // The class pointer leads into the program, so only the kind of the node is compared; -1
        // cannot be mistaken for a kind.
        EXPECT_EQ(rx->start_class ? rx_kind_of(rx->start_class) : -1, c.start_class);
        EXPECT_EQ(text_of(rx->must_literal), c.must_literal);
        EXPECT_EQ(rx->must_offset, c.must_offset);
        // The flags and the search body belong to the literal, so without one there is nothing to
        // read and must_tail in the table is not looked at.
        if (rx->must_literal) {
            EXPECT_EQ((SvFLAGS(rx->must_literal) & SVf_BM_TAIL) != 0, c.must_tail);
            EXPECT_EQ(SvTYPE(rx->must_literal), static_cast<U32>(SVt_SEARCHABLE));
            EXPECT_EQ(SvBM(rx->must_literal)->search_gain, 100);
        }
        EXPECT_EQ(rx->min_length, c.min_length);
        EXPECT_EQ(rx->anchor_flags, c.anchors);
        pattern_free(rx);
    }
}

TEST(PatternCompiler, HintLiteralsGetTablesWhenLongEnough) {
    compiled_pattern *rx = compile("x.yz");
    // one-character start literal: fast-search body only; two characters: a table
    EXPECT_EQ(SvTYPE(rx->start_literal), static_cast<U32>(SVt_SEARCHABLE));
    // A single character needs no skip table, so the valid flag stays off although the value
    // already has the searchable type.
    EXPECT_FALSE(SvFLAGS(rx->start_literal) & SVf_BM_VALID);
    EXPECT_EQ(SvBM(rx->start_literal)->rare_char, 'x');
    ASSERT_TRUE(rx->must_literal);
    EXPECT_TRUE(SvFLAGS(rx->must_literal) & SVf_BM_VALID);
    // "x" and the dot consume one character each, which puts "yz" at offset 2.
    EXPECT_EQ(rx->must_offset, 2);
    pattern_free(rx);

    rx = compile("X.YZ", PM_NOCASE);
    EXPECT_EQ(text_of(rx->start_literal), "x");
    // Under case folding even the one-character literal gets a table, unlike "x" above. The
    // literals themselves are stored in lower case.
    EXPECT_TRUE(SvFLAGS(rx->start_literal) & SVf_BM_VALID);
    EXPECT_TRUE(SvFLAGS(rx->must_literal) & SVf_BM_FOLD);
    EXPECT_EQ(text_of(rx->must_literal), "yz");
    pattern_free(rx);
}

TEST(PatternCompiler, RecordFields) {
    compiled_pattern *rx = compile("a(b)(c(d))");
    EXPECT_EQ(rx->program[0], RX_MAGIC);
    // Groups count by their opening parenthesis, so the nested (d) is the third.
    EXPECT_EQ(rx->group_count, 3u);
    EXPECT_STREQ(rx->source, "a(b)(c(d))");
    EXPECT_EQ(rx->source_length, 10);
    EXPECT_EQ(rx->folds_case, 0);
    // Entry 0 is for the whole match and 1 to 3 are for the groups, hence the inclusive bound. All
    // are null until a match has set them.
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(rx->group_start[i], nullptr);
    pattern_free(rx);

    // star pieces weigh 4 each, every later piece 1 more
    rx = compile("a*b*c*");
    // By these weights the pattern adds up to 4 + 5 + 5 = 14, and "a*b" below to 4 + 1 = 5. The
    // limit for calling a pattern expensive lies between them.
    EXPECT_EQ(rx->expensive, 1);
    pattern_free(rx);
    rx = compile("a*b");
    EXPECT_EQ(rx->expensive, 0);
    pattern_free(rx);
}

TEST(PatternCompiler, InlineModifiersAreStoredBack) {
    op_pattern pm{};
    pm.pm_flags = PM_ALL_MATCHES;
    // Cleared first, so that a true value afterwards can come only from this compile.
    saw_fold_pattern = false;
    const std::string text = "(?xi)a b";
    compiled_pattern *rx = pattern_compile(text.data(), text.data() + text.size(), &pm);
    // The inline modifiers are added to the flags already on the op; PM_ALL_MATCHES has to
    // survive.
    EXPECT_EQ(pm.pm_flags, PM_ALL_MATCHES | PM_FREE_SPACING | PM_NOCASE);
    EXPECT_TRUE(saw_fold_pattern);
    EXPECT_NE(rx->folds_case, 0);
    pattern_free(rx);
}

TEST(PatternCompiler, BackReferenceToMissingGroupReadsAsUnset) {
    // The group arrays reach every group a back reference names, so the
    // matcher finds group 2 (and 9) unset instead of reading past the arrays.
    compiled_pattern *rx = compile("(a)\\2");
    EXPECT_EQ(rx->group_count, 1u);
    EXPECT_EQ(rx->group_start[2], nullptr);
    EXPECT_EQ(rx->group_end[2], nullptr);
    pattern_free(rx);
    // A single digit is a back reference even when no group exists, whereas \10 is read as octal
    // until ten groups are open. The arrays must therefore reach index 9 here.
    rx = compile("\\9");
    EXPECT_EQ(rx->group_count, 0u);
    EXPECT_EQ(rx->group_end[9], nullptr);
    pattern_free(rx);
}

struct error_case {
    const char *pattern;
    // The whole message once the location is cut off; messages that quote the pattern do so
    // between slashes.
    const char *message;
};

const error_case error_cases[] = {
    {"x{3,1}", "Can't do {n,m} with n > m"},
    {"x{40000,}", "Can't do {n,m} with n > m"},
    {"x{70000}", "/x{70000}/: quantifier too big in regexp"},
    {"x{2,40000}", "/x{2,40000}/: quantifier too big in regexp"},
    {"*a", "/*a/: ?+* follows nothing in regexp"},
    {"a|?", "/a|?/: ?+* follows nothing in regexp"},
    {"a**", "/a**/: nested *?+ in regexp"},
    {"a{2}{3}", "/a{2}{3}/: nested *?+ in regexp"},
    {"a*?+", "/a*?+/: nested *?+ in regexp"},
    {"(a", "/(a/: unmatched () in regexp"},
    // valid until the x switched on inline applies from the start of the
    // second pass, where "#" begins a comment
    {"(#)(?x)", "/(#)(?x)/: unmatched () in regexp"},
    {"a)", "/a)/: unmatched () in regexp"},
    {"(?:a", "/(?:a/: unmatched () in regexp"},
    {"[a", "/[a/: unmatched [] in regexp"},
    {"[a\\", "/[a\\/: unmatched [] in regexp"},
    {"[z-a]", "/[z-a]/: invalid [] range in regexp"},
    {"a\\", "/a\\/: trailing \\ in regexp"},
    {"\\", "/\\/: trailing \\ in regexp"},
    {"(?<x)", "Sequence (?<...) not recognized"},
    {"(?ix-s)", "Sequence (?-...) not recognized"},
    {"(?$x)", "Sequence (?$...) not implemented"},
    {"(?@x)", "Sequence (?@...) not implemented"},
};

TEST(PatternCompiler, CompileErrors) {
    for (const auto &c : error_cases)
        EXPECT_EQ(without_location(error_of(c.pattern)), c.message) << "/" << c.pattern << "/";
    // The op pointer is null too, so the missing text has to be noticed before the op is used.
    EXPECT_EQ(without_location(fatal_message_of([] { pattern_compile(nullptr, nullptr, nullptr); })),
              "NULL regexp argument");
}

TEST(PatternCompiler, LongSourceIsCutIn127Characters) {
    // The faulty parenthesis is character 200, beyond the part that is quoted, yet the error kind
    // must still be right.
    const std::string text = std::string(199, 'a') + "(";
    EXPECT_EQ(without_location(error_of(text)), "/" + std::string(127, 'a') + "/: unmatched () in regexp");
}

TEST(PatternCompiler, ProgramSizeLimit) {
    // 248 full literal nodes of 132 bytes and one of 17 characters fill
    // exactly 32766 bytes; one character more needs two bytes more.
    compiled_pattern *rx = compile(std::string(248 * 127 + 17, 'a'));
    EXPECT_NE(rx, nullptr);
    pattern_free(rx);
    EXPECT_EQ(without_location(error_of(std::string(248 * 127 + 18, 'a'))),
              "/" + std::string(127, 'a') + "/: regexp too big");
}

TEST(PatternCompiler, DeepNestingFailsBeforeTheStackDoes) {
    for (const char *open : {"(", "(?:", "(?=", "(?!"}) {
        std::string text;
        // None of these groups is closed, but the size limit is reached long before the text ends.
        // The message must therefore be "regexp too big" and not the one for unmatched
        // parentheses.
        for (int i = 0; i < 100000; ++i) text += open;
        EXPECT_EQ(without_location(error_of(text)), "/" + text.substr(0, 127) + "/: regexp too big") << open;
    }
    // Modifier groups produce no nodes and nest nothing.
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "(?i)";
    // The 400000 characters of modifiers leave a program as short as that of a single letter, and
    // the letter is folded because of them.
    EXPECT_EQ(listing(text + "A"), "1:ALT>11 5:LITERAL\"a\">11 11:END");
}

TEST(PatternCompiler, NullLoopWarningIsGivenOnce) {
    const bool saved = dowarn;
    dowarn = true;
    // The pattern is read in two passes, so a warning not tied to one of them would be printed
    // twice.
    const std::string err = stderr_of([] { pattern_free(compile("(a*)*b")); });
    dowarn = saved;
    const std::string expected = "(a*)* matches null string many times";
    // This has to stop the test on a miss: npos + 1 wraps to 0, and the search below would then
    // start from the beginning and prove nothing.
    ASSERT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_EQ(err.find(expected, err.find(expected) + 1), std::string::npos) << err;
    // With dowarn back at its saved value the same pattern has to compile without any output.
    EXPECT_EQ(stderr_of([] { pattern_free(compile("(a*)*b")); }), "");
}

// Every text either compiles to a program whose links stay inside it or
// fails with a message; nothing in between.
TEST(PatternCompiler, ArbitraryTextsCompileOrFailCleanly) {
    const char alphabet[] = "ab()|*+?{}1,2\\[]^$.-# x:=!i\n";
    // The fixed seed makes every run produce the same texts, so a failure can be repeated.
    U32 seed = 4242;
    auto next = [&seed](U32 n) {
        // The multiplication wraps on purpose. The low bits of such a generator repeat after short
        // periods, so the result is taken from the upper half.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Lengths run from 0 to 13, so the empty pattern is covered too. The - 1 keeps the
        // terminating NUL out of the choice.
        for (U32 i = next(14); i > 0; --i) text += alphabet[next(sizeof alphabet - 1)];
        const U16 flags = static_cast<U16>((next(2) ? PM_FREE_SPACING : 0) | (next(2) ? PM_NOCASE : 0));
        compiled_pattern *rx = nullptr;
        const std::string message = fatal_message_of([&] { rx = compile(text, flags); });
        if (!message.empty()) {
            // A fatal error leaves compile before the assignment, so rx must still be null and
            // there is nothing to free.
            ASSERT_EQ(rx, nullptr);
            continue;
        }
        ASSERT_NE(rx, nullptr) << text;
        // Walk the nodes in memory order up to the end node: each sits at an
        // odd offset, has a known kind, and links forward, no further than the end.
        std::vector<U8 *> nodes;
        // Starts behind the magic byte. The pad bytes that keep nodes on odd offsets are skipped
        // before each node is read.
        for (U8 *scan = rx->program + 1;;) {
            while (*scan == RX_PAD) ++scan;
            ASSERT_EQ((scan - reinterpret_cast<U8 *>(rx)) % 2, 1) << text;
            const U8 kind = rx_kind_of(scan);
            ASSERT_LE(kind, RX_LAST_KIND) << text;
            nodes.push_back(scan);
            if (kind == RX_END) break;
            // Steps over the node by its own size, for instance 5 + 2 = 7 bytes for the literal
            // "ab"; the pad byte after it is left to the loop above. A node kind of another size
            // needs a branch here, or the walk lands inside operands.
            scan += kind == RX_LITERAL ? 5 + rx_literal_length(scan)
                    : kind == RX_CHAR_CLASS ? 35
                    : rx_operand_bytes(kind) == 4 ? 8
                    : rx_operand_bytes(kind) == 2 ? 5
                                                  : 3;
        }
        for (U8 *scan : nodes) {
            // No link is normal for some nodes, such as the single-character operand of a simple
            // star.
            U8 *target = rx_next_node(scan);
            if (!target) continue;
            // Links that lead strictly forward cannot form a loop, so following them always comes
            // to an end.
            ASSERT_GT(target, scan) << text;
            ASSERT_LE(target, nodes.back()) << text;
            // Being within range is not enough: the link must hit the start of a node, not its
            // operand or a pad byte.
            ASSERT_NE(std::find(nodes.begin(), nodes.end(), target), nodes.end()) << text;
        }
        pattern_free(rx);
    }
}

// Global because the handler receives only its own code value and has no other way to hand the
// message to the test.
std::string hook_saw;

// A $SIG{__WARN__} handler that compiles patterns of its own.
void compile_inside_hook(CV *) {
    // The mark is the stack position just below the arguments, so mark[1] is the first of them,
    // the warning text.
    SV **mark = stack_base + pop_mark();
    hook_saw = SvPV_nolen(mark[1]);
    // Uses a class, groups and a back reference, so that compiler state shared with the
    // interrupted compile would be disturbed and show up in the outer program.
    pattern_free(compile("[xy]+(z|w)\\1"));
    // Resetting the stack to the mark drops the arguments and returns no values.
    stack_sp = mark;
}

TEST(PatternCompiler, WarningHookMayCompilePatterns) {
    const std::string text = "(a*)*b(c|d)e";
    // Taken before the hook is installed, as the program that the interrupted compile has to
    // reproduce.
    const std::string plain = listing(text);
    const bool saved = dowarn;
    SV *const saved_hook = warn_hook;
    CV *hook = new_sv(0);
    sv_upgrade(hook, SVt_CODE);
    SvCV(hook)->xsub = compile_inside_hook;
    dowarn = true;
    warn_hook = hook;
    const std::string warned = listing(text);
    dowarn = saved;
    // The global is put back before the hook is freed, so it never points at a released value.
    warn_hook = saved_hook;
    sv_free(hook);
    // The expected text is exactly 36 characters long; the location that follows it is left out of
    // the comparison.
    EXPECT_EQ(hook_saw.substr(0, 36), "(a*)* matches null string many times");
    EXPECT_EQ(warned, plain);
}

}  // namespace
