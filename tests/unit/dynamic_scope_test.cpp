// Save-stack entries over globs, elements, pads and values: local and my.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/op.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Uses the stored length, so embedded NUL bytes are kept. A value holding only a number also reads
// as "(undef)", because just the string flag is tested.
std::string text_of(SV *sv) { return SvPOK(sv) ? std::string(SvPVX(sv), SvCUR(sv)) : "(undef)"; }

// Remembers the save-stack height before each test and checks it afterwards. The tests unwind with
// leave_scope(base) themselves, so an entry left behind fails in TearDown.
class DynamicScope : public ::testing::Test {
protected:
    void SetUp() override {
        // The package is created once and stays for later tests, so globs persist by name; each
        // test here uses a name of its own.
        if (!main_package) create_main_package();
        base = save_index;
    }
    void TearDown() override { EXPECT_EQ(save_index, base); }
    I32 base = 0;
};

TEST_F(DynamicScope, LocalGlobalScalarIsRestored) {
    GV *gv = gv_fetch_name("local_scalar", GVL_CREATE, SVt_STR);
    sv_setpv(GvSV(gv), "outer");
    SV *outer = GvSV(gv);
    for (int iteration = 0; iteration < 3; ++iteration) {
        SV *inner = save_global_scalar(gv);
        EXPECT_FALSE(SvOK(inner));
        sv_setiv(inner, iteration);
        leave_scope(base);
        // Compared by pointer as well as by text: the original value must come back, not a copy of
        // it. Three rounds show that local can be repeated on the same glob.
        EXPECT_EQ(GvSV(gv), outer);
        EXPECT_EQ(text_of(GvSV(gv)), "outer");
    }
}

// Records what the set callback saw, and in which phase.
std::vector<std::string> sets;
I32 record_set(IV, SV *sv) {
    // local_phase tells the two calls apart: 1 while the variable is being localised, 2 while the
    // old value is put back.
    sets.push_back(std::to_string(local_phase) + ":" + text_of(sv));
    return 0;
}

TEST_F(DynamicScope, LocalKeepsAMagicalVariableSpecial) {
    GV *gv = gv_fetch_name("special_scalar", GVL_CREATE, SVt_STR);
    SV *outer = GvSV(gv);
    sv_setpv(outer, "old");
    ufuncs callbacks = {nullptr, record_set, 0};
    sv_magic(outer, nullptr, 'U', reinterpret_cast<const char *>(&callbacks), sizeof callbacks);
    // Emptied after the magic is attached, so that only calls made by the save and the unwinding
    // are recorded.
    sets.clear();
    SV *inner = save_global_scalar(gv);
    EXPECT_NE(inner, outer);
    EXPECT_TRUE(SvSMAGICAL(inner));  // the new value carries the magic
    // Both values point at one magic chain while the local is in force; the chain is not
    // duplicated.
    EXPECT_EQ(SvMAGIC(inner), SvMAGIC(outer));
    leave_scope(base);
    EXPECT_EQ(GvSV(gv), outer);
    EXPECT_TRUE(SvSMAGICAL(outer));
    EXPECT_EQ(sets, (std::vector<std::string>{"1:(undef)", "2:old"}));
}

TEST_F(DynamicScope, LocalElementAndAggregates) {
    HV *hash = newHV();
    hv_store(hash, "k", 1, newSVpv("v", 0), 0);
    SV **slot = hv_fetch(hash, "k", 1, true);
    SV *inner = save_scalar_slot(slot);
    sv_setpv(inner, "temporary");
    GV *gv = gv_fetch_name("local_aggregates", GVL_CREATE, SVt_ARRAY);
    gv_AVadd(gv);
    AV *outer_array = GvAV(gv);
    av_push(outer_array, newSViv(1));
    AV *inner_array = save_global_array(gv);
    // av_len gives the highest index, not a count: -1 for the fresh empty array, and 0 for the
    // outer one with its single element.
    EXPECT_EQ(av_len(inner_array), -1);
    HV *inner_hash = save_global_hash(gv);
    EXPECT_EQ(GvHV(gv), inner_hash);
    leave_scope(base);
    EXPECT_EQ(text_of(*hv_fetch(hash, "k", 1, false)), "v");
    EXPECT_EQ(GvAV(gv), outer_array);
    EXPECT_EQ(av_len(GvAV(gv)), 0);
    // Released only after leave_scope, because unwinding writes the old value back into this
    // hash's slot.
    sv_free(hash);
}

TEST_F(DynamicScope, LocalGlobBodyGivesFreshSlotsThenTheOldOnes) {
    GV *gv = gv_fetch_name("local_glob", GVL_CREATE, SVt_STR);
    sv_setpv(GvSV(gv), "kept");
    GSLOT *outer = GvGP(gv);
    save_glob_body(gv, false);
    // The whole body is exchanged, so all slots change at once, and restoring one pointer brings
    // them all back.
    EXPECT_NE(GvGP(gv), outer);
    EXPECT_FALSE(SvOK(GvSV(gv)));
    leave_scope(base);
    EXPECT_EQ(GvGP(gv), outer);
    EXPECT_EQ(text_of(GvSV(gv)), "kept");
}

TEST_F(DynamicScope, ValueCopyAndHashDelete) {
    SV *sv = newSVpv("before", 0);
    // Keeps the SV in place and saves its contents, unlike save_global_scalar, which puts a
    // different SV in the glob.
    save_value_copy(sv);
    sv_setpv(sv, "during");
    HV *hash = newHV();
    hv_store(hash, "added", 5, newSViv(1), 0);
    save_hash_delete(hash, "added", 5);
    leave_scope(base);
    EXPECT_EQ(text_of(sv), "before");
    EXPECT_EQ(hv_fetch(hash, "added", 5, false), nullptr);
    sv_free(sv);
    sv_free(hash);
}

// ---------------------------------------------------------------- my variables

class PadClearing : public DynamicScope {
protected:
    void SetUp() override {
        DynamicScope::SetUp();
        saved_pad = curpad;
        // Slots 1 to 3 stand in for a sub's pad, so save_clear_pad can address them by index; slot
        // 0 stays null.
        curpad = pad;
        pad[1] = new_sv(0);
        pad[1]->flags |= SVf_PAD_MY;
        pad[2] = newAV();
        pad[3] = newHV();
    }
    void TearDown() override {
        // Frees whatever the slots hold now, which may be a replacement and not the value SetUp
        // stored.
        for (int i = 1; i <= 3; ++i) sv_free(pad[i]);
        curpad = saved_pad;
        DynamicScope::TearDown();
    }
    SV *pad[4] = {};
    SV **saved_pad = nullptr;
};

TEST_F(PadClearing, UnsharedVariablesAreClearedInPlace) {
    SV *scalar = pad[1], *array = pad[2], *hash = pad[3];
    // Registered before the variables are filled: the clearing happens when the scope is left, so
    // it covers values assigned later.
    for (I32 slot = 1; slot <= 3; ++slot) save_clear_pad(slot);
    sv_setpv(scalar, "value");
    av_push(array, newSViv(1));
    hv_store(hash, "k", 1, newSViv(1), 0);
    leave_scope(base);
    EXPECT_EQ(pad[1], scalar);
    EXPECT_FALSE(SvOK(scalar));
    EXPECT_NE(SvLEN(scalar), 0u);  // the buffer is kept for the next use
    EXPECT_EQ(av_len(array), -1);
    EXPECT_EQ(SvHV(hash)->keys, 0);
}

TEST_F(PadClearing, CapturedVariableIsReplacedByAFreshOne) {
    // The extra reference plays the part of a closure. With a count of 2 the value may not be
    // cleared in place, so the pad must receive a new one.
    SV *captured = sv_refcnt_inc(pad[1]);
    sv_setpv(captured, "closure keeps me");
    save_clear_pad(1);
    leave_scope(base);
    EXPECT_NE(pad[1], captured);
    EXPECT_FALSE(SvOK(pad[1]));
    EXPECT_TRUE(pad[1]->flags & SVf_PAD_MY);
    EXPECT_EQ(text_of(captured), "closure keeps me");
    // The pad has given up its reference, taking the count from 2 to 1, and the test now frees the
    // last one.
    EXPECT_EQ(captured->refcnt, 1u);
    sv_free(captured);
}

TEST_F(PadClearing, ReadOnlyVariablePanics) {
    SvREADONLY_on(pad[1]);
    save_clear_pad(1);
    // rfind with position 0 tests for a prefix, since the message continues after this text.
    // TearDown still checks save_index, so the entry must be popped before the panic is raised.
    EXPECT_EQ(fatal_message_of([&] { leave_scope(base); }).rfind("panic: leave_scope clearsv", 0), 0u);
    SvREADONLY_off(pad[1]);
}

}  // namespace
