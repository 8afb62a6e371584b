// Catch points, the run loop and statement boundaries.
#include <gtest/gtest.h>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "values/sv.h"

namespace {

// Shared by the whole file, so a test sets it to 0 before it runs a chain built on count_step.
int steps;
OP *count_step() {
    ++steps;
    return op->o_next;
}
// Leaves a mortal value that nobody holds, so the statement op that follows it has something to
// free.
OP *make_temporary() {
    sv_newmortal();
    return op->o_next;
}
OP *raise_exit() { interp_exit(7); }

TEST(CatchPoint, JumpRaisedWhileHandlingLandsAtTheSamePoint) {
    std::vector<int> codes;
    with_catch_point([&](int code) {
        codes.push_back(code);
        // The same handler is entered again for each jump: it starts with 0, jumps with 3, comes
        // back with 3, jumps with 2, and on 2 raises nothing, so the call ends after three
        // entries.
        if (code == 0) jump_to_top_env(3);
        if (code == 3) jump_to_top_env(2);  // e.g. an END block calling exit
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 2}));
}

TEST(CatchPoint, OutwardJumpReachesTheOuterPoint) {
    catch_point *before = top_env;
    int outer_code = with_catch_point([&](int code) -> int {
        if (code != 0) return code;
        with_catch_point([](int inner) {
            if (inner == 0) jump_to_top_env(2);
            // The inner handler runs twice. With 0 it jumps with 2, which lands at its own point,
            // and with 2 it throws jump_outward{2}, which the outer handler receives as its code.
            // The -1 below would appear only if the inner call returned normally.
            throw jump_outward{inner};
        });
        return -1;
    });
    EXPECT_EQ(outer_code, 2);
    EXPECT_EQ(top_env, before);
}

TEST(RunLoop, RunsTheChainAndRestoresTheRunLevel) {
    op_base ops[3] = {};
    for (auto &o : ops) o.o_run = count_step;
    ops[0].o_next = &ops[1];
    // The last op keeps the null o_next from the zero initialisation, and that ends the loop after
    // three steps.
    ops[1].o_next = &ops[2];
    steps = 0;
    I32 level = runlevel;
    I32 base = save_index;
    op = &ops[0];
    runops();
    EXPECT_EQ(steps, 3);
    // The raised level outlives runops: its old value waits on the save stack until
    // leave_scope(base) puts it back.
    EXPECT_EQ(runlevel, level + 1);
    leave_scope(base);
    EXPECT_EQ(runlevel, level);
}

TEST(RunLoop, StatementBoundaryCutsTheStackAndFreesTemporaries) {
    I32 baseline = live_values;
    op_base temp = {};
    temp.o_run = make_temporary;
    op_stmt statement = {};
    statement.o_run = op_run[OP_NEXTSTATE];
    statement.o_type = OP_NEXTSTATE;
    statement.st_line = 5;
    temp.o_next = &statement;
    I32 base = save_index;
    // The boundary is expected to drop the value pushed here, so the stack must end at stack_base
    // although nothing pops it.
    extend_stack(2);
    *++stack_sp = &sv_yes;
    op = &temp;
    runops();
    EXPECT_EQ(cur_statement, &statement);
    EXPECT_EQ(stack_sp, stack_base);
    EXPECT_EQ(live_values, baseline);
    leave_scope(base);
    // The global still points at the local statement, so it is redirected before that object goes
    // out of scope.
    cur_statement = &compiling_statement;
}

TEST(RunLoop, ExitFromAnOpReachesTheCatchPoint) {
    op_base exiting = {};
    exiting.o_run = raise_exit;
    I32 base = save_index;
    // On the first entry c is 0 and the op runs. The exit inside it comes back as a second entry
    // with code 2, while the requested status 7 travels separately in exit_status.
    int code = with_catch_point([&](int c) -> int {
        if (c == 0) {
            op = &exiting;
            runops();
        }
        return c;
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(exit_status, 7);
    exit_status = 0;
    leave_scope(base);
}

TEST(Interpreter, VersionAndImmortals) {
    EXPECT_STREQ(version_string, "5.00201");
    EXPECT_TRUE(SvREADONLY(&sv_yes) && SvREADONLY(&sv_no) && SvREADONLY(&sv_undef));
    EXPECT_STREQ(SvPVX(input_record_separator), "\n");
    // Compares pointers, so the separator must be the default object itself and not an equal
    // string.
    EXPECT_EQ(input_record_separator, default_record_separator);
}

}  // namespace
