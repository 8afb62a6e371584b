// The lexer: token streams (with their values) for program text, covering
// quoting and interpolation, here-documents, numbers, the expectation rules
// and the subscript and indirect-object heuristics, plus the source reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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
#include "frontend/keywords.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// Entries follow the order of the token codes from T_BAREWORD to T_ARROW, because describe_token
// indexes the table with t - T_BAREWORD. A token added inside that range needs its name at the
// same position, or the names after it shift by one.
const char *const token_names[] = {
    "BAREWORD", "INDIR_METHOD", "INDIR_METHOD_PAREN", "TERM", "PATOP", "PADVAR", "SUB_NOARGS",
    "SUB_UNARY", "SUB_BLOCKARG", "LABEL", "FORMAT", "SUB", "ANONSUB", "PACKAGE", "USE", "WHILE",
    "UNTIL", "IF", "UNLESS", "ELSE", "ELSIF", "CONTINUE", "FOR", "LOOPEXIT", "RANGE", "NOARGOP",
    "NAMED_PAREN", "LISTOP_PAREN", "COMPARE", "EQUALITY", "MULTIPLY", "ADDITIVE", "ARYLEN", "DO",
    "LOCAL_MY", "HASHBRACE", "NOAMP_CALL", "LOW_OR", "LOW_AND", "LOW_NOT", "LISTOP", "ASSIGN",
    "LOGOR", "LOGAND", "BITOR", "BITAND", "UNARY_NAMED", "SHIFT", "BIND", "NEGATE_PREC",
    "BACKSLASH", "POWER", "PRE_INC", "PRE_DEC", "POST_INC", "POST_DEC", "ARROW",
};

// A range test, so it holds only while the tokens from T_BAREWORD to T_SUB_BLOCKARG stay next to
// each other in the enum. Tokens in this range are described through opval and have their op
// destroyed afterwards.
bool carries_op(int t) {
    return (t >= T_BAREWORD && t <= T_SUB_BLOCKARG);
}

// Lists the tokens whose ival is an op number that can be printed as an op name. T_RANGE is left
// out because its ival is a flag and describe_token handles it apart. Tokens such as T_LOGOR and
// T_LOW_AND print as a bare name.
bool carries_op_number(int t) {
    switch (t) {
    case T_LOOPEXIT: case T_NOARGOP: case T_NAMED_PAREN: case T_LISTOP_PAREN: case T_COMPARE:
    case T_EQUALITY: case T_MULTIPLY: case T_ADDITIVE: case T_LOW_OR: case T_LISTOP: case T_ASSIGN:
    case T_BITOR: case T_BITAND: case T_UNARY_NAMED: case T_SHIFT: case T_BIND: case T_POWER:
        return true;
    default:
        return false;
    }
}

// Escapes newlines and nothing else, so quotes and control bytes appear raw in expected strings.
// The variable named by a double quote therefore prints as three quotes in a row, and $^W prints
// with the byte \027. The loop runs by length, so an embedded zero byte does not cut the text
// short.
std::string quoted(const char *s, STRLEN len) {
    std::string out = "\"";
    for (STRLEN i = 0; i < len; i++) {
        if (s[i] == '\n')
            out += "\\n";
        else
            out += s[i];
    }
    return out + "\"";
}

// Gives constants a form that shows their type: quoted text, i for an integer, n for a floating
// value. The string flag is tested first, so a constant that holds both a string and a number
// prints as a string. Thus 2147483647 prints as i2147483647 and 2147483648 as n2147483648.
std::string describe_op(OP *o) {
    if (!o)
        return "null";
    if (o->o_type == OP_CONST) {
        SV *sv = svop(o)->o_sv;
        if (SvPOK(sv))
            return quoted(SvPVX(sv), SvCUR(sv));
        char buf[64];
        if (SvIOK(sv))
            std::snprintf(buf, sizeof buf, "i%ld", static_cast<long>(SvIVX(sv)));
        else
            std::snprintf(buf, sizeof buf, "n%.15g", SvNVX(sv));
        return buf;
    }
    if (o->o_type == OP_PADANY)
        return "pad" + std::to_string(o->o_target);
    return op_name_text(o->o_type);
}

// One token as "NAME:value" (character tokens as themselves); the value is
// released once described.
std::string describe_token(int t, lex_value v) {
    // Codes from 1 to 255 are the characters themselves, so ';' needs no table entry.
    if (t > 0 && t < 256)
        return std::string(1, static_cast<char>(t));
    // Guards the table lookup below: a code outside the named range prints as "?" and its number
    // instead of indexing past the array.
    if (t < T_BAREWORD || t > T_ARROW)
        return "?" + std::to_string(t);
    std::string name = token_names[t - T_BAREWORD];
    if (carries_op(t)) {
        name += ":" + describe_op(v.opval);
        // No parser runs here to take over the op, so it is destroyed at this point, after its
        // description has been built.
        op_destroy(v.opval);
    } else if (t == T_LABEL) {
        name += ":" + std::string(v.pval);
        free_bytes(v.pval);
    } else if (carries_op_number(t)) {
        name += ":";
        // Plain assignment carries 0 where the compound forms carry an op number, so "$x = 1"
        // prints ASSIGN:= and "$x .= 1" prints ASSIGN:concat.
        name += t == T_ASSIGN && v.ival == 0 ? "=" : op_name_text(static_cast<unsigned>(v.ival));
    } else if (t == T_RANGE) {
        name += v.ival ? ":..." : ":..";
    }
    return name;
}

// Drives yylex directly, with no parser behind it. Each helper sets eval_mode, opens a scope,
// starts a unit, collects its tokens and then closes scopes back to the index it noted, which
// brings back the lexer state of any outer unit.
class Lexer : public CompileFixture {
public:
    void SetUp() override {
        CompileFixture::SetUp();
        compiling_statement.st_line = 1;
        declaring_my = false;
        // Starting as done keeps the loop that the -n and -p style switches generate out of
        // ordinary file texts. The stream editing test sets it to false before each of its runs.
        preamble_done = true;
        saved_eval_mode_ = eval_mode;
    }
    void TearDown() override {
        eval_mode = saved_eval_mode_;
        declaring_my = false;
        switch_n = switch_p = switch_l = switch_a = switch_F = false;
        // The stream editing test points this at arrays local to its body, so the pointer must not
        // outlive that test.
        split_pattern = nullptr;
        // The filter test ends with a filter still installed, because its last filter_del is
        // refused. Clearing the list keeps that filter away from later tests.
        if (source_filters)
            av_clear(source_filters);
        CompileFixture::TearDown();
    }

    // The tokens of `text` lexed as the text of a string eval.
    std::string tokens(const char *text, int limit = 200) {
        eval_mode = 1;
        declaring_my = false;
        compiling_statement.st_file = gv_file_glob("(eval)");
        compiling_statement.st_line = 1;
        // Noted before scope_enter so that the loop below closes this scope and also any that
        // lexing opened and left open, for example when the limit stops it early.
        I32 scopes = scope_index;
        scope_enter();
        SV *sv = newSVpv(text, 0);
        lex_begin_unit(sv);
        // The caller's reference is given up before the first token is read, so this relies on
        // lex_begin_unit not needing it once it has returned.
        sv_free(sv);
        std::string out = collect(limit);
        while (scope_index > scopes)
            scope_leave();
        // Goes back to the value saved in SetUp, not to the value at entry. A test that sets
        // eval_mode itself has to set it again after calling this helper.
        eval_mode = saved_eval_mode_;
        return out;
    }

    // The tokens of `text` read as a program file.
    std::string file_tokens(const char *text, int limit = 200) {
        eval_mode = 0;
        // The stream covers strlen(text) bytes, leaving out the closing zero byte. Mode "r" only
        // reads, which is why casting away const is acceptable.
        std::FILE *stream = fmemopen(const_cast<char *>(text), std::strlen(text), "r");
        I32 scopes = scope_index;
        scope_enter();
        lex_begin_stream(stream, "prog");
        std::string out = collect(limit);
        while (scope_index > scopes)
            scope_leave();
        eval_mode = saved_eval_mode_;
        return out;
    }

    // The fatal error lexing `text` raises, with the scopes it left open
    // closed again.
    std::string fatal_of(const char *text, bool as_file = false) {
        // A fatal error leaves tokens or file_tokens before their own clean-up runs, so the scope
        // index is taken out here, ahead of the call, and both the unwinding and the eval_mode
        // reset are repeated.
        I32 scopes = scope_index;
        std::string message = fatal_message_of([&] { as_file ? file_tokens(text) : tokens(text); });
        while (scope_index > scopes)
            scope_leave();
        eval_mode = saved_eval_mode_;
        return message;
    }

    // Lexes from wherever the current unit stands, so it can also continue a unit that is partly
    // read. It stops at token 0 or after limit tokens, which keeps a lexer that makes no progress
    // from hanging the test. yylval is described at once, before the next yylex call can overwrite
    // it.
    std::string collect(int limit) {
        std::string out;
        for (int i = 0; i < limit; i++) {
            int t = yylex();
            if (t == 0)
                break;
            if (!out.empty())
                out += ' ';
            out += describe_token(t, yylval);
        }
        return out;
    }

    int saved_eval_mode_ = 0;
};

struct token_case {
    const char *text;
    const char *expected;
};

// The member pointer selects string eval or program file lexing. Default arguments do not apply
// through a pointer, hence the explicit 200. A failing row prints its text and the remaining rows
// still run.
void expect_table(Lexer *fixture, std::string (Lexer::*lexer)(const char *, int),
                  const std::vector<token_case> &cases) {
    for (const token_case &c : cases)
        EXPECT_EQ((fixture->*lexer)(c.text, 200), c.expected) << "text: " << c.text;
}

// ---------------------------------------------------------------- operators

TEST_F(Lexer, OperatorsAndTheExpectationAfterTerms) {
    // A final ";" comes out even where the text has none. What came before decides a sign's
    // meaning: in "$i++ - --$j" the "++" follows a term and is POST_INC, while "--" follows an
    // operator and is PRE_DEC. A method call without parentheses, as in "->meth", gets an empty "(
    // )" supplied.
    expect_table(this, &Lexer::tokens, {
        {"$x = 1 + 2;", "$ BAREWORD:\"x\" ASSIGN:= TERM:i1 ADDITIVE:add TERM:i2 ;"},
        {"$x .= $y x 3;", "$ BAREWORD:\"x\" ASSIGN:concat $ BAREWORD:\"y\" MULTIPLY:repeat TERM:i3 ;"},
        {"$a **= 2 || $b && $c;", "$ BAREWORD:\"a\" ASSIGN:pow TERM:i2 LOGOR $ BAREWORD:\"b\" LOGAND $ BAREWORD:\"c\" ;"},
        {"$a ||= 1; $b &&= 0;", "$ BAREWORD:\"a\" ASSIGN:orassign TERM:i1 ; $ BAREWORD:\"b\" ASSIGN:andassign TERM:i0 ;"},
        {"$i++ - --$j", "$ BAREWORD:\"i\" POST_INC ADDITIVE:subtract PRE_DEC $ BAREWORD:\"j\" ;"},
        {"1 <=> 2 <= 3 != 4", "TERM:i1 EQUALITY:ncmp TERM:i2 COMPARE:le TERM:i3 EQUALITY:ne TERM:i4 ;"},
        {"$s =~ $t !~ $u", "$ BAREWORD:\"s\" BIND:match $ BAREWORD:\"t\" BIND:not $ BAREWORD:\"u\" ;"},
        {"1 << 2 >> 3 | 4 ^ 5 & 6", "TERM:i1 SHIFT:left_shift TERM:i2 SHIFT:right_shift TERM:i3 BITOR:bit_or TERM:i4 BITOR:bit_xor TERM:i5 BITAND:bit_and TERM:i6 ;"},
        {"1 .. 2, 3 ... 4", "TERM:i1 RANGE:.. TERM:i2 , TERM:i3 RANGE:... TERM:i4 ;"},
        {"$a lt $b or $c eq $d and not $e xor 1", "$ BAREWORD:\"a\" COMPARE:slt $ BAREWORD:\"b\" LOW_OR:or $ BAREWORD:\"c\" EQUALITY:seq $ BAREWORD:\"d\" LOW_AND LOW_NOT $ BAREWORD:\"e\" LOW_OR:xor TERM:i1 ;"},
        {"\\$x", "BACKSLASH $ BAREWORD:\"x\" ;"},
        {"$r->[0]->meth", "$ BAREWORD:\"r\" ARROW [ TERM:i0 ] ARROW INDIR_METHOD:\"meth\" ( ) ;"},
        {"$r->$m(1)", "$ BAREWORD:\"r\" ARROW $ BAREWORD:\"m\" ( TERM:i1 ) ;"},
    });
}

TEST_F(Lexer, HandleAfterListOperatorAndUnaryMinus) {
    // Spacing decides whether "$x" after print is a handle. In "print $x -1" the minus touches the
    // 1, so it starts a new term and comes out as a plain "-"; in "print $x - 1" it is the binary
    // operator. A letter after "-" is a file test unless "=>" follows, which makes it a word.
    expect_table(this, &Lexer::tokens, {
        {"print $fh \"x\";", "LISTOP:print $ BAREWORD:\"fh\" TERM:\"x\" ;"},
        {"print $x -1;", "LISTOP:print $ BAREWORD:\"x\" - TERM:i1 ;"},
        {"print $x - 1;", "LISTOP:print $ BAREWORD:\"x\" ADDITIVE:subtract TERM:i1 ;"},
        {"-f $file", "UNARY_NAMED:ftfile $ BAREWORD:\"file\" ;"},
        {"-f => 1", "- BAREWORD:\"f\" , TERM:i1 ;"},
        {"-x", "UNARY_NAMED:fteexec ;"},
        {"foo => 1", "BAREWORD:\"foo\" , TERM:i1 ;"},
    });
    EXPECT_EQ(fatal_of("-q $x"), "Unrecognized file test: -q at (eval) line 1.\n");
}

TEST_F(Lexer, BracesAreBlocksHashesOrSubscripts) {
    // What follows the brace decides its kind: a word before "=>" or a string before a comma gives
    // HASHBRACE, while a call such as "foo(" or "lc(" gives a block. A ";" comes before the
    // closing brace in all three uses, subscripts included. "${name}" reduces to the plain
    // variable.
    expect_table(this, &Lexer::tokens, {
        {"{ x => 1 }", "HASHBRACE BAREWORD:\"x\" , TERM:i1 ; } ;"},
        {"{ foo(); }", "{ & BAREWORD:\"foo\" ( ) ; ; } ;"},
        {"map { \"a\", 1 } @x", "LISTOP:mapstart HASHBRACE TERM:\"a\" , TERM:i1 ; } @ BAREWORD:\"x\" ;"},
        {"map { lc($_) } @x", "LISTOP:mapstart { NAMED_PAREN:lc ( $ BAREWORD:\"_\" ) ; } @ BAREWORD:\"x\" ;"},
        {"$h{key}", "$ BAREWORD:\"h\" { BAREWORD:\"key\" ; } ;"},
        {"${name}", "$ BAREWORD:\"name\" ;"},
        {"@{ $r }", "@ { $ BAREWORD:\"r\" ; } ;"},
        {"$#x, $#{$r}", "ARYLEN BAREWORD:\"x\" , ARYLEN { $ BAREWORD:\"r\" ; } ;"},
    });
}

// ---------------------------------------------------------------- numbers

TEST_F(Lexer, Numbers) {
    // 0x1F is 16 + 15 = 31 and 0777 is 448 + 56 + 7 = 511. Values above 2147483647 turn into
    // floating constants, and so does 1.5e3 although it is whole. In "1..5" the first dot must not
    // be read as a decimal point.
    expect_table(this, &Lexer::tokens, {
        {"0x1F", "TERM:i31 ;"},
        {"0777", "TERM:i511 ;"},
        {"0xFFFFFFFF", "TERM:n4294967295 ;"},
        {"1_000_000", "TERM:i1000000 ;"},
        {"1.5e3", "TERM:n1500 ;"},
        {"2147483648", "TERM:n2147483648 ;"},
        {"2147483647", "TERM:i2147483647 ;"},
        {".5", "TERM:n0.5 ;"},
        {"1..5", "TERM:i1 RANGE:.. TERM:i5 ;"},
        {"0", "TERM:i0 ;"},
    });
    // The underscore in "1_00" is followed by two digits, not a group of three, and the complaint
    // is expected with dowarn on.
    dowarn = true;
    std::string warned = stderr_of([&] { tokens("1_00"); });
    EXPECT_NE(warned.find("Misplaced _ in number"), std::string::npos) << warned;
    dowarn = false;
    eval_mode = 1;
    // The bad digit is recorded in the error variable while lexing goes on, so the variable is
    // emptied first and searched afterwards.
    sv_setpvn(GvSV(error_glob), "", 0);
    // The digit 9 still counts with its face value: 1*64 + 2*8 + 9 = 89.
    EXPECT_EQ(tokens("0129"), "TERM:i89 ;");
    EXPECT_NE(std::string(SvPVX(GvSV(error_glob))).find("Illegal octal digit"), std::string::npos);
}

TEST_F(Lexer, OverlongWordsAreRefused) {
    std::string name = "$" + std::string(300, 'a');
    EXPECT_EQ(fatal_of(name.c_str()), "Identifier too long at (eval) line 1.\n");
    std::string number(300, '7');
    EXPECT_EQ(fatal_of(("1" + number).c_str()), "Number too long at (eval) line 1.\n");
    // Each long part has 200 letters, and with "Foo" and the separators the name comes to 407
    // characters. The length check has to hold while parts are being joined, not just for a single
    // word.
    std::string qualified = "Foo::" + std::string(200, 'b') + "::" + std::string(200, 'c');
    EXPECT_EQ(fatal_of(qualified.c_str()), "Identifier too long at (eval) line 1.\n");
    std::string terminator = "<<" + std::string(300, 'E') + ";\n";
    EXPECT_EQ(fatal_of(terminator.c_str()), "Delimiter for here document is too long at (eval) line 1.\n");
    std::string angle = "<" + std::string(300, 'F') + ">";
    EXPECT_EQ(fatal_of(angle.c_str()), "Input symbol too long at (eval) line 1.\n");
}

// ---------------------------------------------------------------- quoting

TEST_F(Lexer, QuotedStringsAndInterpolation) {
    // "@x" is interpolated as an array because the array exists. An unknown name inside a string
    // is an error, as LiteralArrayInStringNeedsBackslash shows.
    gv_AVadd(gv_fetch_name("x", GVL_CREATE, SVt_ARRAY));
    expect_table(this, &Lexer::tokens, {
        {"'a\\\\b\\c'", "TERM:\"a\\b\\c\" ;"},
        {"\"plain\"", "TERM:\"plain\" ;"},
        {"\"\\$x\"", "LISTOP_PAREN:stringify ( TERM:\"$x\" ) ;"},
        {"\"a$x b\"", "LISTOP_PAREN:stringify ( TERM:\"a\" ADDITIVE:concat $ BAREWORD:\"x\" ADDITIVE:concat TERM:\" b\" ) ;"},
        {"\"@x\"", "LISTOP_PAREN:stringify ( LISTOP_PAREN:join ( $ BAREWORD:\"\"\" , @ BAREWORD:\"x\" ) ) ;"},
        {"\"a@\"", "LISTOP_PAREN:stringify ( TERM:\"a@\" ) ;"},
        {"\"$x[1]\"", "LISTOP_PAREN:stringify ( $ BAREWORD:\"x\" [ TERM:i1 ] ) ;"},
        {"\"\\Uabc\\Edef\"", "LISTOP_PAREN:stringify ( LISTOP_PAREN:uc ( TERM:\"abc\" ) ADDITIVE:concat TERM:\"def\" ) ;"},
        {"\"\\L\\uJOHN\"", "LISTOP_PAREN:stringify ( LISTOP_PAREN:ucfirst ( LISTOP_PAREN:lc ( TERM:\"JOHN\" ) ) ) ;"},
        {"\"\\t\\x41\\101\\cA\"", "LISTOP_PAREN:stringify ( TERM:\"\t" "AA\001\" ) ;"},
        {"q(a(b)c)", "TERM:\"a(b)c\" ;"},
        {"qq'$x'", "LISTOP_PAREN:stringify ( $ BAREWORD:\"x\" ) ;"},
        {"qw(a b)", "LISTOP_PAREN:split ( TERM:\" \" , TERM:\"a b\" ) ;"},
        {"`ls`", "LISTOP_PAREN:backtick ( TERM:\"ls\" ) ;"},
        {"\"\"", "TERM:\"\" ;"},
    });
    EXPECT_EQ(fatal_of("\"abc"),
              "Can't find string terminator '\"' anywhere before EOF at (eval) line 1.\n");
}

TEST_F(Lexer, LiteralArrayInStringNeedsBackslash) {
    eval_mode = 1;
    sv_setpvn(GvSV(error_glob), "", 0);
    // The name ends at the dot, so the message speaks of @nowhere alone. Lexing is not cut off by
    // this error, so the text is looked up in the error variable, not caught as a fatal message.
    tokens("\"me@nowhere.com\"");
    EXPECT_NE(std::string(SvPVX(GvSV(error_glob))).find("Literal @nowhere now requires backslash"),
              std::string::npos);
}

TEST_F(Lexer, PatternsSubstitutionsAndTransliterations) {
    // After a variable in a pattern, "[1]" and "[$y]" are taken as subscripts but "[abc]" and
    // "[^a]" as character classes; "{a}" is a hash key but "{2,3}" a repeat count. In a
    // replacement "\1" becomes $1, and with the e flag the text is lexed as code, so z is a bare
    // word. Ranges in tr are expanded, while an escaped hyphen stays literal.
    expect_table(this, &Lexer::tokens, {
        {"/ab+c/i", "PATOP:match ( TERM:\"ab+c\" ) ;"},
        {"m{a\\d}", "PATOP:match ( TERM:\"a\\d\" ) ;"},
        {"m#a/b#", "PATOP:match ( TERM:\"a/b\" ) ;"},
        {"/x$/", "PATOP:match ( TERM:\"x$\" ) ;"},
        {"/$x[$y]/", "PATOP:match ( $ BAREWORD:\"x\" [ $ BAREWORD:\"y\" ] ) ;"},
        {"/$x[abc]/", "PATOP:match ( $ BAREWORD:\"x\" ADDITIVE:concat TERM:\"[abc]\" ) ;"},
        {"/$x[1]/", "PATOP:match ( $ BAREWORD:\"x\" [ TERM:i1 ] ) ;"},
        {"/$x{2,3}/", "PATOP:match ( $ BAREWORD:\"x\" ADDITIVE:concat TERM:\"{2,3}\" ) ;"},
        {"/$x{a}/", "PATOP:match ( $ BAREWORD:\"x\" { BAREWORD:\"a\" ; } ) ;"},
        {"/$x[^a]/", "PATOP:match ( $ BAREWORD:\"x\" ADDITIVE:concat TERM:\"[^a]\" ) ;"},
        {"s/a/b/g", "PATOP:subst ( TERM:\"a\" , TERM:\"b\" ) ;"},
        {"s{a} {$1}", "PATOP:subst ( TERM:\"a\" , $ BAREWORD:\"1\" ) ;"},
        {"s/x/\\1/", "PATOP:subst ( TERM:\"x\" , $ BAREWORD:\"1\" ) ;"},
        {"s/x/z/ee", "PATOP:subst ( TERM:\"x\" , UNARY_NAMED:entereval DO { BAREWORD:\"z\" ; } ) ;"},
        {"tr/a-c/A-C/", "PATOP:trans ( TERM:\"abc\" , TERM:\"ABC\" ) ;"},
        {"y/a\\-c//d", "PATOP:trans ( TERM:\"a-c\" , TERM:\"\" ) ;"},
    });
    // The second slash closes the pattern, so it is the replacement that is reported as
    // unfinished.
    EXPECT_EQ(fatal_of("s/a/b"), "Substitution replacement not terminated at (eval) line 1.\n");
    EXPECT_EQ(fatal_of("m/a"), "Search pattern not terminated at (eval) line 1.\n");
    EXPECT_EQ(fatal_of("tr/a"), "Translation pattern not terminated at (eval) line 1.\n");
}

TEST_F(Lexer, HereDocumentsAndInputSymbols) {
    // The rest of the line after "<<EOF" is lexed before the text that follows the body, so ".
    // 'x'" still joins the first statement. The terminator must fill its line: EEE does not end a
    // body closed by E. An empty terminator ends at the first blank line. Quoting it with single
    // quotes turns interpolation off, so "$b" stays as text.
    expect_table(this, &Lexer::file_tokens, {
        {"print <<EOF . 'x';\nhello $n\nEOF\n1;\n",
         "LISTOP:print LISTOP_PAREN:scalar ( TERM:\"hello \" ADDITIVE:concat $ BAREWORD:\"n\" ADDITIVE:concat TERM:\"\\n\" ) ADDITIVE:concat TERM:\"x\" ; TERM:i1 ; ;"},
        {"$a = <<'E';\na$b\nEEE\nE\n", "$ BAREWORD:\"a\" ASSIGN:= TERM:\"a$b\\nEEE\\n\" ; ;"},
        {"$a = <<\"\";\nx\n\n2;\n", "$ BAREWORD:\"a\" ASSIGN:= LISTOP_PAREN:scalar ( TERM:\"x\\n\" ) ; TERM:i2 ; ;"},
        {"<STDIN>; <$fh>; <>", "TERM:readline ; TERM:readline ; TERM:readline ;"},
        {"<*.c>", "LISTOP_PAREN:glob ( TERM:\"*.c\" ) ;"},
    });
    // in a string eval the body is found in the text itself
    EXPECT_EQ(tokens("$a = <<X . 1;\nbody\nX\n2"),
              "$ BAREWORD:\"a\" ASSIGN:= LISTOP_PAREN:scalar ( TERM:\"body\\n\" ) ADDITIVE:concat TERM:i1 ; TERM:i2 ;");
    EXPECT_EQ(fatal_of("<<END;\nno end\n"),
              "Can't find string terminator \"END\" anywhere before EOF at (eval) line 1.\n");
}

// ---------------------------------------------------------------- words

TEST_F(Lexer, KeywordsAndBareWords) {
    // The row with "my $x" yields a pad variable, yet later rows expect $x as an ordinary name, so
    // a declaration must not leak out of its unit. $^W is stored under a control character: W is
    // 87, and 87 - 64 = 23, which is octal 27. Without a comma after it, STDERR is taken as the
    // handle of print.
    expect_table(this, &Lexer::tokens, {
        {"if ($x) { last LOOP }", "IF ( $ BAREWORD:\"x\" ) { LOOPEXIT:last BAREWORD:\"LOOP\" ; } ;"},
        {"LOOP: while (1) {}", "LABEL:LOOP WHILE ( TERM:i1 ) { ; } ;"},
        {"my $x", "LOCAL_MY $ PADVAR:pad1 ;"},
        {"local $y", "LOCAL_MY $ BAREWORD:\"y\" ;"},
        {"sub foo { 1 }", "SUB BAREWORD:\"foo\" { TERM:i1 ; } ;"},
        {"sub foo ($$);", "SUB BAREWORD:\"foo\" TERM:\"$$\" ;"},
        {"$f = sub { 2 }", "$ BAREWORD:\"f\" ASSIGN:= ANONSUB { TERM:i2 ; } ;"},
        {"package Foo::Bar;", "PACKAGE BAREWORD:\"Foo::Bar\" ;"},
        {"use strict;", "USE BAREWORD:\"strict\" ;"},
        {"time; wait()", "NOARGOP:time ; NOARGOP:wait ( ) ;"},
        {"getpwnam($x)", "NAMED_PAREN:gpwnam ( $ BAREWORD:\"x\" ) ;"},
        {"defined $x", "UNARY_NAMED:defined $ BAREWORD:\"x\" ;"},
        {"length($x)", "NAMED_PAREN:length ( $ BAREWORD:\"x\" ) ;"},
        {"push @a, 1", "LISTOP:push @ BAREWORD:\"a\" , TERM:i1 ;"},
        {"join(',', @a)", "LISTOP_PAREN:join ( TERM:\",\" , @ BAREWORD:\"a\" ) ;"},
        {"return 1", "LISTOP:return TERM:i1 ;"},
        {"do { 1 }", "DO { TERM:i1 ; } ;"},
        {"eval { 1 }", "UNARY_NAMED:entereval { TERM:i1 ; } ;"},
        {"CORE::print 1", "LISTOP:print TERM:i1 ;"},
        {"Foo::bar(1)", "& BAREWORD:\"Foo::bar\" ( TERM:i1 ) ;"},
        {"$::x", "$ BAREWORD:\"::x\" ;"},
        {"__LINE__", "TERM:\"1\" ;"},
        {"new Foo(1)", "INDIR_METHOD_PAREN:\"new\" BAREWORD:\"Foo\" ( TERM:i1 ) ;"},
        {"new Foo", "INDIR_METHOD:\"new\" BAREWORD:\"Foo\" ;"},
        {"meth $obj 1", "INDIR_METHOD:\"meth\" $ BAREWORD:\"obj\" TERM:i1 ;"},
        {"print STDERR $x", "LISTOP:print BAREWORD:\"STDERR\" $ BAREWORD:\"x\" ;"},
        {"sort byname @x", "LISTOP:sort BAREWORD:\"byname\" @ BAREWORD:\"x\" ;"},
        {"$x = Foo", "$ BAREWORD:\"x\" ASSIGN:= BAREWORD:\"Foo\" ;"},
        {"require Foo::Bar", "UNARY_NAMED:require BAREWORD:\"Foo::Bar\" ;"},
        {"$^W", "$ BAREWORD:\"\027\" ;"},
    });
    EXPECT_EQ(fatal_of("foreach x (1) {}"), "Missing $ on loop variable at (eval) line 1.\n");
    // The same position as STDERR above, but followed by a comma, which a handle may not have.
    EXPECT_EQ(fatal_of("print FOO, 1"), "No comma allowed after filehandle at (eval) line 1.\n");
    EXPECT_EQ(fatal_of("Foo:: "), "Bad name after Foo:: at (eval) line 1.\n");
    EXPECT_EQ(fatal_of("my $Foo::x"),
              "\"my\" variable $Foo::x can't be in a package at (eval) line 1.\n");
}

TEST_F(Lexer, DeclaredSubsBecomeCalls) {
    // Builds a sub by hand: an empty value is upgraded to code and hung on the glob, which is
    // enough for the lexer to treat the name as declared.
    GV *gv = gv_fetch_name("declared", GVL_CREATE, SVt_CODE);
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    GvCV(gv) = cv;
    EXPECT_EQ(tokens("declared 1, 2"), "NOAMP_CALL BAREWORD:rv2cv TERM:i1 , TERM:i2 ;");
    // Setting the string value of the code gives it a prototype. An empty one means no arguments,
    // so the "+" after the name is a binary operator; "$" means one argument, so the name lexes as
    // a unary operator.
    sv_setpvn(cv, "", 0);
    EXPECT_EQ(tokens("declared + 1"), "SUB_NOARGS:rv2cv ADDITIVE:add TERM:i1 ;");
    sv_setpvn(cv, "$", 1);
    EXPECT_EQ(tokens("declared 1, 2"), "SUB_UNARY:rv2cv TERM:i1 , TERM:i2 ;");
    // Unhooked before it is freed, so that the glob is not left pointing at released memory.
    GvCV(gv) = nullptr;
    sv_free(cv);
}

TEST_F(Lexer, WarningsOfTheWordPath) {
    dowarn = true;
    struct warning_case {
        const char *text;
        const char *warning;
    };
    const std::vector<warning_case> cases = {
        {"$x = foo;", "Unquoted string \"foo\" may clash with future reserved word"},
        {"print (1), 2;", "print (...) interpreted as function"},
        {"$a EQ $b", "Use of EQ is deprecated"},
        {"elseif", "elseif should be elsif"},
        {"$x{print}", "Ambiguous use of {print} resolved to {\"print\"}"},
        {"$x =+ 1", "Reversed += operator"},
        {"$x[1,2]", "Multidimensional syntax [1,2] not supported"},
    };
    for (const warning_case &c : cases) {
        // Warnings go to stderr, so each text is lexed under capture. Searching for a part of the
        // output leaves room for the location and for other warnings from the same text.
        std::string warned = stderr_of([&] { tokens(c.text); });
        EXPECT_NE(warned.find(c.warning), std::string::npos) << c.text << " gave: " << warned;
    }
    // After a function name without parentheses the minus could begin an argument or subtract from
    // the result, which is what the warning is about.
    std::string warned = stderr_of([&] { tokens("length - 1"); });
    EXPECT_NE(warned.find("Warning: Use of \"length\" without parens is ambiguous"), std::string::npos) << warned;
}

// ---------------------------------------------------------------- source

TEST_F(Lexer, LinesDirectivesPodAndEnd) {
    std::string lines;
    // Returns "file:line" as the lexer reports it right after reading the constant 42, or an empty
    // string if 42 is not reached. That makes it show both how lines are counted and where a
    // program ends.
    auto line_of_next = [&](const char *program) {
        std::FILE *stream = fmemopen(const_cast<char *>(program), std::strlen(program), "r");
        eval_mode = 0;
        I32 scopes = scope_index;
        scope_enter();
        lex_begin_stream(stream, "prog");
        std::string where;
        for (int i = 0; i < 50; i++) {
            int t = yylex();
            if (t == 0)
                break;
            // The integer flag is checked before the value is read, and all of this must come
            // before describe_token, which destroys the op.
            if (t == T_TERM && yylval.opval->o_type == OP_CONST && SvIOK(svop(yylval.opval)->o_sv) &&
                SvIVX(svop(yylval.opval)->o_sv) == 42)
                where = std::string(lex_current_file()) + ":" + std::to_string(lex_current_line());
            // Called for its clean-up alone; the text it returns is dropped.
            describe_token(t, yylval);
            if (t == ';')
                lex.expect = EXPECT_STATEMENT;  // as the parser's statement action sets it
        }
        while (scope_index > scopes)
            scope_leave();
        return where;
    };
    EXPECT_EQ(line_of_next("1;\n2;\n42;\n"), "prog:3");
    EXPECT_EQ(line_of_next("# line 200 \"other.vs\"\n42;\n"), "other.vs:200");
    EXPECT_EQ(line_of_next("# 200\n42;\n"), "prog:2");
    // A directive without a name takes the file name from this global, not from the "prog" given
    // to lex_begin_stream, so the global is replaced for one check and then put back.
    const char *saved_name = program_file_name;
    program_file_name = "start.vs";
    EXPECT_EQ(line_of_next("# line 7\n42;\n"), "start.vs:7");
    program_file_name = saved_name;
    EXPECT_EQ(line_of_next("# line 7 name.vs\n42;\n"), "name.vs:7");
    EXPECT_EQ(line_of_next("1;\n=head1 X\n\ntext\n=cut\n42;\n"), "prog:6");
    // Neither __END__ nor a control-D character lets the lexer reach 42, hence the empty results.
    EXPECT_EQ(line_of_next("1;\n__END__\n42;\n"), "");
    EXPECT_EQ(line_of_next("1;\n\004\n42;\n"), "");
    EXPECT_EQ(file_tokens("1; # comment\n2"), "TERM:i1 ; TERM:i2 ;");
}

TEST_F(Lexer, DataHandleHoldsTheRestOfTheFile) {
    // The stream reads straight from this array, which therefore has to stay alive until the
    // handle is closed at the end of the test.
    const char program[] = "1;\n__DATA__\nrest line\n";
    std::FILE *stream = fmemopen(const_cast<char *>(program), std::strlen(program), "r");
    eval_mode = 0;
    scope_enter();
    lex_begin_stream(stream, "prog");
    // The whole program must be lexed to its end first, since reaching __DATA__ is what attaches
    // the stream to the handle.
    while (int t = yylex())
        describe_token(t, yylval);
    scope_leave();
    // Passing 0 where other tests pass GVL_CREATE looks for the glob without asking for a new one,
    // so the assertion below can tell whether the lexer made it.
    GV *data = gv_fetch_name("main::DATA", 0, SVt_PVIO);
    ASSERT_TRUE(data && GvGP(data) && GvIO(data));
    auto *in = static_cast<std::FILE *>(SvIO(GvIO(data))->in_stream);
    ASSERT_NE(in, nullptr);
    char buf[64] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, in), nullptr);
    EXPECT_STREQ(buf, "rest line\n");
    std::fclose(in);
    // Cleared after the close so that the handle does not keep a pointer to a closed stream.
    SvIO(GvIO(data))->in_stream = nullptr;
}

TEST_F(Lexer, StreamEditingSwitchesWrapTheProgram) {
    preamble_done = false;
    switch_n = true;
    EXPECT_EQ(file_tokens("print"),
              "LABEL:LINE WHILE ( TERM:readline ) { LISTOP:print ; ; }");
    preamble_done = false;
    // -p adds the CONTINUE block that prints, -l adds chomp, and -a adds the split into @F. A
    // plain pattern such as ":" reaches split as a quoted string, while "/x/" in the last run is
    // lexed as a match.
    switch_p = switch_l = switch_a = switch_F = true;
    char pattern[] = ":";
    split_pattern = pattern;
    EXPECT_EQ(file_tokens("1"),
              "LABEL:LINE WHILE ( TERM:readline ) { UNARY_NAMED:chomp ; @ BAREWORD:\"F\" ASSIGN:= "
              "LISTOP_PAREN:split ( TERM:\":\" ) ; TERM:i1 ; ; } CONTINUE { LISTOP:print ; ; }");
    preamble_done = false;
    // The lexer drops -n and -p once a program ends: the stream below has no CONTINUE block
    // although this test did not clear switch_p. That is why switch_n is set again here, while
    // switch_l has to be turned off by hand.
    switch_n = switch_a = true;
    switch_l = false;
    char slashed[] = "/x/";
    split_pattern = slashed;
    EXPECT_EQ(file_tokens("\n"),
              "LABEL:LINE WHILE ( TERM:readline ) { @ BAREWORD:\"F\" ASSIGN:= LISTOP_PAREN:split ( PATOP:match ( "
              "TERM:\"x\" ) ) ; ; ; }");
}

// Reads one token of "1 + 2", lexes another text in full, and then expects the outer unit to go on
// at the "+".
TEST_F(Lexer, UnitsRestoreTheOuterLexer) {
    SV *outer = newSVpv("1 + 2", 0);
    eval_mode = 1;
    I32 scopes = scope_index;
    scope_enter();
    lex_begin_unit(outer);
    EXPECT_EQ(yylex(), T_TERM);
    op_destroy(yylval.opval);
    EXPECT_EQ(tokens("$inner"), "$ BAREWORD:\"inner\" ;");
    // The inner call has put back the value from SetUp, but the outer unit is still a string eval.
    eval_mode = 1;
    EXPECT_EQ(collect(10), "ADDITIVE:add TERM:i2 ;");
    while (scope_index > scopes)
        scope_leave();
    sv_free(outer);
}

TEST_F(Lexer, SourceFiltersSeeEveryLine) {
    // Static because a lambda that captures nothing is needed to convert to the plain function
    // pointer filter_fn. It keeps its value between runs, hence the reset below.
    static int calls;
    calls = 0;
    filter_fn upcase = [](int index, SV *buffer, int max_length) -> int {
        // Asks the next source in the chain for the line, then edits it in place. The count is
        // returned unchanged, which is right because swapping one letter for another keeps the
        // length.
        int n = filter_read(index + 1, buffer, max_length);
        calls++;
        for (char *p = SvPVX(buffer); n > 0 && *p; p++)
            if (*p == 'x')
                *p = 'y';
        return n;
    };
    const char program[] = "$x;\n$xx;\n";
    std::FILE *stream = fmemopen(const_cast<char *>(program), std::strlen(program), "r");
    eval_mode = 0;
    scope_enter();
    lex_begin_stream(stream, "prog");
    // Added after the stream has begun but before the first yylex call, and the first line still
    // comes out changed, so no program text may be read ahead of that call.
    SV *data = filter_add(upcase, nullptr);
    std::string out = collect(20);
    filter_del(upcase);
    scope_leave();
    EXPECT_EQ(out, "$ BAREWORD:\"y\" ; $ BAREWORD:\"yy\" ; ;");
    // Two lines need at least two calls. The exact number is left open because the read that finds
    // the end of the file may count too.
    EXPECT_GE(calls, 2);
    (void)data;
    // The filter on top is upcase, so asking to remove a different function is a fatal error.
    std::string refused = fatal_message_of([&] {
        filter_add(upcase, nullptr);
        filter_del(reinterpret_cast<filter_fn>(&filter_read));
    });
    // rfind with position 0 tests for a prefix, leaving the location at the end of the message
    // free to vary.
    EXPECT_EQ(refused.rfind("filter_del can only delete in reverse order (currently) at ", 0), 0u) << refused;
}

}  // namespace


namespace {

// The picture line becomes the first argument of formline, and because it has fields the next line
// is lexed as the remaining arguments. "text only" has no fields, so its call takes no more than
// the text and the line after it is not used up. The lone "." closes the block, and normal lexing
// resumes at "1;".
TEST_F(Lexer, FormatBodiesBecomeFormlineCalls) {
    const char *program = "format STDOUT =\n@<<< @>>>\n$a, $b\ntext only\n.\n1;\n";
    std::string out;
    std::FILE *stream = fmemopen(const_cast<char *>(program), std::strlen(program), "r");
    eval_mode = 0;
    scope_enter();
    lex_begin_stream(stream, "prog");
    out = collect(60);
    scope_leave();
    EXPECT_EQ(out,
              "FORMAT BAREWORD:\"STDOUT\" { ; LISTOP:formline TERM:\"@<<< @>>>\\n\" , $ BAREWORD:\"a\" , "
              "$ BAREWORD:\"b\" ; LISTOP:formline TERM:\"text only\\n\" ; } TERM:i1 ; ;");
}

}  // namespace
