// Trees built through the constructors: execution order of control
// structures, context and lvalue marking, assignment analysis, statements
// and blocks, and the compile-time diagnostics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "runtime/save.h"
#include "compile_fixture.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// Each test builds op trees through the constructors, reads them back with `kid`, `chain` and
// `dump`, and then destroys them, so a test owns every tree a constructor returns to it. The
// shared compiler globals (package, pad, hints, error count, warning switch) are made fresh by the
// fixture before each test. What the fixture leaves alone, such as the line and index base in
// `compiling_statement`, the lexer position or the main program's tree, has to be put back by the
// test that changes it.
class Construct : public CompileFixture {};

// Fetching the same name twice gives the same glob, so two trees that both name `a` share one
// variable. The overlap test and the split test, which compares globs by pointer, depend on this.
GV *glob(const char *name, U32 kind = SVt_STR) { return gv_fetch_name(name, GVL_CREATE, kind); }
OP *scalar_var(const char *name) { return deref_sv(op_new_gv(OP_GV, 0, glob(name))); }
OP *array_var(const char *name) { return deref_av(op_new_gv(OP_GV, 0, glob(name, SVt_ARRAY))); }
OP *hash_var(const char *name) { return deref_hv(op_new_gv(OP_GV, 0, glob(name, SVt_HASH))); }
OP *int_const(IV value) { return op_new_sv(OP_CONST, 0, newSViv(value)); }
OP *str_const(const char *text) { return op_new_sv(OP_CONST, 0, newSVpv(text, 0)); }
// The parentheses mark matters: it makes an assignment to the result a list assignment, and it
// makes a later `list_append` treat the whole list as one element instead of extending it.
OP *list_of(OP *a, OP *b) { return op_mark_parens(list_append(OP_LIST, a, b)); }

// A `my` variable op for a fresh lexical.
OP *my_scalar(const char *name) {
    // The op starts untyped and carries only its pad slot; `deref_sv` then makes it a scalar
    // variable and keeps `o_target`, which the foreach test reads back. The slot comes from the
    // compile pad that SetUp creates.
    OP *o = op_new(OP_PADANY, 0);
    o->o_target = pad_add_lexical(name);
    return deref_sv(o);
}

std::string dump(OP *o) {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    op_dump(o, out);
    // The stream must be closed first: `text` and `size` are only up to date after a flush or
    // close. The buffer comes from malloc, hence the `free` once it has been copied.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// Op names met following o_next from `start`, at most `limit` of them.
std::string chain(OP *start, OP *stop = nullptr, int limit = 20) {
    std::string names;
    // Loops thread back on themselves, so without a `stop` op only `limit` ends the walk. The name
    // is added before the `stop` test, so the stop op itself appears in the result.
    for (OP *o = start; o && limit-- > 0; o = o->o_next) {
        if (!names.empty()) names += ' ';
        names += op_name_text(o->o_type);
        if (o == stop) break;
    }
    return names;
}

// Counts from 0 and gives null when there are too few siblings. In a list that begins with a
// pushmark, kid 0 is the mark and the first real element is kid 1. `o` itself must be non-null and
// of a kind that has children.
OP *kid(OP *o, int n) {
    OP *k = unop(o)->o_first;
    while (n-- > 0 && k) k = k->o_sibling;
    return k;
}

// ---------------------------------------------------------------- execution order

TEST_F(Construct, LogicalOperatorsRunTheConditionThenBranchOnce) {
    OP *o = op_new_logical(OP_AND, 0, scalar_var("a"), scalar_var("b"));
    // The constructor returns a null op wrapped around the real operator. Both paths end at this
    // wrapper, which gives them one place to join.
    ASSERT_EQ(o->o_type, OP_NULL);
    OP *logical = kid(o, 0);
    ASSERT_EQ(logical->o_type, OP_AND);
    OP *start = op_thread(o);
    EXPECT_EQ(chain(start, o), "gv rv2sv and null");
    // The main chain goes from `and` straight to the wrapper, which is the short-circuit path. The
    // second operand is reached only through `o_other`, and rejoins at the same wrapper.
    EXPECT_EQ(chain(logop(logical)->o_other, o), "gv rv2sv null");
    op_destroy(o);
}

TEST_F(Construct, ThreadingALongOperatorChainVisitsEveryOpInPostfixOrder) {
    const int terms = 20000;
    OP *o = scalar_var("t");
    // Each round puts the tree so far on the left, so the final tree is nested 19,999 concats
    // deep.
    for (int i = 1; i < terms; ++i) o = op_new_binary(OP_CONCAT, 0, o, scalar_var("t"));
    OP *op = op_thread(o);
    int variables = 0, concats = 0;
    // A right threading has 20,000 variables of two ops each plus 19,999 concats, 59,999 ops in
    // all. The bound of 80,000 steps leaves room for that and still ends the walk if the thread
    // runs in a circle.
    for (int steps = 0; op && steps < 4 * terms; ++steps, op = op->o_next) {
        if (op->o_type == OP_RV2SV) ++variables;
        else if (op->o_type == OP_CONCAT) ++concats;
        if (op == o) break;
    }
    // The break comes before the step to `o_next`, so `op` still equals the root if the walk
    // reached it. It differs if the thread ended early or the steps ran out.
    EXPECT_EQ(op, o);
    EXPECT_EQ(variables, terms);
    EXPECT_EQ(concats, terms - 1);
    op_destroy(o);
}

TEST_F(Construct, ConditionalRunsOneBranchThenJoins) {
    OP *o = op_new_cond(0, scalar_var("c"), int_const(1), int_const(2));
    ASSERT_EQ(kid(o, 0)->o_type, OP_COND_EXPR);
    op_cond *c = condop(kid(o, 0));
    // Following `o_next` from the conditional skips both branches. They hang from `o_true` and
    // `o_false`, and each leads on to the shared null wrapper.
    EXPECT_EQ(chain(op_thread(o), o), "gv rv2sv cond_expr null");
    EXPECT_EQ(chain(c->o_true, o), "const null");
    EXPECT_EQ(chain(c->o_false, o), "const null");
    op_destroy(o);
}

TEST_F(Construct, UnlessDropsItsNegationAndSwapsTheOperator) {
    OP *cond = op_new_unary(OP_NOT, OPF_VARIANT, ctx_scalar(scalar_var("x")));
    OP *o = op_new_logical(OP_AND, 0, cond, scalar_var("y"));
    // `y unless x` comes in as `!x and y`. Taking away the negation and turning AND into OR gives
    // `x or y`, which runs `y` in the same cases with one op less, so the variable is now the
    // direct first operand.
    EXPECT_EQ(kid(o, 0)->o_type, OP_OR);
    EXPECT_EQ(kid(kid(o, 0), 0)->o_type, OP_RV2SV);
    op_destroy(o);

    // with an else branch the negation stays under the conditional
    cond = op_new_unary(OP_NOT, OPF_VARIANT, ctx_scalar(scalar_var("x")));
    o = op_new_cond(0, cond, int_const(1), int_const(2));
    EXPECT_EQ(kid(kid(o, 0), 0)->o_type, OP_NOT);
    op_destroy(o);
}

TEST_F(Construct, ConstantConditionsChooseABranchAtCompileTime) {
    struct row {
        I32 type;
        OP *first;
        bool keeps_other;
    };
    // Truth follows the language: 0, "" and "0" are false, while "00" is true. AND keeps its other
    // operand when the constant is true, OR when it is false. So OR with "0" yields the variable,
    // and OR with "00" yields the constant.
    const row rows[] = {
        {OP_AND, int_const(0), false}, {OP_AND, int_const(1), true},     {OP_OR, str_const("0"), true},
        {OP_OR, str_const("00"), false}, {OP_AND, str_const(""), false}, {OP_OR, int_const(2), false},
    };
    for (const row &r : rows) {
        OP *other = scalar_var("z");
        OP *o = op_new_logical(r.type, 0, r.first, other);
        // The result is the surviving operand itself, with no null wrapper or logical op around
        // it.
        EXPECT_EQ(o->o_type, r.keeps_other ? OP_RV2SV : OP_CONST);
        op_destroy(o);
    }
    OP *o = op_new_cond(0, int_const(0), str_const("t"), str_const("f"));
    ASSERT_EQ(o->o_type, OP_CONST);
    EXPECT_STREQ(SvPVX(svop(o)->o_sv), "f");
    op_destroy(o);
}

TEST_F(Construct, BarewordConditionWarnsOfPrecedence) {
    dowarn = true;
    OP *word = str_const("FOO");
    // `str_const` makes an ordinary string, so the bareword mark has to be set by hand for the
    // warning to apply.
    word->o_private |= OPP_BAREWORD;
    std::string err = stderr_of([&] { op_destroy(op_new_logical(OP_OR, 0, word, scalar_var("x"))); });
    EXPECT_NE(err.find("Probable precedence problem on logical or"), std::string::npos) << err;
}

TEST_F(Construct, WhileLoopLinksTestBodyAndBackEdge) {
    OP *body = op_new_statement(0, nullptr, scalar_var("body"));
    OP *loop = op_new_while(0, 1, nullptr, scalar_var("c"), body, nullptr);
    ASSERT_EQ(loop->o_type, OP_LEAVELOOP);
    op_loop *entry = loopop(kid(loop, 0));
    ASSERT_EQ(entry->o_type, OP_ENTERLOOP);
    // `last` jumps to the leaveloop op, which is also the root of the tree, so the normal exit and
    // the early exit end in the same place.
    EXPECT_EQ(entry->lp_last, loop);
    OP *start = op_thread(loop);
    EXPECT_EQ(chain(start, loop), "enterloop gv rv2sv and null leaveloop");
    // the body runs its statement, then unstack returns to the test
    EXPECT_EQ(chain(entry->lp_redo, nullptr, 6), "nextstate gv rv2sv unstack gv rv2sv");
    // With no continue block, `next` goes directly to the test. The loop is circular and these
    // walks have no stop op, so the limits of 6 and 3 cut them off.
    EXPECT_EQ(chain(entry->lp_next, nullptr, 3), "gv rv2sv and");
    op_destroy(loop);
}

TEST_F(Construct, BareBlockAndContinueBlockTargets) {
    // A null condition makes this a bare block: there is no test and no back edge, so its body
    // runs once.
    OP *block = op_new_while(0, 1, nullptr, nullptr, op_new_statement(0, nullptr, scalar_var("b")), nullptr);
    op_loop *entry = loopop(kid(block, 0));
    EXPECT_EQ(entry->lp_next, block);  // `next` leaves a bare block
    op_destroy(block);

    OP *cont = op_new_statement(0, nullptr, scalar_var("k"));
    OP *loop = op_new_while(0, 1, nullptr, scalar_var("c"), op_new_statement(0, nullptr, scalar_var("b")), cont);
    entry = loopop(kid(loop, 0));
    // With a continue block, `next` enters that block first, then passes through `unstack` to the
    // test. This way the continue code runs before the condition is tried again.
    EXPECT_EQ(chain(entry->lp_next, nullptr, 9), "nextstate gv rv2sv lineseq scope unstack gv rv2sv and");
    op_destroy(loop);
}

TEST_F(Construct, ConstantFalseLoopsCompileToNothingOrTheBody) {
    // A null result means no code at all, so there is no tree to destroy here.
    EXPECT_EQ(op_new_while(0, 1, nullptr, int_const(0), scalar_var("b"), nullptr), nullptr);

    // until (1) never runs its body either
    OP *never = op_new_unary(OP_NOT, OPF_VARIANT, ctx_scalar(int_const(1)));
    EXPECT_EQ(op_new_while(0, 1, nullptr, never, scalar_var("b"), nullptr), nullptr);

    // do {} while 0 runs the body once, without a loop
    OP *body = op_new_unary(OP_NULL, OPF_VARIANT, block_scope(op_new_statement(0, nullptr, scalar_var("b"))));
    // The null op with OPF_VARIANT over a scope is how a `do` block is recognised. The same
    // pointer comes back, which shows that no loop was wrapped around it.
    EXPECT_EQ(op_new_modifier_loop(OPF_PARENTHESISED, 1, int_const(0), body), body);
    op_destroy(body);
}

TEST_F(Construct, DoBlockWhileRunsTheBodyBeforeTheFirstTest) {
    OP *body = op_new_unary(OP_NULL, OPF_VARIANT, block_scope(op_new_statement(0, nullptr, scalar_var("b"))));
    OP *loop = op_new_modifier_loop(OPF_PARENTHESISED, 1, scalar_var("c"), body);
    ASSERT_EQ(loop->o_type, OP_LEAVE);
    // The thread enters the body first and meets the condition only after `unstack`. An ordinary
    // while loop reaches its condition before the body.
    EXPECT_EQ(chain(op_thread(loop), nullptr, 9), "enter null gv rv2sv scope null unstack gv rv2sv");
    op_destroy(loop);
}

TEST_F(Construct, ModifierLoopOnReadlineAssignsTheTopic) {
    OP *read = op_new_unary(OP_READLINE, 0, op_new_gv(OP_GV, 0, glob("FH", SVt_PVIO)));
    OP *o = op_new_modifier_loop(OPF_PARENTHESISED, 1, read, scalar_var("b"));
    std::string text = dump(o);
    EXPECT_EQ(o->o_type, OP_SCOPE);  // it declares nothing: no scope of its own
    EXPECT_TRUE(o->o_flags & OPF_VARIANT);
    // `$_ = <FH>` is a null binary op with the readline storing straight in
    EXPECT_NE(text.find("null flags=CTX_KNOWN|CHILDREN private=0x02"), std::string::npos) << text;
    EXPECT_NE(text.find("readline flags=CTX_KNOWN|CHILDREN|EXTRA_OPERAND"), std::string::npos) << text;
    EXPECT_EQ(text.find("defined"), std::string::npos) << text;
    op_destroy(o);

    read = op_new_unary(OP_READLINE, 0, op_new_gv(OP_GV, 0, glob("FH", SVt_PVIO)));
    OP *loop = op_new_while(0, 1, nullptr, read, scalar_var("b"), nullptr);
    // Here the implicit assignment is also tested with `defined`, so the loop goes on for a line
    // such as "0", which is defined but false.
    EXPECT_NE(dump(loop).find("defined"), std::string::npos);
    op_destroy(loop);
}

TEST_F(Construct, RangeThreadsFlipFlop) {
    OP *o = op_new_range(0, scalar_var("a"), int_const(5));
    // The range is built as flop over flip over range, each the first kid of the one above, with a
    // null op at the root.
    OP *flop = kid(o, 0), *flip = kid(flop, 0), *range = kid(flip, 0);
    ASSERT_EQ(flop->o_type, OP_FLOP);
    ASSERT_EQ(range->o_type, OP_RANGE);
    // A constant end marks its own half. Here only the right end, 5, is constant, so flop carries
    // the line flag and flip carries none; with 1..3 below, flip is marked too.
    EXPECT_EQ(flip->o_private, 0);
    EXPECT_EQ(flop->o_private, OPP_FLOP_LINE);
    EXPECT_NE(range->o_target, 0u);
    EXPECT_NE(flip->o_target, 0u);
    // Range and flip each keep a value in the pad, so they need separate slots. With a shared slot
    // one would overwrite the other.
    EXPECT_NE(range->o_target, flip->o_target);
    // range decides which operand to evaluate; each returns to its half
    EXPECT_EQ(chain(op_thread(o), o), "range flip null");
    EXPECT_EQ(chain(condop(range)->o_true, o), "gv rv2sv flip null");
    EXPECT_EQ(chain(condop(range)->o_false, o), "const flop null");
    op_destroy(o);

    // constant ends stay unthreaded so list context can expand them
    o = op_new_range(0, int_const(1), int_const(3));
    EXPECT_EQ(o->o_next, nullptr);
    EXPECT_EQ(kid(kid(o, 0), 0)->o_private, OPP_FLIP_LINE);
    op_destroy(o);
}

// ---------------------------------------------------------------- lists

TEST_F(Construct, ListFunctionsKeepCountsAndMarks) {
    OP *l = list_append(OP_LIST, scalar_var("a"), scalar_var("b"));
    l = list_append(OP_LIST, l, scalar_var("c"));
    // The count leaves out the pushmark: three elements are counted, though the list has four
    // kids.
    EXPECT_EQ(listop(l)->o_nkids, 3u);
    EXPECT_EQ(kid(l, 0)->o_type, OP_PUSHMARK);
    l = list_prepend(OP_LIST, int_const(0), l);
    // Prepending inserts after the pushmark, not before it, because the mark must run before any
    // element is pushed. With four elements the last one is therefore kid 4.
    EXPECT_EQ(kid(l, 0)->o_type, OP_PUSHMARK);
    EXPECT_EQ(kid(l, 1)->o_type, OP_CONST);
    EXPECT_EQ(listop(l)->o_nkids, 4u);
    EXPECT_EQ(listop(l)->o_last, kid(l, 4));

    // a parenthesised list is an element, not extended
    OP *p = list_of(scalar_var("x"), scalar_var("y"));
    OP *outer = list_append(OP_LIST, p, scalar_var("z"));
    EXPECT_NE(outer, p);
    EXPECT_EQ(kid(outer, 1), p);

    OP *seq = list_concat(OP_LINESEQ, op_new_statement(0, nullptr, scalar_var("s1")),
                          op_new_statement(0, nullptr, scalar_var("s2")));
    // A line sequence has no pushmark, so every kid counts. Each statement brings a nextstate and
    // an expression, and joining the two sequences splices them flat: 2 + 2 = 4.
    EXPECT_EQ(listop(seq)->o_nkids, 4u);
    EXPECT_EQ(listop(seq)->o_last->o_type, OP_RV2SV);
    op_destroy(l);
    op_destroy(outer);
    op_destroy(seq);
}

TEST_F(Construct, ListOperatorWithoutMarkNullsThePushmark) {
    // `print` expects a mark, `unpack` does not
    OP *print = op_new_listop(OP_PRINT, 0, list_append(OP_LIST, scalar_var("a"), scalar_var("b")));
    EXPECT_EQ(kid(print, 0)->o_type, OP_PUSHMARK);
    EXPECT_EQ(listop(print)->o_last, kid(print, 2));
    OP *unpack = op_new_listop(OP_UNPACK, 0, list_append(OP_LIST, str_const("A"), scalar_var("b")));
    EXPECT_EQ(kid(unpack, 0)->o_type, OP_NULL);
    // A nulled op keeps its former type in `o_target`. The mark stays linked in the list, so the
    // operands of `unpack` keep their positions from kid 1 on.
    EXPECT_EQ(kid(unpack, 0)->o_target, OP_PUSHMARK);
    op_destroy(print);
    op_destroy(unpack);
}

// ---------------------------------------------------------------- context

TEST_F(Construct, SequencesGiveVoidContextToAllButTheLast) {
    OP *l = list_append(OP_LIST, list_append(OP_LIST, scalar_var("a"), scalar_var("b")), scalar_var("c"));
    ctx_scalar(l);
    // Void and scalar context look the same in these two bits, known without list. Only list
    // context sets both.
    EXPECT_EQ(kid(l, 1)->o_flags & (OPF_CTX_KNOWN | OPF_CTX_LIST), OPF_CTX_KNOWN);  // void
    EXPECT_EQ(kid(l, 3)->o_flags & (OPF_CTX_KNOWN | OPF_CTX_LIST), OPF_CTX_KNOWN);  // scalar
    OP *m = list_append(OP_LIST, array_var("a"), array_var("b"));
    ctx_list(m);
    EXPECT_EQ(kid(m, 1)->o_flags & (OPF_CTX_KNOWN | OPF_CTX_LIST), OPF_CTX_KNOWN | OPF_CTX_LIST);
    // the first context imposed decides
    ctx_scalar(m);
    EXPECT_TRUE(m->o_flags & OPF_CTX_LIST);
    op_destroy(l);
    op_destroy(m);
}

TEST_F(Construct, LogicalBranchesTakeTheContextOfTheWhole) {
    OP *o = op_new_logical(OP_OR, 0, scalar_var("a"), array_var("b"));
    ctx_list(o);
    OP *branch = kid(kid(o, 0), 1);
    EXPECT_EQ(branch->o_flags & (OPF_CTX_KNOWN | OPF_CTX_LIST), OPF_CTX_KNOWN | OPF_CTX_LIST);
    op_destroy(o);
    // a wantarray condition decides the context of the branches
    o = op_new_cond(0, op_new(OP_WANTARRAY, 0), array_var("l"), array_var("s"));
    OP *c = kid(o, 0);
    // `wantarray` is true exactly in list context, so the true branch can be given list context
    // and the false branch scalar context before the caller's context is known.
    EXPECT_TRUE(kid(c, 1)->o_flags & OPF_CTX_LIST);
    EXPECT_FALSE(kid(c, 2)->o_flags & OPF_CTX_LIST);
    op_destroy(o);
}

TEST_F(Construct, VoidContextWarnsAboutUselessValues) {
    struct row {
        OP *(*make)();
        const char *warning;  // null: silent
    };
    // The rows hold functions, so each tree is built only when its turn comes. Among the
    // constants, the numbers 0 and 1 are exempt, but the string "1" still warns. Assignments,
    // declarations and readline stay silent because they act even when their value is dropped.
    const row rows[] = {
        {[] { return str_const("text"); }, "Useless use of a constant in void context"},
        {[] { return str_const("1"); }, "Useless use of a constant in void context"},
        {[] { return int_const(1); }, nullptr},
        {[] { return int_const(0); }, nullptr},
        {[] { return str_const("dirty"); }, nullptr},
        {[] { return str_const("ignore"); }, nullptr},
        {[] { return scalar_var("v"); }, "Useless use of a variable in void context"},
        {[] { return op_new_binary(OP_ADD, 0, scalar_var("p"), int_const(2)); },
         "Useless use of addition in void context"},
        {[] { return op_new(OP_TIME, 0); }, "Useless use of time in void context"},
        {[] { return op_new_unary(OP_READLINE, 0, op_new_gv(OP_GV, 0, glob("FH", SVt_PVIO))); }, nullptr},
        {[] { return op_declare(scalar_var("loc"), 0); }, nullptr},
        {[] { return op_declare(my_scalar("$m"), 1); }, nullptr},
        {[] { return op_new_assign(OPF_EXTRA_OPERAND, scalar_var("q"), OP_REPEAT, int_const(3)); }, nullptr},
    };
    dowarn = true;
    for (const row &r : rows) {
        OP *o = r.make();
        std::string err = stderr_of([&] { ctx_void(o); });
        // A warning is looked for as part of the output, while a silent row demands empty output,
        // so any stray message fails it.
        if (r.warning) EXPECT_NE(err.find(r.warning), std::string::npos) << dump(o) << err;
        else EXPECT_EQ(err, "") << dump(o);
        op_destroy(o);
    }
}

TEST_F(Construct, VoidContextNullsConstantsAndPreincrements) {
    OP *c = str_const("x");
    ctx_void(c);
    EXPECT_EQ(c->o_type, OP_NULL);
    EXPECT_EQ(c->o_target, OP_CONST);
    op_destroy(c);

    OP *inc = op_new_unary(OP_POSTINC, 0, ctx_lvalue(ctx_scalar(scalar_var("i")), OP_POSTINC));
    ctx_void(inc);
    EXPECT_EQ(inc->o_type, OP_PREINC);
    // Changing `o_type` alone would not be enough: the op is run through `o_run`, so the function
    // pointer must change with the type.
    EXPECT_EQ(inc->o_run, op_run[OP_PREINC]);
    op_destroy(inc);

    OP *used = op_new_unary(OP_POSTINC, 0, ctx_lvalue(ctx_scalar(scalar_var("i")), OP_POSTINC));
    ctx_scalar(used);
    // In scalar context the old value is wanted, so the post-increment has to stay as it is.
    EXPECT_EQ(used->o_type, OP_POSTINC);
    op_destroy(used);
}

TEST_F(Construct, AssignmentInConditionWarnsOnlyForConstants) {
    dowarn = true;
    OP *to_const = op_new_assign(OPF_EXTRA_OPERAND, scalar_var("x"), 0, int_const(1));
    OP *to_var = op_new_assign(OPF_EXTRA_OPERAND, scalar_var("x"), 0, scalar_var("y"));
    EXPECT_NE(stderr_of([&] { ctx_boolean(to_const); }).find("Found = in conditional, should be =="),
              std::string::npos);
    EXPECT_EQ(stderr_of([&] { ctx_boolean(to_var); }), "");
    op_destroy(to_const);
    op_destroy(to_var);
}

// ---------------------------------------------------------------- lvalues

TEST_F(Construct, NestedElementAssignmentVivifiesTheInnerHash) {
    // This builds `$h{a}{b} = 1`. The inner element `$h{a}` must become a hash if it is still
    // undefined, so it carries the vivify mark and counts as an lvalue although only the outer
    // element is assigned.
    OP *inner = op_new_binary(OP_HELEM, 0, oopsHV(scalar_var("h")), op_multikey(str_const("a")));
    OP *outer = op_new_binary(OP_HELEM, 0, ctx_ref(deref_hv(inner), OP_RV2HV), op_multikey(str_const("b")));
    OP *o = op_new_assign(OPF_EXTRA_OPERAND, outer, 0, int_const(1));
    ASSERT_EQ(o->o_type, OP_SASSIGN);
    EXPECT_TRUE(inner->o_private & OPP_VIVIFY_HASH) << dump(o);
    EXPECT_TRUE(inner->o_flags & OPF_LVALUE);
    EXPECT_EQ(outer->o_flags & (OPF_LVALUE | OPF_VARIANT | OPF_CONTAINER),
              OPF_LVALUE | OPF_VARIANT | OPF_CONTAINER);
    op_destroy(o);
}

TEST_F(Construct, LocalAndMyMarkTheirVariables) {
    OP *loc = op_declare(list_of(scalar_var("a"), array_var("b")), 0);
    EXPECT_TRUE(kid(loc, 1)->o_private & OPP_LOCALIZE);
    EXPECT_TRUE(kid(loc, 2)->o_private & OPP_LOCALIZE);
    EXPECT_TRUE(kid(loc, 2)->o_flags & OPF_LVALUE);
    op_destroy(loc);

    OP *my = op_declare(list_of(my_scalar("$p"), my_scalar("$q")), 1);
    // The loop starts at 0 because `my` marks the pushmark as well as the variables. The `local`
    // checks above look only at the variables, kids 1 and 2.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(kid(my, i)->o_private & OPP_LOCALIZE) << i;
    op_destroy(my);
}

TEST_F(Construct, DeclarationBeforeACommaWarnsOfMissingParens) {
    dowarn = true;
    char *saved = lex.lex_pos;
    const struct {
        const char *text;  // the lexer stands after the first comma
        const char *warning;
    } rows[] = {{"my $x, $y;", "Parens missing around \"my\" list"},
                {"my $x, @y = f();", "Parens missing around \"my\" list"},
                {"my $x, f($y);", nullptr}};
    for (const auto &r : rows) {
        sv_setpv(line_buffer, r.text);
        // The position is taken after the buffer has its new text, since `op_declare` reads on
        // from it to see what follows the comma. A further variable draws the warning; a function
        // call such as `f($y)` does not.
        lex.lex_pos = std::strchr(SvPVX(line_buffer), ',') + 1;
        OP *o = nullptr;
        std::string err = stderr_of([&] { o = op_declare(my_scalar("$x"), 1); });
        if (r.warning) EXPECT_NE(err.find(r.warning), std::string::npos) << r.text;
        else EXPECT_EQ(err, "") << r.text;
        op_destroy(o);
    }
    lex.lex_pos = saved;
    sv_setpv(line_buffer, "");
}

TEST_F(Construct, SlicesAndArraysMakeAssignmentsUnbounded) {
    OP *aslice = list_prepend(OP_ASLICE, op_new(OP_PUSHMARK, 0),
                              op_new_list(OP_ASLICE, 0, ctx_list(int_const(1)), ctx_ref(array_var("s"), OP_ASLICE)));
    OP *o = op_new_assign(OPF_EXTRA_OPERAND, aslice, 0, list_of(int_const(1), int_const(2)));
    EXPECT_EQ(o->o_type, OP_AASSIGN);
    // The count is a global left behind by the latest assignment, so it has to be read before the
    // next one is built. A slice can hold any number of elements, which pushes it to the unbounded
    // mark.
    EXPECT_GE(lvalue_count, LVALUE_COUNT_UNBOUNDED);
    op_destroy(o);

    o = op_new_assign(OPF_EXTRA_OPERAND, list_of(scalar_var("a"), scalar_var("b")), 0, int_const(1));
    // The count starts again for each assignment: two scalars give exactly 2 even though the
    // previous one was unbounded.
    EXPECT_EQ(lvalue_count, 2);
    op_destroy(o);
}

TEST_F(Construct, ModificationErrors) {
    struct row {
        OP *(*make)();
        const char *message;
    };
    const row rows[] = {
        {[] { return op_new_assign(OPF_EXTRA_OPERAND, int_const(1), 0, int_const(2)); },
         "Can't modify constant item in scalar assignment"},
        {[] { return op_declare(int_const(3), 0); }, "Can't modify constant item in local"},
        {[] { return op_declare(list_of(my_scalar("$d"), int_const(4)), 1); }, "Can't declare constant item in my"},
        {[] { return op_new_unary(OP_PREINC, 0, ctx_lvalue(op_new_binary(OP_ADD, 0, scalar_var("a"), int_const(1)), OP_PREINC)); },
         "Can't modify addition in preincrement"},
    };
    for (const row &r : rows) {
        OP *o = nullptr;
        std::string err = stderr_of([&] { o = r.make(); });
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
        EXPECT_GT(syntax_errors, 0);
        // These errors are counted, not fatal, so the constructor still returns a tree to destroy.
        // The count goes back to 0 so that the next row must raise its own error.
        syntax_errors = 0;
        op_destroy(o);
    }
}

TEST_F(Construct, FatalLvalueErrors) {
    OP *lexical = my_scalar("$lex");
    // Searching backwards from position 0 makes `rfind` a prefix test, so text after the expected
    // words does not matter. The call fails before it returns, so the operand still belongs to the
    // test and is destroyed below.
    EXPECT_EQ(fatal_message_of([&] { op_declare(lexical, 0); }).rfind("Can't localize lexical variable $lex", 0), 0u);
    op_destroy(lexical);

    // Dereferencing a scalar variable once more gives `$$r`, and it is this outer dereference that
    // `local` refuses.
    OP *ref = deref_sv(scalar_var("r"));
    EXPECT_EQ(fatal_message_of([&] { op_declare(ref, 0); }).rfind("Can't localize a reference", 0), 0u);
    op_destroy(ref);

    OP *base = int_const(0);
    base->o_private |= OPP_INDEX_BASE;
    EXPECT_EQ(fatal_message_of([&] { ctx_lvalue(base, OP_POSTINC); }).rfind("That use of $[ is unsupported", 0), 0u);
    // `\$[` and `local $[` are allowed
    EXPECT_EQ(fatal_message_of([&] { ctx_lvalue(base, OP_REFGEN); }), "");
    op_destroy(base);
}

TEST_F(Construct, AssigningAConstantToTheIndexBaseSetsIt) {
    OP *base = int_const(0);
    base->o_private |= OPP_INDEX_BASE;
    // The assignment takes effect while compiling and leaves no op to run, hence the null result.
    // Statements built afterwards copy the new base from `compiling_statement`.
    EXPECT_EQ(op_new_assign(OPF_EXTRA_OPERAND, base, 0, int_const(1)), nullptr);
    EXPECT_EQ(compiling_statement.st_index_base, 1);
    OP *stmt = op_new_statement(0, nullptr, scalar_var("x"));
    EXPECT_EQ(stmtop(kid(stmt, 0))->st_index_base, 1);
    // The fixture does not reset the index base, so a value left here would carry over into later
    // tests.
    compiling_statement.st_index_base = 0;
    op_destroy(stmt);
}

TEST_F(Construct, SubCallsUsedAsReferencesDoNotCall) {
    auto call = [] { return op_new_unary(OP_ENTERSUB, 0, ctx_scalar(deref_cv(0x800, str_const("f")))); };
    OP *defined = op_new_unary(OP_DEFINED, 0, ctx_ref(call(), OP_DEFINED));
    OP *cv = kid(defined, 0);
    // Asking whether a sub is defined must not run it. The call op is turned into a plain code
    // lookup, and its pushmark is nulled because no arguments will be collected.
    EXPECT_EQ(cv->o_type, OP_RV2CV);
    EXPECT_TRUE(cv->o_flags & OPF_VARIANT);
    EXPECT_EQ(kid(kid(cv, 0), 0)->o_type, OP_NULL);  // the pushmark
    op_destroy(defined);

    OP *ref = op_new_unary(OP_REFGEN, 0, ctx_lvalue(call(), OP_REFGEN));
    EXPECT_EQ(dump(ref).find("entersub"), std::string::npos);
    op_destroy(ref);
}

// ---------------------------------------------------------------- list assignment

TEST_F(Construct, ListAssignmentFindsVariablesOnBothSides) {
    struct row {
        OP *(*left)();
        OP *(*right)();
        bool overlap;
    };
    // Overlap means the right side must be copied before anything is stored. With a=1 and b=2,
    // `(a, b) = (b, a)` done in place would set a to 2 and then b to 2 again. `$_` on the right
    // counts as overlap even when it is not on the left, and a `local` list on the left does not
    // raise the flag.
    const row rows[] = {
        {[] { return list_of(scalar_var("a"), scalar_var("b")); },
         [] { return list_of(scalar_var("b"), scalar_var("a")); }, true},
        {[] { return list_of(scalar_var("a"), scalar_var("b")); },
         [] { return list_of(int_const(1), int_const(2)); }, false},
        {[] { return list_of(scalar_var("a"), scalar_var("b")); },
         [] { return list_of(scalar_var("c"), scalar_var("_")); }, true},
        {[] { return op_declare(list_of(scalar_var("a"), scalar_var("b")), 0); },
         [] { return list_of(scalar_var("a"), int_const(1)); }, false},
    };
    for (const row &r : rows) {
        OP *o = op_new_assign(OPF_EXTRA_OPERAND, r.left(), 0, r.right());
        ASSERT_EQ(o->o_type, OP_AASSIGN);
        EXPECT_EQ((o->o_private & OPP_OVERLAP) != 0, r.overlap) << dump(o);
        op_destroy(o);
    }
}

// A split as the check routine leaves it: pattern, string, limit.
OP *split_of(OP *limit) {
    OP *o = op_new_list(OP_SPLIT, 0, op_new_pattern(OP_PUSHRE, 0), scalar_var("s"));
    // Appending to a list of the same type extends it, so the limit becomes kid 2, after the
    // pattern and the string.
    return list_append(OP_SPLIT, o, limit);
}

TEST_F(Construct, SplitAssignmentsSetTheLimitOrFillTheArrayDirectly) {
    OP *o = op_new_assign(OPF_EXTRA_OPERAND, list_of(scalar_var("a"), scalar_var("b")), 0, split_of(int_const(0)));
    OP *split = kid(kid(o, 0), 1);
    ASSERT_EQ(split->o_type, OP_SPLIT);
    // Two targets give a limit of 3, one more than the targets: the third field takes the rest of
    // the string, so no time goes into splitting what nobody will receive.
    EXPECT_EQ(SvIVX(svop(kid(split, 2))->o_sv), 3);
    op_destroy(o);

    o = op_new_assign(OPF_EXTRA_OPERAND, list_of(array_var("a"), scalar_var("b")), 0, split_of(int_const(0)));
    // An array on the left can take any number of fields, so the limit stays at 0.
    EXPECT_EQ(SvIVX(svop(kid(kid(kid(o, 0), 1), 2))->o_sv), 0);
    op_destroy(o);

    o = op_new_assign(OPF_EXTRA_OPERAND, array_var("fields"), 0, split_of(int_const(0)));
    ASSERT_EQ(o->o_type, OP_SPLIT);
    op_pattern *pushre = pmop(kid(o, 0));
    // The assignment op disappears and split stores into the array itself. The array's glob
    // travels in the pattern's `pm_repl_root`, a field declared for another pointer type, hence
    // the cast.
    EXPECT_EQ(reinterpret_cast<GV *>(pushre->pm_repl_root), glob("fields", SVt_ARRAY));
    EXPECT_TRUE(pushre->pm_flags & PM_ONE_SHOT);
    EXPECT_FALSE(o->o_flags & (OPF_CTX_KNOWN | OPF_CTX_LIST));
    EXPECT_EQ(chain(op_thread(o), o), "pushre gv rv2sv const split");
    // The borrowed field is emptied first, so that `op_destroy` does not come across a glob there.
    pushre->pm_repl_root = nullptr;
    op_destroy(o);
}

TEST_F(Construct, MixedConditionalAssignmentIsAnError) {
    OP *target = op_new_cond(0, scalar_var("c"), array_var("a"), scalar_var("s"));
    std::string err = stderr_of([&] { EXPECT_FALSE(assign_is_list(target)); });
    EXPECT_NE(err.find("Assignment to both a list and a scalar"), std::string::npos);
    op_destroy(target);
}

// ---------------------------------------------------------------- statements and blocks

TEST_F(Construct, StatementsRecordLineLabelPackageAndSequence) {
    compiling_statement.st_line = 7;
    U32 seq = stmt_seq_next;
    OP *s = op_new_statement(0, dup_string("OUTER"), scalar_var("x"));  // the statement owns its label
    op_stmt *cop = stmtop(kid(s, 0));
    EXPECT_EQ(cop->st_line, 7);
    EXPECT_EQ(cop->st_seq, seq);
    EXPECT_STREQ(cop->st_label, "OUTER");
    EXPECT_EQ(cop->st_stash, main_package);
    // Hints start at 0 in the fixture, and statements without a label leave a block a light scope,
    // so it is the label that asks for a real one.
    EXPECT_TRUE(compile_hints & HINTS_NEEDS_SCOPE);
    pending_line = 3;
    OP *t = op_new_statement(0, nullptr, scalar_var("y"));
    EXPECT_EQ(stmtop(kid(t, 0))->st_line, 3);
    EXPECT_EQ(pending_line, LINE_UNSET);
    EXPECT_EQ(stmt_seq_next, seq + 2);
    op_destroy(s);
    op_destroy(t);
    compiling_statement.st_line = 0;
}

TEST_F(Construct, BlocksBecomeScopesOrRealScopes) {
    OP *seq = list_concat(OP_LINESEQ, op_new_statement(0, nullptr, scalar_var("a")),
                          op_new_statement(0, nullptr, scalar_var("b")));
    OP *scope = block_scope(block_seq_finish(seq));
    // Nothing in this block needs run-time cleanup, so it gets the light form. The first nextstate
    // is nulled and keeps its old type in `o_target`.
    EXPECT_EQ(scope->o_type, OP_SCOPE);
    EXPECT_EQ(kid(scope, 0)->o_type, OP_NULL);
    EXPECT_EQ(kid(scope, 0)->o_target, OP_NEXTSTATE);
    op_destroy(scope);

    // The hint has to be set before the block is finished; it turns the light scope into an enter
    // and leave pair.
    compile_hints |= HINTS_NEEDS_SCOPE;
    OP *leave = block_scope(block_seq_finish(op_new_statement(0, nullptr, scalar_var("a"))));
    EXPECT_EQ(leave->o_type, OP_LEAVE);
    EXPECT_EQ(kid(leave, 0)->o_type, OP_ENTER);
    op_destroy(leave);
}

TEST_F(Construct, FinishingTheMainProgramOrAnEval) {
    OP *saved_tree = main_tree, *saved_entry = main_entry;
    CV *saved_cv = main_cv;
    dowarn = true;
    OP *seq = list_concat(OP_LINESEQ, op_new_statement(0, nullptr, scalar_var("a")),
                          op_new_statement(0, nullptr, op_new_assign(OPF_EXTRA_OPERAND, scalar_var("b"), 0, int_const(1))));
    // Finishing the main program moves the code value from `compile_cv` to `main_cv`, so the
    // pointer is kept here to show it is the same one.
    CV *unit = compile_cv;
    std::string err = stderr_of([&] { op_finish_main(seq); });
    // every statement of the main program is in void context
    EXPECT_NE(err.find("Useless use of a variable in void context"), std::string::npos) << err;
    EXPECT_EQ(main_cv, unit);
    EXPECT_EQ(compile_cv, nullptr);
    EXPECT_EQ(main_tree->o_next, nullptr);
    // (the optimiser has fused each package scalar into one op)
    EXPECT_EQ(chain(main_entry, main_tree), "enter nextstate gvsv nextstate const gvsv sassign leave");
    op_destroy(main_tree);
    // TearDown frees `compile_cv`, so the code value is handed back to it before the saved main
    // program is restored.
    compile_cv = main_cv;
    main_tree = saved_tree, main_entry = saved_entry, main_cv = saved_cv;

    int saved_mode = eval_mode;
    OP *saved_eval = eval_tree;
    eval_mode = 1;
    op_finish_main(op_new_statement(0, nullptr, scalar_var("e")));
    EXPECT_EQ(eval_tree->o_type, OP_LEAVEEVAL);
    // In eval mode the first op to run is left in `assign_rhs_pending`, while the tree goes to
    // `eval_tree`. TearDown clears the former.
    EXPECT_EQ(chain(assign_rhs_pending), "nextstate gvsv leaveeval");
    op_destroy(eval_tree);
    eval_tree = saved_eval;
    eval_mode = saved_mode;
}

TEST_F(Construct, ForeachOverAnArrayIteratesInPlace) {
    I32 slot = 0;
    OP *var = my_scalar("$e");
    // The slot is read before the loop is built, because the variable op is handed over to the
    // constructor and must not be used afterwards.
    slot = var->o_target;
    OP *stmt = op_new_foreach(0, nullptr, 4, var, array_var("items"), op_new_statement(0, nullptr, scalar_var("b")), nullptr);
    OP *loop = kid(stmt, 1);
    ASSERT_EQ(loop->o_type, OP_LEAVELOOP);
    OP *entry = kid(loop, 0);
    ASSERT_EQ(entry->o_type, OP_ENTERITER);
    EXPECT_EQ(entry->o_target, static_cast<U32>(slot));
    EXPECT_TRUE(entry->o_flags & OPF_EXTRA_OPERAND);
    EXPECT_EQ(stmtop(kid(stmt, 0))->st_line, 4);
    std::string text = dump(stmt);
    EXPECT_NE(text.find("rv2av flags=CTX_KNOWN|CHILDREN|CONTAINER|LVALUE"), std::string::npos) << text;
    EXPECT_EQ(kid(kid(loop, 1), 0)->o_type, OP_AND);
    // The loop is an ordinary while loop whose condition is the iter op: each pass steps to the
    // next item, and a false result ends the loop.
    EXPECT_EQ(kid(kid(kid(loop, 1), 0), 0)->o_type, OP_ITER);
    op_destroy(stmt);

    OP *plain = op_new_foreach(0, nullptr, 5, nullptr, list_of(int_const(1), int_const(2)), scalar_var("b"), nullptr);
    OP *plain_entry = kid(kid(plain, 1), 0);
    EXPECT_FALSE(plain_entry->o_flags & OPF_EXTRA_OPERAND);
    EXPECT_EQ(plain_entry->o_target, 0u);
    op_destroy(plain);

    OP *bad = int_const(1), *list = array_var("i");
    EXPECT_EQ(fatal_message_of([&] { op_new_foreach(0, nullptr, 1, bad, list, nullptr, nullptr); })
                  .rfind("Can't use constant item for loop variable", 0),
              0u);
    op_destroy(bad);
    op_destroy(list);
}

TEST_F(Construct, OperationMaskRefusesOpsOnEveryPath) {
    std::vector<U8> mask(MAXO, 0);
    mask[OP_AND] = 1;
    mask[OP_TIME] = 1;
    mask[OP_ENTERLOOP] = 1;
    op_mask = mask.data();
    OP *a = scalar_var("a");
    OP *b = scalar_var("b");
    EXPECT_EQ(fatal_message_of([&] { op_new_logical(OP_AND, 0, a, b); }).rfind("logical and trapped by operation mask", 0), 0u);
    // The refused constructor had already linked `b` behind `a`. Cutting the link lets the two be
    // destroyed as separate trees.
    a->o_sibling = nullptr;
    op_destroy(a);
    op_destroy(b);
    EXPECT_EQ(fatal_message_of([] { op_new(OP_TIME, 0); }).rfind("time trapped by operation mask", 0), 0u);
    OP *body = scalar_var("c");
    EXPECT_EQ(fatal_message_of([&] { op_new_while(0, 1, nullptr, nullptr, body, nullptr); })
                  .rfind("loop entry trapped by operation mask", 0),
              0u);
    op_destroy(body);
    // The mask points into a local vector, so it is dropped before the vector goes out of scope at
    // the end of the test.
    op_mask = nullptr;
}

TEST_F(Construct, LoopExitsHoldTheirLabel) {
    OP *o = op_new_loopexit(OP_LAST, str_const("OUTER"));
    // A constant label is turned into a plain string held by the op itself. A computed target
    // stays as an operand, which OPF_EXTRA_OPERAND marks below.
    EXPECT_STREQ(pvop(o)->o_pv, "OUTER");
    EXPECT_TRUE(compile_hints & HINTS_NEEDS_SCOPE);
    op_destroy(o);
    OP *computed = op_new_loopexit(OP_GOTO, scalar_var("target"));
    EXPECT_EQ(computed->o_type, OP_GOTO);
    EXPECT_TRUE(computed->o_flags & OPF_EXTRA_OPERAND);
    op_destroy(computed);
}

TEST_F(Construct, SubscriptOnANonElementIsAnError) {
    dowarn = true;
    OP *h = hash_var("h");
    std::string err = stderr_of([&] { op_subscript_check(h); });
    EXPECT_NE(err.find("Can't use subscript on associative array deref"), std::string::npos) << err;
    EXPECT_NE(err.find("(Did you mean $ or @ instead of %?)"), std::string::npos) << err;
    op_destroy(h);
}

TEST_F(Construct, PackageStatementSwitchesUntilTheScopeEnds) {
    I32 floor = save_index;
    op_set_package(str_const("Some::Pkg"));
    EXPECT_STREQ(SvPVX(cur_package_name), "Some::Pkg");
    // The lookup is told not to create the package, so a match proves that `op_set_package` had
    // already made it.
    EXPECT_EQ(cur_package, gv_stashpv("Some::Pkg", false));
    // The old package and its name were put on the save stack, so unwinding to the earlier floor
    // restores both. The fixture's own floor lies at or below this one.
    leave_scope(floor);
    EXPECT_EQ(cur_package, main_package);
    EXPECT_STREQ(SvPVX(cur_package_name), "main");
}

}  // namespace
