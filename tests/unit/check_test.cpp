// Check routines, through the constructors the grammar calls: operand
// class checks and their messages, defaults, barewords made handles or
// aggregates, single-operand variants, prototypes of sub calls, and the
// routines that rebuild an op (eval blocks, split, sort/grep blocks).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "compiler/check.h"
#include "compiler/pad.h"
#include "compile_fixture.h"
#include "driver/interp.h"
#include "op_shapes.h"
#include "support.h"
#include "values/av.h"

namespace {

class Check : public CompileFixture {};

// Appends the operands in order into one list op. Trailing operands left out are null and add
// nothing, so list_of(a) and list_of(a, b) work alike.
OP *list_of(OP *a, OP *b = nullptr, OP *c = nullptr, OP *d = nullptr) {
    return list_append(OP_LIST, list_append(OP_LIST, list_append(OP_LIST, a, b), c), d);
}

// Does nothing, since the tests compile calls to these subs but don't run them.
void native_body(CV *) {}

// A sub `main::<name>` with the given prototype.
void declare_sub(const char *name, const char *proto) {
    // The prototype is kept as the string value of the code value itself. SvLEN counts the
    // terminating zero and SvCUR doesn't: for "$$" they are 3 and 2. dup_string gives the value
    // its own buffer instead of the caller's literal.
    CV *cv = newXS(name, native_body, __FILE__);
    STRLEN len = std::strlen(proto);
    SvPVX(cv) = dup_string(proto);
    SvCUR(cv) = len;
    SvLEN(cv) = len + 1;
    SvPOK_on(cv);
}

// `name(ARGS)` or `&name(ARGS)`, as the grammar builds a call.
OP *call(const char *name, OP *args, bool ampersand = false) {
    // The sub to call goes last in the list, after its arguments, and OPF_EXTRA_OPERAND tells the
    // check that it is there. The ampersand flag is shifted by 8 because the private flags travel
    // in the byte above the ordinary ones.
    OP *code = ctx_scalar(deref_cv(ampersand ? OPP_AMPERSAND << 8 : 0, op_new_gv(OP_GV, 0, glob_named(name, SVt_CODE))));
    return op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, list_append(OP_LIST, args, code));
}

// A bare match op for the first operand of split, whose check turns it into pushre.
OP *pattern() { return op_new_pattern(OP_MATCH, 0); }

// ---------------------------------------------------------------- messages

TEST_F(Check, OperandMistakesAreReportedAsSyntaxErrors) {
    declare_sub("f2", "$$");
    // The backslash is doubled for C++, so the stored prototype is the two characters \@, which
    // asks for an array passed by reference.
    declare_sub("takes_array", "\\@");
    declare_sub("takes_block", "&");
    // Building is deferred to a function so that the report, printed during construction, falls
    // inside the stderr capture. The code text only labels failures.
    struct row {
        const char *code;
        std::function<OP *()> build;
        const char *message;
    } rows[] = {
        {"push $x, 1", [] { return op_new_listop(OP_PUSH, 0, list_of(scalar_var("x"), int_const(1))); },
         "Type of arg 1 to push must be array (not scalar deref)"},
        {"keys $x", [] { return op_new_unary(OP_KEYS, 0, scalar_var("x")); },
         "Type of arg 1 to keys must be hash (not scalar deref)"},
        {"atan2(1)", [] { return op_new_listop(OP_ATAN2, 0, int_const(1)); }, "Not enough arguments for atan2"},
        {"split /,/, $s, 3, 4",
         [] { return op_new_listop(OP_SPLIT, 0, list_of(pattern(), scalar_var("s"), int_const(3), int_const(4))); },
         "Too many arguments for split"},
        {"open FH \"f\"", [] { return op_new_listop(OP_OPEN, OPF_EXTRA_OPERAND, list_of(bareword("FH"), str_const("f"))); },
         "Missing comma after first argument to open function"},
        {"f2(1)", [] { return call("f2", int_const(1)); }, "Not enough arguments for main::f2"},
        {"f2(1, 2, 3)", [] { return call("f2", list_of(int_const(1), int_const(2), int_const(3))); },
         "Too many arguments for main::f2"},
        {"takes_array($x)", [] { return call("takes_array", scalar_var("x")); },
         "Type of arg 1 to main::takes_array must be array (not scalar deref)"},
        {"takes_block(1)", [] { return call("takes_block", int_const(1)); },
         "Type of arg 1 to main::takes_block must be block (not constant item)"},
    };
    for (const row &r : rows) {
        // Reset for every row, so the check for exactly 1 also catches a mistake that is reported
        // twice. The constructors return an op even after a mistake, and it still has to be
        // destroyed.
        syntax_errors = 0;
        OP *o = nullptr;
        std::string err = stderr_of([&] { o = r.build(); });
        EXPECT_NE(err.find(r.message), std::string::npos) << r.code << ": " << err;
        EXPECT_EQ(syntax_errors, 1) << r.code;
        op_destroy(o);
    }
}

// The counterpart of the table above: stderr must stay empty, so a mere warning fails the test
// too. The second call passes one argument to a sub that takes two, which is accepted only because
// of the ampersand.
TEST_F(Check, WellFormedCallsPassWithoutReports) {
    declare_sub("f2b", "$$");
    syntax_errors = 0;
    std::string err = stderr_of([] {
        op_destroy(call("f2b", list_of(int_const(1), int_const(2))));
        op_destroy(call("f2b", int_const(1), true));  // &f(...) bypasses the prototype
        op_destroy(op_new_listop(OP_ATAN2, 0, list_of(int_const(1), int_const(2))));
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(syntax_errors, 0);
}

// These mistakes die inside the constructor instead of adding to syntax_errors, so no op comes
// back to be destroyed.
TEST_F(Check, FatalOperandErrors) {
    declare_sub("bad_proto", "q");
    EXPECT_NE(fatal_message_of([] { op_new_unary(OP_DELETE, 0, scalar_var("x")); })
                  .find("delete argument is not a HASH element"),
              std::string::npos);
    EXPECT_NE(fatal_message_of([] { call("bad_proto", int_const(1)); }).find("Malformed prototype for main::bad_proto: q"),
              std::string::npos);
}

// ---------------------------------------------------------------- defaults and barewords

TEST_F(Check, MissingOperandsGetTheirDefaults) {
    // In these shapes rv2sv(gv=_) is $_ and rv2av(gv=ARGV) is @ARGV. An OP_STUB operand stands for
    // empty parentheses, as in getc(). split fills in up to three operands: the pattern, $_ and a
    // limit of 0.
    expect_shapes({
        {"length", [] { return op_new(OP_LENGTH, 0); }, "length(rv2sv(gv=_))"},
        {"-e", [] { return op_new(OP_FTIS, 0); }, "ftis(rv2sv(gv=_))"},
        {"shift", [] { return op_new(OP_SHIFT, 0); }, "shift(rv2av(gv=ARGV))"},
        {"eval", [] { return op_new(OP_ENTEREVAL, 0); }, "entereval(rv2sv(gv=_))"},
        {"print", [] { return op_new_listop(OP_PRINT, 0, nullptr); }, "print(pushmark,rv2sv(gv=_))"},
        {"print FH", [] { return op_new_listop(OP_PRINT, 0, bareword("FH")); },
         "print(pushmark,rv2gv(gv=FH),rv2sv(gv=_))"},
        {"getc()", [] { return op_new_unary(OP_GETC, 0, op_new(OP_STUB, 0)); }, "getc(gv=ARGV)"},
        {"split /,/", [] { return op_new_listop(OP_SPLIT, 0, pattern()); }, "split(pushre,rv2sv(gv=_),const=0)"},
        {"split", [] { return op_new_listop(OP_SPLIT, 0, nullptr); }, "split(pushre,rv2sv(gv=_),const=0)"},
    });
}

TEST_F(Check, DefaultsThatDependOnWhereTheyAreCompiled) {
    // A nonzero start line marks code inside a sub, where shift defaults to @_; the previous test
    // gets @ARGV outside one. It is global, so it goes back to 0 before the next case.
    sub_start_line = 3;  // inside a sub body
    OP *o = op_new(OP_SHIFT, 0);
    EXPECT_EQ(shape(o), "shift(rv2av(gv=_))");
    op_destroy(o);
    sub_start_line = 0;

    // The terminal test defaults to STDIN rather than $_. The op carries the glob itself, marked
    // by OPF_CONTAINER, instead of having a child that yields it.
    o = op_new(OP_FTTTY, 0);
    ASSERT_EQ(o->o_type, OP_FTTTY);
    EXPECT_TRUE(o->o_flags & OPF_CONTAINER);
    EXPECT_STREQ(GvNAME(gvop(o)->o_gv), "STDIN");
    op_destroy(o);

    // A string eval copies the hints in force where it was compiled into o_target.
    // HINTS_NEEDS_SCOPE is expected as well, although only the strict refs hint is set here.
    compile_hints = HINTS_STRICT_REFS;
    o = op_new(OP_ENTEREVAL, 0);
    EXPECT_EQ(o->o_target, static_cast<U32>(HINTS_STRICT_REFS | HINTS_NEEDS_SCOPE));
    op_destroy(o);

    o = op_new_unary(OP_EOF, 0, op_new(OP_STUB, 0));
    EXPECT_TRUE(o->o_flags & OPF_VARIANT);  // the files of @ARGV
    op_destroy(o);

    // split without a pattern splits on white space, leading blanks skipped
    o = op_new_listop(OP_SPLIT, 0, nullptr);
    EXPECT_TRUE(pmop(kid_at(o, 0))->pm_flags & PM_SKIP_LEADING);
    op_destroy(o);
}

TEST_F(Check, BarewordsBecomeHandlesOrAggregates) {
    // Missing sigils are warnings, so they have to be switched on. The ops are nevertheless built
    // as if @FOO and %H had been written.
    dowarn = true;
    OP *o = nullptr;
    std::string err = stderr_of([&] { o = op_new_listop(OP_PUSH, 0, list_of(bareword("FOO"), int_const(1))); });
    EXPECT_NE(err.find("Array @FOO missing the @ in argument 1 of push()"), std::string::npos) << err;
    EXPECT_EQ(shape(o), "push(pushmark,rv2av(gv=FOO),const=1)");
    op_destroy(o);

    err = stderr_of([&] { o = op_new_unary(OP_KEYS, 0, bareword("H")); });
    EXPECT_NE(err.find("Hash %H missing the % in argument 1 of keys()"), std::string::npos) << err;
    EXPECT_EQ(shape(o), "keys(rv2hv(gv=H))");
    op_destroy(o);

    // a handle operand: a bareword names the glob, anything else is dereferenced
    o = op_new_unary(OP_CLOSE, 0, bareword("LOG"));
    EXPECT_EQ(shape(o), "close(gv=LOG)");
    // The check also gives the named glob its I/O part, so it is there before anything opens the
    // handle.
    EXPECT_TRUE(GvIO(gvop(kid_at(o, 0))->o_gv));
    op_destroy(o);
    o = op_new_unary(OP_CLOSE, 0, scalar_var("fh"));
    EXPECT_EQ(shape(o), "close(rv2gv(rv2sv(gv=fh)))");
    op_destroy(o);

    // The bareword is folded into the file test: the glob sits in the op, so OPF_CHILDREN must be
    // clear and there are no kids to walk.
    o = op_new_unary(OP_FTFILE, 0, bareword("IN"));
    ASSERT_EQ(o->o_type, OP_FTFILE);
    EXPECT_TRUE(o->o_flags & OPF_CONTAINER);
    EXPECT_FALSE(o->o_flags & OPF_CHILDREN);
    op_destroy(o);

    // a dereferenced name refers to its glob directly
    o = op_new_unary(OP_RV2SV, 0, str_const("name"));
    EXPECT_EQ(shape(o), "rv2sv(gv=name)");
    op_destroy(o);

    // Each :: of the module name becomes a slash and .vm is added, so Foo::Bar::Baz is looked up
    // as Foo/Bar/Baz.vm.
    o = op_new_unary(OP_REQUIRE, 0, bareword("Foo::Bar::Baz"));
    EXPECT_EQ(shape(o), "require(const=\"Foo/Bar/Baz.vm\")");
    op_destroy(o);
}

// ---------------------------------------------------------------- variants and rebuilt ops

TEST_F(Check, ScalarOperandsSelectTheSingleOperandVariant) {
    // A single scalar operand picks the variant that needs no pushmark. An array is one operand
    // too, but may yield several values, so chop(@a) and \@a keep the general op and its mark.
    // Operands left out default to $_ and therefore also end as the scalar variant. select changes
    // to sselect because it has four operands.
    expect_shapes({
        {"chop($x)", [] { return op_new_unary(OP_CHOP, 0, scalar_var("x")); }, "schop(ex-list(rv2sv(gv=x)))"},
        {"chop(@a)", [] { return op_new_unary(OP_CHOP, 0, array_var("a")); }, "chop(ex-list(pushmark,rv2av(gv=a)))"},
        {"chop($x, $y)", [] { return op_new_unary(OP_CHOP, 0, list_of(scalar_var("x"), scalar_var("y"))); },
         "chop(ex-list(pushmark,rv2sv(gv=x),rv2sv(gv=y)))"},
        {"chop", [] { return op_new(OP_CHOP, 0); }, "schop(rv2sv(gv=_))"},
        {"chomp()", [] { return op_new_unary(OP_CHOMP, 0, op_new_list(OP_LIST, 0, nullptr, nullptr)); },
         "schomp(ex-list(rv2sv(gv=_)))"},
        {"\\$x", [] { return op_new_unary(OP_REFGEN, 0, scalar_var("x")); }, "srefgen(ex-list(rv2sv(gv=x)))"},
        {"\\@a", [] { return op_new_unary(OP_REFGEN, 0, array_var("a")); }, "refgen(ex-list(pushmark,rv2av(gv=a)))"},
        {"select(undef, undef, undef, 0.25)",
         [] { return op_new_listop(OP_SELECT, 0, list_of(op_new(OP_UNDEF, 0), op_new(OP_UNDEF, 0), op_new(OP_UNDEF, 0), num_const(0.25))); },
         "sselect(ex-pushmark,undef,undef,undef,const=0.25)"},
    });
}

TEST_F(Check, PrototypesShapeTheArguments) {
    // Taken apart, this prototype asks for an array by reference and then one scalar, so only the
    // first argument is wrapped in refgen.
    declare_sub("by_ref", "\\@$");
    declare_sub("by_glob", "*");
    declare_sub("optional", "$;$");
    OP *o = call("by_ref", list_of(array_var("a"), scalar_var("n")));
    // the array goes by reference; the call names its sub without a lookup
    EXPECT_EQ(shape(kid_at(o, 0)),
              "ex-list(pushmark,refgen(ex-list(pushmark,rv2av(gv=a))),rv2sv(gv=n),ex-rv2cv(gv=by_ref))");
    op_destroy(o);

    o = call("by_glob", bareword("STDERR"));
    // The inner kid_at picks the argument list and the outer one its entry 1, because entry 0 is
    // the pushmark. The bareword becomes a glob, passed by reference.
    EXPECT_EQ(shape(kid_at(kid_at(o, 0), 1)), "srefgen(ex-list(rv2gv(gv=STDERR)))");
    op_destroy(o);

    // Whatever follows the semicolon in "$;$" may be left out, so one argument is enough here,
    // while "$$" reports the same call as an error.
    syntax_errors = 0;
    o = call("optional", int_const(1));
    EXPECT_EQ(syntax_errors, 0);
    op_destroy(o);
}

// Given a statement instead of a string, the eval check replaces the op it was asked for: the
// result is a leavetry with entertry put in front of the statement's ops. entertry's o_other leads
// to the leavetry, the place to go on from when the block is left early.
TEST_F(Check, EvalBlockBecomesATryBlock) {
    OP *seq = op_new_statement(0, nullptr, scalar_var("x"));
    OP *o = op_new_unary(OP_ENTEREVAL, 0, seq);
    ASSERT_EQ(o->o_type, OP_LEAVETRY);
    OP *enter = kid_at(o, 0);
    ASSERT_EQ(enter->o_type, OP_ENTERTRY);
    EXPECT_EQ(logop(enter)->o_other, o);
    EXPECT_EQ(enter->o_next, enter);
    EXPECT_EQ(shape(o), "leavetry(entertry,nextstate,rv2sv(gv=x))");
    // The block also marks the code being compiled around it as needing a scope.
    EXPECT_TRUE(compile_hints & HINTS_NEEDS_SCOPE);
    op_destroy(o);
}

TEST_F(Check, IndexPreparesTheSearchOfAConstant) {
    OP *o = op_new_listop(OP_INDEX, 0, list_of(scalar_var("s"), str_const("needle")));
    // Kid 0 is the pushmark and kid 1 is $s, so the constant is kid 2. The preparation is done on
    // the constant itself and must leave its text readable as before.
    SV *needle = svop(kid_at(o, 2))->o_sv;
    EXPECT_TRUE(SvFLAGS(needle) & SVf_BM_VALID);
    EXPECT_STREQ(SvPVX(needle), "needle");
    op_destroy(o);
}

// Both ops get the same pattern, so the difference must come from the op and not from its text.
// The check adds the glob as kid 2, after the pushmark and the pattern; were it shared, one
// iteration would disturb the other.
TEST_F(Check, EachGlobIteratesItsOwnHandle) {
    OP *a = op_new_listop(OP_GLOB, 0, str_const("*.c"));
    OP *b = op_new_listop(OP_GLOB, 0, str_const("*.c"));
    OP *ga = kid_at(a, 2), *gb = kid_at(b, 2);
    ASSERT_EQ(ga->o_type, OP_GV);
    ASSERT_EQ(gb->o_type, OP_GV);
    EXPECT_NE(gvop(ga)->o_gv, gvop(gb)->o_gv);
    EXPECT_TRUE(GvIO(gvop(ga)->o_gv));
    op_destroy(a);
    op_destroy(b);
}

// A block as the grammar hands it to sort, grep and map: one statement.
OP *block_of(OP *expr) { return block_scope(op_new_statement(0, nullptr, expr)); }

TEST_F(Check, SortRunsItsBlockByItsOwnMeans) {
    OP *block = block_of(scalar_var("a"));
    // deref_gv wraps the block before it is put in front of the values, and OPF_EXTRA_OPERAND says
    // that such an operand is present. After the pushmark the wrapper is kid 1. OPF_VARIANT on the
    // result records that sort has a block to run.
    OP *o = op_new_listop(OP_SORT, OPF_EXTRA_OPERAND,
                          list_prepend(OP_LIST, deref_gv(OP_SORT, block), list_of(scalar_var("x"), scalar_var("y"))));
    ASSERT_EQ(o->o_type, OP_SORT);
    EXPECT_TRUE(o->o_flags & OPF_VARIANT);
    OP *wrapper = kid_at(o, 1);
    EXPECT_EQ(wrapper->o_type, OP_NULL);
    EXPECT_EQ(wrapper->o_next, wrapper);
    // the block's own chain ends at its last op and is already optimised
    EXPECT_EQ(block->o_next, nullptr);
    // The null at the start is where the statement op was. The single gvsv stands for what would
    // otherwise be two ops, gv and rv2sv, which shows that the block has been optimised.
    EXPECT_EQ(chain(op_first_kid(block)), "null gvsv scope");
    op_destroy(o);
}

TEST_F(Check, GrepLoopsOverItsBlock) {
    OP *block = block_of(scalar_var("a"));
    // The op returned is the loop, grepwhile, and not the grepstart asked for, which becomes its
    // first kid. Anything that holds on to the result must expect the other type.
    OP *o = op_new_listop(OP_GREPSTART, OPF_EXTRA_OPERAND,
                          list_prepend(OP_LIST, deref_gv(OP_GREPSTART, block), list_of(scalar_var("x"))));
    ASSERT_EQ(o->o_type, OP_GREPWHILE);
    OP *start = kid_at(o, 0);
    EXPECT_EQ(start->o_type, OP_GREPSTART);
    EXPECT_EQ(start->o_run, op_run[OP_GREPSTART]);
    EXPECT_NE(o->o_target, 0u);
    // the loop runs the block and comes back to the loop op
    EXPECT_EQ(chain(logop(o)->o_other, o), "null gvsv scope grepwhile");
    op_destroy(o);

    // map with an expression: mapwhile, the expression on its own chain
    o = op_new_listop(OP_MAPSTART, 0, list_of(scalar_var("e"), array_var("list")));
    ASSERT_EQ(o->o_type, OP_MAPWHILE);
    // map shares grep's start routine, so the two differ in their loop op. The expression is an
    // ordinary first operand here, hence no OPF_EXTRA_OPERAND, and its chain still shows gv and
    // rv2sv as separate ops.
    EXPECT_EQ(kid_at(o, 0)->o_run, op_run[OP_GREPSTART]);
    EXPECT_EQ(chain(logop(o)->o_other, o), "gv rv2sv mapwhile");
    op_destroy(o);

    syntax_errors = 0;
    // An expression without a list to loop over is reported under the name grep, and an op still
    // comes back to be destroyed.
    std::string err = stderr_of([&] { o = op_new_listop(OP_GREPSTART, 0, scalar_var("e")); });
    EXPECT_NE(err.find("Not enough arguments for grep"), std::string::npos) << err;
    op_destroy(o);
}

}  // namespace
