// The runtime stacks, the context record and the save-stack core.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

TEST(ArgumentStack, GrowthKeepsContentsAndRepointsTheStack) {
    SV **start = stack_sp;
    // Kept as an offset because growth may move the stack, which would leave a saved pointer aimed
    // at the old block.
    IV depth = stack_sp - stack_base;
    SV *values[1000];
    for (int i = 0; i < 1000; ++i) {
        values[i] = newSViv(i);
        // Room is requested before each push; the push itself checks no limit.
        extend_stack(1);
        *++stack_sp = values[i];
    }
    EXPECT_EQ(stack_sp - stack_base, depth + 1000);
    EXPECT_LE(stack_sp, stack_limit);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(stack_base[depth + 1 + i], values[i]);
    stack_sp = stack_base + depth;
    (void)start;
    // Lowering stack_sp releases nothing, so the values are freed by hand.
    for (SV *sv : values) sv_free(sv);
}

TEST(ArgumentStack, SwitchingRecordsAndRestoresTheFill) {
    IV depth = stack_sp - stack_base;
    AV *other = new_sv(0);
    sv_upgrade(other, SVt_ARRAY);
    av_extend(other, 16);
    // fill is the index of the top element, so 0 makes stack_sp equal stack_base after the switch.
    // The one push moves it to 1, which switching back must record.
    SvAV(other)->fill = 0;
    switch_stack(other);
    EXPECT_EQ(stack_sp, stack_base);
    *++stack_sp = &sv_yes;
    switch_stack(primary_stack);
    EXPECT_EQ(stack_sp - stack_base, depth);
    EXPECT_EQ(SvAV(other)->fill, 1);
    // Marks the array empty before it is freed, since its slot 1 holds the shared sv_yes, to which
    // the array owns no reference.
    SvAV(other)->fill = -1;
    sv_free(other);
}

TEST(MarkStack, GrowsByHalfAndKeepsMarks) {
    I32 *saved = markstack_ptr;
    // An offset again, as the mark stack may move while it grows.
    IV at = markstack_ptr - mark_stack;
    for (int i = 0; i < 500; ++i) push_mark();
    EXPECT_EQ(markstack_ptr - mark_stack, at + 500);
    EXPECT_GT(mark_stack_max - mark_stack, at + 500);
    // A mark is the argument stack's depth at the time of the push. That depth does not change
    // here, so each pop returns the same number.
    for (int i = 0; i < 500; ++i) EXPECT_EQ(pop_mark(), stack_sp - stack_base);
    EXPECT_EQ(markstack_ptr - mark_stack, at);
    (void)saved;
}

TEST(Contexts, DeepRecursionKeepsEveryRecord) {
    I32 base = context_index;
    for (int i = 0; i < 10000; ++i) {
        // The pointers are small integers in disguise and are never dereferenced; adding 1 keeps
        // the first one from being null. Pushed before its context, the return entry is still
        // there for pop_return once pop_context has run.
        push_return(reinterpret_cast<OP *>(static_cast<intptr_t>(i + 1)));
        CONTEXT *cx = push_context(CXt_BLOCK, stack_sp, i & 1);
        cx->saved_match = reinterpret_cast<OP *>(static_cast<intptr_t>(i + 1));  // a witness per record
    }
    EXPECT_EQ(context_index, base + 10000);
    for (int i = 9999; i >= 0; --i) {
        // Records are checked from the top down, before each pop, so one damaged while the stack
        // grew shows up at its own index.
        EXPECT_EQ(context_stack[context_index].saved_match, reinterpret_cast<OP *>(static_cast<intptr_t>(i + 1)));
        EXPECT_EQ(context_stack[context_index].call_want, i & 1);
        pop_context();
        EXPECT_EQ(pop_return(), reinterpret_cast<OP *>(static_cast<intptr_t>(i + 1)));
    }
    EXPECT_EQ(context_index, base);
}

TEST(Contexts, PopRestoresTheCommonPart) {
    COP statement = {};
    cur_statement = &statement;
    I32 marks = static_cast<I32>(markstack_ptr - mark_stack);
    push_context(CXt_BLOCK, stack_sp, G_ARRAY);
    cur_statement = &compiling_statement;
    push_mark();
    push_return(nullptr);
    // The mark, the return entry and the scope are left open on purpose: the single pop_context
    // has to bring the mark depth and the statement back by itself.
    scope_enter();
    pop_context();
    EXPECT_EQ(cur_statement, &statement);
    EXPECT_EQ(markstack_ptr - mark_stack, marks);
    // The global must not keep pointing at the local statement after the test returns.
    cur_statement = &compiling_statement;
}

TEST(Contexts, WantComesFromTheInnermostSubOrEval) {
    I32 base = context_index;
    EXPECT_EQ(context_want(), G_SCALAR);
    push_context(CXt_EVAL, stack_sp, G_ARRAY);
    // The loop has a different want from the eval, so an answer taken from the loop would show.
    push_context(CXt_LOOP, stack_sp, G_SCALAR);
    EXPECT_EQ(context_want(), G_ARRAY);
    unwind_contexts(base);
    EXPECT_EQ(context_index, base);
}

TEST(Contexts, LabelSearchPassesOtherLoopsSilently) {
    I32 base = context_index;
    char outer[] = "OUTER";
    op_stmt labelled = {};
    // A loop context takes its label from the statement current when it is pushed. That puts OUTER
    // at base + 1, an unlabelled loop at base + 2 and the sub at base + 3.
    labelled.st_label = outer;
    cur_statement = &labelled;
    push_context(CXt_LOOP, stack_sp, G_SCALAR);
    cur_statement = &compiling_statement;
    push_context(CXt_LOOP, stack_sp, G_SCALAR);
    push_context(CXt_SUB, stack_sp, G_SCALAR)->sub = {};
    op_base last = {};
    last.o_type = OP_LAST;
    // The warning names the running op, which is where its word "last" comes from.
    op = &last;
    dowarn = true;
    // The match at position 0 shows that passing the sub is the first thing reported.
    std::string warnings = stderr_of([&] { EXPECT_EQ(find_loop_by_label("OUTER"), base + 1); });
    EXPECT_EQ(warnings.rfind("Exiting subroutine via last", 0), 0u) << warnings;
    EXPECT_EQ(find_loop_by_label("NONE"), -1);
    warnings = stderr_of([&] { EXPECT_EQ(find_loop(context_index), base + 2); });
    EXPECT_NE(warnings.find("Exiting subroutine via last"), std::string::npos);
    dowarn = false;
    op = nullptr;
    // Drops the three records by resetting the index, without running pop_context on the zeroed
    // sub.
    context_index = base;
}

// ---------------------------------------------------------------- temporaries and destructors

void destructor_making_temporaries(SV *) { sv_2mortal(newSViv(99)); }

TEST(Temporaries, DestructorTemporariesFreedInTheSamePass) {
    I32 baseline = live_values;
    SV *object = newSViv(1);
    sv_upgrade(object, SVt_MAGICAL);
    // Blessing is imitated by setting the flag, with the object count raised by hand to match.
    object->flags |= SVf_BLESSED;
    ++live_objects;
    sv_destructor_hook = destructor_making_temporaries;
    HV *saved_main = main_package;
    main_package = &sv_undef;  // destructors run only while the main package exists
    sv_2mortal(object);
    temps_free();
    main_package = saved_main;
    sv_destructor_hook = nullptr;
    EXPECT_EQ(temps_top, temps_boundary);
    // The destructor adds a temporary while temps_free is already running. If the pass stopped at
    // the top it started with, value 99 would survive and the count would be off by one.
    EXPECT_EQ(live_values, baseline);
}

// ---------------------------------------------------------------- save stack

int order[8];
int order_count;
// The pointer argument carries a small integer and is never dereferenced.
void record_call(void *argument) { order[order_count++] = static_cast<int>(reinterpret_cast<intptr_t>(argument)); }

int nested_target;
void push_during_undo(void *) {
    // an undo may push and pop entries of its own above the current index
    I32 base = save_index;
    // The target is saved as 1, changed to 2 and put back by the inner leave_scope, so 1 is
    // recorded.
    nested_target = 1;
    save_int_var(&nested_target);
    nested_target = 2;
    leave_scope(base);
    record_call(reinterpret_cast<void *>(static_cast<intptr_t>(nested_target)));
}

TEST(SaveStack, UndoesInReverseOrder) {
    int i = 1;
    I32 i32 = 2;
    IV iv = 3;
    long l = 4;
    SV *slot = &sv_yes;
    char text[] = "x";
    char *chars = text;
    I32 base = save_index;
    save_int_var(&i);
    save_I32(&i32);
    save_iv_var(&iv);
    save_long_var(&l);
    save_sv_slot(&slot);
    save_char_slot(&chars);
    order_count = 0;
    // Callbacks are pushed as 1, nested, 3 and undone last to first: 3 is logged, then the nested
    // one logs its restored 1, then 1, giving 3, 1, 1.
    save_call_at_exit(record_call, reinterpret_cast<void *>(1));
    save_call_at_exit(push_during_undo, nullptr);
    save_call_at_exit(record_call, reinterpret_cast<void *>(3));
    i = i32 = iv = l = 0;
    slot = nullptr;
    chars = nullptr;
    leave_scope(base);
    EXPECT_EQ(save_index, base);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(i32, 2);
    EXPECT_EQ(iv, 3);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(slot, &sv_yes);
    EXPECT_EQ(chars, text);
    ASSERT_EQ(order_count, 3);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 1);  // the nested entry was undone inside the callback
    EXPECT_EQ(order[2], 1);
}

TEST(SaveStack, FreeEntriesAndGrowth) {
    I32 baseline = live_values;
    I32 base = save_index;
    for (int k = 0; k < 1000; ++k) {
        save_free_value(newSViv(k));
        // The byte blocks go through the same stack but are not counted as values, so the total
        // rises by 1000, not 2000.
        save_free_bytes(alloc_bytes(16));
    }
    EXPECT_EQ(live_values, baseline + 1000);
    leave_scope(base);
    EXPECT_EQ(live_values, baseline);
}

TEST(SaveStack, ScopesNestAndTemporariesFloorIsRestored) {
    I32 floor = temps_boundary;
    scope_enter();
    // Raises the floor to the current top, so temps_free inside the scope releases just the one
    // temporary made after it; leaving the scope brings the old floor back.
    save_temps();
    sv_newmortal();
    EXPECT_EQ(temps_boundary, temps_top - 1);
    temps_free();
    scope_leave();
    EXPECT_EQ(temps_boundary, floor);
}

TEST(SaveStack, Panics) {
    EXPECT_EQ(fatal_message_of([] { leave_scope(-2); }).rfind("panic: corrupt saved stack index", 0), 0u);
    save_reserve(1);
    // Writes 99 where leave_scope expects an entry's kind; no kind has that number, so undoing
    // this one slot must panic.
    save_stack[save_index++].i32 = 99;
    EXPECT_EQ(fatal_message_of([] { leave_scope(save_index - 1); }).rfind("panic: leave_scope inconsistency", 0), 0u);
}

}  // namespace
