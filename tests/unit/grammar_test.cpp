// The grammar: the generated tables, whole programs parsed into op trees,
// and the syntax errors with their exact messages and recovery.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "compiler/construct.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// ---------------------------------------------------------------- tables

// The classic tables resolve the grammar's conflicts by the precedence
// table and by shifting; a change of the grammar shows up here first.
TEST(GrammarTables, ConflictCountsAreTheKnownOnes) {
    std::ifstream report(VESK_GRAMMAR_REPORT);
    ASSERT_TRUE(report) << VESK_GRAMMAR_REPORT;
    std::string line;
    int shift_reduce = 0, reduce_reduce = 0, rules = 0;
    std::regex conflicts("^State [0-9]+ conflicts: (.*)$");
    std::regex part("([0-9]+) (shift/reduce|reduce/reduce)");
    std::regex rule("^ +([0-9]+) [a-z_$]+:");
    while (std::getline(report, line)) {
        std::smatch m;
        if (std::regex_match(line, m, conflicts)) {
            std::string rest = m[1];
            for (std::sregex_iterator it(rest.begin(), rest.end(), part), end; it != end; ++it)
                ((*it)[2] == "shift/reduce" ? shift_reduce : reduce_reduce) += std::stoi((*it)[1]);
        } else if (std::regex_search(line, m, rule)) {
            rules = std::max(rules, std::stoi(m[1]));
        }
    }
    EXPECT_EQ(shift_reduce, 129);
    EXPECT_EQ(reduce_reduce, 2);
    // the language's rules, those of the later forms, and the mid-rule action
    // that finishes a block argument's sub before the arguments after it are read
    EXPECT_EQ(rules, 167);
}

// ---------------------------------------------------------------- programs

// A tree as nested op names: name(child child ...).
std::string shape(OP *o) {
    if (!o)
        return "-";
    std::string out = op_name_text(o->o_type);
    if (o->o_type == OP_CONST) {
        SV *sv = svop(o)->o_sv;
        if (SvPOK(sv))
            out += "\"" + std::string(SvPVX(sv), SvCUR(sv)) + "\"";
        else if (SvIOK(sv))
            out += std::to_string(static_cast<long>(SvIVX(sv)));
    } else if (o->o_type == OP_GV || o->o_type == OP_GVSV) {
        GV *gv = gvop(o)->o_gv;
        out += std::string("*") + GvNAME(gv);
    }
    if (o->o_flags & OPF_CHILDREN) {
        out += "(";
        bool first = true;
        for (OP *k = unop(o)->o_first; k; k = k->o_sibling) {
            if (!first)
                out += " ";
            first = false;
            out += shape(k);
        }
        out += ")";
    }
    return out;
}

// Whether `tree` contains `part` (or one of its alternatives, separated by
// " | "), where "$*" stands for a package scalar in either of its forms (a
// dereferenced name, or the fast form the optimiser makes of it) and "*"
// for one leaf.
bool tree_matches(const std::string &tree, const std::string &part) {
    size_t bar = part.find(" | ");
    if (bar != std::string::npos)
        return tree_matches(tree, part.substr(0, bar)) || tree_matches(tree, part.substr(bar + 3));
    std::string pattern;
    for (size_t i = 0; i < part.size(); i++) {
        char c = part[i];
        if (c == '$' && i + 1 < part.size() && part[i + 1] == '*') {
            pattern += "(rv2sv\\([^ ()]+\\)|null\\(gvsv[^ ()]*\\))";
            i++;
        } else if (c == '*') {
            pattern += "[^ ()]+";
        } else if (std::strchr("()[]{}.+?^$|\\", c)) {
            pattern += std::string("\\") + c;
        } else {
            pattern += c;
        }
    }
    return std::regex_search(tree, std::regex(pattern));
}

class Grammar : public CompileFixture {
public:
    void SetUp() override {
        CompileFixture::SetUp();
        scopes_ = scope_index;
        declaring_my = false;
        preamble_done = true;
        saved_eval_mode_ = eval_mode;
        eval_mode = 0;
    }
    void TearDown() override {
        while (scope_index > scopes_)
            scope_leave();
        eval_mode = saved_eval_mode_;
        declaring_my = false;
        if (main_tree) {
            op_destroy(main_tree);
            main_tree = nullptr;
        }
        CompileFixture::TearDown();
    }

    // Parses `program` as a program file named "-"; returns what was
    // written on standard error.
    std::string parse(const char *program) {
        std::FILE *stream = fmemopen(const_cast<char *>(program), std::strlen(program), "r");
        std::string errors = stderr_of([&] {
            scope_enter();
            result_ = compile_program_stream(stream, "-");
            scope_leave();
        });
        return errors;
    }

    // The statements of the parsed main program (below its leave/enter).
    std::string statements() {
        return shape(main_tree);
    }

    int result_ = 0;
    I32 scopes_ = 0;
    int saved_eval_mode_ = 0;
};

TEST_F(Grammar, RepresentativeStatementsBuildTheirTrees) {
    struct program_case {
        const char *program;
        const char *tree_part;
    };
    const std::vector<program_case> cases = {
        {"$x = $y = 1;", "sassign(sassign(const1 $*) $*)"},
        {"print $a or die;", "or(print(pushmark $*) die(pushmark))"},
        {"print $a || die;", "print(pushmark null(or($* die(pushmark))))"},
        {"$z = -2 ** 2;", "negate(pow(const2 const2)) | sassign(const-4 "},
        // "!" binds tighter than "=~" in the precedence table
        {"!$a =~ /x/;", "match(not($*))"},
        {"for (;;) {}", "leaveloop(enterloop lineseq(stub unstack))"},
        {"if ($x) { 1 } elsif ($y) { 2 }", "cond_expr"},
        {"@a = (1, 2)[1];", "lslice("},
        {"$h{a}{b} = 1;", "helem(rv2hv(helem("},
        {"sub f { 1 } f(2);", "entersub("},
        {"$s =~ s/a/b/;", "subst("},
        {"my ($p, $q) = @_;", "aassign("},
        {"do { 1 } while ($x);", "and($* lineseq(null(scope("},
    };
    for (const program_case &c : cases) {
        std::string errors = parse(c.program);
        EXPECT_EQ(errors, "") << c.program;
        EXPECT_EQ(result_, 0) << c.program;
        std::string tree = statements();
        EXPECT_TRUE(tree_matches(tree, c.tree_part)) << c.program << "\n  tree: " << tree;
        TearDown();
        SetUp();
    }
}

TEST_F(Grammar, NonAssociativeOperatorsDoNotChain) {
    for (const char *program : {"$a < $b < $c;", "1 .. 2 .. 3;"}) {
        std::string errors = parse(program);
        EXPECT_NE(errors.find("syntax error"), std::string::npos) << program;
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- errors

TEST_F(Grammar, SyntaxErrorsWithTheirContexts) {
    struct error_case {
        const char *program;
        const char *errors;
        bool recovered;  // the parse went on to the end of the program
    };
    const std::vector<error_case> cases = {
        // recovery after one bad statement: the next statement still parses
        {"1 1;\n$x = 2;\n",
         "Number found where operator expected at - line 1, near \"1 1\"\n"
         "\t(Missing operator before  1?)\n"
         "syntax error at - line 1, near \"1 1\"\n",
         true},
        // no state of the statement list shifts the error token: the parse
        // stops at once, before lexing what follows
        {");1 1;\n", "syntax error at - line 1, near \")\"\n", false},
        {");BEGIN{print 1}\n", "syntax error at - line 1, near \")\"\n", false},
        {"{ 1;\n", "Missing right bracket at - line 1, at end of line\nsyntax error at - line 1, at EOF\n", false},
        {"1 }\n", "Unmatched right bracket at - line 1, at end of line\nsyntax error at - line 1, near \"1 }\"\n",
         false},
        {"$x = \"a\nb\" );\n",
         "syntax error at - line 2, near \"b\" )\"\n"
         "  (Might be a runaway multi-line \"\" string starting on line 1)\n",
         true},
        {"$x = 1\n$y = 2;\n",
         "Scalar found where operator expected at - line 2, near \"$y\"\n"
         "\t(Missing semicolon on previous line?)\n"
         "syntax error at - line 2, near \"$y\"\n",
         true},
    };
    for (const error_case &c : cases) {
        std::string errors = parse(c.program);
        EXPECT_EQ(errors, c.errors) << c.program;
        EXPECT_EQ(result_, 1) << c.program;
        EXPECT_EQ(main_tree != nullptr, c.recovered) << c.program;
        TearDown();
        SetUp();
    }
}

TEST_F(Grammar, TheTenthErrorEndsTheCompilation) {
    // a reported error needs three tokens shifted since the last recovery
    std::string nine;
    for (int i = 0; i < 9; i++)
        nine += "1 1;1;\n";
    std::string errors = parse(nine.c_str());
    EXPECT_EQ(syntax_errors, 9);
    TearDown();
    SetUp();
    std::string ten = nine + "1 1;1;\n";
    std::FILE *stream = fmemopen(ten.data(), ten.size(), "r");
    std::string message;
    errors = stderr_of([&] {
        message = fatal_message_of([&] {
            scope_enter();
            compile_program_stream(stream, "-");
        });
    });
    EXPECT_EQ(message, "- has too many errors.\n");
}

OP *find_op(OP *o, U16 type) {
    if (!o)
        return nullptr;
    if (o->o_type == type)
        return o;
    if (o->o_flags & OPF_CHILDREN)
        for (OP *k = unop(o)->o_first; k; k = k->o_sibling)
            if (OP *found = find_op(k, type))
                return found;
    return nullptr;
}

TEST_F(Grammar, TransliterationTables) {
    struct table_case {
        const char *program;
        const char *checks;  // pairs: character, expected entry ('-' = -1, '!' = -2)
    };
    const std::vector<table_case> cases = {
        {"$x =~ tr/a-c/A-C/;", "aAbBcCd-"},
        {"$x =~ tr/a-z//d;", "a!m!z!A-0-"},
        {"$x =~ tr/abc//;", "aabbccd-"},
        {"$x =~ tr/abc/xy/;", "axbycyd-"},
        {"$x =~ tr/abc/xy/d;", "axbyc!"},
        {"$x =~ tr/a-y/_/c;", "a-y-z_A_"},
        {"$x =~ tr/aa/xy/;", "ax"},
    };
    for (const table_case &c : cases) {
        EXPECT_EQ(parse(c.program), "") << c.program;
        OP *trans = find_op(main_tree, OP_TRANS);
        ASSERT_NE(trans, nullptr) << c.program;
        const I16 *table = reinterpret_cast<const I16 *>(pvop(trans)->o_pv);
        for (const char *p = c.checks; p[0] && p[1]; p += 2) {
            int expected = p[1] == '-' ? -1 : p[1] == '!' ? -2 : static_cast<unsigned char>(p[1]);
            EXPECT_EQ(table[static_cast<unsigned char>(p[0])], expected) << c.program << " at " << p[0];
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Grammar, PatternsAreCompiledNowOrAtRunTime) {
    EXPECT_EQ(parse("$s =~ /ab+c/;"), "");
    OP *match = find_op(main_tree, OP_MATCH);
    ASSERT_NE(match, nullptr);
    EXPECT_NE(pmop(match)->pm_regex, nullptr);
    EXPECT_EQ(find_op(main_tree, OP_REGCOMP), nullptr);
    TearDown();
    SetUp();

    EXPECT_EQ(parse("$s =~ /a$x/o;"), "");
    OP *regcomp = find_op(main_tree, OP_REGCOMP);
    ASSERT_NE(regcomp, nullptr);
    EXPECT_EQ(logop(regcomp)->o_other, find_op(main_tree, OP_MATCH));
    EXPECT_EQ(unop(regcomp)->o_first->o_type, OP_REGCMAYBE);
    TearDown();
    SetUp();

    // a constant replacement is computed once; a match variable makes it
    // run for every match
    EXPECT_EQ(parse("$s =~ s/a/b/;"), "");
    OP *subst = find_op(main_tree, OP_SUBST);
    ASSERT_NE(subst, nullptr);
    EXPECT_TRUE(pmop(subst)->pm_flags & PM_CONST_REPL);
    EXPECT_EQ(pmop(subst)->pm_repl_root, nullptr);
    TearDown();
    SetUp();

    EXPECT_EQ(parse("$s =~ s/(a)/<$1>/;"), "");
    subst = find_op(main_tree, OP_SUBST);
    ASSERT_NE(subst, nullptr);
    EXPECT_FALSE(pmop(subst)->pm_flags & PM_CONST_REPL);
    ASSERT_NE(pmop(subst)->pm_repl_root, nullptr);
    EXPECT_EQ(find_op(pmop(subst)->pm_repl_root, OP_SUBSTCONT), pmop(subst)->pm_repl_root);
}

}  // namespace
