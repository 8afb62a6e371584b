// Numeric operators run on hand-built ops: arithmetic in floating point and
// in integers, modulus, shifts, bit operations, the named functions,
// increment and decrement, repetition, the assigning forms and the
// overloading hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "symbols/overload.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// The pad index that make_op() puts in o_target and that target() reads back. SetUp() fills this
// slot alone; slot 0 of pad_ stays null.
constexpr U32 TARGET_SLOT = 1;

// Runs one operator at a time without a compiler. make_op() prepares op_, run() loads the argument
// stack and calls the op's function, and the tests then inspect the stack, the operands and the
// pad target. SetUp() swaps the interpreter's pad and current statement for the fixture's own, and
// TearDown() puts them back.
class NumericOps : public ::testing::Test {
protected:
    void SetUp() override {
        saved_pad_ = curpad;
        pad_[TARGET_SLOT] = new_sv(0);
        curpad = pad_;
        // Taken before the test creates any temporaries, so that TearDown() can tell whether there
        // is anything of this test's to free.
        floor_ = temps_top;
        // read-only values are refused only at run time
        saved_statement_ = cur_statement;
        cur_statement = &statement_;
    }
    void TearDown() override {
        cur_statement = saved_statement_;
        // Forgets whatever the last op left on the stack, since the temporaries among those
        // entries are freed below.
        stack_sp = stack_base;
        curpad = saved_pad_;
        sv_free(pad_[TARGET_SLOT]);
        if (temps_top > floor_) temps_free();
    }

    SV *target() { return pad_[TARGET_SLOT]; }

    // An op of the given type whose target is the pad slot.
    op_binary &make_op(U16 type, U8 flags = 0, U8 priv = 0) {
        // Clears the whole op first, so no flag, private bit or target survives from the previous
        // case. run() always executes op_, so call this before running a different operator.
        op_ = {};
        op_.o_type = type;
        op_.o_run = op_run[type];
        op_.o_target = TARGET_SLOT;
        // OPF_EXTRA_OPERAND here selects the assigning form, which stores into the left operand
        // instead of the pad target.
        op_.o_flags = flags;
        // For operators that may lack an operand this carries the operand count: 1 when OP_RAND or
        // OP_SRAND finds one on the stack, 0 when it must use its default.
        op_.o_private = priv;
        // after_ is only a marker. An op function returns the op to run next, and run() checks
        // that it is this one.
        op_.o_next = &after_;
        return op_;
    }

    // Runs the op over the given stack contents; returns what it left on
    // the stack.
    std::vector<SV *> run(const std::vector<SV *> &operands) {
        // Starting from the base on each run also discards operands left behind by an op that
        // ended in a fatal error, so error cases can follow one another.
        stack_sp = stack_base;
        extend_stack(static_cast<I32>(operands.size()) + 1);
        for (SV *sv : operands) *++stack_sp = sv;
        // The op function takes no arguments; it finds its flags, private bits and target through
        // the global `op`, which must therefore be set before the call.
        op = &op_;
        OP *next = op_.o_run();
        EXPECT_EQ(next, &after_);
        // Entries start at stack_base + 1, as the push increments before storing. stack_base is
        // read again here, after the op has run, so a stack that moved while growing is still read
        // correctly. An op that leaves nothing gives an empty vector.
        return std::vector<SV *>(stack_base + 1, stack_sp + 1);
    }

    // A binary op: the one value it leaves.
    SV *binary(U16 type, SV *left, SV *right, U8 flags = 0) {
        // Both operands are pushed left first, so the right one is on top when the op starts.
        make_op(type, flags);
        std::vector<SV *> out = run({left, right});
        EXPECT_EQ(out.size(), 1u) << op_names[type];
        // A wrong count is reported above, but the test goes on; null avoids reading the first
        // element of an empty vector.
        return out.empty() ? nullptr : out[0];
    }

    SV *unary(U16 type, SV *operand) {
        // The private value 1 states that one operand is on the stack.
        make_op(type, 0, 1);
        std::vector<SV *> out = run({operand});
        EXPECT_EQ(out.size(), 1u) << op_names[type];
        return out.empty() ? nullptr : out[0];
    }

    // The message of the fatal error raised by running `body` at run time.
    std::string fatal_of(const std::function<void()> &body) {
        // Raises runlevel for the duration of `body` so that errors are handled as at run time,
        // then restores it, because it is a global that later tests share.
        I32 saved = runlevel;
        runlevel = 2;
        std::string text = fatal_message_of(body);
        runlevel = saved;
        return text;
    }

    op_binary op_ = {};
    op_base after_ = {};
    op_stmt statement_ = {};
    // The interpreter's own statement, held here while cur_statement points at the zeroed
    // statement_.
    COP *saved_statement_ = nullptr;
    SV *pad_[2] = {};
    SV **saved_pad_ = nullptr;
    I32 floor_ = 0;
};

SV *num(NV n) { return sv_2mortal(newSVnv(n)); }
SV *integer(IV i) { return sv_2mortal(newSViv(i)); }
// Passes the length explicitly so that strings with embedded zero bytes, such as the "AB\0\xff"
// operand of the complement test, keep all their bytes.
SV *str(const std::string &s) { return sv_2mortal(newSVpv(s.data(), s.size())); }
// A fresh value with nothing stored in it, which is how these tests spell undef.
SV *undef_value() { return sv_newmortal(); }

// Builds the string from pointer and length, not from a terminator, so zero bytes in a result are
// compared too.
std::string text_of(SV *sv) {
    STRLEN len;
    const char *s = SvPV(sv, &len);
    return std::string(s, len);
}

// True when the float form is valid and no other is: both the plain and the _PRIV flag must be
// set, and any integer or string flag fails the comparison. Reading a value in another form can
// make that form valid as well, so check this before converting the value.
bool holds_only_float(const SV *sv) {
    return (sv->flags & SVf_ANY_VALUE) == (SVf_NUM | SVf_NUM_PRIV);
}
bool holds_only_integer(const SV *sv) {
    return (sv->flags & SVf_ANY_VALUE) == (SVf_INT | SVf_INT_PRIV);
}
bool holds_only_string(const SV *sv) {
    return (sv->flags & SVf_ANY_VALUE) == (SVf_STR | SVf_STR_PRIV);
}

constexpr NV NaN = std::numeric_limits<NV>::quiet_NaN();

// ---------------------------------------------------------------- floating arithmetic

TEST_F(NumericOps, FloatingOperatorsComputeOnNumbersAndYieldFloats) {
    // The operators work in floating point whatever the operand forms: 10 / 4 is 2.5, and
    // INT64_MAX * 2 grows instead of wrapping. A string counts by its leading number, so 2.5 - "
    // 10xyz" is 2.5 - 10 = -7.5. INT64_MIN - 1 is expected as a double, where the 1 is lost to
    // rounding.
    struct {
        U16 type;
        SV *left, *right;
        NV expected;
    } cases[] = {
        {OP_DIVIDE, integer(10), integer(4), 2.5},
        {OP_DIVIDE, str("1"), str("3"), 1.0 / 3},
        {OP_MULTIPLY, integer(6), str("7"), 42},
        {OP_MULTIPLY, integer(INT64_MAX), integer(2), 2.0 * 9223372036854775807.0},
        {OP_SUBTRACT, num(2.5), str(" 10xyz"), -7.5},
        {OP_SUBTRACT, integer(INT64_MIN), integer(1), -9223372036854775808.0 - 1},
        {OP_POW, integer(2), integer(10), 1024},
        {OP_POW, integer(2), num(0.5), std::sqrt(2.0)},
        {OP_POW, integer(-8), num(1.0 / 3), NaN},
        {OP_ATAN2, integer(1), integer(1), std::atan2(1.0, 1.0)},
        {OP_ATAN2, integer(0), integer(-1), std::atan2(0.0, -1.0)},
        {OP_DIVIDE, integer(1), num(NaN), NaN},  // NaN is not 0
    };
    for (const auto &c : cases) {
        SV *result = binary(c.type, c.left, c.right);
        // Without OPF_EXTRA_OPERAND the result goes into the pad target, and neither operand is
        // handed back.
        EXPECT_EQ(result, target()) << op_names[c.type];
        EXPECT_TRUE(holds_only_float(result)) << op_names[c.type];
        // NaN is unequal to everything, itself included, so it needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(SvNVX(result))) << op_names[c.type];
        else
            EXPECT_DOUBLE_EQ(SvNVX(result), c.expected) << op_names[c.type];
    }
}

TEST_F(NumericOps, ZeroDivisorsAndDomainErrorsAreFatal) {
    // The floating divide rejects every spelling of zero, including "0.0" and -0.0. The integer
    // divide and both modulus forms truncate the divisor first, so 0.9 and 0.5 are zero to them.
    struct {
        U16 type;
        std::vector<SV *> operands;
        const char *message;
    } cases[] = {
        {OP_DIVIDE, {integer(10), integer(0)}, "Illegal division by zero.\n"},
        {OP_DIVIDE, {integer(10), str("0.0")}, "Illegal division by zero.\n"},
        {OP_DIVIDE, {integer(10), num(-0.0)}, "Illegal division by zero.\n"},
        {OP_I_DIVIDE, {integer(10), num(0.9)}, "Illegal division by zero.\n"},
        {OP_MODULO, {integer(7), integer(0)}, "Illegal modulus zero.\n"},
        {OP_MODULO, {integer(7), num(0.5)}, "Illegal modulus zero.\n"},
        {OP_I_MODULO, {integer(7), str("0")}, "Illegal modulus zero.\n"},
        {OP_LOG, {integer(0)}, "Can't take log of 0.\n"},
        {OP_LOG, {num(-2.5)}, "Can't take log of -2.5.\n"},
        {OP_SQRT, {integer(-1)}, "Can't take sqrt of -1.\n"},
    };
    for (const auto &c : cases) {
        // Passing the number of operands as the private value lets one loop serve both the binary
        // operators and the unary log and sqrt.
        make_op(c.type, 0, static_cast<U8>(c.operands.size()));
        EXPECT_EQ(fatal_of([&] { run(c.operands); }), c.message) << op_names[c.type];
    }
}

// ---------------------------------------------------------------- modulus

TEST_F(NumericOps, ModulusFollowsThePositiveDivisor) {
    // The result lies between 0 and the divisor: -7 % 3 is 2, not -1. A negative divisor is read
    // as an unsigned 64-bit number, so -7 % -3 is taken modulo 2**64 - 3, giving 2**64 - 10, which
    // reads as -10 when signed. 2**40 % 3 is 1, whereas a left operand cut to 32 bits would give
    // 0.
    struct {
        SV *left, *right;
        IV expected;
    } cases[] = {
        {integer(7), integer(3), 1},
        {integer(-7), integer(3), 2},
        {integer(-6), integer(3), 0},
        {num(7.9), num(3.9), 1},    // both truncated toward zero
        {num(-7.9), integer(3), 2},
        {num(1099511627776.0), integer(3), 1},  // 2**40 does not wrap at 32 bits
        {integer(-1), num(4294967296.0), 4294967295},
        {integer(INT64_MIN), integer(3), 1},
        {integer(7), integer(-3), 7},   // the divisor becomes 2**64 - 3
        {integer(-7), integer(-3), -10},
    };
    for (const auto &c : cases) {
        SV *result = binary(OP_MODULO, c.left, c.right);
        EXPECT_TRUE(holds_only_integer(result));
        EXPECT_EQ(SvIVX(result), c.expected) << SvNV(c.left) << " % " << SvNV(c.right);
    }
}

// ---------------------------------------------------------------- integer family

TEST_F(NumericOps, IntegerOperatorsWrapAndTruncate) {
    // Operands are truncated before the operation, so 2.9 + "3.9" is 2 + 3 = 5, and 2 <=> 2.5
    // compares 2 with 2. Overflow wraps in 64 bits: INT64_MAX * 2 is -2. INT64_MIN divided by -1
    // needs care, because the true quotient does not fit and plain C++ division is undefined
    // there. Unlike OP_MODULO, OP_I_MODULO takes the sign of the left operand: -7 % 3 is -1.
    struct {
        U16 type;
        SV *left, *right;
        IV expected;
    } cases[] = {
        {OP_I_ADD, integer(INT64_MAX), integer(1), INT64_MIN},
        {OP_I_ADD, num(2.9), str("3.9"), 5},
        {OP_I_SUBTRACT, integer(INT64_MIN), integer(1), INT64_MAX},
        {OP_I_MULTIPLY, integer(INT64_MAX), integer(2), -2},
        {OP_I_MULTIPLY, integer(-3), integer(4), -12},
        {OP_I_DIVIDE, integer(10), integer(4), 2},
        {OP_I_DIVIDE, integer(-7), integer(2), -3},
        {OP_I_DIVIDE, integer(INT64_MIN), integer(-1), INT64_MIN},
        {OP_I_MODULO, integer(-7), integer(3), -1},
        {OP_I_MODULO, integer(7), integer(-3), 1},
        {OP_I_MODULO, integer(INT64_MIN), integer(-1), 0},
        {OP_I_NCMP, integer(1), integer(2), -1},
        {OP_I_NCMP, integer(2), num(2.5), 0},
        {OP_I_NCMP, integer(3), integer(-3), 1},
        {OP_LEFT_SHIFT, integer(1), integer(65), 2},  // the count is taken modulo 64
        {OP_LEFT_SHIFT, integer(1), integer(-1), INT64_MIN},
        {OP_LEFT_SHIFT, integer(3), integer(62), INT64_MIN + (IV(1) << 62)},
        {OP_RIGHT_SHIFT, integer(-8), integer(1), -4},
        {OP_RIGHT_SHIFT, integer(INT64_MIN), integer(127), -1},
        {OP_RIGHT_SHIFT, num(1e300), integer(62), -1},  // beyond the range: all bits set
    };
    for (const auto &c : cases) {
        SV *result = binary(c.type, c.left, c.right);
        EXPECT_TRUE(holds_only_integer(result)) << op_names[c.type];
        EXPECT_EQ(SvIVX(result), c.expected) << op_names[c.type];
    }
}

TEST_F(NumericOps, IntegerNegationWraps) {
    // "-7.5" below becomes the integer -7 before its sign changes, giving 7. INT64_MIN has no
    // positive counterpart in 64 bits and stays as it is.
    EXPECT_EQ(SvIVX(unary(OP_I_NEGATE, integer(5))), -5);
    EXPECT_EQ(SvIVX(unary(OP_I_NEGATE, str("-7.5"))), 7);
    EXPECT_EQ(SvIVX(unary(OP_I_NEGATE, integer(INT64_MIN))), INT64_MIN);
    // The three results above share the one target, so this looks at the form left by the last of
    // them.
    EXPECT_TRUE(holds_only_integer(target()));
}

// ---------------------------------------------------------------- comparisons

TEST_F(NumericOps, ComparisonsPushTheImmortalsAndAreFalseOnNaN) {
    // Strings compare as numbers here: "10" is greater than "9", although it sorts before it as
    // text. An ordering test with NaN is false, while != with NaN is true. The integer forms
    // truncate first, so 1.9 and 1 count as equal.
    struct {
        U16 type;
        SV *left, *right;
        bool expected;
    } cases[] = {
        {OP_LT, integer(1), num(1.5), true},   {OP_LT, str("10"), str("9"), false},
        {OP_GT, str("10"), str("9"), true},    {OP_GT, integer(2), integer(2), false},
        {OP_LE, integer(2), num(2.0), true},   {OP_LE, num(2.1), integer(2), false},
        {OP_GE, integer(2), integer(2), true}, {OP_GE, integer(-3), integer(2), false},
        {OP_NE, integer(1), str("1.0"), false}, {OP_NE, integer(1), integer(2), true},
        {OP_LT, num(NaN), integer(1), false},  {OP_GT, num(NaN), integer(1), false},
        {OP_LE, num(NaN), num(NaN), false},    {OP_GE, integer(1), num(NaN), false},
        {OP_NE, num(NaN), num(NaN), true},
        {OP_I_LT, num(1.5), integer(1), false}, {OP_I_GT, integer(2), integer(1), true},
        {OP_I_LE, num(1.9), integer(1), true},  {OP_I_GE, integer(0), integer(1), false},
        {OP_I_EQ, num(1.9), integer(1), true},  {OP_I_NE, num(1.9), integer(1), false},
        {OP_I_LT, integer(INT64_MIN), integer(INT64_MAX), true},
    };
    for (const auto &c : cases) {
        // The result is compared by address: comparisons push the shared sv_yes or sv_no
        // themselves and do not fill the target.
        SV *result = binary(c.type, c.left, c.right);
        EXPECT_EQ(result, c.expected ? &sv_yes : &sv_no)
            << op_names[c.type] << " " << text_of(c.left) << " " << text_of(c.right);
    }
}

TEST_F(NumericOps, SpaceshipStoresAnInteger) {
    // NaN has no order, yet the operator still has to store an integer; it yields 0, the same as
    // for equal operands.
    struct {
        SV *left, *right;
        IV expected;
    } cases[] = {
        {integer(1), integer(2), -1}, {num(2.5), integer(2), 1}, {str("3"), num(3.0), 0},
        {num(NaN), integer(1), 0},    {integer(1), num(NaN), 0},
    };
    for (const auto &c : cases) {
        SV *result = binary(OP_NCMP, c.left, c.right);
        EXPECT_EQ(result, target());
        EXPECT_TRUE(holds_only_integer(result));
        EXPECT_EQ(SvIVX(result), c.expected);
    }
}

// ---------------------------------------------------------------- bit operations

TEST_F(NumericOps, BitOperationsOnNumbersUseTheLow32Bits) {
    // Results are unsigned 32-bit numbers held as floats, so -1 | 0 is 4294967295 and not -1.
    // 2**40 has no bits among the low 32, so OR with 1 leaves just 1. With 12 & "10" the string is
    // read as a number: binary 1100 & 1010 is 1000, or 8.
    struct {
        U16 type;
        SV *left, *right;
        NV expected;
    } cases[] = {
        {OP_BIT_AND, integer(-1), integer(255), 255},
        {OP_BIT_OR, num(1099511627776.0), integer(1), 1},   // (1 << 40) | 1
        {OP_BIT_AND, integer(12), str("10"), 8},            // one numeric operand decides
        {OP_BIT_XOR, str("10"), integer(12), 6},
        {OP_BIT_OR, integer(-1), integer(0), 4294967295.0},
        {OP_BIT_XOR, num(-2.7), integer(0), 4294967294.0},  // -2 after truncation
    };
    for (const auto &c : cases) {
        SV *result = binary(c.type, c.left, c.right);
        EXPECT_TRUE(holds_only_float(result)) << op_names[c.type];
        EXPECT_EQ(SvNVX(result), c.expected) << op_names[c.type];
    }
}

TEST_F(NumericOps, BitOperationsOnStringsCombineBytes) {
    // Strings longer than a word, at odd offsets, check the word-wide loop.
    std::string a = "The quick brown fox jumps over the lazy dog, twice.";
    std::string b = "  PACK MY BOX WITH FIVE DOZEN";
    // A plain byte-by-byte model to compare the operators with. Any `kind` other than '&' and '|'
    // means exclusive or.
    auto bytewise = [](const std::string &x, const std::string &y, char kind) {
        std::string out;
        size_t m = std::min(x.size(), y.size());
        for (size_t i = 0; i < m; ++i)
            out += static_cast<char>(kind == '&' ? x[i] & y[i] : kind == '|' ? x[i] | y[i] : x[i] ^ y[i]);
        // Past the end of the shorter string, OR and XOR keep the longer one's remaining bytes,
        // while AND stops at the shorter length.
        if (kind != '&') out += x.size() > y.size() ? x.substr(m) : y.substr(m);
        return out;
    };
    // "AB" | "  " gives "ab" because 0x41 | 0x20 is 0x61. "ab" ^ "abc" gives two zero bytes and
    // then the unmatched "c"; its expected value needs an explicit length, or it would end at the
    // first zero byte.
    struct {
        U16 type;
        std::string left, right, expected;
    } cases[] = {
        {OP_BIT_OR, "AB", "  ", "ab"},
        {OP_BIT_AND, "abc", "ab", "ab"},
        {OP_BIT_XOR, "ab", "abc", std::string("\0\0c", 3)},
        {OP_BIT_OR, "", "xyz", "xyz"},
        {OP_BIT_AND, "", "xyz", ""},
        {OP_BIT_AND, a, b, bytewise(a, b, '&')},
        {OP_BIT_OR, a.substr(1), b, bytewise(a.substr(1), b, '|')},
        {OP_BIT_XOR, b.substr(3), a.substr(5), bytewise(b.substr(3), a.substr(5), '^')},
    };
    for (const auto &c : cases) {
        SV *result = binary(c.type, str(c.left), str(c.right));
        EXPECT_EQ(result, target());
        EXPECT_TRUE(holds_only_string(result));
        EXPECT_EQ(text_of(result), c.expected) << op_names[c.type] << " " << c.left << " " << c.right;
    }
}

TEST_F(NumericOps, AssigningBitOperationGrowsTheLeftOperand) {
    // One byte long, so the store has to enlarge the operand to the 35 bytes of `right` without
    // losing the byte it still has to combine.
    SV *left = str("a");
    std::string right = "bcdefghijklmnopqrstuvwxyz0123456789";
    SV *result = binary(OP_BIT_OR, left, str(right), OPF_EXTRA_OPERAND);
    EXPECT_EQ(result, left);
    std::string expected = right;
    // Only the first byte overlaps: 'a' | 'b' is 0x61 | 0x62 = 0x63, a 'c'. The other 34 bytes
    // come straight from the right operand.
    expected[0] = 'a' | 'b';
    EXPECT_EQ(text_of(left), expected);
    // an operand combined with itself
    EXPECT_EQ(text_of(binary(OP_BIT_XOR, left, left, OPF_EXTRA_OPERAND)), std::string(expected.size(), '\0'));
}

TEST_F(NumericOps, ComplementOfNumbersAndStrings) {
    // The form of the result depends on the operand: the negative ones here give a signed integer,
    // so ~-6 is 5, while the others give the 32-bit complement as a float, so ~5 is 4294967295 -
    // 5.
    struct {
        SV *operand;
        NV expected;
        bool is_integer;
    } cases[] = {
        {integer(0), 4294967295.0, false},
        {integer(5), 4294967290.0, false},
        {integer(-1), 0, true},
        {integer(-6), 5, true},
        {num(1099511627781.0), 4294967290.0, false},  // (1 << 40) + 5: the low 32 bits
    };
    for (const auto &c : cases) {
        SV *result = unary(OP_COMPLEMENT, c.operand);
        EXPECT_EQ(c.is_integer ? holds_only_integer(result) : holds_only_float(result), true);
        EXPECT_EQ(SvNV(result), c.expected);
    }
    // A string is complemented byte by byte, with 0x41 becoming 0xbe and the zero byte 0xff. Both
    // lengths are explicit because the zero bytes count.
    SV *result = unary(OP_COMPLEMENT, str(std::string("AB\0\xff", 4)));
    EXPECT_TRUE(holds_only_string(result));
    EXPECT_EQ(text_of(result), std::string("\xbe\xbd\xff\0", 4));
}

// ---------------------------------------------------------------- negation and not

TEST_F(NumericOps, NegationOfNumbersAndStrings) {
    // Text that does not start like a number stays text: a leading sign is swapped, otherwise "-"
    // is put in front, so "-foo" becomes "+foo". A string with a leading number is negated as a
    // number, and the rest is dropped: " 3x" gives -3.
    struct {
        SV *operand;
        const char *expected;
        bool numeric;
    } cases[] = {
        {str("foo"), "-foo", false}, {str("-foo"), "+foo", false}, {str("+x"), "-x", false},
        {str("_a"), "-_a", false},   {str("-"), "+", false},       {str("10"), "-10", true},
        {str(" 3x"), "-3", true},    {integer(5), "-5", true},     {num(-2.5), "2.5", true},
    };
    for (const auto &c : cases) {
        SV *result = unary(OP_NEGATE, c.operand);
        EXPECT_EQ(c.numeric ? holds_only_float(result) : holds_only_string(result), true) << c.expected;
        EXPECT_EQ(text_of(result), c.expected);
    }
    // a string already used as a number negates numerically
    SV *used = str("abc");
    // Reading the string as an integer marks its numeric form valid, which steers the negation
    // below away from the text rule that would have given "-abc".
    SvIV(used);
    SV *result = unary(OP_NEGATE, used);
    EXPECT_TRUE(holds_only_float(result));
    // "abc" counts as 0. The comparison accepts a zero of either sign.
    EXPECT_EQ(SvNVX(result), 0.0);
}

TEST_F(NumericOps, NotFollowsTheTruthRule) {
    // As a string only "" and "0" are false, so "0.0" and "00" are true although they equal zero
    // as numbers. A null stack entry has to be accepted and counts as false.
    struct {
        SV *operand;
        bool expected;
    } cases[] = {
        {str(""), true},     {str("0"), true},      {integer(0), true}, {num(0.0), true},
        {undef_value(), true}, {str("0.0"), false}, {str(" "), false},  {str("00"), false},
        {integer(-1), false},  {nullptr, true},
    };
    for (const auto &c : cases) EXPECT_EQ(unary(OP_NOT, c.operand), c.expected ? &sv_yes : &sv_no);
}

// ---------------------------------------------------------------- named functions

TEST_F(NumericOps, NamedFunctionsOfTheNumber) {
    // int truncates toward zero and must not pass through a 64-bit integer, or 1e20 would be lost.
    // abs of INT64_MIN is 2**63, which only the float form can hold. sqrt of -0.0 is allowed,
    // unlike that of -1; EXPECT_DOUBLE_EQ treats both zeros as equal.
    struct {
        U16 type;
        SV *operand;
        NV expected;
    } cases[] = {
        {OP_INT, num(-3.7), -3},       {OP_INT, str("4.99"), 4},   {OP_INT, num(1e20), 1e20},
        {OP_ABS, num(-0.5), 0.5},      {OP_ABS, integer(INT64_MIN), 9223372036854775808.0},
        {OP_SIN, integer(0), 0},       {OP_COS, integer(0), 1},    {OP_EXP, integer(1), std::exp(1.0)},
        {OP_LOG, num(std::exp(2.0)), 2}, {OP_SQRT, integer(16), 4}, {OP_SQRT, num(-0.0), -0.0},
    };
    for (const auto &c : cases) {
        SV *result = unary(c.type, c.operand);
        EXPECT_TRUE(holds_only_float(result)) << op_names[c.type];
        EXPECT_DOUBLE_EQ(SvNVX(result), c.expected) << op_names[c.type];
    }
}

TEST_F(NumericOps, HexAndOctScanDigits) {
    // Scanning stops at the first character that is not a digit, so hex "12g4" is 0x12. oct skips
    // leading blanks and switches to hex on "0x" or a bare "x": "x10" is 16. A result that fits a
    // signed 64-bit integer is stored as one; "1777777777777777777777" is 64 one bits and becomes
    // a float.
    struct {
        U16 type;
        const char *text;
        NV expected;
        bool is_integer;
    } cases[] = {
        {OP_HEX, "ff", 255, true},
        {OP_HEX, "0x1f", 31, true},
        {OP_HEX, "7fffffffffffffff", 9223372036854775807.0, true},
        {OP_HEX, "FFFFFFFFFFFFFFFF", 18446744073709551615.0, false},
        {OP_HEX, "12g4", 0x12, true},
        {OP_HEX, "", 0, true},
        {OP_OCT, "0x1f", 31, true},
        {OP_OCT, "755", 493, true},
        {OP_OCT, "0755", 493, true},
        {OP_OCT, " 12", 10, true},
        {OP_OCT, "\t\n017", 15, true},
        {OP_OCT, "0", 0, true},
        {OP_OCT, "1777777777777777777777", 18446744073709551615.0, false},
        {OP_OCT, "x10", 16, true},
    };
    for (const auto &c : cases) {
        SV *result = unary(c.type, str(c.text));
        EXPECT_EQ(c.is_integer ? holds_only_integer(result) : holds_only_float(result), true) << c.text;
        EXPECT_EQ(SvNV(result), c.expected) << c.text;
    }
    // digits past the 99th are not read
    std::string long_text(120, '0');
    // The 1 is the 121st digit; were it read, the result would be 1.
    long_text += "1";
    EXPECT_EQ(SvIV(unary(OP_HEX, str(long_text))), 0);
}

TEST_F(NumericOps, OctWarnsOfAnEightOrNineUnderWarnings) {
    bool saved = dowarn;
    dowarn = true;
    // The 8 ends the scan, so "789" yields 7, and one warning is printed for it.
    std::string err = stderr_of([&] { EXPECT_EQ(SvIV(unary(OP_OCT, str("789"))), 7); });
    dowarn = saved;
    EXPECT_EQ(err, "Illegal octal digit ignored.\n");
}

TEST_F(NumericOps, RandomNumbersRepeatForTheSameSeed) {
    // Seeds the generator, then draws 20 numbers below 10. Equal vectors from two seeds mean that
    // both started the same sequence.
    auto seeded_draws = [&](SV *seed) {
        make_op(OP_SRAND, 0, 1);
        EXPECT_EQ(run({seed}), std::vector<SV *>{&sv_yes});
        std::vector<NV> draws;
        for (int i = 0; i < 20; ++i) {
            make_op(OP_RAND, 0, 1);
            // Copies the number out at once, before the next draw can overwrite the value the op
            // returned.
            draws.push_back(SvNV(run({integer(10)})[0]));
        }
        return draws;
    };
    std::vector<NV> first = seeded_draws(integer(42));
    // The seed is truncated to an integer, so 42.9 starts the same sequence as 42.
    EXPECT_EQ(seeded_draws(num(42.9)), first);
    EXPECT_EQ(seeded_draws(integer(42 + (IV(1) << 32))), first);  // only the low 32 bits seed
    for (NV r : first) {
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 10.0);
    }
    // no operand, or 0, means 1
    make_op(OP_RAND);
    NV r = SvNV(run({})[0]);
    EXPECT_TRUE(r >= 0.0 && r < 1.0);
    make_op(OP_RAND, 0, 1);
    r = SvNV(run({integer(0)})[0]);
    EXPECT_TRUE(r >= 0.0 && r < 1.0);
    // Without an operand srand has to find a seed itself; only its return value can be checked.
    make_op(OP_SRAND);
    EXPECT_EQ(run({}), std::vector<SV *>{&sv_yes});
}

// ---------------------------------------------------------------- increment and decrement

TEST_F(NumericOps, PostIncrementYieldsTheOldValue) {
    SV *x = undef_value();
    make_op(OP_POSTINC);
    // The postfix forms return the target holding the old value, while the operand itself is
    // stepped.
    EXPECT_EQ(run({x}), std::vector<SV *>{target()});
    EXPECT_TRUE(holds_only_integer(target()));
    // For ++ the old value of undef is reported as 0; the decrement of undef below reports undef.
    EXPECT_EQ(SvIVX(target()), 0);
    EXPECT_EQ(SvIV(x), 1);

    // a temporary operand keeps its string for the step
    SV *t = str("Az");
    make_op(OP_POSTINC);
    run({t});
    EXPECT_EQ(text_of(target()), "Az");
    // Stepping text carries like an odometer: z wraps to a and moves A on to B. This works only if
    // the operand still has its text after the old value has been saved in the target.
    EXPECT_EQ(text_of(t), "Ba");

    SV *y = undef_value();
    make_op(OP_I_POSTDEC);
    run({y});
    EXPECT_FALSE(SvOK(target()));  // $y-- on undef yields undef
    EXPECT_EQ(SvIV(y), -1);

    SV *s = str("zz");
    make_op(OP_POSTDEC);
    run({s});
    EXPECT_EQ(text_of(target()), "zz");
    EXPECT_EQ(SvNV(s), -1);  // a string steps down by its number
}

TEST_F(NumericOps, StepsInPlaceAndPastTheIntegerRange) {
    SV *x = str("41");
    // This leaves two valid forms. The step must drop the string, or the value would go on
    // printing as "41".
    SvIV(x);  // integer and string both valid
    make_op(OP_I_POSTINC);
    run({x});
    EXPECT_TRUE(holds_only_integer(x));
    EXPECT_EQ(text_of(x), "42");
    EXPECT_EQ(text_of(target()), "41");

    SV *top = integer(INT64_MAX);
    make_op(OP_POSTINC);
    run({top});
    // One past INT64_MAX does not wrap; the value changes to a float.
    EXPECT_TRUE(holds_only_float(top));
    EXPECT_EQ(text_of(top), "9.22337203685478e+18");

    SV *bottom = integer(INT64_MIN);
    make_op(OP_PREDEC);
    // The prefix form returns the operand itself and not the target.
    EXPECT_EQ(run({bottom}), std::vector<SV *>{bottom});
    EXPECT_EQ(SvNVX(bottom), -9223372036854775808.0 - 1);

    SV *f = num(1.5);
    make_op(OP_POSTDEC);
    run({f});
    EXPECT_EQ(SvNV(f), 0.5);
    EXPECT_EQ(SvNV(target()), 1.5);
}

TEST_F(NumericOps, ReadOnlyValuesRefuseToStep) {
    SV *ro_int = integer(3);
    SvREADONLY_on(ro_int);
    SV *ro_str = str("a");
    SvREADONLY_on(ro_str);
    // Each operator is tried on a number and on a string, since both must be refused.
    for (U16 type : {OP_PREDEC, OP_I_PREDEC, OP_POSTINC, OP_I_POSTINC, OP_POSTDEC, OP_I_POSTDEC}) {
        for (SV *sv : {ro_int, ro_str}) {
            make_op(type);
            EXPECT_EQ(fatal_of([&] { run({sv}); }), "Modification of a read-only value attempted.\n")
                << op_names[type];
        }
    }
    // The refusal has to come before anything is stored.
    EXPECT_EQ(SvIVX(ro_int), 3);
    EXPECT_EQ(text_of(ro_str), "a");
}

// A user-magic set callback counts the stores that reach it.
int set_calls = 0;
// Has the signature of a `ufuncs` set callback; the test attaches it to a value through 'U' magic.
I32 count_set(IV, SV *) {
    ++set_calls;
    return 0;
}

TEST_F(NumericOps, ResultsRunSetMagic) {
    ufuncs uf = {nullptr, count_set, 0};
    SV *x = integer(10);
    sv_magic(x, nullptr, 'U', reinterpret_cast<const char *>(&uf), sizeof uf);
    // The counter is global, so it is reset after the magic is attached, leaving only stores made
    // by the operators to be counted.
    set_calls = 0;
    binary(OP_SUBTRACT, x, integer(3), OPF_EXTRA_OPERAND);
    EXPECT_EQ(set_calls, 1);
    make_op(OP_PREDEC);
    run({x});
    EXPECT_EQ(set_calls, 2);
    // The stores were real as well as announced: 10 - 3 is 7, and the decrement makes it 6.
    EXPECT_EQ(SvNV(x), 6);
}

// ---------------------------------------------------------------- assigning forms

TEST_F(NumericOps, AssigningFormsStoreIntoTheLeftOperand) {
    struct {
        U16 type;
        SV *left, *right;
        const char *expected;
    } cases[] = {
        {OP_SUBTRACT, integer(10), integer(3), "7"},   {OP_MULTIPLY, str("2.5"), integer(4), "10"},
        {OP_DIVIDE, integer(1), integer(8), "0.125"},  {OP_POW, integer(3), integer(3), "27"},
        {OP_MODULO, integer(-7), integer(3), "2"},     {OP_LEFT_SHIFT, integer(1), integer(4), "16"},
        {OP_I_ADD, integer(5), num(2.5), "7"},         {OP_BIT_AND, integer(6), integer(3), "2"},
        {OP_REPEAT, str("ab"), integer(2), "abab"},
    };
    for (const auto &c : cases) {
        SV *result = binary(c.type, c.left, c.right, OPF_EXTRA_OPERAND);
        EXPECT_EQ(result, c.left) << op_names[c.type];
        EXPECT_EQ(text_of(c.left), c.expected) << op_names[c.type];
        // The target starts each test undefined, so a defined value here would mean that an
        // assigning form had written to it as well.
        EXPECT_FALSE(SvOK(target())) << op_names[c.type];
    }
}

// ---------------------------------------------------------------- repetition

TEST_F(NumericOps, StringRepetition) {
    // Counts of zero or less give the empty string. Repeating "" a billion times must also give
    // "". 4294967298 is 2**32 + 2, so cut to 32 bits it repeats twice.
    struct {
        SV *left, *right;
        const char *expected;
    } cases[] = {
        {str("ab"), integer(3), "ababab"}, {str("ab"), integer(1), "ab"},
        {str("ab"), integer(0), ""},       {str("ab"), integer(-1), ""},
        {integer(5), integer(3), "555"},   {str(""), integer(1000000000), ""},
        {str("ab"), num(4294967298.0), "abab"},  // the count is cut to 32 bits
        {str("x"), str("4"), "xxxx"},
    };
    for (const auto &c : cases) {
        SV *result = binary(OP_REPEAT, c.left, c.right);
        EXPECT_EQ(result, target());
        EXPECT_EQ(text_of(result), c.expected);
        // The form of the result is checked only when the expected text is not empty.
        if (*c.expected) {
            EXPECT_TRUE(holds_only_string(result));
        }
    }
}

TEST_F(NumericOps, RepeatAssignRefusesReadOnly) {
    // The x= form refuses with its own message, not the general one for read-only values, and
    // leaves the operand alone.
    SV *ro = str("ab");
    SvREADONLY_on(ro);
    make_op(OP_REPEAT, OPF_EXTRA_OPERAND);
    EXPECT_EQ(fatal_of([&] { run({ro, integer(2)}); }), "Can't x= to readonly value.\n");
    EXPECT_EQ(text_of(ro), "ab");
}

TEST_F(NumericOps, ListRepetitionListsTheSameValues) {
    SV *a = integer(1);
    SV *b = str("two");
    // run() cannot be used here because the list form needs a mark: the op takes the entries
    // between the mark and the count on top as the list to repeat.
    auto repeat_list = [&](IV count) {
        make_op(OP_REPEAT, OPF_CTX_KNOWN | OPF_CTX_LIST, OPP_LIST_REPEAT | 2);
        stack_sp = stack_base;
        // The mark must be set before the values are pushed, so that it lies just below the first
        // of them.
        push_mark();
        extend_stack(3);
        *++stack_sp = a;
        *++stack_sp = b;
        *++stack_sp = integer(count);
        op = &op_;
        EXPECT_EQ(op_.o_run(), &after_);
        return std::vector<SV *>(stack_base + 1, stack_sp + 1);
    };
    EXPECT_EQ(repeat_list(2), (std::vector<SV *>{a, b, a, b}));
    // The result lists the same values twice, not copies. A value that still counted as temporary
    // could have its contents taken over through one entry while the other still refers to it.
    EXPECT_FALSE(SvTEMP(a) || SvTEMP(b));
    EXPECT_EQ(repeat_list(1), (std::vector<SV *>{a, b}));
    EXPECT_EQ(repeat_list(0), std::vector<SV *>{});
    EXPECT_EQ(repeat_list(-5), std::vector<SV *>{});
    // Room was reserved for the three inputs only, so the op itself must make space for 2000
    // results.
    std::vector<SV *> many = repeat_list(1000);
    ASSERT_EQ(many.size(), 2000u);
    EXPECT_EQ(many[1998], a);
    EXPECT_EQ(many[1999], b);
}

// Two values repeated INT32_MAX times need 4294967294 entries, which would come out as -2 in a
// signed 32-bit count. The op must stop before it reserves or fills a stack of the wrong size.
TEST_F(NumericOps, HugeListRepetitionRunsOutOfMemoryInsteadOfWrapping) {
    auto huge_repeat = [&] {
        make_op(OP_REPEAT, OPF_CTX_KNOWN | OPF_CTX_LIST, OPP_LIST_REPEAT | 2);
        stack_sp = stack_base;
        push_mark();
        extend_stack(3);
        *++stack_sp = &sv_yes;
        *++stack_sp = &sv_no;
        *++stack_sp = integer(INT32_MAX);
        op = &op_;
        op_.o_run();
    };
    // The process is expected to exit, so the death test runs the op in a child process and this
    // one keeps its stack and marks.
    EXPECT_EXIT(huge_repeat(), ::testing::ExitedWithCode(1), "Out of memory!");
}

// ---------------------------------------------------------------- overloading

// The overloading code as seen by the operators: records each call and
// answers with `answer` (null: not overloaded here).
struct recorded_call {
    SV *left, *right;
    int method, flags;
};
std::vector<recorded_call> overload_calls;
SV *overload_answer = nullptr;
// Installed as sv_overload_hook by OverloadedOps, with the signature that hook requires.
SV *record_overload(SV *left, SV *right, int method, int flags) {
    overload_calls.push_back({left, right, method, flags});
    return overload_answer;
}

// Adds a recording hook and an operand flagged as overloaded to the base fixture. Tests set
// overload_answer to choose what the hook returns and read overload_calls to see how it was asked.
class OverloadedOps : public NumericOps {
protected:
    void SetUp() override {
        // Comes first because the temporaries made below must lie above the floor that the base
        // fixture records.
        NumericOps::SetUp();
        saved_hook_ = sv_overload_hook;
        sv_overload_hook = record_overload;
        saved_generation_ = overload_generation;
        overload_generation = 1;  // some package overloads
        overload_calls.clear();
        object_ = sv_2mortal(newRV(sv_2mortal(newSViv(7))));
        // Setting the flag by hand makes the operators ask the hook without any package or
        // overload table.
        object_->flags |= SVf_OVERLOADED;
    }
    void TearDown() override {
        // Set only by a test that owns its answer. A test whose answer is a temporary leaves
        // answer_ null and assigns overload_answer alone; otherwise the value would be released
        // twice.
        if (answer_) sv_free(answer_);
        sv_overload_hook = saved_hook_;
        overload_generation = saved_generation_;
        // The answer may just have been freed, and a null here also gives the next test its
        // default of no overloading.
        overload_answer = nullptr;
        NumericOps::TearDown();
    }
    SV *object_ = nullptr;
    SV *answer_ = nullptr;
    U32 saved_generation_ = 0;
    SV *(*saved_hook_)(SV *, SV *, int, int) = nullptr;
};

TEST_F(OverloadedOps, OperatorsCallTheHookWithTheirMethodAndFlags) {
    answer_ = newSVpv("answer", 6);
    overload_answer = answer_;
    // In these cases the assigning forms pass call flags 4, the plain binary ones 0 and the unary
    // ones 9. OP_NEGATE and OP_I_NEGATE ask for the same method.
    struct {
        U16 type;
        U8 flags;
        bool is_unary;
        int method, call_flags;
    } cases[] = {
        {OP_MULTIPLY, 0, false, 10, 0},     {OP_SUBTRACT, OPF_EXTRA_OPERAND, false, 8, 4},
        {OP_I_DIVIDE, 0, false, 12, 0},     {OP_MODULO, 0, false, 14, 0},
        {OP_POW, OPF_EXTRA_OPERAND, false, 16, 4}, {OP_RIGHT_SHIFT, 0, false, 20, 0},
        {OP_BIT_XOR, 0, false, 26, 0},      {OP_NCMP, 0, false, 34, 0},
        {OP_ATAN2, 0, false, 46, 0},        {OP_REPEAT, 0, false, 52, 0},
        {OP_NEGATE, 0, true, 57, 9},        {OP_I_NEGATE, 0, true, 57, 9},
        {OP_COMPLEMENT, 0, true, 43, 9},    {OP_ABS, 0, true, 1, 9},
        {OP_SQRT, 0, true, 51, 9},          {OP_LOG, 0, true, 50, 9},
    };
    for (const auto &c : cases) {
        overload_calls.clear();
        SV *other = integer(2);
        SV *result;
        if (c.is_unary) {
            result = unary(c.type, object_);
        } else {
            // the object on the right: the hook still sees left and right in order
            SV *left = c.flags ? sv_2mortal(newSViv(3)) : other;
            result = binary(c.type, left, object_, c.flags);
            // Stops the test unless there was exactly one call, as the next lines index the first
            // record.
            ASSERT_EQ(overload_calls.size(), 1u) << op_names[c.type];
            EXPECT_EQ(overload_calls[0].left, left);
            EXPECT_EQ(overload_calls[0].right, object_);
            if (c.flags) {
                // An assigning form copies the answer into its left operand and returns that
                // operand.
                EXPECT_EQ(result, left);
            }
        }
        ASSERT_EQ(overload_calls.size(), 1u) << op_names[c.type];
        EXPECT_EQ(overload_calls[0].method, c.method) << op_names[c.type];
        EXPECT_EQ(overload_calls[0].flags, c.call_flags) << op_names[c.type];
        if (c.is_unary) {
            // A unary operator has no right operand, and the hook receives sv_undef in its place,
            // not null.
            EXPECT_EQ(overload_calls[0].right, &sv_undef);
        }
        EXPECT_EQ(text_of(result), "answer") << op_names[c.type];
        EXPECT_NE(result, overload_answer) << op_names[c.type];  // copied into the target
    }
}

TEST_F(OverloadedOps, ComparisonsPushTheAnswerItself) {
    // A temporary, so it goes into overload_answer only and answer_ stays null.
    overload_answer = str("cmp");
    for (U16 type : {OP_LT, OP_GE, OP_NE, OP_I_EQ}) {
        // Comparing addresses shows that the answer is pushed as it is, without being turned into
        // sv_yes or sv_no or copied to the target.
        EXPECT_EQ(binary(type, object_, integer(1)), overload_answer) << op_names[type];
    }
    EXPECT_EQ(unary(OP_NOT, object_), overload_answer);
}

TEST_F(OverloadedOps, NoAnswerMeansTheOrdinaryOperation) {
    EXPECT_EQ(SvNV(binary(OP_DIVIDE, integer(8), integer(2))), 4);
    EXPECT_TRUE(overload_calls.empty());  // no overloaded operand
    SV *result = binary(OP_SUBTRACT, object_, object_);
    // Further calls may follow when the operands are converted to numbers, so only the first is
    // checked for the operator's own method.
    ASSERT_FALSE(overload_calls.empty());
    EXPECT_EQ(overload_calls[0].method, 8);
    EXPECT_EQ(SvNV(result), 0);  // the address minus itself
    // int has no overloaded form: only the numeric conversion is asked
    overload_calls.clear();
    unary(OP_INT, object_);
    // Having no calls also satisfies this loop; what it rules out is a request for any method
    // other than 5.
    for (const auto &call : overload_calls) EXPECT_EQ(call.method, 5);
    // while no package overloads, operators do not ask
    overload_generation = 0;
    overload_calls.clear();
    binary(OP_MULTIPLY, object_, integer(1));
    // The operand still carries its flag, so converting it to a number may reach the hook even
    // though the operator itself does not ask.
    for (const auto &call : overload_calls) EXPECT_EQ(call.method, 5);
}

// Through the real dispatcher: a class that overloads only "-" gets its
// sub called as (object, other operand, swapped) for `-`, and for unary
// minus as (object, 0, swapped).
void describe_minus(CV *) {
    // The mark is an offset from stack_base, so the three arguments are mark[1] to mark[3].
    SV **mark = stack_base + pop_mark();
    // A reference is reported as "obj", because its text would not be predictable.
    auto word = [](SV *sv) { return SvROK(sv) ? std::string("obj") : text_of(sv); };
    std::string text = word(mark[1]) + "," + word(mark[2]) + "," + (SvTRUE(mark[3]) ? "swapped" : "");
    // The single result takes the place of the first argument, and the stack top is set to it.
    stack_sp = mark + 1;
    *stack_sp = sv_2mortal(newSVpv(text.c_str(), 0));
}

// Uses the base fixture so that the interpreter's own overload hook stays installed.
TEST_F(NumericOps, OverloadedMinusThroughTheDispatcher) {
    GV *gv = gv_fetch_name("NumericMinus::minus", GVL_CREATE, SVt_CODE);
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    // Makes the sub a native function, so no compiled body is needed for the call.
    SvCV(cv)->xsub = describe_minus;
    SvCV(cv)->cv_gv = gv;
    GvCV(gv) = cv;
    // Announces the new sub, so that method lookups cached earlier are not relied on.
    ++method_generation;
    HV *table = GvHV(gv_HVadd(gv_fetch_name("NumericMinus::OVERLOAD", GVL_CREATE, SVt_HASH)));
    // The table maps the operator to a method name; the sub installed above is found by that name.
    hv_store(table, "-", 1, newSVpv("minus", 0), 0);
    ++overload_generation;
    // The object is blessed once the table is in place. Unlike in OverloadedOps, nothing here sets
    // SVf_OVERLOADED by hand.
    SV *object = sv_2mortal(sv_bless(newRV(sv_2mortal(newSViv(0))), gv_stashpv("NumericMinus", true)));

    // The object comes first in the sub's arguments even when it stood on the right, and the third
    // argument tells the sub that the order was swapped. Unary minus is passed as 0 - object,
    // hence swapped too.
    EXPECT_EQ(text_of(binary(OP_SUBTRACT, integer(5), object)), "obj,5,swapped");
    EXPECT_EQ(text_of(binary(OP_SUBTRACT, object, integer(5))), "obj,5,");
    EXPECT_EQ(text_of(unary(OP_NEGATE, object)), "obj,0,swapped");
}

}  // namespace
