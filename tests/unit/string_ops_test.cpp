// The string operators run on hand-built ops: comparisons, concatenation
// and repetition, length, substr (as a value and as an lvalue), vec,
// index and rindex, ord and chr, case conversion, quotemeta, crypt, join
// and sprintf.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "ops/join.h"
#include "ops/string_ops.h"
#include "regex/fbm.h"
#include "runtime/stack.h"
#include "support.h"
#include "values/sv.h"

namespace {

// Operands are mortal: they last through a test's several runs and go when TearDown calls
// temps_free.
SV *str(const std::string &s) { return sv_2mortal(newSVpv(s.data(), s.size())); }
SV *num(IV i) { return sv_2mortal(newSViv(i)); }
SV *flt(NV n) { return sv_2mortal(newSVnv(n)); }

// Numbers come back in their string form, and the explicit length keeps embedded NULs.
std::string text_of(SV *sv) {
    STRLEN n;
    const char *s = SvPV(sv, &n);
    return std::string(s, n);
}

// Runs one op on operands pushed in program order (after a mark when the
// op takes one) and leaves its results on the stack.
class StringOps : public ::testing::Test {
protected:
    void SetUp() override {
        init_string_magic();
        // Each run starts from this depth, so whatever lay on the stack before the test stays
        // untouched.
        bottom_ = stack_sp;
        // a running statement (stores into read-only values are refused
        // only outside compilation)
        saved_statement_ = cur_statement;
        cur_statement = &statement_;
        pad_[0] = nullptr;
        pad_[1] = new_sv(0);
        // Slot 1 plays the op's target, the scratch value that results are written to. The flag
        // marks it as an intermediate result, which some ops may then overwrite in place.
        pad_[1]->flags |= SVf_PAD_TEMP;
        curpad = pad_;
    }
    void TearDown() override {
        stack_sp = bottom_;
        // Also clears marks left behind when a fatal error cuts an op short.
        markstack_ptr = mark_stack;
        cur_statement = saved_statement_;
        dowarn = false;
        sv_free(pad_[1]);
        for (SV *sv : variables_) sv_free(sv);
        temps_free();
    }

    // A value that lives like a variable (not a temporary) until the test ends.
    SV *var(const std::string &s) {
        SV *sv = newSVpv(s.data(), s.size());
        // The list keeps the one reference, which TearDown releases.
        variables_.push_back(sv);
        return sv;
    }
    // The message of a fatal error raised by an op (a nested run loop, so
    // that the error travels to the eval at once).
    std::string die_message_of(const std::function<void()> &body) {
        const I32 saved = runlevel;
        runlevel = 2;
        std::string message = fatal_message_of(body);
        // fatal_message_of returns here even after an error, so the level is restored on both
        // paths.
        runlevel = saved;
        return message;
    }

    // Runs `type` on an empty stack and returns its top result.
    SV *run(U16 type, const std::vector<SV *> &operands, U8 flags = 0, U8 private_bits = 0) {
        // Discards the results of the previous run. Many ops return the shared target, so a
        // returned value keeps its contents just until the next run.
        stack_sp = bottom_;
        // The same op record serves each run, so flags from the last one have to be wiped.
        std::memset(&op_, 0, sizeof op_);
        op_.o_type = type;
        op_.o_run = op_run[type];
        op_.o_target = 1;
        op_.o_flags = flags;
        // The low four bits carry the operand count, which is how an op with optional operands,
        // such as substr, learns whether a length was given.
        op_.o_private = static_cast<U8>(private_bits | (operands.size() & 0x0f));
        op_.o_next = &after_;
        // The mark goes on before the operands, so it records the depth just below the first of
        // them.
        if (op_has_kind(type, OPK_MARK)) push_mark();
        // The extra slot leaves room for a result even when there are no operands.
        extend_stack(static_cast<I32>(operands.size()) + 1);
        for (SV *sv : operands) *++stack_sp = sv;
        op = &op_;
        // An op returns the op to run next. after_ is never run; its address just shows that
        // control moved on.
        EXPECT_EQ(op_.o_run(), &after_);
        // Meaningful when the op left a result; tests whose list may be empty look at stack_sp
        // instead.
        return *stack_sp;
    }
    // Returns a copy of the text, so it stays valid when the next run reuses the target.
    std::string run_text(U16 type, const std::vector<SV *> &operands, U8 flags = 0) {
        return text_of(run(type, operands, flags));
    }
    IV run_int(U16 type, const std::vector<SV *> &operands) { return SvIV(run(type, operands)); }
    SV *target() { return pad_[1]; }
    SV **bottom() { return bottom_; }

private:
    SV **bottom_ = nullptr;
    COP *saved_statement_ = nullptr;
    op_stmt statement_ = {};
    std::vector<SV *> variables_;
    SV *pad_[2] = {};
    op_list op_ = {};
    op_base after_ = {};
};

// ---------------------------------------------------------------- comparisons

TEST_F(StringOps, ComparisonsFollowTheByteOrderWithShorterPrefixFirst) {
    struct row {
        SV *left, *right;
        int cmp;
    };
    // Operands compare as strings: 10.0 reads as "10" and equals it, while 10 sorts before 9
    // because "1" comes before "9". Bytes count as unsigned, which puts \xff after "a", and an
    // embedded NUL does not end the comparison.
    const row rows[] = {
        {str("abc"), str("abd"), -1},
        {str("a"), str("ab"), -1},
        {str("B"), str("a"), -1},
        {str("b"), str("B"), 1},
        {str(""), str(""), 0},
        {str(""), str("x"), -1},
        {str("10"), flt(10.0), 0},
        {str("abc"), num(1), 1},
        {str(std::string("a\0b", 3)), str(std::string("a\0c", 3)), -1},
        {str("\xff"), str("a"), 1},
        {num(10), num(9), -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(text_of(r.left) + " vs " + text_of(r.right));
        EXPECT_EQ(run_int(OP_SCMP, {r.left, r.right}), r.cmp);
        // Comparisons return the shared sv_yes and sv_no themselves, so pointers are compared, not
        // contents.
        EXPECT_EQ(run(OP_SLT, {r.left, r.right}), r.cmp < 0 ? &sv_yes : &sv_no);
        EXPECT_EQ(run(OP_SGT, {r.left, r.right}), r.cmp > 0 ? &sv_yes : &sv_no);
        EXPECT_EQ(run(OP_SLE, {r.left, r.right}), r.cmp <= 0 ? &sv_yes : &sv_no);
        EXPECT_EQ(run(OP_SGE, {r.left, r.right}), r.cmp >= 0 ? &sv_yes : &sv_no);
        EXPECT_EQ(run(OP_SNE, {r.left, r.right}), r.cmp != 0 ? &sv_yes : &sv_no);
        // Two operands went on and one result replaces them.
        EXPECT_EQ(stack_sp, bottom() + 1);
    }
}

// ---------------------------------------------------------------- concatenation and repetition

TEST_F(StringOps, ConcatenationCopiesTheLeftStringThenAppends) {
    SV *left = str("ab");
    EXPECT_EQ(run_text(OP_CONCAT, {left, num(12)}), "ab12");
    EXPECT_EQ(text_of(left), "ab");
    EXPECT_EQ(run_text(OP_CONCAT, {flt(2.5), str("")}), "2.5");
    // The target now holds text, so no number from earlier use may still be flagged valid.
    EXPECT_FALSE(SvIOK(target()) || SvNOK(target()));
}

TEST_F(StringOps, AppendingFormWritesIntoTheLeftOperand) {
    SV *x = var("");
    // Appending to an undefined value has to act as appending to an empty string.
    sv_setsv(x, &sv_undef);
    // The flag selects the assigning form, whose result is the left operand itself and not the
    // target.
    EXPECT_EQ(run(OP_CONCAT, {x, str("a")}, OPF_EXTRA_OPERAND), x);
    EXPECT_EQ(text_of(x), "a");
    // the same value on both sides, and growth over many appends
    run(OP_CONCAT, {x, x}, OPF_EXTRA_OPERAND);
    EXPECT_EQ(text_of(x), "aa");
    std::string expected = "aa";
    // Adds 6000 bytes to the first two, three at a time, so the buffer has to grow repeatedly
    // without losing text.
    for (int i = 0; i < 2000; ++i) {
        run(OP_CONCAT, {x, str("xyz")}, OPF_EXTRA_OPERAND);
        expected += "xyz";
    }
    EXPECT_EQ(text_of(x), expected);
}

TEST_F(StringOps, ConcatenationIntoItsOwnRightOperand) {
    SV *t = target();
    sv_setpvn(t, "right", 5);
    // The right operand is also where the result goes. Copying "left-" there first would destroy
    // "right" before it had been read.
    EXPECT_EQ(run_text(OP_CONCAT, {str("left-"), t}), "left-right");
}

TEST_F(StringOps, ScalarRepetition) {
    struct row {
        const char *s;
        IV count;
        const char *expected;
    };
    // A count of zero or less gives an empty string, not an error.
    const row rows[] = {{"ab", 3, "ababab"}, {"ab", 1, "ab"}, {"ab", 0, ""}, {"ab", -1, ""},
                        {"", 5, ""},         {"x", 4, "xxxx"}};
    for (const row &r : rows)
        EXPECT_EQ(run_text(OP_REPEAT, {str(r.s), num(r.count)}), r.expected) << r.s << " x " << r.count;
    // the count is truncated to 32 bits
    EXPECT_EQ(run_text(OP_REPEAT, {str("z"), num((IV(1) << 32) + 2)}), "zz");
    EXPECT_EQ(run_text(OP_REPEAT, {num(12), num(2)}), "1212");
    EXPECT_FALSE(SvIOK(target()));
}

TEST_F(StringOps, RepetitionInPlaceAndOnReadOnlyValues) {
    SV *x = var("ab");
    run(OP_REPEAT, {x, num(2)}, OPF_EXTRA_OPERAND);
    EXPECT_EQ(text_of(x), "abab");
    // sv_yes is shared and read-only, so repeating it in place must die before it is changed.
    EXPECT_EQ(die_message_of([&] { run(OP_REPEAT, {&sv_yes, num(2)}, OPF_EXTRA_OPERAND); }),
              "Can't x= to readonly value.\n");
}

TEST_F(StringOps, ListRepetitionRepeatsTheValuePointers) {
    SV *a = str("1"), *b = str("2");
    // The count is on top and the list lies between it and the mark. Two values times 3 leave six
    // pointers, a b a b a b, with no value copied.
    run(OP_REPEAT, {a, b, num(3)}, OPF_CTX_KNOWN | OPF_CTX_LIST, OPP_LIST_REPEAT);
    ASSERT_EQ(stack_sp - bottom(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bottom()[1 + i], i % 2 ? b : a);
    EXPECT_FALSE(SvTEMP(a));  // a repeated temporary must not give its buffer away

    // A count of zero removes the list as well, leaving the stack at its starting depth.
    run(OP_REPEAT, {a, b, num(0)}, OPF_CTX_KNOWN | OPF_CTX_LIST, OPP_LIST_REPEAT);
    EXPECT_EQ(stack_sp, bottom());
    run(OP_REPEAT, {a, num(1)}, OPF_CTX_KNOWN | OPF_CTX_LIST, OPP_LIST_REPEAT);
    EXPECT_EQ(stack_sp - bottom(), 1);
}

// ---------------------------------------------------------------- length, ord, chr

TEST_F(StringOps, LengthOrdAndChr) {
    EXPECT_EQ(run_int(OP_LENGTH, {str("abc")}), 3);
    EXPECT_EQ(run_int(OP_LENGTH, {str(std::string("a\0\0", 3))}), 3);
    // The number is measured in its text form, "1234.5".
    EXPECT_EQ(run_int(OP_LENGTH, {flt(1234.5)}), 6);
    EXPECT_EQ(run_int(OP_ORD, {str("")}), 0);
    EXPECT_EQ(run_int(OP_ORD, {str("abc")}), 97);
    EXPECT_EQ(run_int(OP_ORD, {str("\xe9")}), 233);
    // chr keeps the low byte: 321 is 256 + 65, so "A", and -1 becomes \xff.
    EXPECT_EQ(run_text(OP_CHR, {num(321)}), "A");
    EXPECT_EQ(run_text(OP_CHR, {num(0)}), std::string(1, '\0'));
    EXPECT_EQ(run_text(OP_CHR, {num(-1)}), "\xff");
}

// ---------------------------------------------------------------- substr

TEST_F(StringOps, SubstrAsAValue) {
    // has_length decides whether a third operand is pushed at all, since leaving the length out
    // differs from passing 0.
    struct row {
        const char *s;
        IV position;
        bool has_length;
        IV length;
        const char *expected;  // null: the undefined value
    };
    // A negative position counts from the end, and a negative length leaves that many bytes off:
    // from 1 with -2, "abcdef" gives "bcd". A position equal to the length is still inside and
    // gives "", one beyond it gives undef. The INT_MAX and INT_MIN rows need position and length
    // combined without 32-bit overflow.
    const row rows[] = {
        {"abcdef", 2, false, 0, "cdef"},
        {"abcdef", -2, false, 0, "ef"},
        {"abcdef", 1, true, -2, "bcd"},
        {"abcdef", 1, true, 2, "bc"},
        {"abcdef", 4, true, 10, "ef"},
        {"abcdef", 4, true, -5, ""},
        {"abcdef", -6, true, 1, "a"},
        {"abc", 3, false, 0, ""},
        {"abc", 5, false, 0, nullptr},
        {"abc", -4, false, 0, nullptr},
        {"abc", INT_MAX, true, INT_MAX, nullptr},
        {"abc", INT_MIN, true, INT_MIN, nullptr},
        {"abc", 1, true, INT_MIN, ""},
        {"abc", 0, true, INT_MAX, "abc"},
        // positions and lengths are taken as 32-bit integers
        {"abc", (IV(1) << 32) + 1, true, (IV(1) << 32) + 1, "b"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.s) + " at " + std::to_string(r.position));
        std::vector<SV *> operands{str(r.s), num(r.position)};
        if (r.has_length) operands.push_back(num(r.length));
        SV *result = run(OP_SUBSTR, operands);
        if (r.expected)
            EXPECT_EQ(text_of(result), r.expected);
        else
            EXPECT_EQ(result, &sv_undef);
    }
}

TEST_F(StringOps, SubstrOutsideTheStringWarnsUnderWarningsOrAsAnLvalue) {
    EXPECT_EQ(stderr_of([&] { run(OP_SUBSTR, {str("abc"), num(5)}); }), "");
    dowarn = true;
    EXPECT_EQ(stderr_of([&] { run(OP_SUBSTR, {str("abc"), num(5)}); }), "substr outside of string.\n");
    // Position 3 is the end of "abc" and counts as inside, so no warning appears even with
    // warnings on.
    EXPECT_EQ(stderr_of([&] { run(OP_SUBSTR, {str("abc"), num(3)}); }), "");
    dowarn = false;
    // As an lvalue it warns with dowarn off, and yields undef instead of a proxy.
    std::string warned = stderr_of([&] { EXPECT_EQ(run(OP_SUBSTR, {str("abc"), num(-9)}, OPF_LVALUE), &sv_undef); });
    EXPECT_EQ(warned, "substr outside of string.\n");
}

TEST_F(StringOps, PositionsFollowTheArrayBase) {
    // Changes the fixture's own statement, so the base ends with the test. Results shift as well:
    // a failed index returns base - 1, here 0. In "abcb" a start of 3 means offset 2, so index
    // finds the last b and returns 4, while rindex looks backwards and returns 2.
    cur_statement->st_index_base = 1;
    EXPECT_EQ(run_text(OP_SUBSTR, {str("abc"), num(1), num(1)}), "a");
    EXPECT_EQ(run_text(OP_SUBSTR, {str("abc"), num(-1)}), "c");
    EXPECT_EQ(run_int(OP_INDEX, {str("abc"), str("b")}), 2);
    EXPECT_EQ(run_int(OP_INDEX, {str("abc"), str("z")}), 0);
    EXPECT_EQ(run_int(OP_INDEX, {str("abcb"), str("b"), num(3)}), 4);
    EXPECT_EQ(run_int(OP_RINDEX, {str("abcb"), str("b"), num(3)}), 2);
}

// Stores through a substr proxy as an assignment does: the proxy receives
// the value, then its set-magic runs.
void store_through(SV *proxy, const char *text) {
    sv_setpv(proxy, text);
    mg_set(proxy);
}

TEST_F(StringOps, SubstrAsAnLvalueReplacesItsBytes) {
    SV *x = var("abcdef");
    // The proxy can be read like the substring, but a store through it rewrites bytes 1 and 2 of
    // x, and the new text may differ in length.
    SV *proxy = run(OP_SUBSTR, {x, num(1), num(2)}, OPF_LVALUE);
    EXPECT_EQ(text_of(proxy), "bc");
    EXPECT_EQ(SvTYPE(proxy), SVt_LVALUE);
    store_through(proxy, "XYZ");
    EXPECT_EQ(text_of(x), "aXYZdef");

    // An empty store deletes the span, here the trailing "def"; the zero-length span at the end in
    // the next store inserts instead.
    store_through(run(OP_SUBSTR, {x, num(-3)}, OPF_LVALUE), "");
    EXPECT_EQ(text_of(x), "aXYZ");
    store_through(run(OP_SUBSTR, {x, num(4), num(0)}, OPF_LVALUE), "!");
    EXPECT_EQ(text_of(x), "aXYZ!");
}

TEST_F(StringOps, SubstrLvalueMakesItsOperandAPlainString) {
    SV *n = num(12345);
    store_through(run(OP_SUBSTR, {n, num(0), num(1)}, OPF_LVALUE), "9");
    EXPECT_EQ(text_of(n), "92345");
    // The old integer 12345 has to be dropped, or the numeric read below would not see 92345.
    EXPECT_FALSE(SvIOK(n));
    EXPECT_EQ(SvIV(n), 92345);

    // An undefined operand counts as an empty string, so position 0 is valid and the store fills
    // it.
    SV *undefined = sv_newmortal();
    store_through(run(OP_SUBSTR, {undefined, num(0)}, OPF_LVALUE), "new");
    EXPECT_EQ(text_of(undefined), "new");
}

TEST_F(StringOps, SubstrProxyOutlivesChangesToItsValue) {
    // Neither mortal nor registered with var(), because the test gives up its own reference
    // halfway through.
    SV *x = newSVpv("abcdef", 6);
    SV *proxy = run(OP_SUBSTR, {x, num(4), num(2)}, OPF_LVALUE);
    // the value shrinks below the proxy's span: the store lands at its end
    sv_setpv(x, "ab");
    // The span began at offset 4 but two bytes remain, so the store is clamped to offset 2 and
    // appends.
    store_through(proxy, "Z");
    EXPECT_EQ(text_of(x), "abZ");
    // the proxy keeps its value alive after the program let go of it
    sv_free(x);
    // The proxy's own reference keeps x readable here. Offset 4 is still past the three bytes
    // present, so the text is appended again.
    store_through(proxy, "Q");
    EXPECT_EQ(text_of(x), "abZQ");
    // binding it elsewhere releases the old value
    SV *y = var("xyz");
    run(OP_SUBSTR, {y, num(0), num(1)}, OPF_LVALUE);
    // Both runs use the same target, so proxy now stands for y; the second run dropped the
    // reference to x.
    store_through(proxy, "_");
    EXPECT_EQ(text_of(y), "_yz");
}

TEST_F(StringOps, SubstrProxyOnAReadOnlyValueRefusesTheStore) {
    // Taking the lvalue of a read-only value is allowed; the refusal comes when set-magic tries to
    // write back.
    SV *proxy = run(OP_SUBSTR, {&sv_yes, num(0), num(1)}, OPF_LVALUE);
    EXPECT_EQ(fatal_message_of([&] { store_through(proxy, "x"); }),
              "Modification of a read-only value attempted.\n");
    EXPECT_EQ(text_of(&sv_yes), "1");
}

// ---------------------------------------------------------------- vec

TEST_F(StringOps, VecReadsFieldsBigEndian) {
    // offset counts fields of the given width, not bytes.
    struct row {
        std::string s;
        IV offset, bits, expected;
    };
    // Fields below 8 bits are numbered from the low end of the byte: in \xf0 field 1 of 4 bits is
    // the high half, 15. Wider ones put the first byte highest, so \x12\x34 reads 0x1234 = 4660,
    // and a 32-bit field is signed. With 16 bits, offset 1 of a three-byte string begins at byte 2
    // and finds just \x56, giving 0x5600.
    const row rows[] = {
        {"abc", 0, 8, 97},
        {"abc", 2, 8, 99},
        {"\x12\x34", 0, 16, 4660},
        {"\xff\xff\xff\xff", 0, 32, -1},
        {"\x7f\xff\xff\xff", 0, 32, 2147483647},
        {"a", 3, 8, 0},
        {"\x01", 0, 1, 1},
        {"\x01", 1, 1, 0},
        {"\xf0", 1, 4, 15},
        {"\xc0", 3, 2, 3},
        {"ab", 0, 3, 1},
        {"ab", 0, 12, 0},
        {"abc", 0, 24, 0},
        {"abc", -1, 8, 0},
        {"abc", 0, 0, 0},
        {"abc", 0, -8, 0},
        // fields that run past the end use the bytes there are as high bytes
        {"\x12\x34\x56", 1, 16, 0x5600},
        {"\x12\x34\x56", 2, 16, 0},
        {"\x12\x34\x56", 0, 32, 0x12345600},
        {"\x80", 0, 32, INT32_MIN},
        {"\x01\x02\x03\x04\x05", 1, 32, 0x05000000},
        {"\x01", 1, 8, 0},
        {"abc", INT32_MAX, 32, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.offset) + ", " + std::to_string(r.bits));
        EXPECT_EQ(run_int(OP_VEC, {str(r.s), num(r.offset), num(r.bits)}), r.expected);
    }
}

TEST_F(StringOps, VecAsAnLvalueBindsItsProxy) {
    SV *v = var("ab");
    SV *proxy = run(OP_VEC, {v, num(1), num(8)}, OPF_LVALUE);
    EXPECT_EQ(SvIV(proxy), 98);
    // ASSERT, because the lines below read the proxy's lvalue fields directly.
    ASSERT_TRUE(mg_find(proxy, 'v'));
    EXPECT_EQ(SvLV(proxy)->lvalue_kind, 'v');
    EXPECT_EQ(SvLV(proxy)->target, v);
    // The span is kept in bits: field 1 of width 8 starts at bit 8.
    EXPECT_EQ(SvLV(proxy)->target_offset, 8u);
    EXPECT_EQ(SvLV(proxy)->target_length, 8u);
    // no field: the proxy stands for nothing
    run(OP_VEC, {v, num(-1), num(8)}, OPF_LVALUE);
    // The proxy is the same target as before, so this also shows that its binding to v was
    // dropped.
    EXPECT_EQ(SvLV(proxy)->target, nullptr);
}

// ---------------------------------------------------------------- index, rindex

TEST_F(StringOps, IndexAndRindex) {
    struct row {
        U16 type;
        const char *big, *little;
        bool has_position;
        IV position, expected;
    };
    // A start beyond the string is clamped, so an empty needle at 9 is found at 5. For rindex the
    // position is the highest start allowed. The INT64 rows rule out cutting to 32 bits: INT64_MAX
    // would become -1 and let index find "h" at 0, and INT64_MIN would become 0 and let rindex
    // find it there.
    const row rows[] = {
        {OP_INDEX, "hello", "l", false, 0, 2},
        {OP_INDEX, "hello", "l", true, 3, 3},
        {OP_INDEX, "hello", "", false, 0, 0},
        {OP_INDEX, "hello", "", true, 9, 5},
        {OP_INDEX, "hello", "lo", true, -5, 3},
        {OP_INDEX, "hello", "hello!", false, 0, -1},
        {OP_INDEX, "hello", "h", true, IV(INT64_MAX), -1},
        {OP_INDEX, "hello", "h", true, IV(INT64_MIN), 0},
        {OP_RINDEX, "hello", "l", false, 0, 3},
        {OP_RINDEX, "hello", "l", true, 2, 2},
        {OP_RINDEX, "hello", "x", false, 0, -1},
        {OP_RINDEX, "hello", "", false, 0, 5},
        {OP_RINDEX, "hello", "", true, 2, 2},
        {OP_RINDEX, "hello", "he", true, -3, -1},
        {OP_RINDEX, "hello", "he", true, 0, 0},
        {OP_RINDEX, "hello", "lo", true, IV(INT64_MAX), 3},
        {OP_RINDEX, "hello", "h", true, IV(INT64_MIN), -1},
        {OP_RINDEX, "aaa", "aa", false, 0, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(op_names[r.type]) + "(" + r.big + ", " + r.little + ")");
        std::vector<SV *> operands{str(r.big), str(r.little)};
        if (r.has_position) operands.push_back(num(r.position));
        EXPECT_EQ(run_int(r.type, operands), r.expected);
    }
}

TEST_F(StringOps, IndexWithACompiledConstantSubstring) {
    SV *little = str("needle");
    // Turns the value itself into a searchable one, and the same value then serves as an ordinary
    // operand of index and rindex.
    bm_compile(little, false);
    ASSERT_EQ(SvTYPE(little), SVt_SEARCHABLE);
    // The first needle takes offsets 300 to 305 and ten e's follow, so the second starts at 316.
    // The runs of n and e are near misses built from the needle's own letters.
    std::string hay = std::string(300, 'n') + "needle" + std::string(10, 'e') + "needle";
    EXPECT_EQ(run_int(OP_INDEX, {str(hay), little}), 300);
    EXPECT_EQ(run_int(OP_INDEX, {str(hay), little, num(301)}), 316);
    EXPECT_EQ(run_int(OP_INDEX, {str("NEEDLE"), little}), -1);
    EXPECT_EQ(run_int(OP_RINDEX, {str(hay), little}), 316);
}

// ---------------------------------------------------------------- case conversion, quotemeta, crypt

TEST_F(StringOps, CaseConversionChangesOnlyAsciiLetters) {
    // The literal is split after \x9f because a hex escape would otherwise take in the following e
    // as another digit. Bytes from 0x80 up pass through unchanged.
    EXPECT_EQ(run_text(OP_UC, {str("stra\xc3\x9f" "e 1a")}), "STRA\xc3\x9f" "E 1A");
    EXPECT_EQ(run_text(OP_LC, {str("MiXeD \xc9T\xc9")}), "mixed \xc9t\xc9");
    EXPECT_EQ(run_text(OP_UCFIRST, {str("\xe9lan")}), "\xe9lan");
    EXPECT_EQ(run_text(OP_UCFIRST, {str("abc")}), "Abc");
    EXPECT_EQ(run_text(OP_LCFIRST, {str("ABC")}), "aBC");
    EXPECT_EQ(run_text(OP_UC, {str("")}), "");
    // The number becomes text first, so the e of its exponent is raised too.
    EXPECT_EQ(run_text(OP_UC, {flt(1e20)}), "1E+20");
}

TEST_F(StringOps, CaseConversionWorksInPlaceOnlyOnIntermediateResults) {
    SV *variable = var("abc");
    // A variable must keep its value, so the result goes to the target.
    EXPECT_EQ(run(OP_UC, {variable}), target());
    EXPECT_EQ(text_of(variable), "abc");

    SV *intermediate = str("abc");
    // With this flag the operand counts as scratch, and the op may change its buffer and return
    // the operand itself.
    intermediate->flags |= SVf_PAD_TEMP;
    EXPECT_EQ(run(OP_UC, {intermediate}), intermediate);
    EXPECT_EQ(text_of(intermediate), "ABC");
}

TEST_F(StringOps, QuotemetaEscapesEveryNonWordByte) {
    EXPECT_EQ(run_text(OP_QUOTEMETA, {str("a.b*c")}), "a\\.b\\*c");
    EXPECT_EQ(run_text(OP_QUOTEMETA, {str("")}), "");
    EXPECT_EQ(run_text(OP_QUOTEMETA, {str("A_z9")}), "A_z9");
    // Each of the four bytes, the NUL and the backslash included, gains a backslash, hence a
    // length of 8.
    EXPECT_EQ(run_text(OP_QUOTEMETA, {str(std::string("\xe9 \0\\", 4))}), std::string("\\\xe9\\ \\\0\\\\", 8));
}

TEST_F(StringOps, CryptIsUnimplemented) {
    // the message gets the location suffix (here only its final ".")
    EXPECT_EQ(die_message_of([&] { run(OP_CRYPT, {str("pw"), str("ab")}); }),
              "The crypt() function is unimplemented due to excessive paranoia..\n");
}

// ---------------------------------------------------------------- join, sprintf

TEST_F(StringOps, JoinPutsTheSeparatorBetweenItems) {
    // The first operand is the separator and the rest are the items; with no items the result is
    // empty.
    EXPECT_EQ(run_text(OP_JOIN, {str(":"), str("a"), str("b"), str("c")}), "a:b:c");
    EXPECT_EQ(stack_sp, bottom() + 1);
    EXPECT_EQ(run_text(OP_JOIN, {str(":"), str("a")}), "a");
    EXPECT_EQ(run_text(OP_JOIN, {str(":")}), "");
    EXPECT_EQ(run_text(OP_JOIN, {str(""), num(1), flt(2.5), str("")}), "12.5");
    // The separator is used as text, so the number 0 joins as "0".
    EXPECT_EQ(run_text(OP_JOIN, {num(0), str("x"), str("y")}), "x0y");
}

TEST_F(StringOps, JoinValuesHandlesMissingItemsAndAResultAmongThem) {
    SV *slots[4] = {nullptr, str("a"), nullptr, str("b")};
    SV *result = sv_newmortal();
    // The first pointer marks the slot below the items and is not joined itself. Items run from
    // slots[1] through slots[3], and the null one counts as empty but keeps both its separators.
    join_values(result, str("-"), &slots[0], &slots[3]);
    EXPECT_EQ(text_of(result), "a--b");
    // the result is also the separator and an item
    SV *both = str("+");
    SV *items[3] = {nullptr, both, both};
    // The separator and both items have to be read before the result overwrites them; "+" three
    // times gives "+++".
    join_values(both, both, &items[0], &items[2]);
    EXPECT_EQ(text_of(both), "+++");
}

TEST_F(StringOps, SprintfFormatsTheValuesAboveItsMark) {
    // run() sets the mark before pushing, so the pattern is the first value above it and the
    // arguments follow.
    EXPECT_EQ(run_text(OP_SPRINTF, {str("%s=%03d"), str("n"), num(7)}), "n=007");
    EXPECT_EQ(stack_sp, bottom() + 1);
}

}  // namespace
