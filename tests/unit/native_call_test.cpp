// The extension calling convention: results stored above the mark when the
// argument stack must grow to hold them.
#include <gtest/gtest.h>

#include "ext/native_call.h"
#include "runtime/stack.h"
#include "values/sv.h"

namespace {

SV *results[3];

void returns_three(CV *) {
    native_args args;
    args.return_list({results[0], results[1], results[2]});
}

TEST(NativeArgs, ListResultsLandAboveTheMarkWhenTheStackGrows) {
    for (int i = 0; i < 3; ++i) results[i] = sv_2mortal(newSViv(10 + i));
    I32 floor = static_cast<I32>(stack_sp - stack_base);
    // fill the stack to its limit so the results need a larger one
    while (stack_sp < stack_limit) *++stack_sp = &sv_undef;
    I32 mark = static_cast<I32>(stack_sp - stack_base);
    SV **old_base = stack_base;
    push_mark();
    returns_three(nullptr);
    EXPECT_NE(stack_base, old_base);
    ASSERT_EQ(stack_sp - stack_base, mark + 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stack_base[mark + 1 + i], results[i]);
    stack_sp = stack_base + floor;
}

}  // namespace
