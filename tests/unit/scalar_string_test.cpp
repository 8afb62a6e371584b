// String primitives: records, increment and decrement, comparison, in-place
// replacement, and values whose get callbacks supply them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Goes through SvPV, which runs get callbacks on a magical value, so one call there counts as one
// read.
std::string text_of(SV *sv) {
    STRLEN len;
    const char *s = SvPV(sv, &len);
    return std::string(s, len);
}

SV *string_value(const std::string &s) {
    SV *sv = new_sv(0);
    sv_setpvn(sv, s.data(), s.size());
    return sv;
}

// Reads every record of `input` with the separator value `rs` (null: no
// separator); the last element is what the value held after the final,
// empty read.
std::vector<std::string> records_of(const std::string &input, SV *rs) {
    // fmemopen takes a writable buffer and reads from it directly, so this copy has to live until
    // the stream is closed.
    std::string data = input;
    FILE *fp = fmemopen(data.data(), data.size(), "r");
    // sv_gets takes the separator from this global, so it is swapped for the duration of the loop
    // and put back afterwards.
    SV *saved = input_record_separator;
    input_record_separator = rs ? rs : &sv_undef;
    SV *line = new_sv(0);
    std::vector<std::string> out;
    while (sv_gets(line, fp, 0)) out.push_back(text_of(line));
    // Records what a failed read leaves in the value, since the separator modes differ there.
    out.push_back("<end:" + text_of(line) + ">");
    input_record_separator = saved;
    sv_free(line);
    std::fclose(fp);
    return out;
}

using Records = std::vector<std::string>;

void need_main_package() {
    if (!main_package) create_main_package();
}

bool fails_with(const std::function<void()> &body, const std::string &message) {
    std::string caught = fatal_message_of(body);
    // Compares just the beginning, so text after the expected message is allowed.
    return caught.rfind(message, 0) == 0;
}

// ---------------------------------------------------------------- records

TEST(Records, EachSeparatorMode) {
    SV *newline = string_value("\n");
    // An empty line is a record of its own, and a last line without a newline is returned as it
    // stands.
    EXPECT_EQ(records_of("a\nbb\n\nc", newline), (Records{"a\n", "bb\n", "\n", "c", "<end:>"}));
    EXPECT_EQ(records_of("", newline), (Records{"<end:>"}));

    SV *paragraph = string_value("");
    // Leading newlines are skipped and a longer run ends the record as exactly two. When the input
    // runs out in this mode, the value still holds the last record, here "c".
    EXPECT_EQ(records_of("\n\na\nb\n\n\nc", paragraph), (Records{"a\nb\n\n", "c", "<end:c>"}));
    EXPECT_EQ(records_of("x\n\n\n\n", paragraph), (Records{"x\n\n", "<end:x\n\n>"}));

    SV *multi = string_value("ab");
    // In "xaab" the first a starts a separator that fails at the second a. The scan has to try
    // again from that second a, or it would miss the "ab".
    EXPECT_EQ(records_of("xaabyab", multi), (Records{"xaab", "yab", "<end:>"}));

    // With no separator, the whole input is one record, newlines included.
    EXPECT_EQ(records_of("all\nof\nit", nullptr), (Records{"all\nof\nit", "<end:>"}));

    for (SV *sv : {newline, paragraph, multi}) sv_free(sv);
}

TEST(Records, LongRecordsSpanReadChunks) {
    std::string big(20000, 'x');
    SV *newline = string_value("\n");
    EXPECT_EQ(records_of(big + "\nrest", newline), (Records{big + "\n", "rest", "<end:>"}));
    // The length is an exact multiple of 8192, so the input ends on a chunk edge and no further
    // record may appear.
    std::string slurped(3 * 8192, 'y');
    EXPECT_EQ(records_of(slurped, nullptr), (Records{slurped, "<end:>"}));
    // a separator split across two chunks is still found
    SV *pair = string_value("xz");
    // After 8191 bytes of a, the x is byte 8192 and the z is byte 8193, so the pair lies across an
    // 8192-byte chunk edge.
    std::string split = std::string(8191, 'a') + "xz" + "b";
    EXPECT_EQ(records_of(split, pair), (Records{std::string(8191, 'a') + "xz", "b", "<end:>"}));
    sv_free(pair);
    sv_free(newline);
}

TEST(Records, AppendKeepsTheFirstBytes) {
    std::string data = "one\ntwo\n";
    FILE *fp = fmemopen(data.data(), data.size(), "r");
    SV *saved = input_record_separator;
    SV *rs = string_value("\n");
    input_record_separator = rs;
    SV *sv = string_value("pre");
    EXPECT_NE(sv_gets(sv, fp, 3), nullptr);
    EXPECT_EQ(text_of(sv), "preone\n");
    // The third argument is the number of bytes to keep. Keeping 2 cuts "preone\n" to "pr" before
    // "two\n" is added.
    EXPECT_NE(sv_gets(sv, fp, 2), nullptr);
    EXPECT_EQ(text_of(sv), "prtwo\n");
    EXPECT_EQ(sv_gets(sv, fp, 6), nullptr);  // nothing added
    // reading into the separator's own value keeps the separator intact
    std::fclose(fp);
    // The old stream read straight from this string, so it is closed before the string changes.
    data = "a\nb\n";
    fp = fmemopen(data.data(), data.size(), "r");
    EXPECT_NE(sv_gets(rs, fp, 0), nullptr);
    EXPECT_EQ(text_of(rs), "a\n");
    // The global still points to `rs`, so it has to be put back before `rs` is freed.
    input_record_separator = saved;
    std::fclose(fp);
    sv_free(sv);
    sv_free(rs);
}

// ---------------------------------------------------------------- ++ and --

TEST(Increment, StringsStepAlphanumerically) {
    // Each position wraps within its own kind and carries to the left. In "zZ9" the 9 becomes 0, Z
    // becomes A and z becomes a, then the last carry puts a new a in front: "aaA0".
    struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"aa9", "ab0"}, {"Zz", "AAa"}, {"zz", "aaa"}, {"Az", "Ba"},  {"zZ9", "aaA0"},
        {"99", "100"},  {"a9", "b0"},  {"9", "10"},   {"az", "ba"},  {"Aa0", "Aa1"},
    };
    for (const auto &c : cases) {
        SV *sv = string_value(c.before);
        sv_inc(sv);
        EXPECT_EQ(text_of(sv), c.after) << c.before;
        // Even "99" steps as text, so the result is a string with no number cached.
        EXPECT_TRUE(SvPOK(sv) && !SvNIOK(sv));
        sv_free(sv);
    }
}

TEST(Increment, EverythingElseStepsAsANumber) {
    // Text outside the letters-then-digits shape is stepped by its numeric value, so "a-1" counts
    // as 0 and becomes 1. INT64_MAX has no integer successor, so that row continues as a float.
    struct {
        SV *sv;
        const char *after;
    } cases[] = {
        {string_value("a-1"), "1"}, {string_value(""), "1"},       {new_sv(0), "1"},
        {string_value("1.5"), "2.5"}, {string_value(" 7"), "8"},   {string_value("a\xe9"), "1"},
        {newSViv(5), "6"},          {newSVnv(1.5), "2.5"},         {newSViv(INT64_MAX), "9.22337203685478e+18"},
    };
    for (const auto &c : cases) {
        sv_inc(c.sv);
        EXPECT_EQ(text_of(c.sv), c.after);
        EXPECT_TRUE(SvNIOK(c.sv));
        sv_free(c.sv);
    }
    SV *i = newSViv(5);
    sv_inc(i);
    // An ordinary integer must stay a pure integer and not pick up a float or a string on the way.
    EXPECT_EQ(i->flags & SVf_ANY_VALUE, U32(SVf_INT | SVf_INT_PRIV));
    sv_free(i);
}

TEST(Decrement, AlwaysNumeric) {
    // Text has no backward step: "aa" reads as 0 and gives -1. Going below INT64_MIN continues as
    // a float.
    struct {
        SV *sv;
        const char *after;
    } cases[] = {
        {string_value("aa"), "-1"}, {string_value(""), "-1"}, {new_sv(0), "-1"},    {string_value("10"), "9"},
        {newSViv(0), "-1"},         {newSVnv(0.5), "-0.5"},   {newSViv(INT64_MIN), "-9.22337203685478e+18"},
    };
    for (const auto &c : cases) {
        sv_dec(c.sv);
        EXPECT_EQ(text_of(c.sv), c.after);
        sv_free(c.sv);
    }
}

TEST(Increment, AReferenceStepsAsAPlainScalar) {
    SV *target = newSViv(1);
    SV *ref = newRV(target);
    sv_inc(ref);
    // Stepping a reference drops it, and the referent's count falls back to the one held here.
    EXPECT_FALSE(SvROK(ref));
    EXPECT_EQ(target->refcnt, 1u);
    sv_free(ref);
    sv_free(target);
}

// ---------------------------------------------------------------- comparison

TEST(Compare, ByteWiseOrdering) {
    // Bytes compare as unsigned, so \xff sorts after "a". The first difference decides before
    // length does: "b" is greater than the longer "abc".
    struct {
        const char *a;
        const char *b;
        int cmp;
    } cases[] = {
        {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"abc", "abc", 0}, {"", "", 0},
        {"", "a", -1},      {"a", "", 1},      {"\xff", "a", 1}, {"b", "abc", 1},
    };
    for (const auto &c : cases) {
        SV *a = string_value(c.a);
        SV *b = string_value(c.b);
        EXPECT_EQ(sv_cmp(a, b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sv_eq(a, b), c.cmp == 0);
        sv_free(a);
        sv_free(b);
    }
    SV *empty = string_value("");
    SV *x = string_value("x");
    // A null operand compares as the empty string, on either side.
    EXPECT_EQ(sv_cmp(x, nullptr), 1);
    EXPECT_EQ(sv_cmp(empty, nullptr), 0);
    EXPECT_TRUE(sv_eq(empty, nullptr));
    EXPECT_FALSE(sv_eq(x, nullptr));
    EXPECT_EQ(sv_cmp(nullptr, x), -1);
    SV *ten = newSViv(10);
    SV *nine = newSViv(9);
    // The numbers compare by their text, and "10" sorts before "9" because '1' is less than '9'.
    // The length below is that of the text, too.
    EXPECT_EQ(sv_cmp(ten, nine), -1);  // as strings
    EXPECT_EQ(sv_len(ten), 2u);
    for (SV *sv : {empty, x, ten, nine}) sv_free(sv);
}

// ---------------------------------------------------------------- in-place replacement

TEST(Insert, EveryShapeOfReplacement) {
    // Offset and length select the bytes to replace. The rows cover shorter, equal and longer
    // replacements at the head, middle and end; {6, 0} appends, and {0, 0} with no text changes
    // nothing.
    struct {
        STRLEN offset, len;
        const char *little;
        const char *after;
    } cases[] = {
        {0, 2, "X", "Xcdef"},     {1, 1, "XYZ", "aXYZcdef"}, {2, 2, "XY", "abXYef"}, {4, 1, "", "abcdf"},
        {1, 3, "X", "aXef"},      {6, 0, "gh", "abcdefgh"},  {0, 6, "", ""},        {0, 0, "", "abcdef"},
        {3, 3, "!", "abc!"},      {0, 5, "Q", "Qf"},
    };
    for (const auto &c : cases) {
        SV *sv = string_value("abcdef");
        sv_insert(sv, c.offset, c.len, c.little, std::strlen(c.little));
        EXPECT_EQ(text_of(sv), c.after) << c.offset << "," << c.len << "," << c.little;
        // Moving either part of the string has to leave the terminator directly behind the new
        // end.
        EXPECT_EQ(SvPVX(sv)[SvCUR(sv)], '\0');
        sv_free(sv);
    }
}

TEST(Insert, ShortHeadMovesTheStartNotTheTail) {
    SV *sv = string_value("abcdef");
    // Two bytes shrink to one, so the cheap way is to move the start forward by one and leave
    // "cdef" where it is. The unchanged address proves it, and the offset flag records the move.
    char *tail = SvPVX(sv) + 2;
    sv_insert(sv, 0, 2, "X", 1);
    EXPECT_EQ(text_of(sv), "Xcdef");
    EXPECT_EQ(SvPVX(sv) + 1, tail);
    EXPECT_TRUE(sv->flags & SVf_OFFSET);
    sv_free(sv);
}

TEST(Insert, ReplacementMayComeFromTheTarget) {
    SV *sv = string_value("abcdef");
    // The four source bytes lie in the tail that has to shift three places to make room. The
    // result must use their original contents: "cdef" followed by "bcdef".
    sv_insert(sv, 0, 1, SvPVX(sv) + 2, 4);
    EXPECT_EQ(text_of(sv), "cdefbcdef");
    sv_free(sv);
    SV *number = newSViv(1234);
    sv_insert(number, 1, 2, "x", 1);
    // The integer becomes "1234" first, and then the two bytes from offset 1 give way to x.
    EXPECT_EQ(text_of(number), "1x4");
    EXPECT_FALSE(SvIOK(number));  // the old number no longer holds
    sv_free(number);
}

TEST(Insert, Failures) {
    EXPECT_EQ(fatal_message_of([] { sv_insert(nullptr, 0, 0, "", 0); })
                  .rfind("Can't modify non-existent substring", 0),
              0u);
    SV *sv = string_value("abc");
    // Offset 2 plus length 5 goes past the three bytes. The range is checked before any change, so
    // the string is intact afterwards.
    EXPECT_EQ(fatal_message_of([&] { sv_insert(sv, 2, 5, "", 0); }).rfind("panic: sv_insert", 0), 0u);
    EXPECT_EQ(text_of(sv), "abc");
    sv_free(sv);
}

// ---------------------------------------------------------------- magical values

int fetches = 0;

// A get callback that supplies a fresh integer on every read.
int get_counter(SV *sv, MG *) {
    ++fetches;
    SvIVX(sv) = 40 + fetches;
    // Only the private flag is set, which marks the number as present without letting a plain flag
    // check bypass the callback. Old flags are cleared, so a string cached by an earlier read
    // doesn't count.
    sv->flags = (sv->flags & ~SVf_ANY_VALUE) | SVf_INT_PRIV;
    return 0;
}

TEST(Magical, ValuesComeFromTheGetCallbackEveryTime) {
    // The table is shared by all values with this kind of magic, so the whole of it is saved and
    // put back at the end.
    MGVTBL saved = vtbl_tiedscalar;
    // The callback goes in before sv_magic, and the assert below checks that the value was then
    // marked as having one.
    vtbl_tiedscalar.get = get_counter;
    SV *sv = new_sv(0);
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    ASSERT_TRUE(SvGMAGICAL(sv));
    fetches = 0;
    // Each read runs the callback once, and the values 41, 42 and 43 show that none is served from
    // a cache. The truth test is the fourth read.
    EXPECT_EQ(SvIV(sv), 41);
    EXPECT_EQ(text_of(sv), "42");
    EXPECT_EQ(SvNV(sv), 43.0);
    EXPECT_TRUE(SvTRUE(sv));
    EXPECT_EQ(fetches, 4);
    SV *copy = new_sv(0);
    sv_setsv(copy, sv);  // the copy reads once and then holds the number
    EXPECT_EQ(fetches, 5);
    // The copy has the public integer flag, so it is an ordinary value and later reads of it don't
    // run the callback.
    EXPECT_EQ(copy->flags & SVf_ANY_VALUE, U32(SVf_INT | SVf_INT_PRIV));
    EXPECT_EQ(SvIVX(copy), 45);
    sv_inc(sv);  // the step starts from a fresh read
    EXPECT_EQ(fetches, 6);
    sv_free(copy);
    sv_unmagic(sv, 'q');
    sv_free(sv);
    vtbl_tiedscalar = saved;
}

TEST(Taint, StoresUnderTaintedExpressionsMarkTheValue) {
    SV *sv = new_sv(0);
    // Both flags are on for just this one store. They are cleared before the checks, so nothing
    // else here gets marked.
    tainting = true;
    tainted = true;
    sv_setpv(sv, "dirty");
    tainted = false;
    tainting = false;
    MG *mg = mg_find(sv, 't');
    ASSERT_NE(mg, nullptr);
    // The lowest bit of the record's length field carries the mark.
    EXPECT_EQ(mg->len & 1, 1);
    EXPECT_EQ(text_of(sv), "dirty");
    SV *clean = new_sv(0);
    sv_setpv(clean, "clean");
    EXPECT_EQ(SvTYPE(clean), SVt_STR);  // no record without taint checks
    sv_free(clean);
    sv_free(sv);
}

// ---------------------------------------------------------------- handles, subroutines, reset

TEST(Resolve, HandlesByGlobReferenceAndName) {
    need_main_package();
    GV *gv = gv_fetch_name("main::RESOLVE_FH", GVL_CREATE, SVt_PVIO);
    gv_IOadd(gv);
    IO *io = GvIO(gv);
    EXPECT_EQ(sv_2io(gv), io);
    EXPECT_EQ(sv_2io(io), io);
    SV *ref = newRV(gv);
    EXPECT_EQ(sv_2io(ref), io);
    // The name has no package part, yet it finds the handle made under main.
    SV *name = string_value("RESOLVE_FH");
    EXPECT_EQ(sv_2io(name), io);

    SV *missing = string_value("NO_SUCH_FH");
    EXPECT_TRUE(fails_with([&] { sv_2io(missing); }, "Bad filehandle: NO_SUCH_FH"));
    // This glob exists but holds no handle, which fails just like a name that was not found.
    GV *bare = gv_fetch_name("main::BARE_GLOB", GVL_CREATE, SVt_GLOB);
    EXPECT_TRUE(fails_with([&] { sv_2io(bare); }, "Bad filehandle: BARE_GLOB"));
    SV *undef = new_sv(0);
    EXPECT_TRUE(fails_with([&] { sv_2io(undef); }, "Can't use an undefined value as filehandle reference"));
    for (SV *sv : {ref, name, missing, undef}) sv_free(sv);
}

// Builds a code value with a package but no body, which is enough for lookups.
CV *new_code_value() {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    SvCV(cv)->cv_stash = main_package;
    return cv;
}

TEST(Resolve, SubroutinesByCodeGlobReferenceAndName) {
    need_main_package();
    GV *gv = gv_fetch_name("main::resolve_sub", GVL_CREATE, SVt_CODE);
    CV *cv = new_code_value();
    // The glob takes over the count from creation, so `cv` is left out of the cleanup below.
    GvCV(gv) = cv;
    HV *stash;
    GV *found;
    EXPECT_EQ(sv_2cv(cv, &stash, &found, false), cv);
    EXPECT_EQ(stash, main_package);
    EXPECT_EQ(sv_2cv(gv, &stash, &found, false), cv);
    EXPECT_EQ(found, gv);
    SV *ref = newRV(cv);
    EXPECT_EQ(sv_2cv(ref, &stash, &found, false), cv);
    SV *name = string_value("resolve_sub");
    EXPECT_EQ(sv_2cv(name, &stash, &found, false), cv);
    EXPECT_EQ(found, gv);
    HV *hash = newHV();
    // A hash is no way to name a subroutine, but it gives null instead of an error, even with
    // creation asked for. A reference to something other than code is fatal.
    EXPECT_EQ(sv_2cv(hash, &stash, &found, true), nullptr);

    SV *target = newSViv(1);
    SV *not_code = newRV(target);
    EXPECT_TRUE(fails_with([&] { sv_2cv(not_code, &stash, &found, false); }, "Not a subroutine reference"));
    SV *unknown = string_value("never_defined");
    // With the last argument false the lookup only reports. With true it creates a stub under that
    // name and returns the stub's glob in `found`.
    EXPECT_EQ(sv_2cv(unknown, &stash, &found, false), nullptr);
    CV *stub = sv_2cv(unknown, &stash, &found, true);  // declared without a body
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(SvCV(stub)->root, nullptr);
    EXPECT_EQ(GvCV(found), stub);
    for (SV *sv : {ref, name, hash, not_code, target, unknown}) sv_free(sv);
}

TEST(Reset, ClearsVariablesByInitialAndRearmsPatterns) {
    need_main_package();
    HV *pkg = gv_stashpv("ResetPkg", true);
    GV *abc = gv_fetch_name("ResetPkg::abc", GVL_CREATE, SVt_STR);
    sv_setpv(GvSV(abc), "value");
    av_push(GvAV(gv_AVadd(abc)), newSViv(1));
    hv_store(GvHV(gv_HVadd(abc)), "k", 1, newSViv(2), 0);
    GV *xyz = gv_fetch_name("ResetPkg::xyz", GVL_CREATE, SVt_STR);
    sv_setpv(GvSV(xyz), "kept");
    // This package's last name part starts with b, inside the range reset below, so it would be
    // emptied if package tables were treated like ordinary hashes.
    HV *nested = gv_stashpv("ResetPkg::b", true);
    hv_store(nested, "inner", 5, newSViv(3), 0);

    sv_reset("z-a", pkg);  // an empty range
    EXPECT_EQ(text_of(GvSV(abc)), "value");
    sv_reset("a-c", pkg);
    // Reset clears all the slots of `abc`, scalar, array and hash, while `xyz` lies outside the
    // range and keeps its text.
    EXPECT_FALSE(SvOK(GvSV(abc)));
    EXPECT_EQ(SvCUR(GvSV(abc)), 0u);
    EXPECT_EQ(av_len(GvAV(abc)), -1);
    EXPECT_FALSE(hv_exists(GvHV(abc), "k", 1));
    EXPECT_EQ(text_of(GvSV(xyz)), "kept");
    EXPECT_TRUE(hv_exists(nested, "inner", 5));  // package tables stay

    op_pattern once{}, plain{};
    once.pm_flags = PM_ONE_SHOT | PM_SPENT;
    // The package reaches its patterns through this chain, so both ops are visited even though
    // only the first is hooked up.
    once.pm_chain = &plain;
    plain.pm_flags = PM_NOCASE;
    SvHV(pkg)->pattern_ops = &once;
    sv_reset("", pkg);
    // Only the spent mark goes. The one-shot setting stays, so the pattern can match once more.
    EXPECT_EQ(once.pm_flags, PM_ONE_SHOT);
    EXPECT_EQ(plain.pm_flags, PM_NOCASE);
    // Both ops are on the stack, so the package must not keep pointing to them after the test.
    SvHV(pkg)->pattern_ops = nullptr;
}

}  // namespace
