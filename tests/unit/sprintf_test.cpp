// The formatter: every conversion, flag, width and precision, the
// conversions kept as text, and fields of any length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <cstring>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "driver/interp.h"
#include "magic/mg.h"
#include "ops/sprintf.h"
#include "runtime/stack.h"
#include "support.h"
#include "values/sv.h"

namespace {

// An argument as the test writes it: a string, an integer or a float.
struct arg {
    // k says which of s, i and n holds the argument; the other two keep their defaults and are not
    // read by value().
    enum kind { STR, INT, NUM } k;
    std::string s;
    IV i = 0;
    NV n = 0;
    // The constructors are implicit, which lets a braced list such as {"ab", 5, 0.5} become a
    // vector of arg. This one stops at the first NUL, so text with a NUL inside has to come in as
    // a std::string with a length.
    arg(const char *text) : k(STR), s(text) {}
    arg(std::string text) : k(STR), s(std::move(text)) {}
    arg(int v) : k(INT), i(v) {}
    arg(long v) : k(INT), i(v) {}
    arg(double v) : k(NUM), n(v) {}
    // Makes a fresh mortal value on each call, so one arg can serve many format calls and nothing
    // here has to free it.
    SV *value() const {
        switch (k) {
        case STR: return sv_2mortal(newSVpv(s.data(), s.size()));
        case INT: return sv_2mortal(newSViv(i));
        default: return sv_2mortal(newSVnv(n));
        }
    }
};

// Copies by the length SvPV reports rather than up to a NUL, so comparisons also see bytes after
// an embedded NUL.
std::string text_of(SV *sv) {
    STRLEN n;
    const char *s = SvPV(sv, &n);
    return std::string(s, n);
}

// The pattern travels as items[0] with the arguments behind it, and the count passed on includes
// it: a pattern without arguments gives a count of 1.
std::string format(const std::string &pattern, const std::vector<arg> &args = {}) {
    std::vector<SV *> items{sv_2mortal(newSVpv(pattern.data(), pattern.size()))};
    for (const arg &a : args) items.push_back(a.value());
    SV *result = sv_newmortal();
    format_sprintf(result, static_cast<I32>(items.size()), items.data());
    return text_of(result);
}

struct format_case {
    std::string pattern;
    std::vector<arg> args;
    std::string expected;
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The pattern is printed
// because a failure in any row reports the same source line.
void check_table(const std::vector<format_case> &cases) {
    for (const format_case &c : cases) EXPECT_EQ(format(c.pattern, c.args), c.expected) << "pattern " << c.pattern;
}

TEST(Sprintf, StringsAndCharacters) {
    // Precision cuts before width pads: %5.1s of "xyz" gives "x" behind four spaces. The 0 flag
    // pads strings with spaces, not zeros. %c keeps the low byte, so 321 (256 + 65) prints "A".
    check_table({
        {"%s-%s", {"a"}, "a-"},
        {"%s", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%.1s", {"xyz"}, "x"},
        {"%05s", {"ab"}, "   ab"},
        {"%-05s|", {"ab"}, "ab   |"},
        {"%5.1s|%-4.2s|", {"xyz", "xyz"}, "    x|xy  |"},
        {"%2s", {"abcdef"}, "abcdef"},
        {"%+s|%#4s|% s", {"a", "b", "c"}, "a|   b|c"},
        // the plain width forms keep NUL bytes, the others read up to one
        {"%4s", {std::string("a\0b", 3)}, std::string(" a\0b", 4)},
        {"%.5s", {std::string("a\0b", 3)}, "a"},
        {"%c%c", {65, 0}, std::string("A\0", 2)},
        {"%c", {321}, "A"},
        {"%3c|%-3c|", {65, 66}, "  A|B  |"},
        {"%lc", {67}, "C"},
        // numbers print by the language's own rules under %s
        {"%s %s %s %s", {10, 0.5, 1e21, 0.1 + 0.2}, "10 0.5 1e+21 0.3"},
    });
}

TEST(Sprintf, Integers) {
    // Without l the value is cut to 32 bits: 2^32 prints 0 and 2^31 wraps to -2147483648.
    // 9007199254740993 is 2^53 + 1, which a detour through a double would turn into ...992. With
    // both flags given, - wins over 0, and precision 0 prints no digits for a zero.
    check_table({
        {"%d", {"12abc"}, "12"},
        {"%d", {4294967296L}, "0"},
        {"%d", {-5}, "-5"},
        {"%d", {2147483648L}, "-2147483648"},
        {"%ld", {4294967296L}, "4294967296"},
        {"%lld", {4294967296L}, "4294967296"},
        {"a%lldb", {5}, "a5b"},
        {"%D", {4294967296L}, "4294967296"},
        {"%ld", {9007199254740993L}, "9007199254740993"},
        {"%ld", {-3.9}, "-3"},
        {"%ld|%d", {long(INT64_MIN), long(INT64_MIN)}, "-9223372036854775808|0"},
        {"%+d|% d|%-4d|%04d|%.3d|%6.3d", {5, 5, 5, 5, 5, 5}, "+5| 5|5   |0005|005|   005"},
        {"%0-4d|", {5}, "5   |"},
        {"%.0d|%.d", {0, 0}, "|"},
        {"%l5d", {7}, "    7"},
        {"%#5d|%#u|%05c|%#c", {7, 7, 65, 66}, "    7|7|    A|B"},
    });
}

TEST(Sprintf, UnsignedConversions) {
    // Plain %x keeps 32 bits, so 2^32 + 1 prints 1. Half of 1.8446744073709552e19 is 2^63, one
    // above the largest signed 64-bit integer, and still has to print as 8000000000000000. In
    // %08.3x the precision makes "00a" and switches zero padding off, leaving five spaces in
    // front.
    check_table({
        {"%x", {-1}, "ffffffff"},
        {"%lx", {255}, "ff"},
        {"%lx", {-1}, "ffffffffffffffff"},
        {"%x", {4294967297L}, "1"},
        {"%u", {-1}, "4294967295"},
        {"%lu", {-1}, "18446744073709551615"},
        {"%o", {8}, "10"},
        {"%#o|%#x|%#X", {8, 255, 255}, "010|0xff|0XFF"},
        // O and X imply the long flag
        {"%O", {4294967296L}, "40000000000"},
        {"%X", {-1}, "FFFFFFFFFFFFFFFF"},
        {"%x", {255.9}, "ff"},
        {"%lx", {1.8446744073709552e19 / 2}, "8000000000000000"},
        {"%08.3x", {10}, "     00a"},
    });
}

TEST(Sprintf, FloatingConversions) {
    // Exact halves round to the even digit, so 0.5 prints 0 and 1.5 prints 2. Zero padding goes
    // between the sign and the digits, and # keeps the point when no decimals follow it.
    check_table({
        {"%5.2f", {3.14159}, " 3.14"},
        {"%e", {1234.5}, "1.234500e+03"},
        {"%E", {1234.5}, "1.234500E+03"},
        {"%g|%G", {0.0001, 1e-10}, "0.0001|1E-10"},
        {"%.0f|%.0f", {0.5, 1.5}, "0|2"},
        {"%+08.2f|%-8.1e|", {-2.5, 2.5}, "-0002.50|2.5e+00 |"},
        {"%#.0f", {3.0}, "3."},
        {"%lf|%llg", {1.5, 2.5}, "1.500000|2.5"},
        {"%f", {"2.5xyz"}, "2.500000"},
    });
}

// Floats written without the C library must read exactly as it writes
// them: every letter, precisions and widths, over edge values and a sweep.
TEST(Sprintf, FloatsAgreeWithTheCLibrary) {
    // Holds both zeros, exact halves, the smallest denormal 5e-324 and large magnitudes, to which
    // the loop below adds 9000 random values.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1e-5, 9.9999995, 123456.789, 1e15, 1e21, 1e39,
                                  -1e39, 1e40, 1e300, 5e-324, 0.1 + 0.2, 1.0 / 3, -2.0 / 3};
    // A fixed seed repeats the same bit patterns on each run, so a failing value can be
    // reproduced.
    std::mt19937_64 rng(20270104);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (int i = 0; i < 3000; ++i) {
        uint64_t bits = rng();
        double bitwise;
        // Any 64-bit pattern is reinterpreted as a double, which reaches extreme exponents,
        // infinities and NaNs that the uniform spread cannot produce.
        std::memcpy(&bitwise, &bits, sizeof bitwise);
        values.push_back(bitwise);
        values.push_back(spread(rng));
        // Gives numbers with at most two decimals, such as 123457 / 100 = 1234.57, most of which
        // have no exact binary form.
        values.push_back(std::round(spread(rng)) / 100);
    }
    const char *shapes[] = {"%", "%.0", "%.1", "%.2", "%.3", "%.9", "%.17", "%.40", "%.41", "%12", "%-12.3", "%3.1"};
    int checked = 0;
    for (double v : values)
        for (const char *shape : shapes)
            for (char letter : {'f', 'e', 'g', 'E', 'G'}) {
                const std::string pattern = std::string(shape) + letter;
                // Large enough for the longest case: 309 digits before the point, 41 after it, the
                // point and a sign come to 352 characters.
                char expected[512];
                std::snprintf(expected, sizeof expected, pattern.c_str(), v);
                // ASSERT stops at the first mismatch, where EXPECT could print hundreds of
                // thousands of them.
                ASSERT_EQ(format(pattern, {v}), expected) << pattern << " of " << v;
                ++checked;
            }
    // 20 listed and 9000 random values, times 12 shapes and 5 letters, make 541200 comparisons;
    // the bound catches a sweep that has shrunk unnoticed.
    EXPECT_GT(checked, 500000);
}

TEST(Sprintf, PercentSignsArgumentsAndTheEnd) {
    // %% and %5% print a bare percent sign and take no argument, and a conversion cut off by the
    // end of the pattern stays as text. Missing arguments read as an empty string or zero, so %c
    // yields a NUL byte, which is why that row gives its length of 13.
    check_table({
        {"100%%", {}, "100%"},
        {"%%%s", {"x"}, "%x"},
        {"%5%|%s", {"x"}, "%|x"},
        {"abc%", {}, "abc%"},
        {"abc%5", {1}, "abc%5"},
        {"%d|%s|%c|%f", {}, std::string("0||\0|0.000000", 13)},
        {"%s", {"a", "extra"}, "a"},
        {"", {"a"}, ""},
        {"no conversions", {}, "no conversions"},
    });
}

// Conversions without an argument the C library could be handed stay in
// the result as written and consume no argument.
TEST(Sprintf, ConversionsWithoutAMatchingArgumentStayAsText) {
    // The %d or %s at the end of a row shows that nothing was consumed: in "%i|%d" the single
    // argument 5 still reaches %d. A flag after the width, a second precision and a NUL after the
    // percent sign are also kept.
    check_table({
        {"%i|%d", {5}, "%i|5"},
        {"%p|%s", {"x"}, "%p|x"},
        {"%S|%s", {"x"}, "%S|x"},
        {"%ls|%s", {"x"}, "%ls|x"},
        {"%-5ls|", {"x"}, "%-5ls|"},
        {"%hd|%s", {"x"}, "%hd|x"},
        {"%U %F %a %m %z %q", {1.5}, "%U %F %a %m %z %q"},
        {"%5-d|%d", {7}, "%5-d|7"},
        {"%1.2.3f|%s", {"x"}, "%1.2.3f|x"},
        {std::string("%\0d", 3), {1}, std::string("%\0d", 3)},
    });
}

TEST(Sprintf, StarAndNAreRefused) {
    EXPECT_EQ(fatal_message_of([] { format("%*d", {5, 3}); }),
              "Use of * in printf format not supported.\n");
    EXPECT_EQ(fatal_message_of([] { format("ab%n", {1}); }),
              "Use of n in printf format not supported.\n");
}

TEST(Sprintf, AFatalErrorLeavesTheResultAWholeString) {
    SV *result = sv_newmortal();
    // "ab" and the text of %s are already written when %* raises the error, so the result has to
    // hold "abcd" at that moment, with its length and final NUL in place.
    SV *items[3] = {sv_2mortal(newSVpv("ab%s%*d", 7)), sv_2mortal(newSVpv("cd", 2)), nullptr};
    EXPECT_NE(fatal_message_of([&] { format_sprintf(result, 3, items); }), "");
    EXPECT_EQ(text_of(result), "abcd");
    EXPECT_EQ(SvPVX(result)[SvCUR(result)], '\0');
}

TEST(Sprintf, FieldsOfAnyLength) {
    const std::string big(10000, 'q');
    EXPECT_EQ(format("<%s>", {big}), "<" + big + ">");
    EXPECT_EQ(format("%-10000s|", {"ab"}), "ab" + std::string(9998, ' ') + "|");
    EXPECT_EQ(format("%10000s", {"ab"}).size(), 10000u);
    std::string wide = format("%5000d", {1});
    EXPECT_EQ(wide.size(), 5000u);
    // The last ten of the 5000 characters: nine spaces of padding, then the digit.
    EXPECT_EQ(wide.substr(4990), "         1");
    // One digit, the point and 3000 decimals.
    EXPECT_EQ(format("%.3000f", {1.0}).size(), 3002u);
}

// Patterns built at random from conversion characters, with arguments of
// every kind: each call ends normally or with its fatal message, and leaves
// a whole string (run under the sanitizers, any undefined step fails).
TEST(Sprintf, ArbitraryPatternsFormatOrFailCleanly) {
    // The percent sign is listed three times to be drawn more often, so that many patterns contain
    // real conversions.
    const std::string pieces[] = {"%", "%", "%", "-", "+", " ", "#", "0", "5", "12", ".", ".3", "l", "ll",
                                  "d", "s", "c", "x", "X", "o", "O", "u", "D", "e", "E", "f", "g", "G",
                                  "i", "p", "S", "n", "*", "q", "h", "z", "$", "a", std::string(1, '\0')};
    const std::vector<arg> values = {"", "abc", std::string("a\0b", 3), 0, -1, 255, long(INT64_MIN),
                                     1e300, -0.5, 2.5e-10, "12abc", std::string(3000, 'w')};
    unsigned seed = 12345;
    // A small generator of its own keeps the sequence the same on every platform. The unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which repeat with short
    // periods in such a generator.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        for (unsigned k = next(12); k > 0; --k) {
            const std::string &piece = pieces[next(std::size(pieces))];
            // widths stay short: digits never follow digits
            bool digits = piece[0] >= '0' && piece[0] <= '9';
            // A skipped piece still uses up its turn. Without this test "12" after "5" would make
            // 512, and longer runs could reach huge widths; as it is, no run of digits exceeds
            // two.
            if (digits && !pattern.empty() && pattern.back() >= '0' && pattern.back() <= '9') continue;
            pattern += piece;
        }
        std::vector<SV *> items{sv_2mortal(newSVpv(pattern.data(), pattern.size()))};
        // Draws zero to four arguments, so many patterns have fewer arguments than conversions.
        for (unsigned k = next(5); k > 0; --k) items.push_back(values[next(values.size())].value());
        SV *result = sv_newmortal();
        const I32 count = static_cast<I32>(items.size());
        std::string message = fatal_message_of([&] { format_sprintf(result, count, items.data()); });
        // An empty message means the call returned normally; otherwise it must be the refusal of *
        // or n.
        if (!message.empty()) {
            EXPECT_NE(message.find("in printf format not supported"), std::string::npos) << pattern;
        }
        // Holds after a fatal message too. ASSERT guards the reads of the buffer below, and a
        // length under SvLEN leaves room for the final NUL.
        ASSERT_TRUE(SvPOK(result)) << pattern;
        ASSERT_LT(SvCUR(result), SvLEN(result));
        EXPECT_EQ(SvPVX(result)[SvCUR(result)], '\0');
    }
}

TEST(Sprintf, WidthBeyondAnIntIsOutOfMemory) {
    // Each call runs in a child process that has to exit with status 1. Cut to 32 bits, 4294967297
    // would become a width of 1 and 4294967296 a precision of 0, and both would format without
    // complaint.
    EXPECT_EXIT(format("%99999999999d", {1}), ::testing::ExitedWithCode(1), "Out of memory!");
    EXPECT_EXIT(format("%.4294967296f", {1.0}), ::testing::ExitedWithCode(1), "Out of memory!");
    EXPECT_EXIT(format("%4294967297s", {"a"}), ::testing::ExitedWithCode(1), "Out of memory!");
}

TEST(Sprintf, ResultMayBeThePatternOrAnArgument) {
    SV *sv = sv_2mortal(newSVpv("<%s>", 4));
    SV *items[2] = {sv, sv};
    // One value is pattern, argument and result at once, so its text has to be read before the
    // result overwrites it: "<%s>" placed inside itself gives "<<%s>>".
    format_sprintf(sv, 2, items);
    EXPECT_EQ(text_of(sv), "<<%s>>");
}

TEST(Sprintf, NullArgumentsReadAsEmpty) {
    SV *items[3] = {sv_2mortal(newSVpv("[%s|%d]", 7)), nullptr, nullptr};
    SV *result = sv_newmortal();
    format_sprintf(result, 3, items);
    EXPECT_EQ(text_of(result), "[|0]");
    // With a count of 0 there is not even a pattern; the result becomes empty instead of keeping
    // "[|0]".
    format_sprintf(result, 0, items);
    EXPECT_EQ(text_of(result), "");
}

TEST(Sprintf, ResultLosesItsNumberAndRunsSetMagic) {
    SV *result = sv_2mortal(newSViv(42));
    SV *items[2] = {sv_2mortal(newSVpv("%d", 2)), sv_2mortal(newSViv(7))};
    format_sprintf(result, 2, items);
    // A leftover integer flag would let numeric reads still see 42.
    EXPECT_FALSE(SvIOK(result));
    EXPECT_EQ(text_of(result), "7");

    // Static, because the handler in the table is a lambda without captures; it is reset below so
    // that a repeated run starts from zero.
    static int stores;
    stores = 0;
    static MGVTBL counting = {nullptr, [](SV *, MG *) { ++stores; return 0; }, nullptr, nullptr, nullptr};
    SV *watched = sv_newmortal();
    sv_magic(watched, nullptr, '~', nullptr, 0);
    mg_find(watched, '~')->vtable = &counting;
    mg_recompute_flags(watched);
    format_sprintf(watched, 2, items);
    // Set-magic runs once for the finished result, not once for each piece appended.
    EXPECT_EQ(stores, 1);
}

}  // namespace
