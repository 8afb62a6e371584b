// Loops and ranges at run time, driven op by op.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/pp.h"
#include "runtime/save.h"
#include "support.h"
#include "values/av.h"

namespace {

std::vector<std::string> stack_strings(SV **from) {
    std::vector<std::string> out;
    // Starts one above from, because the saved pointer addresses the last value that was there
    // before the operands were pushed.
    for (SV **item = from + 1; item <= stack_sp; ++item) out.push_back(SvPV_nolen(*item));
    return out;
}

SV *string_value(const char *text) { return sv_2mortal(newSVpv(text, 0)); }

TEST(Range, ListsOfIntegersAndOfStrings) {
    // The leading zero in "01" makes the range a string range, so the zeros are kept. String
    // ranges step by string increment, where "z" is followed by "aa": that reaches "ab" in one
    // case and outgrows "b" in the other.
    struct {
        const char *left, *right;
        std::vector<std::string> list;
    } cases[] = {
        {"1", "3", {"1", "2", "3"}},
        {"5", "1", {}},
        {"aa", "ad", {"aa", "ab", "ac", "ad"}},
        {"01", "03", {"01", "02", "03"}},
        {"x", "ab", {"x", "y", "z", "aa", "ab"}},
        {"x", "b", {"x", "y", "z"}},  // "aa" is longer than the right end: stops
    };
    op_base flop = {};
    flop.o_type = OP_FLOP;
    flop.o_flags = OPF_CTX_KNOWN | OPF_CTX_LIST;
    for (auto &c : cases) {
        // Taken before the operands are pushed, because the operator replaces both of them with
        // the list.
        SV **base = stack_sp;
        extend_stack(2);
        push_value(string_value(c.left));
        push_value(string_value(c.right));
        op = &flop;
        pp_flop();
        EXPECT_EQ(stack_strings(base), c.list) << c.left << ".." << c.right;
        stack_sp = base;
    }
    temps_free();
}

TEST(Logic, XorAndAssignmentForms) {
    op_logical o = {};
    op_base other = {}, next = {};
    o.o_other = &other;
    o.o_next = &next;
    op = &o;
    extend_stack(2);
    push_value(&sv_yes);
    push_value(&sv_no);
    pp_xor();
    // The two operands have become one, and this value is what the next two operators test.
    // Neither consumes it, so a single pop at the end balances the stack.
    EXPECT_EQ(*stack_sp, &sv_yes);
    EXPECT_EQ(pp_andassign(), &other);  // true: &&= assigns
    EXPECT_EQ(pp_orassign(), &next);    // true: ||= keeps it
    --stack_sp;
}

TEST(Foreach, AliasesEachElementAndRestoresTheVariable) {
    // Slot 1 is the loop variable, chosen by o_target. Its old value must return to the slot when
    // the loop is left.
    SV *pad[2] = {nullptr, newSVpv("before", 0)};
    SV **saved_pad = curpad;
    curpad = pad;
    SV *values[3] = {newSViv(1), newSViv(2), newSViv(3)};
    op_loop loop = {};
    loop.o_type = OP_ENTERITER;
    loop.o_target = 1;
    op_base iter = {};
    iter.o_type = OP_ITER;
    op_base leave = {};
    leave.o_type = OP_LEAVELOOP;
    // A void loop leaves no value behind, so the stack must be back at base afterwards.
    leave.o_private = OPP_VOID;
    I32 base_scope = scope_index;
    SV **base = stack_sp;
    push_mark();
    extend_stack(3);
    for (SV *v : values) push_value(v);
    op = &loop;
    pp_enteriter();
    std::vector<SV *> seen;
    for (;;) {
        op = &iter;
        pp_iter();
        // Each step pushes its answer, which has to be popped even when it ends the loop. While an
        // element was bound the answer is sv_yes itself, so a pointer comparison is enough.
        if (pop_value() != &sv_yes) break;
        seen.push_back(pad[1]);
    }
    op = &leave;
    pp_leaveloop();
    // Compares pointers: the variable has to be the element itself on each pass, not a copy with
    // an equal value.
    EXPECT_EQ(seen, (std::vector<SV *>{values[0], values[1], values[2]}));
    EXPECT_STREQ(SvPVX(pad[1]), "before");
    EXPECT_EQ(scope_index, base_scope);
    EXPECT_EQ(stack_sp, base);
    curpad = saved_pad;
    // The values were not made mortal and the loop took no ownership, so the test releases them.
    for (SV *v : values) sv_free(v);
    sv_free(pad[1]);
}

TEST(LoopControl, OutsideALoopIsAnError) {
    op_pv last = {};
    last.o_type = OP_LAST;
    // This flag selects the form without a label. With the flags at 0 below, the label is read
    // from o_pv.
    last.o_flags = OPF_VARIANT;
    op = &last;
    EXPECT_EQ(fatal_message_of([] { pp_last(); }), "Can't \"last\" outside a block.\n");
    char label[] = "OUTER";
    last.o_flags = 0;
    last.o_pv = label;
    op = &last;
    // The message follows the function called: o_type is still OP_LAST here, yet the text says
    // "next".
    EXPECT_EQ(fatal_message_of([] { pp_next(); }), "Label not found for \"next OUTER\".\n");
}

}  // namespace
