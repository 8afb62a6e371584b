// Pads: slots of temporaries and `my` variables, visibility across blocks,
// capture of outer variables by closures and their cloning, and the
// definition of subs, formats and native subs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "compile_fixture.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// Drives the compiler's pad and sub-definition code by hand, without any source text. The tests
// declare names, build small op trees around the slots they get, and pass them to the define
// functions, then look into the padlists that result. A sub is compiled between begin_sub_compile,
// which returns a save-stack floor, and a define call that takes this floor and puts the enclosing
// compile state back. Compile state lives in globals such as compile_cv, curpad and main_cv, so a
// test that changes them by hand has to restore them in the right order.
class Pads : public CompileFixture {};

// A statement that uses the pad variable in `slot`.
OP *use_slot(I32 slot) {
    // The op only has to name the slot. Wrapping it in a statement gives the define functions a
    // body they accept, and building that statement also introduces names still pending.
    OP *o = op_new(OP_PADSV, 0);
    o->o_target = slot;
    return op_new_statement(0, nullptr, o);
}

// Declares `my NAME` and ends the statement, so the name is visible.
I32 declare(const char *name) {
    // A name stays pending until a statement is built, so an empty one is made for that side
    // effect alone and destroyed at once. The slot number is fixed before that and stays the same.
    I32 slot = pad_add_lexical(name);
    op_destroy(op_new_statement(0, nullptr, op_new(OP_NULL, 0)));
    return slot;
}

// Element 0 of a padlist holds the names and element 1 the values of the first call level, both
// indexed by slot. The results of av_fetch are dereferenced unchecked, so the slot must exist in
// that pad.
SV *pad_value(CV *cv, I32 slot) {
    AV *pad = *av_fetch(SvCV(cv)->padlist, 1, 0);
    return *av_fetch(pad, slot, 0);
}

SV *pad_name(CV *cv, I32 slot) {
    AV *names = *av_fetch(SvCV(cv)->padlist, 0, 0);
    return *av_fetch(names, slot, 0);
}

CV *anon_cv(OP *refgen) {
    // refgen -> null (list) -> pushmark, anoncode
    OP *code = unop(unop(refgen)->o_first)->o_first->o_sibling;
    // The op still holds this value, so the pointer is borrowed; detach_anon_cv is the way to take
    // it over.
    return svop(code)->o_sv;
}

// Detaches the prototype from its op, so the test owns the one reference
// (freeing a tree leaves the code value of an anoncode op alone).
CV *detach_anon_cv(OP *refgen) {
    CV *cv = anon_cv(refgen);
    // Clearing the op's pointer leaves the test as the one holder, and a later walk of the tree
    // finds no code value here.
    svop(unop(unop(refgen)->o_first)->o_first->o_sibling)->o_sv = nullptr;
    return cv;
}
CV *take_anon_cv(OP *refgen) {
    // The value is read out before op_destroy, because the path to it runs through the tree being
    // freed.
    CV *cv = detach_anon_cv(refgen);
    op_destroy(refgen);
    return cv;
}

// ---------------------------------------------------------------- slots and visibility

TEST_F(Pads, MyVariablesAreVisibleFromTheNextStatementInTheirBlock) {
    I32 outer = pad_add_lexical("$x");
    // `my $x = $x`: the new one is not visible within its own statement
    EXPECT_EQ(pad_lookup_lexical("$x"), 0);
    op_destroy(op_new_statement(0, nullptr, op_new(OP_NULL, 0)));
    EXPECT_EQ(pad_lookup_lexical("$x"), outer);

    I32 floor = compile_block_enter();
    // The inner $x gets a slot of its own and hides the outer one without changing it, so the
    // lookup gives the outer slot again once the block has ended.
    I32 inner = declare("$x");
    I32 other = declare("@list");
    EXPECT_NE(inner, outer);
    EXPECT_EQ(pad_lookup_lexical("$x"), inner);
    EXPECT_EQ(SvTYPE(pad_sv(other)), static_cast<U32>(SVt_ARRAY));
    op_destroy(compile_block_leave(1, floor, nullptr));

    EXPECT_EQ(pad_lookup_lexical("$x"), outer);
    EXPECT_EQ(pad_lookup_lexical("@list"), 0);
    // Leaving the block hides the name but keeps the slot: its value is still there and still
    // marked as belonging to a variable.
    EXPECT_TRUE(pad_sv(inner)->flags & SVf_PAD_MY);
}

TEST_F(Pads, GlobalNamesCannotBeDeclared) {
    const struct {
        const char *name, *shown;
    } rows[] = {{"$_", "$_"}, {"$1", "$1"}, {"@_", "@_"}, {"$\001", "$^A"}, {"%:", "%:"}};
    for (const auto &r : rows) {
        // The message is compared by prefix (rfind from position 0 must give 0), so whatever
        // location follows does not matter. A control character is shown in caret form, as "$\001"
        // becomes $^A.
        std::string message = fatal_message_of([&] { pad_add_lexical(r.name); });
        EXPECT_EQ(message.rfind(std::string("Can't use global ") + r.shown + " in \"my\"", 0), 0u) << message;
    }
    // Only the bare $_ is refused for its underscore; a longer name that begins with one is an
    // ordinary variable.
    EXPECT_GT(pad_add_lexical("$__x"), 0);
}

TEST_F(Pads, TemporariesSkipVariablesAndAreSharedAfterAReset) {
    I32 t1 = pad_alloc(OP_ADD, SVf_PAD_TEMP);
    I32 my = pad_add_lexical("$v");
    I32 t2 = pad_alloc(OP_ADD, SVf_PAD_TEMP);
    EXPECT_NE(t2, my);
    EXPECT_NE(t2, t1);
    // A freed temporary is handed out again before the pad grows, so the next allocation returns
    // t1 although t2 and the variable lie above it.
    pad_free(t1);
    EXPECT_EQ(pad_alloc(OP_ADD, SVf_PAD_TEMP), t1);
    // With this flag set the next allocation starts over from the low slots. It returns t1
    // although t1 was not freed again, and passes over the slot of $v.
    pad_reuse_pending = 1;
    EXPECT_EQ(pad_alloc(OP_ADD, SVf_PAD_TEMP), t1);
    EXPECT_EQ(fatal_message_of([] { pad_sv(0); }).rfind("panic: pad_sv po", 0), 0u);
    SV **saved = curpad;
    // A null curpad stands for "nothing is being compiled". pad_free then returns quietly while
    // pad_alloc panics, and the real pad is put back before the test ends.
    curpad = nullptr;
    pad_free(t1);  // freeing outside compilation releases nothing
    EXPECT_EQ(fatal_message_of([] { pad_alloc(OP_ADD, SVf_PAD_TEMP); }).rfind("panic: pad_alloc", 0), 0u);
    curpad = saved;
}

TEST_F(Pads, BlockEndingInsideItsStatementWarnsOfUnintroducedNames) {
    pad_add_lexical("$early");
    I32 floor = compile_block_enter();
    // the block's own declaration is still pending when it ends
    pad_add_lexical("$late");
    std::string err = stderr_of([&] {
        leave_scope(floor);
        // The pending range is narrowed by hand to the last name added, $late. Closing the scope
        // should therefore complain about that name and leave $early, declared outside the block,
        // alone.
        pending_my_first = pending_my_last = av_len(compile_pad_names);
        pad_close_scope(pad_name_fill);
    });
    EXPECT_NE(err.find("$late never introduced"), std::string::npos) << err;
    EXPECT_EQ(err.find("$early"), std::string::npos) << err;
}

// ---------------------------------------------------------------- closures

TEST_F(Pads, InnerSubCapturesTheOuterVariable) {
    I32 x = declare("$x");
    CV *main = compile_cv;
    I32 floor = begin_sub_compile();
    // The lookup itself makes the capture: finding $x only in the enclosing sub, it adds an entry
    // to the inner pad and returns the new slot there, not the outer slot x.
    I32 captured = pad_lookup_lexical("$x");
    ASSERT_GT(captured, 0);
    EXPECT_TRUE(pad_name(compile_cv, captured)->flags & SVf_COPY);
    // Both pads hold the same SV, not equal copies, so an assignment made through one is seen
    // through the other.
    EXPECT_EQ(pad_value(compile_cv, captured), pad_value(main, x));
    EXPECT_TRUE(SvCV(compile_cv)->cv_flags & CVF_NEEDS_CLONE);
    OP *ref = define_anon_sub(floor, nullptr, use_slot(captured));

    EXPECT_EQ(compile_cv, main);
    // curpad caches the array of compile_pad, so it has to be set again whenever compile_pad
    // changes; a stale one would make later slots resolve in the finished sub's pad.
    EXPECT_EQ(curpad, SvAV(compile_pad)->array);
    CV *proto = anon_cv(ref);
    EXPECT_TRUE(SvCV(proto)->cv_flags & CVF_ANONYMOUS);
    EXPECT_EQ(SvCV(proto)->root->o_type, OP_LEAVESUB);
    EXPECT_EQ(SvCV(proto)->outside, main);
    sv_free(take_anon_cv(ref));
}

TEST_F(Pads, NestedClosuresCaptureThroughTheMiddleSub) {
    I32 x = declare("$x");
    CV *main = compile_cv;
    I32 outer_floor = begin_sub_compile();
    CV *middle = compile_cv;
    I32 inner_floor = begin_sub_compile();
    // The name is two subs up, and this one lookup has to leave an entry in the middle pad as well
    // as in the inner one.
    I32 in_inner = pad_lookup_lexical("$x");
    OP *inner_ref = define_anon_sub(inner_floor, nullptr, use_slot(in_inner));
    // the middle sub holds the variable too, so its clones can pass theirs on
    I32 in_middle = pad_lookup_lexical("$x");
    ASSERT_GT(in_middle, 0);
    EXPECT_TRUE(pad_name(middle, in_middle)->flags & SVf_COPY);
    EXPECT_TRUE(SvCV(middle)->cv_flags & CVF_NEEDS_CLONE);
    EXPECT_EQ(pad_value(middle, in_middle), pad_value(main, x));
    OP *middle_ref = define_anon_sub(outer_floor, nullptr, op_new_statement(0, nullptr, inner_ref));
    EXPECT_EQ(compile_cv, main);
    // inner_ref is now part of the middle sub's body, so its code value must be taken out before
    // the middle sub is freed.
    CV *inner = detach_anon_cv(inner_ref);
    sv_free(take_anon_cv(middle_ref));
    sv_free(inner);
}

TEST_F(Pads, ClosuresInAStringEvalCaptureTheRunningProgramsVariables) {
    I32 n = declare("$n");
    CV *main = compile_cv;
    main_cv = main;
    // a string eval running a later statement of the main program
    op_stmt running = {};
    // The sequence number lies beyond the statement that introduced $n, which is what makes the
    // name count as visible from the running statement.
    running.st_seq = stmt_seq_next + 1;
    COP *saved_statement = cur_statement;
    // The running statement is current only while the context is pushed; compilation then goes on
    // with the statement that was current before.
    cur_statement = &running;
    CONTEXT *cx = push_context(CXt_EVAL, stack_sp, G_SCALAR);
    cx->eval = {};
    cx->eval.entry_op_type = OP_ENTEREVAL;
    cur_statement = saved_statement;
    // These slots must be saved before pad_new_compile_cv overwrites them. leave_scope(unit_floor)
    // brings back the main program's pad, names, code value and curpad together.
    I32 unit_floor = save_index;
    save_av_slot(&compile_pad);
    save_av_slot(&compile_pad_names);
    save_sv_slot(&compile_cv);
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    pad_new_compile_cv();
    CV *eval_unit = compile_cv;

    I32 outer_floor = begin_sub_compile();
    CV *middle = compile_cv;
    I32 inner_floor = begin_sub_compile();
    I32 in_inner = pad_lookup_lexical("$n");
    ASSERT_GT(in_inner, 0);
    // The eval unit has no $n of its own, so the search goes on from it into the program that was
    // running when the eval began, and ends at main's value.
    EXPECT_EQ(pad_value(compile_cv, in_inner), pad_value(main, n));
    OP *inner_ref = define_anon_sub(inner_floor, nullptr, use_slot(in_inner));
    // the sub around it will be cloned, so it holds the variable as well
    I32 in_middle = pad_lookup_lexical("$n");
    EXPECT_TRUE(pad_name(middle, in_middle)->flags & SVf_COPY);
    EXPECT_TRUE(SvCV(middle)->cv_flags & CVF_NEEDS_CLONE);
    OP *middle_ref = define_anon_sub(outer_floor, nullptr, op_new_statement(0, nullptr, inner_ref));
    CV *inner = detach_anon_cv(inner_ref);
    sv_free(take_anon_cv(middle_ref));
    sv_free(inner);

    // The globals are restored first, so that compile_cv no longer points at the eval unit when
    // that is freed.
    leave_scope(unit_floor);
    sv_free(eval_unit);
    context_index--;
    main_cv = nullptr;
}

// Runs `body` as if inside a call of `cv`.
template <class F>
void inside_call(CV *cv, F body) {
    CONTEXT *cx = push_context(CXt_SUB, stack_sp, G_SCALAR);
    cx->sub = {};
    cx->sub.cv = sv_refcnt_inc(cv);  // a first-level call holds the code value
    // Depth 1 matches padlist element 1, the pad that pad_value reads, so the clone and the checks
    // look at the same values.
    SvCV(cv)->depth = 1;
    body();
    pop_context();
}

TEST_F(Pads, ClonesCaptureTheRunningInstanceAndKeepTheirPrototype) {
    I32 x = declare("$x");
    CV *main = compile_cv;
    I32 outer_floor = begin_sub_compile();
    I32 inner_floor = begin_sub_compile();
    I32 in_inner = pad_lookup_lexical("$x");
    OP *inner_ref = define_anon_sub(inner_floor, nullptr, use_slot(in_inner));
    CV *inner = detach_anon_cv(inner_ref);
    I32 in_middle = pad_lookup_lexical("$x");
    OP *middle_ref = define_anon_sub(outer_floor, nullptr, op_new_statement(0, nullptr, inner_ref));
    CV *middle = take_anon_cv(middle_ref);
    // Cloning works on other pads, so the test checks at the end that curpad came back to this
    // one.
    SV **saved_curpad = curpad;
    // as at run time: the main program is running a later statement
    main_cv = main;
    compiling_statement.st_seq = stmt_seq_next;

    // mk(1): the middle closure captures this run's $x ...
    SV *first = pad_value(main, x);
    CV *middle1 = cv_clone(middle);
    EXPECT_EQ(pad_value(middle1, in_middle), first);
    // ... and the scope exit gives the pad a fresh $x for the next run
    av_store(*av_fetch(SvCV(main)->padlist, 1, 0), x, newSViv(2));
    SV *second = pad_value(main, x);
    CV *middle2 = cv_clone(middle);
    EXPECT_EQ(pad_value(middle2, in_middle), second);

    // the inner closure made inside each middle instance captures that one's $x
    CV *inner1 = nullptr, *inner2 = nullptr;
    // Both calls clone the same prototype; only the sub on the context stack differs, and that
    // alone decides which $x is captured.
    inside_call(middle1, [&] { inner1 = cv_clone(inner); });
    inside_call(middle2, [&] { inner2 = cv_clone(inner); });
    EXPECT_EQ(pad_value(inner1, in_inner), first);
    EXPECT_EQ(pad_value(inner2, in_inner), second);
    EXPECT_EQ(curpad, saved_curpad);

    // a clone keeps its prototype (and so the shared tree) alive
    EXPECT_EQ(cv_prototype(middle1), middle);
    U32 count = SvREFCNT(middle);
    // This gives up the test's own reference, so the count drops by exactly one. The clones hold
    // the others, and the body is still reachable through middle1.
    sv_free(middle);
    EXPECT_EQ(SvREFCNT(middle), count - 1);
    EXPECT_EQ(SvCV(middle1)->root->o_type, OP_LEAVESUB);
    sv_free(inner1);
    sv_free(inner2);
    sv_free(inner);
    sv_free(middle1);
    sv_free(middle2);
    main_cv = nullptr;
}

// ---------------------------------------------------------------- definitions

GV *code_glob(const char *name) { return gv_fetch_name(name, GVL_CREATE, SVt_CODE); }
// A length of 0 makes newSVpv measure the string itself. The constant serves as a sub name and as
// a prototype argument alike.
OP *name_const(const char *name) { return op_new_sv(OP_CONST, 0, newSVpv(name, 0)); }

TEST_F(Pads, NamedSubsAreStoredAndRedefinitionWarns) {
    CV *f = define_sub(begin_sub_compile(), name_const("pad_f"), nullptr, use_slot(declare("$a")));
    GV *gv = code_glob("pad_f");
    EXPECT_EQ(GvCV(gv), f);
    EXPECT_EQ(SvCV(f)->cv_gv, gv);
    EXPECT_EQ(SvCV(f)->cv_stash, main_package);
    EXPECT_NE(SvCV(f)->start, nullptr);
    // @_ sits in slot 0 of a finished sub's pad
    EXPECT_EQ(SvTYPE(pad_value(f, 0)), static_cast<U32>(SVt_ARRAY));

    dowarn = true;
    CV *g = nullptr;
    std::string err = stderr_of([&] {
        I32 floor = begin_sub_compile();
        g = define_sub(floor, name_const("pad_f"), nullptr, use_slot(declare("$b")));
    });
    EXPECT_NE(err.find("Subroutine pad_f redefined"), std::string::npos) << err;
    EXPECT_EQ(GvCV(gv), g);
}

TEST_F(Pads, ForwardDeclarationIsFilledInAndPrototypesCompared) {
    // A null body makes this a forward declaration: the code value exists and carries the
    // prototype "$", but has no root.
    CV *declared = define_sub(begin_sub_compile(), name_const("pad_g"), name_const("$"), nullptr);
    EXPECT_EQ(SvCV(declared)->root, nullptr);
    std::string err = stderr_of([&] {
        I32 floor = begin_sub_compile();
        CV *defined = define_sub(floor, name_const("pad_g"), name_const("$$"), use_slot(declare("$c")));
        // The definition fills the declared value in place, so pointers taken from the forward
        // declaration remain valid.
        EXPECT_EQ(defined, declared);
    });
    EXPECT_NE(err.find("Prototype mismatch: ($) vs ($$)"), std::string::npos) << err;
    // The prototype is kept as the code value's own string, and after a mismatch the definition's
    // "$$" replaces the declared "$".
    EXPECT_STREQ(SvPVX(declared), "$$");
    EXPECT_NE(SvCV(declared)->root, nullptr);
    EXPECT_EQ(GvCV(code_glob("pad_g")), declared);
}

TEST_F(Pads, EndBlocksQueueLastDefinedFirst) {
    AV *saved = end_blocks;
    // Starting from no queue makes indexes 0 and 1 belong to this test's blocks; the earlier queue
    // is put back at the end.
    end_blocks = nullptr;
    CV *first = define_sub(begin_sub_compile(), name_const("END"), nullptr, use_slot(declare("$e1")));
    CV *second = define_sub(begin_sub_compile(), name_const("END"), nullptr, use_slot(declare("$e2")));
    ASSERT_NE(end_blocks, nullptr);
    EXPECT_EQ(*av_fetch(end_blocks, 0, 0), second);
    EXPECT_EQ(*av_fetch(end_blocks, 1, 0), first);
    sv_free(end_blocks);
    end_blocks = saved;
}

TEST_F(Pads, BeginBlocksRunAtOnceAndLeaveNoSub) {
    I32 floor = begin_sub_compile();
    EXPECT_EQ(define_sub(floor, name_const("BEGIN"), nullptr, op_new_statement(0, nullptr, nullptr)), nullptr);
    EXPECT_EQ(GvCV(code_glob("BEGIN")), nullptr);
    // A length of -1 means an empty array: the block was taken off the queue when it ran.
    EXPECT_EQ(av_len(begin_blocks), -1);
    EXPECT_EQ(cur_statement, &compiling_statement);
}

TEST_F(Pads, FormatsBecomeFormatValues) {
    I32 floor = begin_sub_compile();
    define_format(floor, name_const("PAD_REPORT"), use_slot(declare("$f")));
    CV *form = GvFORM(gv_fetch_name("PAD_REPORT", GVL_CREATE, SVt_FORMAT));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(SvTYPE(form), static_cast<U32>(SVt_FORMAT));
    // A format's body ends in its own kind of leave op, where a sub's root is OP_LEAVESUB.
    EXPECT_EQ(SvCV(form)->root->o_type, OP_LEAVEWRITE);
    EXPECT_EQ(SvFM(form)->fm_lines, 0);
}

// Does nothing, as only its address is compared.
void native(CV *) {}

TEST_F(Pads, NativeSubsRegisterAndReplace) {
    CV *cv = newXS("Pad::native", native, "pad_test.c");
    EXPECT_EQ(GvCV(code_glob("Pad::native")), cv);
    EXPECT_EQ(SvCV(cv)->xsub, native);
    EXPECT_NE(SvCV(cv)->cv_filegv, nullptr);
    dowarn = true;
    std::string err = stderr_of([] { newXS("Pad::native", native, "pad_test.c"); });
    EXPECT_NE(err.find("Subroutine Pad::native redefined"), std::string::npos) << err;
    // Without a name the value is flagged anonymous and not stored in the __ANON__ glob, so the
    // test owns it and frees it.
    CV *anon = newXS(nullptr, native, "pad_test.c");
    EXPECT_TRUE(SvCV(anon)->cv_flags & CVF_ANONYMOUS);
    EXPECT_NE(GvCV(code_glob("__ANON__")), anon);
    sv_free(anon);
}

TEST_F(Pads, ActiveSubsCannotBeUndefined) {
    CV *f = define_sub(begin_sub_compile(), name_const("pad_active"), nullptr, use_slot(declare("$r")));
    // A nonzero depth is all that makes the sub look active; no call is running. It must return to
    // 0 before the second cv_discard can succeed.
    SvCV(f)->depth = 1;
    EXPECT_EQ(fatal_message_of([&] { cv_discard(f); }).rfind("Can't undef active subroutine", 0), 0u);
    SvCV(f)->depth = 0;
    cv_discard(f);
    // cv_discard empties the code value but does not free it, so its fields can still be read
    // here.
    EXPECT_EQ(SvCV(f)->root, nullptr);
    EXPECT_EQ(SvCV(f)->padlist, nullptr);
}

TEST_F(Pads, ModuleNameMustBeConstant) {
    I32 floor = begin_sub_compile();
    OP *name = op_new(OP_PADSV, 0);
    EXPECT_EQ(fatal_message_of([&] { use_module(1, floor, name, nullptr); }).rfind("Module name must be constant", 0), 0u);
    // The call fails before it takes over the name op or ends the sub compile, so the test does
    // both: it destroys the op and unwinds to the floor.
    op_destroy(name);
    leave_scope(floor);
}

}  // namespace
