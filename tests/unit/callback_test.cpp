// Calls from native code into subs: trapping, exits, results, destructors
// and BEGIN/END block lists.
#include <gtest/gtest.h>

#include <string>

#include "compiler/op.h"
#include "driver/callback.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Wraps a native function in a fresh code value, so a call to it runs body without compiling
// anything. The caller gets the value's one count and must free it or hand it on, as the block
// list tests do through av_push.
CV *native_sub(void (*body)(CV *)) {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    SvCV(cv)->xsub = body;
    return cv;
}

// The string is read only when the error scalar holds one; otherwise the text counts as empty.
std::string error_text() { return SvPOK(GvSV(error_glob)) ? SvPVX(GvSV(error_glob)) : ""; }

void dies(CV *) { croak("it broke"); }
void exits_with_3(CV *) { interp_exit(3); }
// Follows the calling convention of native subs: pop the mark the caller pushed, drop the
// arguments by setting stack_sp back to it, then push results. stack_sp points at the top value
// rather than past it, hence the pre-increment. The results are mortal, so callers don't free
// them.
void returns_two(CV *) {
    SV **mark = stack_base + pop_mark();
    stack_sp = mark;
    *++stack_sp = sv_2mortal(newSViv(1));
    *++stack_sp = sv_2mortal(newSViv(2));
}

TEST(CallValue, ListResultsAreLeftAboveTheMark) {
    CV *cv = native_sub(returns_two);
    // Taken before the call, so the results land in before[1] and before[2]. The last one pushed
    // is on top: stack_sp[0] is 2 and stack_sp[-1] is 1.
    SV **before = stack_sp;
    push_mark();
    I32 count = call_value(cv, CALL_LIST);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SvIV(stack_sp[0]), 2);
    EXPECT_EQ(SvIV(stack_sp[-1]), 1);
    stack_sp = before;
    sv_free(cv);
}

// A trapped die still yields one value, sv_undef, so the count is 1 and the caller has something
// to take off the stack. The message gains a full stop and a newline, and eval_mode must be back
// at 0.
TEST(CallValue, TrappedDieGivesUndefAndSetsTheError) {
    CV *cv = native_sub(dies);
    SV **before = stack_sp;
    push_mark();
    I32 count = call_value(cv, CALL_EVAL);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(*stack_sp, &sv_undef);
    EXPECT_EQ(error_text(), "it broke.\n");
    EXPECT_EQ(eval_mode, 0);
    stack_sp = before;
    sv_free(cv);
}

// Here the sub returns normally, so the trap has to be taken down without a die unwinding it. The
// context and scope indices must match those read before the call.
TEST(CallValue, TrappedCallThatReturnsLeavesNoContextBehind) {
    CV *cv = native_sub(returns_two);
    I32 contexts = context_index, scopes = scope_index;
    push_mark();
    call_value(cv, CALL_EVAL | CALL_DISCARD);
    EXPECT_EQ(context_index, contexts);
    EXPECT_EQ(scope_index, scopes);
    EXPECT_EQ(eval_mode, 0);
    sv_free(cv);
}

TEST(CallValue, DiscardLeavesTheStackAsItWas) {
    CV *cv = native_sub(returns_two);
    SV **before = stack_sp;
    push_mark();
    // The sub pushes two values, yet the count reported is 0 because they are dropped before
    // call_value returns.
    EXPECT_EQ(call_value(cv, CALL_LIST | CALL_DISCARD), 0);
    EXPECT_EQ(stack_sp, before);
    sv_free(cv);
}

// A string evaluation has no mark of its own: the values the caller has on
// the stack above an older mark must survive it.
TEST(EvalValue, DiscardKeepsTheCallersValues) {
    push_mark();
    // The increments below don't check for room, so two slots are secured first.
    extend_stack(2);
    SV *kept = sv_2mortal(newSViv(7));
    *++stack_sp = kept;
    *++stack_sp = kept;
    SV **before = stack_sp;
    SV *text = sv_2mortal(newSVpv("1 + 1", 0));
    EXPECT_EQ(eval_value(text, CALL_DISCARD), 0);
    EXPECT_EQ(stack_sp, before);
    EXPECT_EQ(stack_sp[0], kept);
    EXPECT_EQ(stack_sp[-1], kept);
    // Pops the test's own mark and drops both values with it. This relies on eval_value having
    // left that mark in place.
    stack_sp = stack_base + pop_mark();
}

void call_trapped(CV *cv) {
    push_mark();
    call_value(cv, CALL_EVAL | CALL_DISCARD);
}

// exit unwinds every context, so what the trapped call reports ends the
// program with the fatal-error status
TEST(CallValue, NonZeroExitInATrappedCallIsAnError) {
    CV *cv = native_sub(exits_with_3);
    // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test program. The
    // status is 255, not the 3 passed to interp_exit.
    EXPECT_EXIT(call_trapped(cv), ::testing::ExitedWithCode(255), "^Callback called exit.\n$");
}

TEST(CallValue, UntrappedDieTravelsToTheOuterEval) {
    // Without CALL_EVAL the die passes through call_value, and fatal_message_of returns its text.
    CV *cv = native_sub(dies);
    EXPECT_EQ(fatal_message_of([&] {
                  push_mark();
                  call_value(cv, 0);
              }),
              "it broke.\n");
    sv_free(cv);
}

TEST(GetByName, VariablesAndSubs) {
    SV *sv = get_scalar("Callback::x", true);
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(get_scalar("Callback::x", false), sv);
    EXPECT_EQ(get_array("Callback::missing", false), nullptr);
    EXPECT_NE(get_array("Callback::list", true), nullptr);
    EXPECT_NE(get_hash("Callback::table", true), nullptr);
    EXPECT_EQ(get_code("Callback::none", false), nullptr);
    // With true, get_code hands out a code value for a name that has no body yet; a later plain
    // lookup must find that same value.
    CV *stub = get_code("Callback::declared", true);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(get_code("Callback::declared", false), stub);
}

// ---------------------------------------------------------------- destructors

int destroyed;
SV *destroyed_referent;
// The first argument, mark[1], is the reference made for the destructor, and it holds the object's
// single count during the call. The saved pointer may only be compared afterwards, because the
// object is gone by then.
void count_destroy(CV *) {
    SV **mark = stack_base + pop_mark();
    ++destroyed;
    destroyed_referent = SvRV(mark[1]);
    EXPECT_EQ(destroyed_referent->refcnt, 1u);
    stack_sp = mark;
}

TEST(Destructor, ClassDestroyIsCalledWithAReference) {
    HV *stash = gv_stashpv("Counted", true);
    GV *method = gv_fetch_name("Counted::DESTROY", GVL_CREATE, SVt_CODE);
    GvCV(method) = native_sub(count_destroy);
    // Read before the object is blessed, so the number must be the same again once it has been
    // destroyed.
    I32 objects = live_objects;
    SV *object = newSViv(7);
    SV *ref = sv_bless(newRV(object), stash);
    sv_free(object);  // the reference holds the only count now
    destroyed = 0;
    sv_free(ref);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(destroyed_referent, object);
    EXPECT_EQ(live_objects, objects);
}

// ---------------------------------------------------------------- block lists

int block_runs;
void counting_block(CV *) {
    stack_sp = stack_base + pop_mark();
    ++block_runs;
}

TEST(BlockList, RunsEachBlockOnceInOrder) {
    AV *list = newAV();
    av_push(list, native_sub(counting_block));
    av_push(list, native_sub(counting_block));
    block_runs = 0;
    // Remembers the height of the save stack, so leave_scope can undo whatever the run saved. The
    // run also empties the list, which is why av_len is -1 afterwards.
    I32 base = save_index;
    run_block_list(list);
    leave_scope(base);
    EXPECT_EQ(block_runs, 2);
    EXPECT_EQ(av_len(list), -1);
    sv_free(list);
}

// The global list is swapped for a fresh one, so blocks already queued are left alone. The die's
// own text comes first, followed by the BEGIN line; the local list in the next test gets the END
// line instead.
TEST(BlockList, DyingBeginBlockAbortsCompilation) {
    AV *saved = begin_blocks;
    begin_blocks = newAV();
    av_push(begin_blocks, native_sub(dies));
    I32 base = save_index;
    std::string message = fatal_message_of([] { run_block_list(begin_blocks); });
    leave_scope(base);
    EXPECT_EQ(message, "it broke.\nBEGIN failed--compilation aborted.\n");
    sv_free(begin_blocks);
    begin_blocks = saved;
}

TEST(BlockList, ExitInsideABlockOfTheEndList) {
    AV *list = newAV();
    av_push(list, native_sub(exits_with_3));
    EXPECT_EXIT(run_block_list(list), ::testing::ExitedWithCode(255),
                "^Callback called exit.\nEND failed--cleanup aborted.\n$");
}

}  // namespace
