// Scalar conversions, number text, copying and stores.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "support.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Reads through SvPV, so it may leave a cached string in the value, and tests that check flags
// have to mind the order. Using the returned length keeps embedded zero bytes.
std::string text_of(SV *sv) {
    STRLEN len;
    const char *s = SvPV(sv, &len);
    return std::string(s, len);
}

// Stores by length, so the text may contain zero bytes. The caller holds the one count and must
// drop it with sv_free.
SV *string_value(const std::string &s) {
    SV *sv = new_sv(0);
    sv_setpvn(sv, s.data(), s.size());
    return sv;
}

// Runs `body` with warnings on and the given op current; returns stderr.
std::string warnings_of(U16 op_type, const std::function<void()> &body) {
    // Warnings take the operation's name from the global `op`. This stand-alone op lives on the
    // stack, so the old pointer must be back before the function returns.
    op_base current = {};
    current.o_type = op_type;
    OP *saved_op = op;
    bool saved_dowarn = dowarn;
    // Type 0 means no current op at all, for warnings raised outside any operation.
    op = op_type ? &current : nullptr;
    dowarn = true;
    std::string out = stderr_of(body);
    op = saved_op;
    dowarn = saved_dowarn;
    return out;
}

// Packages and globs need the table of main.
void need_main_package() {
    // Creates the table once, so each test that needs it can run alone or in any order.
    if (!main_package) create_main_package();
}

std::string address_of(SV *sv) {
    char buf[32];
    // Has to give the same form as the address inside a reference's description, because the tests
    // compare the full text.
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sv)));
    return buf;
}

// ---------------------------------------------------------------- number text

TEST(NumberText, FloatsFormatAsFifteenSignificantDigits) {
    // Fifteen digits decide both rounding and layout. 0.1 + 0.2 loses its tail and becomes 0.3,
    // 999999999999999 just fits as plain digits, and 1e15 needs a sixteenth digit and so switches
    // to an exponent.
    struct {
        NV n;
        const char *text;
    } cases[] = {
        {1e15, "1e+15"},
        {0.1 + 0.2, "0.3"},
        {9007199254740992.0, "9.00719925474099e+15"},
        {-0.0, "-0"},
        {3.5, "3.5"},
        {1e-5, "1e-05"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {-1.5e-300, "-1.5e-300"},
        {1.0 / 3, "0.333333333333333"},
        {HUGE_VAL, "inf"},
    };
    for (const auto &c : cases) {
        char buf[32];
        STRLEN n = format_nv(buf, c.n);
        EXPECT_EQ(std::string(buf, n), c.text) << c.text;
        // The returned length leaves out the terminator but the terminator must be there.
        EXPECT_EQ(std::strlen(buf), n);
    }
}

TEST(NumberText, IntegersFormatAsDecimal) {
    struct {
        IV i;
        // INT64_MIN is the hard row: its magnitude is one more than INT64_MAX, so it can't simply
        // be negated and printed as a positive IV.
        const char *text;
    } cases[] = {{0, "0"}, {-1, "-1"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
    for (const auto &c : cases) {
        char buf[32];
        STRLEN n = format_iv(buf, c.i);
        EXPECT_EQ(std::string(buf, n), c.text);
    }
}

TEST(NumberText, StringifyingAFloatKeepsErrno) {
    SV *sv = newSVnv(2.5);
    // Set to a recognizable value first, so that any change made while formatting the float shows
    // up below.
    errno = EACCES;
    EXPECT_EQ(text_of(sv), "2.5");
    EXPECT_EQ(errno, EACCES);
    sv_free(sv);
}

TEST(NumberText, StringsReadAsNumbers) {
    // The integer reading stops at the first character that isn't a digit, so "1e3" is 1 as an
    // integer and 1000 as a float. An exponent without digits is dropped, as in "1.5e". Integers
    // too large for an IV stop at the nearest limit instead of wrapping.
    struct {
        const char *s;
        IV i;
        NV n;
    } cases[] = {
        {"3.7", 3, 3.7},
        {" \t-12abc", -12, -12},
        {"abc", 0, 0},
        {"+7", 7, 7},
        {"1e3", 1, 1000},
        {" .5", 0, 0.5},
        {"1.5e", 1, 1.5},
        {"0x1A", 0, 0},  // decimal only
        {"99999999999999999999", INT64_MAX, 1e20},
        {"-99999999999999999999", INT64_MIN, -1e20},
        {"123456789012345678", 123456789012345678, 123456789012345678.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(str_to_iv(c.s), c.i) << c.s;
        EXPECT_EQ(str_to_nv(c.s), c.n) << c.s;
    }
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(str_to_nv("-0")));
    // Both inputs below overflow their type. The conversions must not leave a range error in
    // errno, where a script could mistake it for a failed system call.
    errno = 0;
    str_to_iv("99999999999999999999");
    str_to_nv("1e999");
    EXPECT_EQ(errno, 0);
}

TEST(NumberText, FloatsTruncateToIntegers) {
    EXPECT_EQ(iv_from_nv(3.7), 3);
    EXPECT_EQ(iv_from_nv(-3.7), -3);
    // from 2^63 up the unsigned conversion's bits
    EXPECT_EQ(iv_from_nv(9223372036854775808.0), INT64_MIN);
    // This is 2^64 - 2048, the largest double below 2^64. Its unsigned bits read as a signed
    // integer give -2048.
    EXPECT_EQ(iv_from_nv(18446744073709549568.0), -2048);
    EXPECT_EQ(iv_from_nv(NAN), 0);
    // The two directions differ: far below the range the result stops at INT64_MIN, while far
    // above it the unsigned result is all ones, which reads as -1.
    EXPECT_EQ(iv_from_nv(-1e30), INT64_MIN);
    EXPECT_EQ(iv_from_nv(1e30), -1);
}

TEST(LooksNumeric, FollowsTheNumberShape) {
    // An unfinished number counts, so "+", "." and "1e" pass, and so does white space at either
    // end. Characters left over after the number fail, as in "1e5x" and "1 2", and so does white
    // space alone.
    struct {
        const char *s;
        bool numeric;
    } cases[] = {
        {"+", true},       {"-", true},    {".", true},      {"1.", true},   {"1e", true},
        {" 12 ", true},    {"1.5e+3", true}, {"-.5", true},  {"  e5", true},  // white space counts as consumed
        {"", false},       {"  ", false},  {"x", false},     {"1e5x", false}, {"e5", false},
        {"1 2", false},
    };
    for (const auto &c : cases) {
        SV *sv = string_value(c.s);
        EXPECT_EQ(looks_numeric(sv), c.numeric) << '"' << c.s << '"';
        sv_free(sv);
    }
    // A value that holds a number passes without having any text to examine.
    SV *number = newSViv(5);
    EXPECT_TRUE(looks_numeric(number));
    sv_free(number);
}

// ---------------------------------------------------------------- conversions

TEST(Convert, ResultsAreCachedBesideTheString) {
    // Each conversion adds its own flag and leaves the earlier ones on, so the value ends up valid
    // as string, integer and float together.
    SV *sv = string_value("10");
    EXPECT_EQ(SvIV(sv), 10);
    EXPECT_TRUE(SvIOK(sv) && SvPOK(sv));
    EXPECT_EQ(SvNV(sv), 10.0);
    EXPECT_TRUE(SvNOK(sv));
    sv_free(sv);

    // Reading the integer caches 3 beside 3.7. A later string must still come from the float, or
    // the fraction would be lost.
    SV *f = newSVnv(3.7);
    EXPECT_EQ(SvIV(f), 3);
    EXPECT_TRUE(SvIOK(f) && SvNOK(f));
    EXPECT_EQ(text_of(f), "3.7");  // the float decides the string
    EXPECT_TRUE(SvPOK(f));
    sv_free(f);
}

TEST(Convert, AFractionInTheStringBeatsTheInteger) {
    // The integer slot holds 10 in every row. "10.5" is a complete number, so the float is read
    // from the text. "10.5x" is not, so the float comes from the integer and is 10.0.
    struct {
        const char *s;
        NV n;
    } cases[] = {{"10.5", 10.5}, {"10", 10.0}, {"1e1x", 10.0}, {"10.5x", 10.0}};
    for (const auto &c : cases) {
        SV *sv = string_value(c.s);
        // The value needs a type with both a string and an integer slot before SvIVX can be
        // written.
        sv_upgrade(sv, SVt_STRINT);
        SvIVX(sv) = 10;
        SvIOK_on(sv);
        EXPECT_EQ(SvNV(sv), c.n) << c.s;
        sv_free(sv);
    }
}

TEST(Convert, IntegersStringifyIntoTheirOwnBuffer) {
    SV *sv = newSViv(-42);
    STRLEN len;
    char *s = SvPV(sv, &len);
    EXPECT_EQ(std::string(s, len), "-42");
    // The text is in the value's own buffer, not in scratch space that another conversion could
    // overwrite. The integer stays valid beside it.
    EXPECT_EQ(s, SvPVX(sv));
    EXPECT_GE(SvLEN(sv), 11u);
    EXPECT_TRUE(SvPOK(sv) && SvIOK(sv));
    sv_free(sv);
}

TEST(Convert, ReadOnlyNumbersConvertOnEveryRequest) {
    SV *sv = newSViv(5);
    // A read-only value must not gain a cached string, so SvPOK stays off and the second request
    // has to convert again with the same result.
    SvREADONLY_on(sv);
    EXPECT_EQ(text_of(sv), "5");
    EXPECT_FALSE(SvPOK(sv));
    EXPECT_EQ(text_of(sv), "5");
    EXPECT_EQ(SvNV(sv), 5.0);
    sv_free(sv);
}

TEST(Convert, TruthOfStringsAndNumbers) {
    // Strings are judged by their text: just "" and "0" are false, so "0.0" and "00" are true
    // although their numeric value is zero. A float holding 0.0 is false.
    struct {
        SV *sv;
        bool truth;
    } cases[] = {
        {string_value(""), false},  {string_value("0"), false}, {string_value("0.0"), true},
        {string_value("00"), true}, {string_value(" "), true},  {newSViv(0), false},
        {newSViv(-3), true},        {newSVnv(0.0), false},      {newSVnv(0.5), true},
        {new_sv(0), false},
    };
    for (const auto &c : cases) {
        // The message operands are evaluated only on failure, so text_of doesn't add a string to
        // the value before sv_2bool sees it.
        EXPECT_EQ(SvTRUE(c.sv), c.truth) << text_of(c.sv);
        EXPECT_EQ(sv_2bool(c.sv), c.truth);
        sv_free(c.sv);
    }
    // The referent is 0, which shows that a reference is true whatever it points to.
    SV *target = newSViv(0);
    SV *ref = newRV(target);
    EXPECT_TRUE(SvTRUE(ref));
    sv_free(ref);
    sv_free(target);
}

TEST(Convert, ReferencesDescribeTheirReferent) {
    need_main_package();
    SV *scalar = newSViv(1);
    AV *array = newAV();
    SV *rs = newRV(scalar);
    SV *ra = newRV(array);
    EXPECT_EQ(text_of(rs), "SCALAR(" + address_of(scalar) + ")");
    EXPECT_EQ(text_of(ra), "ARRAY(" + address_of(array) + ")");
    // The description is made on request and not stored, so the value stays purely a reference. As
    // a number it is the referent's address.
    EXPECT_FALSE(SvPOK(rs));
    EXPECT_EQ(SvIV(ra), static_cast<IV>(reinterpret_cast<uintptr_t>(array)));

    SV *ref_to_ref = newRV(rs);
    // The text form says SCALAR for a reference to a reference, while sv_reftype calls the same
    // referent REF.
    EXPECT_EQ(text_of(ref_to_ref), "SCALAR(" + address_of(rs) + ")");
    EXPECT_STREQ(sv_reftype(rs, false), "REF");
    sv_free(ref_to_ref);

    SV *hash = newHV();
    SV *rh = newRV(hash);
    // The reference took a count of its own, so this drops only the creator's count. The hash now
    // lives exactly as long as `rh`; `io` is handled the same way below.
    sv_free(hash);
    sv_bless(rh, gv_stashpv("Foo", true));
    EXPECT_EQ(text_of(rh), "Foo=HASH(" + address_of(hash) + ")");
    EXPECT_STREQ(sv_reftype(hash, true), "Foo");
    EXPECT_STREQ(sv_reftype(hash, false), "HASH");
    EXPECT_TRUE(sv_ref_in_class(rh, "Foo"));
    EXPECT_FALSE(sv_ref_in_class(rh, "Bar"));
    EXPECT_FALSE(sv_is_blessed_ref(ra));

    // No sv_bless call is made on the handle, yet it already reports the class FileHandle.
    SV *io = newIO();
    SV *rio = newRV(io);
    sv_free(io);
    EXPECT_EQ(text_of(rio), "FileHandle=FILEHANDLE(" + address_of(io) + ")");
    EXPECT_STREQ(sv_reftype(io, false), "UNKNOWN");
    EXPECT_STREQ(sv_reftype(io, true), "FileHandle");

    // The hash and the handle are missing from this list because the last count on each goes with
    // `rh` and `rio`.
    for (SV *sv : {rs, ra, rh, rio, scalar, array}) sv_free(sv);
}

TEST(Convert, NullReferenceDescribesItself) {
    SV *sv = new_sv(0);
    sv_upgrade(sv, SVt_REF);
    // Sets the flag by hand with no referent behind it. It is cleared again before sv_free, which
    // would otherwise take the value for a real reference.
    sv->flags |= SVf_REF;
    EXPECT_EQ(text_of(sv), "NULLREF");
    sv->flags &= ~SVf_REF;
    sv_free(sv);
}

// ---------------------------------------------------------------- warnings

TEST(ConvertWarnings, NonNumericArgumentNamesTheOp) {
    SV *sv = string_value("3abc");
    IV i = 0;
    std::string out = warnings_of(OP_ADD, [&] { i = SvIV(sv); });
    EXPECT_EQ(i, 3);
    // rfind with position 0 only asks whether the text starts with the message, so whatever
    // follows the op name doesn't matter.
    EXPECT_EQ(out.rfind("Argument \"3abc\" isn't numeric in add", 0), 0u) << out;
    // cached: no second warning, also not when the integer gives the float
    EXPECT_EQ(warnings_of(OP_ADD, [&] { SvIV(sv); }), "");
    EXPECT_EQ(warnings_of(OP_ADD, [&] { EXPECT_EQ(SvNV(sv), 3.0); }), "");
    sv_free(sv);
    SV *other = string_value("4x");
    EXPECT_EQ(warnings_of(0, [&] { EXPECT_EQ(SvNV(other), 4.0); }).rfind("Argument \"4x\" isn't numeric", 0), 0u);
    sv_free(other);

    // White space on both sides is part of an acceptable number and must not cause a warning.
    SV *fine = string_value(" 1.5e3 ");
    EXPECT_EQ(warnings_of(OP_ADD, [&] { EXPECT_EQ(SvNV(fine), 1500.0); }), "");
    sv_free(fine);
}

TEST(ConvertWarnings, NonNumericDisplayFormIsCutAndEscaped) {
    // The literal is split so that the A isn't read as another hex digit of \x01. Control bytes
    // show with a caret, and high bytes as M- plus the form of the byte without its top bit: 0xc1
    // gives M-A and 0xff gives M-^?.
    SV *odd = string_value(std::string("\x01" "A\x7f\xc1\xff", 5));
    std::string out = warnings_of(0, [&] { SvIV(odd); });
    EXPECT_EQ(out.rfind("Argument \"^AA^?M-AM-^?\" isn't numeric", 0), 0u) << out;
    sv_free(odd);

    // Sixty bytes are cut to fifty, with three dots to mark the cut.
    SV *isnt = string_value(std::string(60, 'x'));
    out = warnings_of(0, [&] { SvNV(isnt); });
    EXPECT_EQ(out.rfind("Argument \"" + std::string(50, 'x') + "...\" isn't numeric", 0), 0u) << out;
    sv_free(isnt);
}

TEST(ConvertWarnings, UninitializedValues) {
    SV *fresh = new_sv(0);
    EXPECT_EQ(warnings_of(0, [&] { EXPECT_EQ(SvIV(fresh), 0); }), "");  // a never-used value
    sv_free(fresh);

    // Unlike the integer read above, reading an undefined value as a float does warn.
    SV *num = new_sv(0);
    EXPECT_NE(warnings_of(0, [&] { SvNV(num); }).find("Use of uninitialized value"), std::string::npos);
    sv_free(num);

    SV *str = new_sv(0);
    std::string out;
    out = warnings_of(0, [&] { EXPECT_EQ(text_of(str), ""); });
    EXPECT_NE(out.find("Use of uninitialized value"), std::string::npos);
    str->flags |= SVf_PAD_TEMP;  // pad temporaries are exempt
    EXPECT_EQ(warnings_of(0, [&] { text_of(str); }), "");
    sv_free(str);

    // sv_undef is a shared global, so it is read here but not freed.
    EXPECT_NE(warnings_of(0, [&] { text_of(&sv_undef); }).find("Use of uninitialized value"), std::string::npos);
}

// ---------------------------------------------------------------- numbers and strings stored

TEST(Store, NumbersReplaceEverythingElse) {
    SV *sv = string_value("abc");
    sv_setiv(sv, 12);
    // Masking with SVf_ANY_VALUE shows every validity flag at once. An exact match proves that the
    // old string no longer counts, not merely that the integer does.
    EXPECT_EQ(sv->flags & SVf_ANY_VALUE, U32(SVf_INT | SVf_INT_PRIV));
    EXPECT_EQ(text_of(sv), "12");
    // The text_of call above cached "12" beside the integer. This store must drop both, or the
    // next read would return the old text.
    sv_setnv(sv, 0.5);
    EXPECT_EQ(sv->flags & SVf_ANY_VALUE, U32(SVf_NUM | SVf_NUM_PRIV));
    EXPECT_EQ(text_of(sv), "0.5");
    // A null pointer makes the value undefined, not an empty string.
    sv_setpv(sv, nullptr);
    EXPECT_FALSE(SvOK(sv));
    sv_free(sv);

    // A fresh value takes the integer type for the first store, and has to change its body for the
    // float that follows.
    SV *cell = new_sv(0);
    sv_setiv(cell, 3);
    EXPECT_EQ(SvTYPE(cell), SVt_INT);
    sv_setnv(cell, 1.25);
    EXPECT_EQ(SvNVX(cell), 1.25);
    sv_free(cell);
}

TEST(Store, StoresRefuseReadOnlyValuesAndAggregates) {
    SV *ro = newSViv(1);
    // Three different kinds of change are tried on this value: a store, an append and a step. The
    // check for 1 afterwards shows that each was refused before touching it.
    SvREADONLY_on(ro);
    COP *saved = cur_statement;
    cur_statement = nullptr;  // running, not compiling
    EXPECT_EQ(fatal_message_of([&] { sv_setiv(ro, 2); }).rfind("Modification of a read-only value attempted", 0),
              0u);
    EXPECT_EQ(fatal_message_of([&] { sv_catpvn(ro, "x", 1); }).rfind("Modification of a read-only", 0), 0u);
    EXPECT_EQ(fatal_message_of([&] { sv_inc(ro); }).rfind("Modification of a read-only", 0), 0u);
    cur_statement = saved;
    EXPECT_EQ(SvIVX(ro), 1);
    SvREADONLY_off(ro);
    sv_free(ro);

    AV *array = newAV();
    op_base current = {};
    // The current op supplies the "in sassign" part of the messages. The last check runs with no
    // op, so there is no name to add.
    current.o_type = OP_SASSIGN;
    OP *saved_op = op;
    op = &current;
    EXPECT_EQ(fatal_message_of([&] { sv_setiv(array, 1); }).rfind("Can't coerce ARRAY to integer in sassign", 0), 0u);
    EXPECT_EQ(fatal_message_of([&] { sv_setnv(array, 1); }).rfind("Can't coerce ARRAY to number in sassign", 0), 0u);
    SV *dst = new_sv(0);
    EXPECT_EQ(fatal_message_of([&] { sv_setsv(dst, array); }).rfind("Bizarre copy of ARRAY in sassign", 0), 0u);
    op = nullptr;
    EXPECT_EQ(fatal_message_of([&] { sv_setsv(dst, array); }).rfind("Bizarre copy of ARRAY", 0), 0u);
    op = saved_op;
    sv_free(dst);
    sv_free(array);
}

TEST(Store, StringsMayComeFromTheValueItself) {
    SV *sv = string_value("hello world");
    // The source bytes lie inside the destination buffer, so the store has to cope with overlap
    // and must not discard the old contents first.
    sv_setpvn(sv, SvPVX(sv) + 6, 5);
    EXPECT_EQ(text_of(sv), "world");
    // Appending may need a larger buffer, and moving it would leave the source pointer behind. The
    // append must still add the original five bytes.
    sv_catpvn(sv, SvPVX(sv), SvCUR(sv));
    EXPECT_EQ(text_of(sv), "worldworld");
    sv_catsv(sv, sv);
    EXPECT_EQ(text_of(sv), "worldworldworldworld");
    sv_free(sv);
}

TEST(Store, AppendingGrowsExactlyAndForcesAString) {
    SV *sv = newSViv(12);
    sv_catpv(sv, "ab");
    EXPECT_EQ(text_of(sv), "12ab");
    // Appending turned the integer into a string. The integer flags must go, because 12 no longer
    // describes "12ab".
    EXPECT_EQ(sv->flags & SVf_ANY_VALUE, U32(SVf_STR | SVf_STR_PRIV));
    sv_catpvn(sv, "cdefghijklmnopqrstuvwxyz0123456789", 34);
    // The text is now 4 + 34 = 38 bytes and the buffer 39, just enough for the terminator and no
    // spare room.
    EXPECT_EQ(SvLEN(sv), SvCUR(sv) + 1);
    // A null source adds nothing, so the length stays 38.
    sv_catsv(sv, nullptr);
    EXPECT_EQ(SvCUR(sv), 38u);
    sv_free(sv);

    SV *target = newSViv(1);
    SV *ref = newRV(target);
    sv_catpv(ref, "!");  // the description becomes the string
    EXPECT_EQ(text_of(ref), "SCALAR(" + address_of(target) + ")!");
    EXPECT_FALSE(SvROK(ref));
    // Turning the reference into a string gave back its count, which leaves only the count held by
    // this test.
    EXPECT_EQ(target->refcnt, 1u);
    sv_free(ref);
    sv_free(target);
}

TEST(Store, AdoptedBufferBecomesTheString) {
    SV *sv = string_value("old");
    // The buffer has to come from alloc_bytes, because the value takes it over and releases it
    // later. It is filled without a terminator; the length of 4 below shows that adopting it made
    // room for one.
    char *buf = static_cast<char *>(alloc_bytes(3));
    std::memcpy(buf, "new", 3);
    sv_adopt_buffer(sv, buf, 3);
    EXPECT_EQ(text_of(sv), "new");
    EXPECT_EQ(SvLEN(sv), 4u);
    sv_free(sv);
}

TEST(Store, ChoppingAdvancesTheStartAndGrowthMovesItBack) {
    SV *sv = string_value("abcdef");
    SvIVX(sv) = 0;
    // Dropping leading bytes moves the start pointer and copies nothing. The integer slot records
    // how far it moved, which is why it may not count as a number meanwhile.
    sv_chop(sv, SvPVX(sv) + 2);
    EXPECT_EQ(text_of(sv), "cdef");
    EXPECT_TRUE(sv->flags & SVf_OFFSET);
    EXPECT_FALSE(SvIOKp(sv));
    sv_chop(sv, SvPVX(sv) + 1);
    EXPECT_EQ(text_of(sv), "def");
    // The two moves add up, 2 + 1 = 3.
    EXPECT_EQ(SvIVX(sv), 3);
    // growing past the room left undoes the offset and asks for more
    char *buf = sv_grow(sv, 20);
    EXPECT_FALSE(sv->flags & SVf_OFFSET);
    EXPECT_STREQ(buf, "def");
    // With 20 bytes asked for, the expected size is 20 + 10 * 17 = 190.
    EXPECT_EQ(SvLEN(sv), 20u + 10 * (20 - 3));
    sv_setiv(sv, 4);  // a number after an offset is stored cleanly
    EXPECT_EQ(text_of(sv), "4");
    sv_free(sv);
}

// ---------------------------------------------------------------- copying

TEST(Copy, TemporaryGivesItsBufferAway) {
    SV *tmp = sv_newmortal();
    sv_setpv(tmp, "moved bytes");
    // Comparing pointers is what proves the move; equal text alone would also fit a copy.
    char *buffer = SvPVX(tmp);
    SV *dst = string_value("old");
    sv_setsv(dst, tmp);
    EXPECT_EQ(SvPVX(dst), buffer);
    EXPECT_EQ(text_of(dst), "moved bytes");
    EXPECT_FALSE(SvOK(tmp));
    // The source must let go of the buffer completely, or both values would release it.
    EXPECT_EQ(SvPVX(tmp), nullptr);
    EXPECT_FALSE(tmp->flags & SVf_MORTAL);
    sv_free(dst);

    // shared or ordinary sources are copied
    SV *plain = string_value("kept");
    SV *copy = new_sv(0);
    sv_setsv(copy, plain);
    EXPECT_NE(SvPVX(copy), SvPVX(plain));
    EXPECT_EQ(text_of(plain), "kept");
    SV *shared = sv_newmortal();
    sv_setpv(shared, "shared");
    // A second count means that someone else may still read this temporary, so its buffer can't be
    // taken. The sv_free below gives that extra count back.
    sv_refcnt_inc(shared);
    sv_setsv(copy, shared);
    EXPECT_EQ(text_of(shared), "shared");
    EXPECT_EQ(text_of(copy), "shared");
    sv_free(shared);
    sv_free(copy);
    sv_free(plain);
}

TEST(Copy, EveryKindOfValueCopies) {
    // One destination takes every kind in turn, so each copy must also clear whatever the one
    // before it left behind.
    SV *dst = new_sv(0);
    SV *i = newSViv(-5);
    sv_setsv(dst, i);
    EXPECT_EQ(dst->flags & SVf_ANY_VALUE, U32(SVf_INT | SVf_INT_PRIV));
    EXPECT_EQ(SvIVX(dst), -5);

    SV *n = newSVnv(2.5);
    sv_setsv(dst, n);
    EXPECT_EQ(dst->flags & SVf_ANY_VALUE, U32(SVf_NUM | SVf_NUM_PRIV));
    EXPECT_EQ(SvNVX(dst), 2.5);

    SV *both = string_value("7");
    // Reading the integer caches it, so the source is valid as both string and number, and the
    // copy has to carry both.
    SvIV(both);
    sv_setsv(dst, both);
    EXPECT_TRUE(SvPOK(dst) && SvIOK(dst));
    EXPECT_EQ(text_of(dst), "7");

    SV *target = newSViv(1);
    SV *ref = newRV(target);
    sv_setsv(dst, ref);
    EXPECT_TRUE(SvROK(dst));
    EXPECT_EQ(SvRV(dst), target);
    // The three counts belong to the test itself, to `ref` and to `dst`.
    EXPECT_EQ(target->refcnt, 3u);
    // The pointer slot serves for the string buffer and for the referent alike. The old "7" buffer
    // must be gone before the referent goes in.
    EXPECT_EQ(SvPVX(dst), reinterpret_cast<char *>(target));  // no string buffer left behind

    sv_setsv(dst, nullptr);
    EXPECT_FALSE(SvOK(dst));
    EXPECT_EQ(target->refcnt, 2u);
    sv_setsv(dst, dst);
    for (SV *sv : {dst, i, n, both, ref, target}) sv_free(sv);
}

TEST(Copy, AssigningTheReferentOfTheOnlyReferenceKeepsItAlive) {
    SV *inner = string_value("inner");
    SV *holder = newRV(inner);
    sv_free(inner);  // the reference holds the only count
    // Storing drops the old reference, and with it the last count on the very value being copied.
    // The bytes have to be secured before that count is dropped.
    sv_setsv(holder, inner);
    EXPECT_EQ(text_of(holder), "inner");
    EXPECT_FALSE(SvROK(holder));
    sv_free(holder);
}

TEST(Copy, GlobsAssignAndCopiesRevert) {
    need_main_package();
    GV *gv = gv_fetch_name("main::copy_me", GVL_CREATE, SVt_GLOB);
    SV *sv = new_sv(0);
    sv_setsv(sv, gv);
    EXPECT_EQ(SvTYPE(sv), SVt_GLOB);
    EXPECT_TRUE(sv->flags & SVf_COPY);
    // The copy shares the original's slots instead of duplicating them, so the two must keep a
    // joint count.
    EXPECT_EQ(GvGP(sv), GvGP(gv));
    EXPECT_EQ(text_of(sv), "*main::copy_me");
    sv_setiv(sv, 3);  // a number turns the copy back into a scalar
    EXPECT_EQ(SvTYPE(sv), SVt_MAGICAL);
    EXPECT_EQ(SvIV(sv), 3);
    // Turning the copy back into a scalar returned its share, which leaves the original glob as
    // sole owner.
    EXPECT_EQ(GvGP(gv)->gs_refcnt, 1u);

    sv_setsv(sv, gv);
    STRLEN len;
    char *s = sv_force_string(sv, &len);  // the name stays as the string
    EXPECT_EQ(std::string(s, len), "*main::copy_me");
    EXPECT_EQ(SvTYPE(sv), SVt_MAGICAL);

    AV *array = newAV();
    SV *ref = newRV(array);
    // Assigning a reference to a real glob, not a copy, fills the slot for that kind of referent.
    // Here the glob gains the array and stays a glob.
    sv_setsv(gv, ref);
    EXPECT_EQ(GvAV(gv), array);
    sv_free(ref);
    sv_free(array);
    sv_free(sv);
}

TEST(Copy, ReplaceGivesTheBodyAndKeepsTheHead) {
    SV *sv = string_value("before");
    // The extra count stands for another holder of `sv`. The replacement must keep the same head
    // and its count of 2, so that such holders see the new contents.
    sv_refcnt_inc(sv);
    SV *other = string_value("after");
    sv_replace(sv, other);
    EXPECT_EQ(text_of(sv), "after");
    EXPECT_EQ(sv->refcnt, 2u);
    // One free for each count. `other` is not freed here, because sv_replace used it up.
    sv_free(sv);
    sv_free(sv);
}

// ---------------------------------------------------------------- references

TEST(References, MakingAndDropping) {
    need_main_package();
    SV *tmp = sv_newmortal();
    sv_setpv(tmp, "x");
    SV *ref = newRV(tmp);
    EXPECT_FALSE(tmp->flags & SVf_MORTAL);  // never taken over while referenced
    // One count is the temporary's own and one belongs to the reference; sv_unref returns only the
    // latter.
    EXPECT_EQ(tmp->refcnt, 2u);
    sv_unref(ref);
    EXPECT_FALSE(SvOK(ref));
    EXPECT_EQ(tmp->refcnt, 1u);
    sv_free(ref);

    SV *rv = new_sv(0);
    SV *object = sv_newref(rv, "Some::Class");
    EXPECT_EQ(SvRV(rv), object);
    EXPECT_TRUE(sv_ref_in_class(rv, "Some::Class"));
    // A null class name gives an unblessed object, and `rv` lets go of the earlier one.
    sv_new_object_int(rv, nullptr, 42);
    EXPECT_EQ(SvIV(SvRV(rv)), 42);
    EXPECT_FALSE(sv_is_blessed_ref(rv));
    // Length 0 means that the text is measured up to its terminator, so the full "text" is stored.
    sv_new_object_str(rv, "Some::Class", "text", 0);
    EXPECT_EQ(text_of(SvRV(rv)), "text");
    // A null pointer leaves the reference undefined instead of wrapping a zero.
    sv_new_object_ptr(rv, "Some::Class", nullptr);
    EXPECT_FALSE(SvOK(rv));
    sv_free(rv);
}

TEST(References, BlessingCountsObjectsOnce) {
    need_main_package();
    SV *hash = newHV();
    SV *ref = newRV(hash);
    sv_free(hash);
    // The counter is global and other tests may have left objects alive, so only the difference is
    // checked.
    I32 before = live_objects;
    HV *first = gv_stashpv("First", true);
    HV *second = gv_stashpv("Second", true);
    U32 first_count = first->refcnt;
    sv_bless(ref, first);
    sv_bless(ref, second);  // re-blessing moves the class count
    EXPECT_EQ(live_objects, before + 1);
    // The second class took over the object, so the first must have its old count back, while the
    // number of live objects still rose by just one.
    EXPECT_EQ(first->refcnt, first_count);
    EXPECT_STREQ(sv_reftype(hash, true), "Second");

    SV *plain = newSViv(1);
    EXPECT_EQ(fatal_message_of([&] { sv_bless(plain, first); }).rfind("Can't bless non-reference value", 0), 0u);
    sv_free(plain);
    sv_free(ref);
    // `ref` held the last count on the hash, so freeing it ends the object and lowers the counter.
    EXPECT_EQ(live_objects, before);
}

}  // namespace
