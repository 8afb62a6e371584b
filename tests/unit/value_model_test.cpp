// Value heads, bodies, upgrades, counting, temporaries and arenas.
#include <gtest/gtest.h>

#include <cstring>

#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/stack.h"
#include "support.h"
#include "values/sv.h"

namespace {

// Exercises scalars at the level of heads, bodies, flags and reference counts: upgrades between
// kinds, release, string offsets, temporaries, destructors and arenas. The tests work on the
// interpreter's own globals, such as `live_values`, `temps_top` and `sv_free_list`, so counts are
// compared with a baseline taken at the start of a test. Several tests write body fields and flags
// by hand to reach a state directly, then let the ordinary calls act on it.
SV *string_value(const char *text) { return newSVpv(text, 0); }

TEST(Upgrade, IntegerToFloatKeepsBothNumbers) {
    SV *sv = newSViv(42);
    sv_upgrade(sv, SVt_NUM);
    // The requested kind is a minimum: an integer asked to become a float gets the body that has
    // room for both numbers.
    EXPECT_EQ(SvTYPE(sv), SVt_STRNUM);
    EXPECT_EQ(SvIVX(sv), 42);
    EXPECT_EQ(SvNVX(sv), 42.0);
    EXPECT_TRUE(SvIOK(sv));
    sv_free(sv);
}

TEST(Upgrade, FloatNeverLosesItsNumberToAnIntegerBody) {
    SV *sv = newSVnv(2.5);
    // An integer body could not hold 2.5, so this request also ends in the wider kind.
    sv_upgrade(sv, SVt_INT);
    EXPECT_EQ(SvTYPE(sv), SVt_STRNUM);
    EXPECT_EQ(SvNVX(sv), 2.5);
    sv_free(sv);
}

TEST(Upgrade, StringKeepsItsBytesThroughEveryKind) {
    for (U32 type : {SVt_STRINT, SVt_STRNUM, SVt_MAGICAL, SVt_SEARCHABLE, SVt_LVALUE, SVt_CODE, SVt_GLOB,
                     SVt_FORMAT, SVt_PVIO}) {
        // A length of 0 makes newSVpv measure up to the first NUL, so only "abc" is stored.
        SV *sv = string_value("abc\0def");
        SvCUR(sv) = 3;
        sv_upgrade(sv, type);
        EXPECT_EQ(SvTYPE(sv), type);
        EXPECT_EQ(SvCUR(sv), 3u);
        EXPECT_STREQ(SvPVX(sv), "abc");
        EXPECT_TRUE(SvPOK(sv));
        sv_free(sv);
    }
}

TEST(Upgrade, StringWithNumberToIntegerKindTakesIntegerFlags) {
    SV *sv = newSViv(7);  // an integer cell upgraded to a string kind keeps its number
    sv_upgrade(sv, SVt_STR);
    EXPECT_EQ(SvTYPE(sv), SVt_STRINT);
    // The public and private integer flags must both survive, and the float flag must not appear
    // for a number that was never a float.
    EXPECT_TRUE(SvIOK(sv) && SvIOKp(sv));
    EXPECT_FALSE(SvNOK(sv));
    EXPECT_EQ(SvIVX(sv), 7);
    sv_free(sv);
}

TEST(Upgrade, NewHandleBodyHasPageLength60) {
    SV *sv = new_sv(0);
    sv_upgrade(sv, SVt_PVIO);
    EXPECT_EQ(SvIO(sv)->page_length, 60);
    EXPECT_EQ(SvIO(sv)->lines, 0);
    EXPECT_EQ(SvIO(sv)->page, 0);
    EXPECT_EQ(SvIO(sv)->page_lines_left, 0);
    sv_free(sv);
}

TEST(Upgrade, RefusedUpgradesName) {
    struct {
        U32 from, to;
        const char *message;
    } cases[] = {
        {SVt_ARRAY, SVt_HASH, "Can't upgrade that kind of scalar"},
        {SVt_PVIO, SVt_CODE, "Can't upgrade that kind of scalar"},
        {SVt_SEARCHABLE, SVt_LVALUE, "Can't upgrade that kind of scalar"},
        {SVt_STR, SVt_EMPTY, "Can't upgrade to undef"},
        {SVt_MAGICAL, SVt_EMPTY, "Can't upgrade to undef"},
    };
    for (auto &c : cases) {
        SV *sv = new_sv(0);
        sv_upgrade(sv, c.from);
        std::string message = fatal_message_of([&] { sv_upgrade(sv, c.to); });
        // `rfind(text, 0) == 0` is a prefix test, so whatever follows the message does not matter.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.from << "->" << c.to << ": " << message;
        // A refused upgrade must leave the value as it was, not half converted.
        EXPECT_EQ(SvTYPE(sv), c.from);
    }
}

TEST(Counting, ImmortalsSurviveAnyNumberOfFrees) {
    // None of these frees is paired with an increment, yet flags and contents must be intact
    // afterwards.
    for (int i = 0; i < 5; ++i) {
        sv_free(&sv_undef);
        sv_free(&sv_yes);
        sv_free(&sv_no);
    }
    EXPECT_TRUE(SvREADONLY(&sv_undef));
    EXPECT_STREQ(SvPVX(&sv_yes), "1");
    EXPECT_EQ(SvIVX(&sv_yes), 1);
    EXPECT_STREQ(SvPVX(&sv_no), "");
    EXPECT_EQ(SvIVX(&sv_no), 0);
}

TEST(Counting, LiveValuesReturnToBaselineAfterCycles) {
    I32 baseline = live_values;
    for (int round = 0; round < 3; ++round) {
        SV *values[500];
        // Mixes kinds so that different bodies are recycled: 167 integers, 167 floats and 166
        // strings in each round.
        for (int i = 0; i < 500; ++i) values[i] = (i % 3 == 0) ? newSViv(i) : (i % 3 == 1) ? newSVnv(i) : string_value("x");
        EXPECT_EQ(live_values, baseline + 500);
        for (SV *sv : values) sv_free(sv);
        EXPECT_EQ(live_values, baseline);
    }
}

TEST(Counting, FreeingAnUnreferencedValueWarnsUnlessTearingDown) {
    SV *sv = newSViv(1);
    // Forces the count to zero while the value is still live, so that the next free takes the
    // warning path.
    sv->refcnt = 0;
    EXPECT_EQ(stderr_of([&] { sv_free(sv); }).rfind("Attempt to free unreferenced scalar", 0), 0u);
    sv->flags |= SVf_TEARDOWN;
    EXPECT_EQ(stderr_of([&] { sv_free(sv); }), "");
    sv->flags &= ~SVf_TEARDOWN;
    // With the count back at 1, the last free is an ordinary release.
    sv->refcnt = 1;
    sv_free(sv);
}

TEST(Counting, ReferenceReleasesItsReferent) {
    SV *target = string_value("t");
    SV *ref = new_sv(0);
    sv_upgrade(ref, SVt_REF);
    // The reference owns one count on its referent: 1 becomes 2 here, and freeing `ref` brings it
    // back to 1.
    SvRV(ref) = sv_refcnt_inc(target);
    ref->flags |= SVf_REF;
    EXPECT_EQ(target->refcnt, 2u);
    sv_free(ref);
    EXPECT_EQ(target->refcnt, 1u);
    sv_free(target);
}

TEST(Offset, UndoMovesTheBytesBack) {
    SV *sv = string_value("hello world");
    // The offset is kept in the integer field, so the string needs a body that has one.
    sv_upgrade(sv, SVt_STRINT);
    // Skips "hello " by hand: 11 bytes in a buffer of 12 become 5 in 6, with the 6 skipped bytes
    // recorded in the integer field. Undoing adds them back to the length, 6 + 6 = 12, and moves
    // "world" to the start.
    SvPVX(sv) += 6;
    SvCUR(sv) -= 6;
    SvLEN(sv) -= 6;
    SvIVX(sv) = 6;
    sv->flags |= SVf_OFFSET;
    sv_undo_offset(sv);
    EXPECT_STREQ(SvPVX(sv), "world");
    EXPECT_EQ(SvLEN(sv), 12u);
    EXPECT_FALSE(sv->flags & SVf_OFFSET);
    sv_free(sv);
}

// ---------------------------------------------------------------- temporaries

TEST(Temporaries, FreedAtTheStatementBoundary) {
    I32 baseline = live_values;
    I32 floor = temps_top;
    SV *kept = newSViv(1);
    // The extra count belongs to the temporaries stack, so `temps_free` takes `kept` from 2 to 1
    // while the other two values die.
    sv_2mortal(sv_refcnt_inc(kept));
    sv_newmortal();
    sv_2mortal(newSViv(3));
    EXPECT_EQ(temps_top, floor + 3);
    temps_free();
    EXPECT_EQ(temps_top, floor);
    EXPECT_EQ(kept->refcnt, 1u);
    EXPECT_FALSE(SvTEMP(kept));
    sv_free(kept);
    EXPECT_EQ(live_values, baseline);
}

TEST(Temporaries, ReadOnlyValueCannotBecomeTemporary) {
    SV *sv = newSViv(1);
    SvREADONLY_on(sv);
    cur_statement = nullptr;  // not compiling
    EXPECT_EQ(fatal_message_of([&] { sv_2mortal(sv); }).rfind("Modification of a read-only value attempted", 0), 0u);
    cur_statement = &compiling_statement;
    EXPECT_EQ(sv_2mortal(sv), sv);  // while compiling, read-only values may be set up
    // The accepted call handed over the only count, so this releases `sv`.
    temps_free();
}

// ---------------------------------------------------------------- destructors

int destructor_calls;
// The count the destructor saw; 1 means the object is still held while its destructor runs.
U32 count_seen;
// Owns the count taken by the resurrecting destructor, which the test must give back.
SV *kept_reference;

void counting_destructor(SV *sv) {
    ++destructor_calls;
    count_seen = sv->refcnt;
}

void resurrecting_destructor(SV *sv) {
    ++destructor_calls;
    kept_reference = sv_refcnt_inc(sv);  // stores a new reference to the dying object
}

// Destructors run only while the main package exists.
struct with_main_package {
    // The initializer runs before the constructor body, so the old package is saved before it is
    // replaced.
    HV *saved = main_package;
    with_main_package() { main_package = &sv_undef; }
    ~with_main_package() { main_package = saved; }
};

SV *new_object() {
    SV *sv = string_value("obj");
    sv_upgrade(sv, SVt_MAGICAL);
    SvSTASH(sv) = new_sv(0);
    sv->flags |= SVf_BLESSED;
    // Blessing is done by hand here, so the object count must be raised too; freeing the object
    // lowers it again.
    ++live_objects;
    return sv;
}

TEST(Destructor, RunsOnceAndReleasesTheObject) {
    with_main_package in_main;
    I32 baseline = live_values, objects = live_objects;
    destructor_calls = 0;
    sv_destructor_hook = counting_destructor;
    sv_free(new_object());
    sv_destructor_hook = nullptr;
    EXPECT_EQ(destructor_calls, 1);
    EXPECT_EQ(count_seen, 1u);
    EXPECT_EQ(live_values, baseline);
    EXPECT_EQ(live_objects, objects);
}

TEST(Destructor, StoringANewReferenceKeepsTheObjectAlive) {
    with_main_package in_main;
    destructor_calls = 0;
    sv_destructor_hook = resurrecting_destructor;
    SV *object = new_object();
    // Gives up the only count, but the destructor takes a new one, so body and text must still be
    // there afterwards.
    sv_free(object);
    EXPECT_EQ(destructor_calls, 1);
    ASSERT_EQ(kept_reference, object);
    EXPECT_EQ(SvTYPE(object), SVt_MAGICAL);
    EXPECT_STREQ(SvPVX(object), "obj");
    sv_destructor_hook = nullptr;
    sv_free(kept_reference);  // the last count: now it goes, without the destructor
    // The head can still be read after the free because it stays in its arena, marked as freed.
    EXPECT_EQ(SvTYPE(object), SVt_FREED);
}

// ---------------------------------------------------------------- arenas

TEST(Arenas, SpareChunkBecomesTheNextHeadArena) {
    // Emptying the free list forces the next `new_sv` to set up a new arena; the heads are kept so
    // they can be returned at the end.
    std::vector<SV *> taken;
    while (sv_free_list) taken.push_back(new_sv(0));
    void *chunk = alloc_bytes(64 * sizeof(SV));
    spare_chunk = chunk;
    spare_chunk_size = 64 * sizeof(SV);
    SV *sv = new_sv(0);
    EXPECT_EQ(spare_chunk, nullptr);
    // The new head must lie inside the chunk, which shows that the spare memory was used rather
    // than a fresh block.
    EXPECT_GE(reinterpret_cast<char *>(sv), static_cast<char *>(chunk));
    EXPECT_LT(reinterpret_cast<char *>(sv), static_cast<char *>(chunk) + 64 * sizeof(SV));
    EXPECT_EQ(sv_arena_list, chunk);
    taken.push_back(sv);
    // Returns the heads only; `chunk` now belongs to the arena list and must not be freed here.
    for (SV *t : taken) sv_free(t);
}

}  // namespace
