// Method lookup through @ISA and operator overloading through %OVERLOAD.
#include <gtest/gtest.h>

#include <string>

#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "symbols/overload.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

// Runs method lookup and operator overloading against classes built directly in the symbol table,
// with native functions as their subs. define installs a function under a qualified name, and
// set_overload maps an operator to a sub name in the class's OVERLOAD hash; both raise a
// generation counter so that earlier cached results go stale. The native subs find their arguments
// above the popped mark and leave one result in the first argument's slot.
CV *native_sub(void (*body)(CV *)) {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    SvCV(cv)->xsub = body;
    return cv;
}

void define(const char *name, void (*body)(CV *)) {
    GV *gv = gv_fetch_name(name, GVL_CREATE, SVt_CODE);
    GvCV(gv) = native_sub(body);
    SvCV(GvCV(gv))->cv_gv = gv;
    ++method_generation;
}

// Returns its (object, other, swapped) arguments joined, as a string.
void describe_call(CV *) {
    // Points just below the first argument, so the arguments are mark[1] to mark[3]. With 5 on the
    // left and the object on the right, the text is "obj,5,swapped".
    SV **mark = stack_base + pop_mark();
    std::string text = std::string(SvROK(mark[1]) ? "obj" : SvPV_nolen(mark[1])) + "," +
                       (SvROK(mark[2]) ? "obj" : SvPV_nolen(mark[2])) + "," + (SvTRUE(mark[3]) ? "swapped" : "");
    stack_sp = mark + 1;
    *stack_sp = sv_2mortal(newSVpv(text.c_str(), 0));
}

void compare_minus_one(CV *) {
    SV **mark = stack_base + pop_mark();
    stack_sp = mark + 1;
    *stack_sp = sv_2mortal(newSViv(-1));
}

SV *object_of(const char *class_name) {
    // Both the number and the reference to it are mortal, so the tests do not free the object
    // themselves.
    return sv_2mortal(sv_bless(newRV(sv_2mortal(newSViv(0))), gv_stashpv(class_name, true)));
}

void set_overload(const char *class_name, const char *op_name, const char *sub_name) {
    std::string hash_name = std::string(class_name) + "::OVERLOAD";
    HV *hv = GvHV(gv_HVadd(gv_fetch_name(hash_name.c_str(), GVL_CREATE, SVt_HASH)));
    SV *value = newSVpv(sub_name, 0);
    hv_store(hv, op_name, static_cast<I32>(strlen(op_name)), value, 0);
    ++overload_generation;
}

TEST(Methods, InheritedMethodIsCachedAndRefreshed) {
    define("Base::greet", describe_call);
    AV *isa = GvAV(gv_AVadd(gv_fetch_name("Derived::ISA", GVL_CREATE, SVt_ARRAY)));
    av_push(isa, newSVpv("Base", 0));
    // The @ISA array was filled directly, so the counter is raised by hand, as define does for
    // subs.
    ++method_generation;
    HV *derived = gv_stashpv("Derived", true);
    GV *found = gv_find_method(derived, "greet", 5, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GvCV(found), GvCV(gv_fetch_name("Base::greet", 0, SVt_CODE)));
    // Looked up without GVL_CREATE, so the glob has to come from the gv_find_method call above.
    GV *cache = gv_fetch_name("Derived::greet", 0, SVt_CODE);
    EXPECT_EQ(GvCV(cache), GvCV(found));  // cached in the subclass
    define("Base::greet", compare_minus_one);  // redefinition makes the cache stale
    EXPECT_EQ(GvCV(gv_find_method(derived, "greet", 5, 0)), GvCV(gv_fetch_name("Base::greet", 0, SVt_CODE)));
}

TEST(Methods, CyclesAndSilentImport) {
    AV *a = GvAV(gv_AVadd(gv_fetch_name("CycleA::ISA", GVL_CREATE, SVt_ARRAY)));
    AV *b = GvAV(gv_AVadd(gv_fetch_name("CycleB::ISA", GVL_CREATE, SVt_ARRAY)));
    av_push(a, newSVpv("CycleB", 0));
    av_push(b, newSVpv("CycleA", 0));
    ++method_generation;
    HV *stash = gv_stashpv("CycleA", true);
    // Neither class defines the method, so the search goes from CycleA to CycleB and back, and
    // must end in a fatal error instead of looping.
    EXPECT_EQ(fatal_message_of([&] { gv_find_method(stash, "nothing", 7, 0); }),
              "Recursive inheritance detected.\n");
    // A class without an import method yields the address of sv_yes, not a failure.
    EXPECT_EQ(gv_resolve_method(gv_stashpv("Plain", true), "import"), &sv_yes);
}

TEST(Overload, DirectEntrySubstitutedComparisonAndMissingOperator) {
    define("Num::add", describe_call);
    define("Num::compare", compare_minus_one);
    set_overload("Num", "+", "add");
    set_overload("Num", "<=>", "compare");
    SV *obj = object_of("Num");
    ASSERT_TRUE(obj->flags & SVf_OVERLOADED);
    SV *five = sv_2mortal(newSViv(5));
    EXPECT_STREQ(SvPV_nolen(overload_call(obj, five, OV_ADD, 0)), "obj,5,");
    EXPECT_STREQ(SvPV_nolen(overload_call(five, obj, OV_ADD, 0)), "obj,5,swapped");
    EXPECT_EQ(overload_call(obj, five, OV_LT, 0), &sv_yes);  // through <=> returning -1
    // Num has no entry for minus and no fallback yet, so the call is fatal. Once fallback is set
    // to 1, the same operation returns null, which leaves the work to the caller.
    EXPECT_EQ(fatal_message_of([&] { overload_call(obj, five, OV_SUBTRACT, 0); }),
              "Operation `-': no method found,\n\tleft argument in overloaded package Num,\n"
              "\tright argument has no overloaded magic.\n");
    set_overload("Num", "fallback", "1");
    SV *again = object_of("Num");
    EXPECT_EQ(overload_call(again, five, OV_SUBTRACT, 0), nullptr);  // ordinary subtraction
}

}  // namespace
