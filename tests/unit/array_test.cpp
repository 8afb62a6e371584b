// Arrays: growth policy, element access, ownership counts, shift/unshift
// space reuse and the argument-stack hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "value_test_support.h"
#include "values/av.h"

namespace {

// A fresh value whose count the test watches: the test keeps one count of
// its own and hands one more to the array.
SV *watched_value() {
    SV *sv = new_sv(0);
    sv_refcnt_inc(sv);
    return sv;
}

// An owning array holding n watched values; the test keeps one count on each.
std::vector<SV *> fill_owning(AV *av, int n) {
    std::vector<SV *> values;
    for (int i = 0; i < n; ++i) {
        values.push_back(watched_value());
        av_push(av, values.back());
    }
    return values;
}

void release(const std::vector<SV *> &values) {
    for (SV *sv : values) sv_free(sv);
}

bool all_undef(AV *av, IV from, IV to) {
    for (IV i = from; i <= to; ++i)
        if (SvAV(av)->array[i] != &sv_undef) return false;
    return true;
}

TEST(ArrayGrowth, CapacityFollowsTheGrowthPolicy) {
    struct Case {
        I32 first_key;  // extend an empty array to this index first
        I32 next_key;   // then to this one
        IV expected_max;
    };
    const Case cases[] = {
        {0, 0, 4},       // fresh storage: at least 5 slots, not rounded
        {2, 3, 4},       // still fits
        {13, 14, 29},    // 14 + 13/5 = 16 -> 17 slots -> 240 bytes -> max 29
        {4, 5, 5},       // 5 + 4/5 = 5 -> 6 slots fill 48 bytes exactly
        {4, 6, 13},      // 6 + 0 -> 7 slots -> 112 bytes
        {70, 100, 125},  // 100 + 14 -> 115 slots -> 1008 bytes
    };
    for (const Case &c : cases) {
        AV *av = newAV();
        av_extend(av, c.first_key);
        EXPECT_EQ(SvAV(av)->max, std::max<IV>(c.first_key, 4));
        av_extend(av, c.next_key);
        EXPECT_EQ(SvAV(av)->max, c.expected_max) << c.first_key << " then " << c.next_key;
        EXPECT_TRUE(all_undef(av, 0, SvAV(av)->max));
        EXPECT_EQ(SvAV(av)->fill, -1);
        sv_free(av);
    }
}

TEST(ArrayGrowth, ShiftedArrayMovesDownBeforeGrowing) {
    // Room for 30 slots, 15 elements, 12 shifted off (max 17).  Moving the 3
    // left to the front makes index 18 fit with 10 to spare, so nothing is
    // allocated; index 25 would leave less, so the storage grows to
    // 25 + 29 = 54 -> 55 slots -> 496 bytes.
    struct Case {
        I32 key;
        bool same_storage;
        IV expected_max;
    };
    const Case cases[] = {{18, true, 29}, {25, false, 61}};
    for (const Case &c : cases) {
        AV *av = newAV();
        av_extend(av, 29);
        std::vector<SV *> values = fill_owning(av, 15);
        for (int i = 0; i < 12; ++i) sv_free(av_shift(av));
        SV **allocation = SvAV(av)->alloc;
        av_extend(av, c.key);
        EXPECT_EQ(SvAV(av)->alloc == allocation, c.same_storage) << c.key;
        EXPECT_EQ(SvAV(av)->array, SvAV(av)->alloc);
        EXPECT_EQ(SvAV(av)->max, c.expected_max);
        EXPECT_EQ(SvAV(av)->fill, 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(SvAV(av)->array[i], values[12 + i]);
        EXPECT_TRUE(all_undef(av, 3, c.expected_max));
        sv_free(av);
        for (SV *sv : values) EXPECT_EQ(SvREFCNT(sv), 1u);
        release(values);
    }
}

TEST(ArrayGrowth, LargeOldStorageBecomesTheSpareChunk) {
    AV *av = newAV();
    AV *other = newAV();
    void *kept_chunk = spare_chunk;
    size_t kept_size = spare_chunk_size;
    spare_chunk = nullptr;

    av_extend(av, 70);
    SV **old_storage = SvAV(av)->alloc;
    av_extend(av, 71);
    EXPECT_EQ(spare_chunk, static_cast<void *>(old_storage));
    EXPECT_EQ(spare_chunk_size, 71 * sizeof(SV *));

    // With a spare chunk already held, the next old storage is just freed.
    av_extend(other, 70);
    av_extend(other, 71);
    EXPECT_EQ(spare_chunk, static_cast<void *>(old_storage));

    sv_free(av);
    sv_free(other);
    free_bytes(spare_chunk);
    spare_chunk = kept_chunk;
    spare_chunk_size = kept_size;
}

TEST(ArrayGrowth, ArgumentStackFollowsItsStorage) {
    AV *saved_stack = active_stack;
    SV **saved_base = stack_base, **saved_sp = stack_sp, **saved_limit = stack_limit;

    AV *stack = av_borrow_list(0, nullptr);
    av_set_ownership(stack, 0);  // a plain list, as the argument stack is
    av_extend(stack, 3);
    active_stack = stack;
    stack_base = SvAV(stack)->array;
    stack_limit = stack_base + SvAV(stack)->max;
    stack_sp = stack_base + 2;
    stack_sp[0] = &sv_yes;

    av_extend(stack, 500);
    EXPECT_EQ(stack_base, SvAV(stack)->array);
    EXPECT_EQ(stack_sp, stack_base + 2);
    EXPECT_EQ(stack_limit, stack_base + SvAV(stack)->max);
    EXPECT_EQ(stack_sp[0], &sv_yes);

    // A store past the top raises the top to the stored index.
    av_store(stack, 7, &sv_no);
    EXPECT_EQ(stack_sp, stack_base + 7);
    EXPECT_EQ(av_len(stack), 7);

    active_stack = saved_stack;
    stack_base = saved_base;
    stack_sp = saved_sp;
    stack_limit = saved_limit;
    sv_free(stack);
}

TEST(ArrayAccess, IndicesCountFromTheEndWhenNegative) {
    AV *empty = newAV();
    EXPECT_EQ(av_fetch(empty, -1, 0), nullptr);
    EXPECT_EQ(av_fetch(empty, 0, 0), nullptr);
    EXPECT_EQ(av_store(empty, -1, &sv_yes), nullptr);
    EXPECT_EQ(av_fetch(nullptr, 0, 1), nullptr);
    EXPECT_EQ(av_store(nullptr, 0, &sv_yes), nullptr);

    AV *av = newAV();
    std::vector<SV *> values = fill_owning(av, 3);
    struct Case {
        I32 key;
        int expected;  // index into values, -1 for no slot
    };
    const Case cases[] = {{0, 0}, {2, 2}, {-1, 2}, {-3, 0}, {-4, -1}, {3, -1}, {100, -1}};
    for (const Case &c : cases) {
        SV **slot = av_fetch(av, c.key, 0);
        SV *found = slot ? *slot : nullptr;
        EXPECT_EQ(found, c.expected < 0 ? nullptr : values[c.expected]) << c.key;
    }
    EXPECT_EQ(av_len(av), 2);  // failed lookups create nothing
    sv_free(empty);
    sv_free(av);
    release(values);
}

TEST(ArrayAccess, StoringPastTheEndLeavesUndefinedSlots) {
    AV *av = newAV();
    SV *sv = watched_value();
    SV **slot = av_store(av, 10, sv);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, sv);
    EXPECT_EQ(av_len(av), 10);
    EXPECT_TRUE(all_undef(av, 0, 9));
    EXPECT_EQ(av_fetch(av, 5, 0), nullptr);  // an undefined slot is no element

    // A null value stores sv_undef.
    ASSERT_NE(av_store(av, 3, nullptr), nullptr);
    EXPECT_EQ(SvAV(av)->array[3], &sv_undef);
    sv_free(av);
    EXPECT_EQ(SvREFCNT(sv), 1u);
    sv_free(sv);
}

TEST(ArrayAccess, LvalueFetchCreatesElements) {
    AV *av = newAV();
    SV **slot = av_fetch(av, 4, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(*slot, &sv_undef);
    EXPECT_FALSE(SvTEMP(*slot));
    EXPECT_EQ(av_len(av), 4);

    // An undefined slot inside the array is filled in place.
    SV **inner = av_fetch(av, 1, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, &SvAV(av)->array[1]);
    EXPECT_NE(*inner, &sv_undef);
    EXPECT_EQ(av_fetch(av, 1, 0), inner);
    // Negative keys resolve before creating.
    EXPECT_EQ(av_fetch(av, -5, 1), &SvAV(av)->array[0]);
    EXPECT_EQ(av_fetch(av, -6, 1), nullptr);
    sv_free(av);
}

TEST(ArrayOwnership, ReplacedAndClearedElementsLoseTheirCount) {
    AV *av = newAV();
    std::vector<SV *> values = fill_owning(av, 4);
    SV *replacement = watched_value();
    av_store(av, 1, replacement);
    EXPECT_EQ(SvREFCNT(values[1]), 1u);
    EXPECT_EQ(SvREFCNT(replacement), 2u);

    SV **storage = SvAV(av)->alloc;
    av_clear(av);
    EXPECT_EQ(av_len(av), -1);
    EXPECT_EQ(SvAV(av)->alloc, storage);  // clearing keeps the storage
    EXPECT_TRUE(all_undef(av, 0, SvAV(av)->max));
    for (SV *sv : values) EXPECT_EQ(SvREFCNT(sv), 1u);
    EXPECT_EQ(SvREFCNT(replacement), 1u);

    av_push(av, sv_refcnt_inc(values[0]));
    av_undef(av);
    EXPECT_EQ(SvAV(av)->alloc, nullptr);
    EXPECT_EQ(SvAV(av)->array, nullptr);
    EXPECT_EQ(SvAV(av)->max, -1);
    EXPECT_EQ(SvREFCNT(values[0]), 1u);
    av_clear(av);  // nothing to do without storage
    av_undef(av);

    // The value standing for the highest index goes with the storage.
    SV *length_value = sv_refcnt_inc(av_length_value(av));
    EXPECT_EQ(av_length_value(av), length_value);
    av_undef(av);
    EXPECT_FALSE((av->flags & AVf_EXTRAS) && SvAV(av)->extras->length_value);
    EXPECT_EQ(SvREFCNT(length_value), 1u);

    sv_free(av);
    release(values);
    sv_free(replacement);
    sv_free(length_value);
}

TEST(ArrayOwnership, PopAndShiftHandTheCountToTheCaller) {
    AV *av = newAV();
    EXPECT_EQ(av_pop(av), &sv_undef);
    EXPECT_EQ(av_shift(av), &sv_undef);
    EXPECT_EQ(av_len(av), -1);
    EXPECT_EQ(av_pop(nullptr), &sv_undef);
    EXPECT_EQ(av_shift(nullptr), &sv_undef);

    std::vector<SV *> values = fill_owning(av, 3);
    SV *last = av_pop(av);
    EXPECT_EQ(last, values[2]);
    EXPECT_EQ(SvREFCNT(last), 2u);
    SV *first = av_shift(av);
    EXPECT_EQ(first, values[0]);
    EXPECT_EQ(SvREFCNT(first), 2u);
    EXPECT_EQ(av_len(av), 0);
    EXPECT_EQ(*av_fetch(av, 0, 0), values[1]);
    sv_free(last);
    sv_free(first);
    sv_free(av);
    release(values);
}

TEST(ArrayOwnership, FillShrinksAndGrows) {
    AV *av = newAV();
    std::vector<SV *> values = fill_owning(av, 5);
    av_fill(av, 1);
    EXPECT_EQ(av_len(av), 1);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(SvREFCNT(values[i]), 1u);
    EXPECT_EQ(SvREFCNT(values[1]), 2u);

    av_fill(av, 3);  // within the storage
    EXPECT_EQ(av_len(av), 3);
    EXPECT_TRUE(all_undef(av, 2, 3));
    av_fill(av, 40);  // past the storage
    EXPECT_EQ(av_len(av), 40);
    EXPECT_TRUE(all_undef(av, 2, SvAV(av)->max));
    av_fill(av, -7);
    EXPECT_EQ(av_len(av), -1);
    EXPECT_EQ(SvREFCNT(values[0]), 1u);
    sv_free(av);
    release(values);
}

TEST(ArrayShift, UnshiftReusesTheSpaceShiftLeft) {
    struct Case {
        I32 unshift_count;
        IV expected_moves_up;  // how far the remaining elements move
    };
    const Case cases[] = {{2, 0}, {3, 0}, {5, 2}};
    for (const Case &c : cases) {
        AV *av = newAV();
        std::vector<SV *> values = fill_owning(av, 10);
        for (int i = 0; i < 3; ++i) sv_free(av_shift(av));
        SV **before = SvAV(av)->array;
        av_unshift(av, c.unshift_count);
        EXPECT_EQ(av_len(av), 6 + c.unshift_count);
        for (I32 i = 0; i < c.unshift_count; ++i) EXPECT_EQ(SvAV(av)->array[i], &sv_undef);
        for (int i = 3; i < 10; ++i) EXPECT_EQ(SvAV(av)->array[c.unshift_count + i - 3], values[i]);
        // Where the first remaining element sits relative to its old place.
        EXPECT_EQ(&SvAV(av)->array[c.unshift_count], before + c.expected_moves_up) << c.unshift_count;
        sv_free(av);
        for (SV *sv : values) EXPECT_EQ(SvREFCNT(sv), 1u);
        release(values);
    }
}

TEST(ArrayShift, UnshiftNeedsAnArrayThatMayOwn) {
    SV *listed[2] = {newSViv(1), newSViv(2)};
    AV *plain = av_borrow_list(2, listed);
    av_set_ownership(plain, 0);
    EXPECT_EQ(fatal_message([plain] { av_unshift(plain, 1); }).rfind("Can't unshift", 0), 0u);
    EXPECT_EQ(fatal_message([plain] { av_unshift(plain, 0); }), "");  // nothing to open
    sv_free(plain);
    EXPECT_EQ(fatal_message([] { av_fill(nullptr, 0); }).rfind("panic: null array", 0), 0u);
    sv_free(listed[0]);
    sv_free(listed[1]);
}

TEST(ArrayFromList, HoldsCopiesOfTheValues) {
    SV *values[3] = {newSViv(7), newSVpv("two", 0), &sv_undef};
    AV *av = av_from_list(3, values);
    EXPECT_EQ(av->flags & AVf_OWNERSHIP, U32{AVf_OWNS});
    EXPECT_EQ(SvAV(av)->fill, 2);
    EXPECT_EQ(SvAV(av)->max, 2);
    for (int i = 0; i < 3; ++i) {
        SV *copy = SvAV(av)->array[i];
        EXPECT_NE(copy, values[i]);
        EXPECT_EQ(SvREFCNT(copy), 1u);
    }
    EXPECT_EQ(SvIV(SvAV(av)->array[0]), 7);
    EXPECT_EQ(std::string(SvPV_nolen(SvAV(av)->array[1])), "two");
    EXPECT_FALSE(SvOK(SvAV(av)->array[2]));
    // Growing it later keeps the copies.
    av_push(av, newSViv(8));
    EXPECT_EQ(SvIV(*av_fetch(av, 0, 0)), 7);
    EXPECT_EQ(SvIV(*av_fetch(av, 3, 0)), 8);
    sv_free(av);
    sv_free(values[0]);
    sv_free(values[1]);

    AV *empty = av_from_list(0, nullptr);
    EXPECT_EQ(av_len(empty), -1);
    EXPECT_EQ(SvAV(empty)->alloc, nullptr);
    sv_free(empty);
}

TEST(ArrayBorrowing, ListsBecomeOwningWhenTheyMust) {
    SV *args[3] = {watched_value(), watched_value(), watched_value()};
    args[0]->flags |= SVf_MORTAL;
    AV *av = av_borrow_list(3, args);
    EXPECT_EQ(av->flags & AVf_OWNERSHIP, U32{AVf_CAN_OWN});
    EXPECT_EQ(av_len(av), 2);
    EXPECT_FALSE(SvTEMP(args[0]));  // listed values are no longer temporaries
    for (SV *sv : args) EXPECT_EQ(SvREFCNT(sv), 2u);

    // A shifted-off listed value never returns as a counted element.
    SV *shifted = av_shift(av);
    EXPECT_EQ(shifted, args[0]);
    av_unshift(av, 1);
    EXPECT_TRUE(av->flags & AVf_OWNS);
    EXPECT_EQ(SvAV(av)->array[0], &sv_undef);
    EXPECT_EQ(SvREFCNT(args[0]), 2u);
    EXPECT_EQ(SvREFCNT(args[1]), 3u);
    av_store(av, 0, newSViv(9));
    EXPECT_EQ(SvREFCNT(args[0]), 2u);

    sv_free(av);
    for (SV *sv : args) EXPECT_EQ(SvREFCNT(sv), 2u);
    for (SV *sv : args) { sv_free(sv); sv_free(sv); }
}

TEST(ArrayBorrowing, StoreIntoAListTakesOwnershipFirst) {
    SV *args[2] = {watched_value(), watched_value()};
    AV *av = av_borrow_list(2, args);
    SV *replacement = new_sv(0);
    av_store(av, 0, replacement);  // within the storage
    EXPECT_TRUE(av->flags & AVf_OWNS);
    EXPECT_EQ(SvREFCNT(args[0]), 2u);  // counted on taking ownership, then replaced
    EXPECT_EQ(SvREFCNT(args[1]), 3u);
    SV **created = av_fetch(av, 5, 1);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(SvTEMP(*created));
    sv_free(av);
    for (SV *sv : args) {
        EXPECT_EQ(SvREFCNT(sv), 2u);
        sv_free(sv);
        sv_free(sv);
    }
}

// Arrays with set-magic (as @ISA has) run their set callbacks after every
// change and give stored values the element form of their magic.
class ArrayMagic : public ::testing::Test {
protected:
    static int set_calls;
    static int count_set(SV *, MG *) {
        ++set_calls;
        return 0;
    }
    void SetUp() override {
        vtbl_isa.set = count_set;
        set_calls = 0;
    }
    scoped_vtable isa_{vtbl_isa}, isa_element_{vtbl_isaelem};
};
int ArrayMagic::set_calls;

TEST_F(ArrayMagic, ChangesRunTheArraysSetCallbacks) {
    AV *av = newAV();
    sv_magic(av, nullptr, 'I', nullptr, 0);
    ASSERT_TRUE(SvSMAGICAL(av));

    SV *val = new_sv(0);
    av_store(av, 2, val);
    EXPECT_EQ(set_calls, 1);
    MG *element = mg_find(val, 'i');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->obj, av);
    EXPECT_EQ(element->len, 2);

    av_store(av, 0, nullptr);  // sv_undef gets no magic, the callbacks still run
    EXPECT_EQ(set_calls, 2);
    EXPECT_EQ(mg_find(&sv_undef, 'i'), nullptr);
    SV **created = av_fetch(av, 3, 1);
    ASSERT_NE(created, nullptr);
    EXPECT_NE(mg_find(*created, 'i'), nullptr);
    EXPECT_EQ(set_calls, 3);

    sv_free(av_pop(av));
    EXPECT_EQ(set_calls, 4);
    sv_free(av_shift(av));
    EXPECT_EQ(set_calls, 5);
    av_fill(av, 0);
    EXPECT_EQ(set_calls, 6);
    av_fill(av, 20);  // past the storage: through av_store
    EXPECT_EQ(set_calls, 7);
    sv_free(av);
}

TEST(ArrayIsa, StoringAParentBumpsTheMethodGeneration) {
    AV *isa = newAV();
    sv_magic(isa, nullptr, 'I', nullptr, 0);
    const U32 before = method_generation;
    SV *parent = newSVpv("Base", 0);
    av_store(isa, 0, parent);
    EXPECT_NE(mg_find(parent, 'i'), nullptr);
    EXPECT_NE(method_generation, before);
    av_clear(isa);  // the element's magic holds the array: let go of it first
    EXPECT_EQ(SvREFCNT(isa), 1u);
    sv_free(isa);
}

TEST(ArrayTie, ElementsGoThroughTheTie) {
    scoped_vtable tie(vtbl_pack), tied_element(vtbl_packelem);
    AV *av = newAV();
    SV *tie_object = new_sv(0);
    sv_magic(av, tie_object, 'P', nullptr, 0);
    ASSERT_TRUE(SvRMAGICAL(av));

    SV **slot = av_fetch(av, 5, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(SvTEMP(*slot));
    MG *element = mg_find(*slot, 'p');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->obj, tie_object);
    EXPECT_EQ(element->len, 5);
    EXPECT_EQ(element->ptr, nullptr);

    // A store hands the value back with the element magic: setting it
    // stores through the tie.  The body stays empty.
    SV *val = new_sv(0);
    EXPECT_EQ(av_store(av, 1, val), nullptr);
    element = mg_find(val, 'p');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->len, 1);
    EXPECT_EQ(av_len(av), -1);
    EXPECT_EQ(av_store(av, 1, nullptr), nullptr);
    EXPECT_EQ(mg_find(&sv_undef, 'p'), nullptr);
    sv_free(val);
    sv_free(av);
    sv_free(tie_object);
}

}  // namespace
