// The unit `universal`: class membership and the UNIVERSAL methods.
#include <gtest/gtest.h>

#include <string>

#include "driver/callback.h"
#include "driver/interp.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

// Checks class membership and the UNIVERSAL methods against small classes built directly in the
// symbol table. Helpers bless a hash into a class, rewrite its list of parents and call a method
// by name over the interpreter's stack. The fixture boots the methods once before its first test,
// and the interpreter must already be constructed by then.
bool sv_derived_from(SV *sv, const char *name) VESK_LINK(sv_derived_from);
void boot_core_UNIVERSAL() VESK_LINK(boot_core_UNIVERSAL);

namespace {

// Hash and reference are both mortal, so a caller must not free the result.
SV *object_in(const char *class_name) {
    return sv_2mortal(sv_bless(newRV(sv_2mortal(newHV())), gv_stashpv(class_name, true)));
}

// A null parent leaves the array empty, which takes all parents away from the class.
void set_isa(const char *name, const char *parent) {
    AV *isa = GvAV(gv_AVadd(gv_fetch_name(name, GVL_CREATE, SVt_ARRAY)));
    av_clear(isa);
    if (parent) av_push(isa, newSVpv(parent, 0));
}

// Calls a UNIVERSAL method with two arguments; returns its one result.
SV *call_method2(const char *name, SV *a, SV *b) {
    SV **base = stack_sp;
    // The mark goes down before the arguments, so the callee finds them as the items above it.
    push_mark();
    extend_stack(2);
    *++stack_sp = a;
    *++stack_sp = b;
    call_name(name, 0);
    SV *result = *stack_sp;
    stack_sp = base;
    return result;
}

class Universal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { boot_core_UNIVERSAL(); }
};

TEST_F(Universal, MembershipByKindClassAndInheritanceWithItsCache) {
    set_isa("Child::ISA", "Parent");
    gv_stashpv("Parent", true);
    SV *obj = object_in("Child");
    // "HASH" matches the kind of the referent, not a class name.
    EXPECT_TRUE(sv_derived_from(obj, "HASH"));
    EXPECT_TRUE(sv_derived_from(obj, "Child"));
    EXPECT_TRUE(sv_derived_from(obj, "Parent"));
    EXPECT_TRUE(sv_derived_from(obj, "UNIVERSAL"));
    EXPECT_FALSE(sv_derived_from(obj, "ARRAY"));
    SV *name = sv_2mortal(newSVpv("Child", 0));
    EXPECT_TRUE(sv_derived_from(name, "Parent"));
    set_isa("Child::ISA", nullptr);
    EXPECT_TRUE(sv_derived_from(name, "Parent"));  // the cached answer stands
}

TEST_F(Universal, IsaCanAndVersionMethods) {
    SV *obj = object_in("Versioned");
    EXPECT_EQ(call_method2("UNIVERSAL::isa", obj, sv_2mortal(newSVpv("HASH", 0))), &sv_yes);
    GV *method = gv_fetch_name("Versioned::greet", GVL_CREATE, SVt_CODE);
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    // Pops its own mark and drops the arguments, returning nothing; the test only compares the
    // address of `cv`.
    SvCV(cv)->xsub = [](CV *) { stack_sp = stack_base + *markstack_ptr--; };
    GvCV(method) = cv;
    SV *found = call_method2("UNIVERSAL::can", obj, sv_2mortal(newSVpv("greet", 0)));
    ASSERT_TRUE(SvROK(found));
    EXPECT_EQ(SvRV(found), cv);
    EXPECT_EQ(call_method2("UNIVERSAL::can", obj, sv_2mortal(newSVpv("missing", 0))), &sv_undef);
    sv_setpv(GvSV(gv_fetch_name("Versioned::VERSION", GVL_CREATE, SVt_STR)), "1.5");
    EXPECT_STREQ(SvPV_nolen(call_method2("UNIVERSAL::VERSION", sv_2mortal(newSVpv("Versioned", 0)),
                                         sv_2mortal(newSVpv("1", 0)))),
                 "1.5");
    // Version 1.5 satisfied the request for 1 above, but a request for 2 is fatal.
    EXPECT_EQ(fatal_message_of([] {
                  call_method2("UNIVERSAL::VERSION", sv_2mortal(newSVpv("Versioned", 0)), sv_2mortal(newSVpv("2", 0)));
              }),
              "Versioned version 2 required--this is only version 1.5.\n");
}

}  // namespace
