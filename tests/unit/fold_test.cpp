// Constant folding, integer variants, constant lists and the peephole pass:
// trees before and after, and the chains the pass leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "compiler/check.h"
#include "compiler/fold.h"
#include "compiler/peephole.h"
#include "compile_fixture.h"
#include "driver/interp.h"
#include "op_shapes.h"
#include "runtime/pp.h"
#include "support.h"
#include "values/av.h"

namespace {

// Builds small op trees by hand and compares their text shape or run order with what folding and
// the peephole pass should leave. Folding tests go through binary, which gives a new operator a
// local run function, has it checked and folds it at once. Peephole tests wrap statements with
// finish_body, which threads the tree, runs the pass and returns the first op to run. The tests
// steer shared compiler state such as compile_hints, compiling_statement, syntax_errors and
// dowarn, so those must be set before the ops that depend on them are built.
class Fold : public CompileFixture {};

// Floating arithmetic standing in for the numeric run functions, which
// this test must not depend on; folding runs whatever the record names.
template <NV (*compute)(NV, NV)>
OP *float_operator() {
    // Popping the right operand leaves the left one on top of the stack. set_top_and_next then
    // overwrites that slot with the target, so two operands become one result. Popping both would
    // leave the stack one short.
    NV right = sv_2nv(pop_value());
    NV left = sv_2nv(stack_at(0));
    SV *target = op_target();
    sv_setnv(target, compute(left, right));
    return set_top_and_next(target);
}
NV add(NV a, NV b) { return a + b; }
NV multiply(NV a, NV b) { return a * b; }
NV power(NV a, NV b) { return std::pow(a, b); }
OP *divide() {
    // The divisor is looked at while still on the stack, before anything is popped. With a zero
    // there the function returns what die_op gives and never reaches the division.
    if (sv_2nv(stack_at(0)) == 0) return die_op("Illegal division by zero");
    NV right = sv_2nv(pop_value());
    SV *target = op_target();
    sv_setnv(target, sv_2nv(stack_at(0)) / right);
    return set_top_and_next(target);
}
OP *concat() {
    SV *right = pop_value();
    SV *target = op_target();
    // The left text is copied into the target first and the right appended to it, so neither
    // operand is changed. For 'a' and 'b' the target goes from "a" to "ab".
    sv_setsv(target, stack_at(0));
    sv_catsv(target, right);
    return set_top_and_next(target);
}

run_fn stand_in(unsigned type) {
    switch (type) {
    case OP_ADD: return float_operator<add>;
    case OP_MULTIPLY: return float_operator<multiply>;
    case OP_POW: return float_operator<power>;
    case OP_DIVIDE: return divide;
    case OP_CONCAT: return concat;
    }
    return op_run[type];
}

// op_new_binary with a stand-in run function on the new record.
OP *binary(unsigned type, OP *left, OP *right) {
    op_binary *o = op_alloc_record<op_binary>(type);
    o->o_run = stand_in(type);
    o->o_flags = OPF_CHILDREN;
    o->o_private = 2;
    o->o_first = left;
    left->o_sibling = right;
    o->o_last = right;
    OP *checked = op_check[type](o);
    // A check may hand back an op that already has a successor in a chain. That one is returned as
    // it is, and only an unlinked result goes on to op_fold.
    if (checked->o_next) return checked;
    return op_fold(checked);
}

// ---------------------------------------------------------------- folding

TEST_F(Fold, ConstantOperatorsBecomeConstants) {
    // Operands are built before their parent, so folding works from the inside out: in 2 * 3 + 1
    // the product is already the constant 6 when the addition is built, and 6 + 1 gives const=7.
    // The last row has a variable operand and must stay a concat.
    expect_shapes({
        {"2 * 3 + 1", [] { return binary(OP_ADD, binary(OP_MULTIPLY, int_const(2), int_const(3)), int_const(1)); },
         "const=7"},
        {"10 / 4", [] { return binary(OP_DIVIDE, int_const(10), int_const(4)); }, "const=2.5"},
        {"6 / 3", [] { return binary(OP_DIVIDE, int_const(6), int_const(3)); }, "const=2"},
        {"2 ** 0.5", [] { return binary(OP_POW, int_const(2), num_const(0.5)); }, "const=1.4142135623730951"},
        {"2 ** 53", [] { return binary(OP_POW, int_const(2), int_const(53)); }, "const=9007199254740992"},
        {"2 ** 64", [] { return binary(OP_POW, int_const(2), int_const(64)); }, "const=1.8446744073709552e+19"},
        {"'a' . 'b'", [] { return binary(OP_CONCAT, str_const("a"), str_const("b")); }, "const=\"ab\""},
        {"!1", [] { return op_new_unary(OP_NOT, 0, int_const(1)); }, "const=\"\""},
        {"'a' . $x", [] { return binary(OP_CONCAT, str_const("a"), scalar_var("x")); }, "concat(const=\"a\",rv2sv(gv=x))"},
    }, [](OP *o, const char *code) {
        // A folded constant has to be read-only, since the same value is handed out each time the
        // op runs. The row that stays an operator is skipped here.
        if (o->o_type == OP_CONST) {
            EXPECT_TRUE(SvREADONLY(svop(o)->o_sv)) << code;
        }
    });
}

// Folding runs the operator during compilation on the interpreter's own stacks. The value, mark
// and temporaries stacks must therefore end where they began, or the code being compiled around it
// would find stray entries.
TEST_F(Fold, FoldingKeepsThePadAndStacksBalanced) {
    SV **sp = stack_sp;
    I32 *marks = markstack_ptr;
    I32 temps = temps_top;
    OP *o = binary(OP_ADD, int_const(1), int_const(2));
    EXPECT_EQ(stack_sp, sp);
    EXPECT_EQ(markstack_ptr, marks);
    EXPECT_EQ(temps_top, temps);
    // the result was the folded op's target: the slot got a fresh value
    SV *value = svop(o)->o_sv;
    // The comparison is by address. If a pad slot still held the constant's value, a later op
    // using that slot as its target would write over the constant.
    for (I32 i = 1; i <= av_len(compile_pad); ++i) EXPECT_NE(curpad[i], value);
    op_destroy(o);
}

TEST_F(Fold, OpsWithoutARunFunctionAreLeftForRunTime) {
    op_binary *o = op_alloc_record<op_binary>(OP_ADD);
    o->o_run = op_default_run(OP_ADD);
    o->o_flags = OPF_CHILDREN;
    o->o_first = num_const(1.5);
    o->o_first->o_sibling = o->o_last = num_const(2.5);
    OP *result = op_fold(o);
    EXPECT_EQ(shape(result), "add(const=1.5,const=2.5)");
    op_destroy(result);

    syntax_errors = 1;  // nothing runs once the program is known to be wrong
    result = binary(OP_ADD, int_const(1), int_const(2));
    EXPECT_NE(result->o_type, OP_CONST);
    op_destroy(result);
}

// Folding really executes the division, so the error is raised while the tree is being built. The
// message takes its line from compiling_statement, which is why st_line is set to 4 first.
TEST_F(Fold, DivisionByZeroIsACompileTimeError) {
    I32 saved = runlevel;
    runlevel = 1;  // compiling inside a running program (a string eval)
    compiling_statement.st_line = 4;
    std::string message = fatal_message_of([] { binary(OP_DIVIDE, int_const(1), int_const(0)); });
    runlevel = saved;
    // The expected text is 24 characters long. Comparing just that prefix leaves the file and line
    // that follow it to the next check.
    EXPECT_EQ(message.substr(0, 24), "Illegal division by zero") << message;
    EXPECT_NE(message.find(" line 4"), std::string::npos) << message;
}

// The integer form is expected under the integer hint, or when both operands are known to be
// integers, as with length($s) and 1. A plain variable, the result of hex or the constant 0.5 is
// enough to keep the general operator. Each row contains a variable, so none of them folds to a
// constant.
TEST_F(Fold, IntegerVariants) {
    struct row {
        const char *code;
        int hints;
        std::function<OP *()> build;
        unsigned type;
    } rows[] = {
        {"use integer; $x + $y", HINTS_USE_INTEGER, [] { return binary(OP_ADD, scalar_var("x"), scalar_var("y")); },
         OP_I_ADD},
        {"use integer; $x / 2", HINTS_USE_INTEGER, [] { return binary(OP_DIVIDE, scalar_var("x"), int_const(2)); },
         OP_I_DIVIDE},
        {"length($s) + 1", 0, [] { return binary(OP_ADD, op_new_unary(OP_LENGTH, 0, scalar_var("s")), int_const(1)); },
         OP_I_ADD},
        {"-1 + length($s)", 0, [] { return binary(OP_ADD, int_const(-1), op_new_unary(OP_LENGTH, 0, scalar_var("s"))); },
         OP_I_ADD},
        {"$x + 1", 0, [] { return binary(OP_ADD, scalar_var("x"), int_const(1)); }, OP_ADD},
        {"$i < 10", 0, [] { return op_new_binary(OP_LT, 0, scalar_var("i"), int_const(10)); }, OP_LT},
        {"10 > $i", 0, [] { return op_new_binary(OP_GT, 0, int_const(10), scalar_var("i")); }, OP_GT},
        {"$x / 2", 0, [] { return binary(OP_DIVIDE, scalar_var("x"), int_const(2)); }, OP_DIVIDE},
        {"hex($s) + 1", 0, [] { return binary(OP_ADD, op_new_unary(OP_HEX, 0, scalar_var("s")), int_const(1)); }, OP_ADD},
        {"length($s) + 0.5", 0,
         [] { return binary(OP_ADD, op_new_unary(OP_LENGTH, 0, scalar_var("s")), num_const(0.5)); }, OP_ADD},
    };
    for (const row &r : rows) {
        // The variant is picked while the op is built, so the hints must be in place before build
        // runs.
        compile_hints = r.hints;
        OP *o = r.build();
        // Comparing names instead of type numbers makes a failure readable.
        EXPECT_EQ(op_name_text(o->o_type), std::string(op_name_text(r.type))) << r.code;
        op_destroy(o);
    }
}

TEST_F(Fold, ConstantRangeInListContextIsExpandedOnce) {
    OP *o = ctx_list(op_new_range(0, int_const(1), int_const(3)));
    ASSERT_EQ(shape(o), "rv2av(const=REF)");
    // The range has become one constant reference to an array, read through rv2av, so running the
    // code again does not count from 1 to 3 again. av_len gives the highest index, which is 2 for
    // three elements.
    AV *elements = SvRV(svop(kid_at(o, 0))->o_sv);
    ASSERT_EQ(av_len(elements), 2);
    for (I32 i = 0; i <= 2; ++i) EXPECT_EQ(SvIV(*av_fetch(elements, i, 0)), i + 1);
    EXPECT_EQ(chain(o->o_next, o), "const rv2av");
    op_destroy(o);

    // a range longer than the stack has room for: the stack grows (and
    // moves) while the range is expanded
    const IV count = 60000;
    // The depth is kept as an offset from stack_base. A saved pointer would be useless once the
    // stack has moved to a larger block.
    ptrdiff_t depth = stack_sp - stack_base;
    o = ctx_list(op_new_range(0, int_const(1), int_const(count)));
    ASSERT_EQ(shape(o), "rv2av(const=REF)");
    elements = SvRV(svop(kid_at(o, 0))->o_sv);
    ASSERT_EQ(av_len(elements), count - 1);
    EXPECT_EQ(SvIV(*av_fetch(elements, static_cast<I32>(count - 1), 0)), count);
    EXPECT_EQ(stack_sp - stack_base, depth);
    op_destroy(o);

    // With a variable bound the elements cannot be known yet, so the range operator stays, as a
    // flop under a null op.
    o = ctx_list(op_new_range(0, scalar_var("a"), int_const(3)));
    EXPECT_EQ(o->o_type, OP_NULL);
    EXPECT_EQ(kid_at(o, 0)->o_type, OP_FLOP);
    op_destroy(o);
}

// ---------------------------------------------------------------- peephole

// Finishes a statement sequence as a code body and runs the pass over it;
// returns the start of its chain.
OP *finish_body(OP *seq, OP **root) {
    *root = op_new_unary(OP_LEAVEEVAL, 0, seq);
    // op_thread links the ops in run order and returns the first. Clearing the root's o_next
    // afterwards ends the chain at leaveeval, which the loops in these tests rely on to stop. The
    // caller gets the whole tree through root and must destroy it.
    OP *start = op_thread(*root);
    (*root)->o_next = nullptr;
    op_peephole(start);
    return start;
}

OP *statements(std::initializer_list<OP *> exprs) {
    OP *seq = nullptr;
    // The first round passes a null sequence, which list_concat accepts as empty. Each expression
    // gets its own statement op, shown as nextstate in the chains.
    for (OP *e : exprs) seq = list_concat(OP_LINESEQ, seq, op_new_statement(0, nullptr, e));
    return seq;
}

// Reading $x becomes gvsv, and reading element 3 becomes a single aelemfast. Index 256, index -1
// and an element used as an lvalue keep the full gv, rv2av, const, aelem sequence.
TEST_F(Fold, GlobAccessIsFused) {
    OP *root;
    OP *start = finish_body(statements({scalar_var("x"), element_of("a", int_const(3)), element_of("a", int_const(256)),
                                        element_of("a", int_const(-1)),
                                        ctx_lvalue(element_of("a", int_const(1)), 0)}),
                            &root);
    EXPECT_EQ(chain(start), "nextstate gvsv nextstate aelemfast nextstate gv rv2av const aelem nextstate gv rv2av "
                            "const aelem nextstate gv rv2av const aelem leaveeval");
    OP *fast = start;
    while (fast && fast->o_type != OP_AELEMFAST) fast = fast->o_next;
    ASSERT_TRUE(fast);
    // The fused op has no constant operand left, so the index travels in o_private. It names the
    // glob directly, and that glob must already have an array.
    EXPECT_EQ(fast->o_private, 3);
    EXPECT_TRUE(GvAV(gvop(fast)->o_gv));
    op_destroy(root);
}

// The pass runs after all statements are built, so it has to use the base stored in each statement
// and not the current one. Subscript 1 gives 1 - 1 = 0 under the first statement and 1 - 0 = 1
// under the second. Using the final base of 5 would give -4.
TEST_F(Fold, ConstantSubscriptsUseTheIndexBaseOfTheirStatement) {
    compiling_statement.st_index_base = 1;
    OP *first = op_new_statement(0, nullptr, element_of("b", int_const(1)));
    compiling_statement.st_index_base = 0;
    OP *second = op_new_statement(0, nullptr, element_of("b", int_const(1)));
    compiling_statement.st_index_base = 5;  // what is in force at the end of the file
    OP *root;
    OP *start = finish_body(list_concat(OP_LINESEQ, first, second), &root);
    // compiling_statement is global, so the base goes back to 0 before anything else is compiled.
    compiling_statement.st_index_base = 0;
    std::string indexes;
    for (OP *o = start; o; o = o->o_next)
        if (o->o_type == OP_AELEMFAST) indexes += std::to_string(o->o_private) + " ";
    EXPECT_EQ(indexes, "0 1 ");
    op_destroy(root);
}

TEST_F(Fold, OpsThatDoNothingLeaveTheChain) {
    OP *root;
    OP *joined = op_new_listop(OP_JOIN, 0, list_append(OP_LIST, str_const("-"), array_var("a")));
    OP *start = finish_body(statements({op_new_listop(OP_STRINGIFY, 0, joined),
                                        op_new_unary(OP_SCALAR, 0, scalar_var("s")),
                                        op_new_listop(OP_PUSH, 0, list_append(OP_LIST, array_var("a"), ctx_list(op_new(OP_STUB, 0)))),
                                        op_new(OP_STUB, 0)}),
                            &root);
    // the stringify after join, the scalar wrapper and the stub in a list
    // are gone; a stub standing for a value stays
    EXPECT_EQ(chain(start), "nextstate pushmark const gv rv2av join nextstate gvsv nextstate pushmark gv rv2av push "
                            "nextstate stub leaveeval");
    // The pass numbers the ops it visits, so a zero here would be an op in the chain that it
    // missed.
    for (OP *o = start; o; o = o->o_next) EXPECT_NE(o->o_seq, 0) << op_name_text(o->o_type);
    op_destroy(root);
}

TEST_F(Fold, BranchesAreOptimisedAndEachOpVisitedOnce) {
    OP *root;
    OP *start = finish_body(statements({op_new_logical(OP_AND, 0, scalar_var("a"), scalar_var("b")),
                                        op_new_cond(0, scalar_var("c"), scalar_var("t"), scalar_var("f"))}),
                            &root);
    // This chain follows o_next alone, so it shows the path where the right side of the and is
    // skipped, and neither arm of the condition. Those are reached through o_other, o_true and
    // o_false, and need optimising as well.
    EXPECT_EQ(chain(start), "nextstate gvsv and nextstate gvsv cond_expr leaveeval");
    OP *logical = start->o_next->o_next;
    EXPECT_EQ(chain(logop(logical)->o_other), "gvsv nextstate gvsv cond_expr leaveeval");
    OP *cond = logical->o_next->o_next->o_next;
    ASSERT_EQ(cond->o_type, OP_COND_EXPR);
    EXPECT_EQ(chain(condop(cond)->o_true), "gvsv leaveeval");
    EXPECT_EQ(chain(condop(cond)->o_false), "gvsv leaveeval");

    // a finished chain is not walked again
    U16 next = op_seq_next;
    // Ops that already have a number stop the walk, so the second run hands out no new ones and
    // op_seq_next stays put.
    op_peephole(start);
    EXPECT_EQ(op_seq_next, next);
    op_destroy(root);
}

// Each statement adds a branch through o_other. A pass that called itself for each branch and then
// for the rest of the chain would nest 30000 levels deep and could exhaust the C++ stack.
TEST_F(Fold, LongChainsOfBranchesNeedNoDeepRecursion) {
    OP *seq = nullptr;
    for (int i = 0; i < 30000; ++i)
        seq = list_concat(OP_LINESEQ, seq,
                          op_new_statement(0, nullptr, op_new_logical(OP_OR, 0, scalar_var("a"), scalar_var("b"))));
    OP *root;
    OP *start = finish_body(seq, &root);
    int gvsv = 0;
    for (OP *o = start; o; o = o->o_next) gvsv += o->o_type == OP_GVSV;
    // The count is one per statement, for the left operand. The right operands hang off o_other,
    // outside the o_next chain, so they do not make it 60000.
    EXPECT_EQ(gvsv, 30000);
    op_destroy(root);
}

TEST_F(Fold, CodeAfterExecIsReported) {
    dowarn = true;
    OP *root;
    compiling_statement.st_line = 1;
    OP *exec = op_new_statement(0, nullptr, op_new_listop(OP_EXEC, 0, str_const("ls")));
    compiling_statement.st_line = 2;
    OP *after = op_new_statement(0, nullptr, scalar_var("x"));
    std::string err = stderr_of([&] { finish_body(list_concat(OP_LINESEQ, exec, after), &root); });
    EXPECT_NE(err.find("Statement unlikely to be reached at "), std::string::npos) << err;
    EXPECT_NE(err.find(" line 2.\n(Maybe you meant system() when you said exec()?)\n"), std::string::npos) << err;
    op_destroy(root);

    exec = op_new_statement(0, nullptr, op_new_listop(OP_EXEC, 0, str_const("ls")));
    // A die straight after exec is the usual way to handle a failed exec, so it must bring no
    // warning.
    after = op_new_statement(0, nullptr, op_new_listop(OP_DIE, 0, nullptr));
    err = stderr_of([&] { finish_body(list_concat(OP_LINESEQ, exec, after), &root); });
    EXPECT_EQ(err, "");
    op_destroy(root);
}

}  // namespace
