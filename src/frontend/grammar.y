/* The grammar of the language: an LALR(1) parser whose actions build the
   op tree through the tree constructors.  The generator settings below are
   part of the behaviour (see docs/design.md): they fix where errors are
   detected, how recovery proceeds and when the next token is read relative
   to the actions that change what the lexer expects. */

%code requires {
#include "frontend/lexer.h"
}

%code top {
#include <cstring>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "symbols/gv.h"

// Messages of the generated parser in the system's own words.
static const char *parser_message(const char *text) {
    if (std::strcmp(text, "memory exhausted") == 0)
        return "Out of memory for yacc stack";
    return text;
}
#define YY_(text) parser_message(text)
// The stacks start with room for 300 entries and grow as needed; a growth
// that cannot be had is reported by the parser, not by the allocator.
#define YYINITDEPTH 300
#define YYMAXDEPTH 10000000
static void *parser_stack_alloc(size_t size) { return try_realloc_bytes(nullptr, size); }
#define YYMALLOC parser_stack_alloc
#define YYFREE free_bytes
}

%code {
// A fatal error raised while the parser runs (by the lexer, or the tenth
// syntax error) first lets the parser release the values on its stacks,
// then travels on: the jump it raised is kept here meanwhile.
static int pending_jump = -1;

// Tokens come from the lexer with their values; a negative token counts as
// the end of input.
static int parser_next_token(lex_value *value) {
    parser_lookahead = -2;
    int token;
    try {
        token = yylex();
    } catch (const jump_signal &jump) {
        pending_jump = jump.code;
        parser_abort_pending = true;
        return 0;
    }
    *value = yylval;
    return token < 0 ? 0 : token;
}
// An action that may run the program's code (a BEGIN block, a use, a
// warning hook) and so raise a fatal error: as with one raised by the
// lexer, the parser releases its stacks before the jump travels on.
#define RUNS_CODE(statement)                      \
    do {                                          \
        try {                                     \
            statement;                            \
        } catch (const jump_signal &jump) {       \
            pending_jump = jump.code;             \
            parser_abort_pending = true;          \
            goto yyabortlab;                      \
        }                                         \
    } while (0)
// A prototype is a constant text; any other term there (`sub f <F>;`) is a
// syntax error.
static OP *prototype_or_error(OP *term) {
    if (!term || term->o_type == OP_CONST) return term;
    op_destroy(term);
    return nullptr;
}
// The parser reports through the lexer, which needs the look-ahead token.
#define yyerror(message)                       \
    do {                                       \
        lex_report_error(message, yychar);     \
        if (parser_abort_pending)              \
            goto yyabortlab;                   \
    } while (0)
#define yylex(value)                                    \
    ({                                                  \
        int token_ = parser_next_token(value);          \
        if (parser_abort_pending)                       \
            goto yyabortlab;                            \
        token_;                                         \
    })
// The generated function is wrapped by yyparse below.
#define yyparse parse_with_tables

static OP *negated(OP *o) { return op_new_unary(OP_NOT, OPF_VARIANT, ctx_scalar(o)); }

static void deprecated(const char *what) {
    if (dowarn)
        warn("Use of %s is deprecated", what);
}

}

%define api.pure full
%define api.value.type {lex_value}
%define api.token.prefix {TK_}
%define lr.default-reduction consistent

/* Values discarded by error recovery or left on the stack when the parse
   stops are released, so a failed compilation leaks nothing. */
%destructor { op_destroy($$); } <opval>
%destructor { masked_build_drop_label($$); } <pval>

%token <opval> BAREWORD 257
%token <opval> INDIR_METHOD 258
%token <opval> INDIR_METHOD_PAREN 259
%token <opval> TERM 260
%token <opval> PATOP 261
%token <opval> PADVAR 262
%token <opval> SUB_NOARGS 263
%token <opval> SUB_UNARY 264
%token <opval> SUB_BLOCKARG 265
%token <pval> LABEL 266
%token <ival> FORMAT 267
%token <ival> SUB 268
%token <ival> ANONSUB 269
%token <ival> PACKAGE 270
%token <ival> USE 271
%token <ival> WHILE 272
%token <ival> UNTIL 273
%token <ival> IF 274
%token <ival> UNLESS 275
%token <ival> ELSE 276
%token <ival> ELSIF 277
%token <ival> CONTINUE 278
%token <ival> FOR 279
%token <ival> LOOPEXIT 280
%token <ival> RANGE 281
%token <ival> NOARGOP 282
%token <ival> NAMED_PAREN 283
%token <ival> LISTOP_PAREN 284
%token <ival> COMPARE 285
%token <ival> EQUALITY 286
%token <ival> MULTIPLY 287
%token <ival> ADDITIVE 288
%token <ival> ARYLEN 289
%token <ival> DO 290
%token <ival> LOCAL_MY 291
%token <ival> HASHBRACE 292
%token <ival> NOAMP_CALL 293
%token <ival> LOW_OR 294
%token <ival> LOW_AND 295
%token <ival> LOW_NOT 296
%token <ival> LISTOP 297
%token <ival> ASSIGN 298
%token <ival> LOGOR 299
%token <ival> LOGAND 300
%token <ival> BITOR 301
%token <ival> BITAND 302
%token <ival> UNARY_NAMED 303
%token <ival> SHIFT 304
%token <ival> BIND 305
%token <ival> NEGATE_PREC 306
%token <ival> BACKSLASH 307
%token <ival> POWER 308
%token <ival> PRE_INC 309
%token <ival> PRE_DEC 310
%token <ival> POST_INC 311
%token <ival> POST_DEC 312
%token <ival> ARROW 313
%type <ival> '{' '&'

%type <ival> program program_start block_open subroutine_start declaration
%type <ival> format_decl subroutine_decl package_decl use_decl head_intro
%type <opval> block statements statement simple_statement else_part conditional
%type <opval> continue_part loop_statement opt_simple opt_condition
%type <opval> opt_prototype expression arg_list opt_arg_list opt_paren_args
%type <opval> term list_call method_name amp_call scalar_var array_var hash_var
%type <opval> array_length glob_var name_or_block subscripted
%type <pval> opt_label

%left LOW_OR
%left LOW_AND
%right LOW_NOT
%nonassoc LISTOP SUB_BLOCKARG
%left ','
%right ASSIGN
%right '?' ':'
%nonassoc RANGE
%left LOGOR
%left LOGAND
%left BITOR
%left BITAND
%nonassoc EQUALITY
%nonassoc COMPARE
%nonassoc UNARY_NAMED
%left SHIFT
%left ADDITIVE
%left MULTIPLY
%left BIND
%right '!' '~' NEGATE_PREC BACKSLASH '+'
%right POWER
%nonassoc PRE_INC PRE_DEC POST_INC POST_DEC
%left ARROW
%left '('

%start program

%%

program_start
    : %empty { lex.expect = EXPECT_STATEMENT; $$ = 0; }
    ;

program
    : program_start statements { op_finish_main($2); $$ = 0; }
    ;

block
    : '{' block_open statements '}' { $$ = compile_block_leave($1, $2, $3); }
    ;

block_open
    : %empty { $$ = compile_block_enter(); }
    ;

statements
    : %empty { $$ = nullptr; }
    | statements declaration { $$ = $1; }
    | statements statement
        {
            if ($1 && $2)
                compile_hints |= HINTS_NEEDS_SCOPE;
            $$ = list_concat(OP_LINESEQ, $1, $2);
            pad_reuse_pending = true;
        }
    ;

statement
    : opt_label conditional { $$ = op_new_statement(0, $1, $2); }
    | loop_statement { $$ = $1; }
    | opt_label ';'
        {
            if ($1) {
                $$ = op_new_statement(0, $1, op_new(OP_NULL, 0));
            } else {
                $$ = nullptr;
                pending_line = LINE_UNSET;
            }
            lex.expect = EXPECT_STATEMENT;
        }
    | opt_label simple_statement ';'
        {
            $$ = op_new_statement(0, $1, $2);
            lex.expect = EXPECT_STATEMENT;
        }
    ;

simple_statement
    : error { $$ = nullptr; }
    | expression { $$ = $1; }
    | expression IF expression { $$ = op_new_logical(OP_AND, 0, $3, $1); }
    | expression UNLESS expression { $$ = op_new_logical(OP_OR, 0, $3, $1); }
    | expression WHILE expression { $$ = op_new_modifier_loop(OPF_PARENTHESISED, 1, ctx_scalar($3), $1); }
    | expression UNTIL expression { $$ = op_new_modifier_loop(OPF_PARENTHESISED, 1, negated($3), $1); }
    | expression FOR expression { $$ = op_new_foreach_modifier($2, $3, $1); }
    ;

else_part
    : %empty { $$ = nullptr; }
    | ELSE block { $$ = block_scope($2); }
    | ELSIF '(' expression ')' head_intro block else_part
        {
            pending_line = static_cast<U16>($1);
            $$ = op_new_statement(0, nullptr, op_new_cond(0, $3, block_scope($6), $7));
            compile_hints |= HINTS_NEEDS_SCOPE;
            head_lexicals_close($5);
        }
    ;

conditional
    : IF '(' expression ')' head_intro block else_part
        {
            pending_line = static_cast<U16>($1);
            $$ = op_new_cond(0, $3, block_scope($6), $7);
            head_lexicals_close($5);
        }
    | UNLESS '(' expression ')' head_intro block else_part
        {
            pending_line = static_cast<U16>($1);
            $$ = op_new_cond(0, negated($3), block_scope($6), $7);
            head_lexicals_close($5);
        }
    | IF block block else_part
        {
            pending_line = static_cast<U16>($1);
            deprecated("if BLOCK BLOCK");
            $$ = op_new_cond(0, block_scope($2), block_scope($3), $4);
        }
    | UNLESS block block else_part
        {
            pending_line = static_cast<U16>($1);
            deprecated("unless BLOCK BLOCK");
            $$ = op_new_cond(0, negated(block_scope($2)), block_scope($3), $4);
        }
    ;

continue_part
    : %empty { $$ = nullptr; }
    | CONTINUE block { $$ = block_scope($2); }
    ;

loop_statement
    : opt_label WHILE '(' opt_condition ')' head_intro block continue_part
        {
            pending_line = static_cast<U16>($2);
            $$ = op_new_statement(0, $1, op_new_while(0, 1, nullptr, $4, $7, $8));
            head_lexicals_close($6);
        }
    | opt_label UNTIL '(' expression ')' head_intro block continue_part
        {
            pending_line = static_cast<U16>($2);
            $$ = op_new_statement(0, $1, op_new_while(0, 1, nullptr, negated($4), $7, $8));
            head_lexicals_close($6);
        }
    | opt_label WHILE block block continue_part
        {
            pending_line = static_cast<U16>($2);
            $$ = op_new_statement(0, $1, op_new_while(0, 1, nullptr, block_scope($3), $4, $5));
        }
    | opt_label UNTIL block block continue_part
        {
            pending_line = static_cast<U16>($2);
            $$ = op_new_statement(0, $1, op_new_while(0, 1, nullptr, negated(block_scope($3)), $4, $5));
        }
    | opt_label FOR scalar_var '(' expression ')' block continue_part
        { $$ = op_new_foreach(0, $1, $2, ctx_lvalue($3, OP_ENTERLOOP), $5, $7, $8); }
    | opt_label FOR LOCAL_MY scalar_var loop_var_declared '(' expression ')' head_intro block continue_part
        {
            $$ = op_new_foreach(0, $1, $2, ctx_lvalue($4, OP_ENTERLOOP), $7, $10, $11);
            head_lexicals_close($9);
        }
    | opt_label FOR '(' expression ')' block continue_part
        { $$ = op_new_foreach(0, $1, $2, nullptr, $4, $6, $7); }
    | opt_label FOR '(' opt_simple ';' head_intro opt_condition ';' opt_simple ')' block
        {
            pending_line = static_cast<U16>($2);
            char *second_label = $1 ? dup_string($1) : nullptr;
            masked_build_note_label(second_label);
            $$ = list_append(OP_LINESEQ, op_new_statement(0, $1, ctx_scalar($4)),
                             op_new_statement(0, second_label,
                                              op_new_while(0, 1, nullptr, ctx_scalar($7), $11, ctx_scalar($9))));
            head_lexicals_close($6);
        }
    | opt_label block continue_part
        { $$ = op_new_statement(0, $1, op_new_while(0, 1, nullptr, nullptr, $2, $3)); }
    ;

// The end of a part of a loop or conditional head that may declare `my`
// variables: they are visible from here to the end of the construct.
head_intro
    : %empty { $$ = head_lexicals_intro(); }
    ;

// `for my $x`: the declaration ends with the variable, before the list.
loop_var_declared
    : %empty { declaring_my = false; }
    ;

opt_simple
    : %empty { $$ = nullptr; }
    | simple_statement { $$ = $1; }
    ;

opt_condition
    : %empty { $$ = op_new_sv(OP_CONST, 0, newSViv(1)); }
    | expression { $$ = $1; }
    ;

opt_label
    : %empty { $$ = nullptr; }
    | LABEL { $$ = $1; }
    ;

declaration
    : format_decl { $$ = 0; }
    | subroutine_decl { $$ = 0; }
    | package_decl { $$ = 0; }
    | use_decl { $$ = 0; }
    ;

format_decl
    : FORMAT subroutine_start BAREWORD block { define_format($2, $3, $4); $$ = 0; }
    | FORMAT subroutine_start block { define_format($2, nullptr, $3); $$ = 0; }
    ;

subroutine_decl
    : SUB subroutine_start BAREWORD opt_prototype block { RUNS_CODE(define_sub($2, $3, $4, $5)); $$ = 0; }
    | SUB subroutine_start BAREWORD opt_prototype ';'
        {
            RUNS_CODE(define_sub($2, $3, $4, nullptr));
            lex.expect = EXPECT_STATEMENT;
            $$ = 0;
        }
    ;

opt_prototype
    : %empty { $$ = nullptr; }
    | TERM { $$ = prototype_or_error($1); if (!$$) yyerror("syntax error"); }
    ;

subroutine_start
    : %empty { $$ = begin_sub_compile(); }
    ;

package_decl
    : PACKAGE BAREWORD ';' { op_set_package($2); $$ = 0; }
    | PACKAGE ';' { op_set_package(nullptr); $$ = 0; }
    ;

use_decl
    : USE subroutine_start BAREWORD opt_arg_list ';' { RUNS_CODE(use_module($1, $2, $3, $4)); $$ = 0; }
    ;

expression
    : expression LOW_AND expression { $$ = op_new_logical(OP_AND, 0, $1, $3); }
    | expression LOW_OR expression { $$ = op_new_logical($2, 0, $1, $3); }
    | arg_list { $$ = $1; }
    ;

arg_list
    : arg_list ',' { $$ = $1; }
    | arg_list ',' term { $$ = list_append(OP_LIST, $1, $3); }
    | term { $$ = $1; }
    ;

list_call
    : LISTOP name_or_block arg_list
        { $$ = op_new_listop($1, OPF_EXTRA_OPERAND, list_prepend(OP_LIST, deref_gv($1, $2), $3)); }
    | LISTOP_PAREN '(' name_or_block expression ')'
        { $$ = op_new_listop($1, OPF_EXTRA_OPERAND, list_prepend(OP_LIST, deref_gv($1, $3), $4)); }
    | term ARROW method_name '(' opt_paren_args ')'
        {
            $$ = op_new_listop(OP_ENTERSUB, OPF_EXTRA_OPERAND,
                               list_append(OP_LIST, list_prepend(OP_LIST, $1, $5), op_new_unary(OP_METHOD, 0, $3)));
        }
    | INDIR_METHOD name_or_block opt_arg_list
        {
            $$ = op_new_listop(OP_ENTERSUB, OPF_EXTRA_OPERAND,
                               list_append(OP_LIST, list_prepend(OP_LIST, $2, $3), op_new_unary(OP_METHOD, 0, $1)));
        }
    | INDIR_METHOD_PAREN name_or_block '(' opt_paren_args ')'
        {
            $$ = op_new_listop(OP_ENTERSUB, OPF_EXTRA_OPERAND,
                               list_append(OP_LIST, list_prepend(OP_LIST, $2, $4), op_new_unary(OP_METHOD, 0, $1)));
        }
    | LISTOP opt_arg_list { $$ = op_new_listop($1, 0, $2); }
    | LISTOP_PAREN '(' opt_paren_args ')' { $$ = op_new_listop($1, 0, $3); }
    | SUB_BLOCKARG subroutine_start block
        // the block's sub is finished before the arguments after it are
        // read, so that their variables are those of the enclosing code
        // (the sub owns the block now: error recovery must not free it too)
        <opval>{ $$ = define_anon_sub($2, nullptr, $3); $3 = nullptr; }
      opt_arg_list
        {
            // Parentheses around the arguments only group them (as after a
            // sub's name): the block joins that list, so it stays the first
            // argument instead of the list becoming one.
            if ($5 && $5->o_type == OP_LIST) $5->o_flags &= ~OPF_PARENTHESISED;
            $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND,
                              list_append(OP_LIST, list_prepend(OP_LIST, $4, $5), $1));
        }
    ;

method_name
    : INDIR_METHOD { $$ = $1; }
    | scalar_var { $$ = $1; }
    ;

term
    : term ASSIGN term { $$ = op_new_assign(OPF_EXTRA_OPERAND, $1, $2, $3); }
    | term POWER term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term MULTIPLY term
        {
            OP *left = $2 == OP_REPEAT ? $1 : ctx_scalar($1);
            $$ = op_new_binary($2, 0, left, ctx_scalar($3));
        }
    | term ADDITIVE term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term SHIFT term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term COMPARE term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term EQUALITY term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term BITAND term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term BITOR term { $$ = op_new_binary($2, 0, ctx_scalar($1), ctx_scalar($3)); }
    | term RANGE term { $$ = op_new_range($2, ctx_scalar($1), ctx_scalar($3)); }
    | term LOGAND term { $$ = op_new_logical(OP_AND, 0, $1, $3); }
    | term LOGOR term { $$ = op_new_logical($2, 0, $1, $3); }
    | term '?' term ':' term { $$ = op_new_cond(0, $1, $3, $5); }
    | term BIND term { $$ = op_bind_pattern($2, $1, $3); }
    | '-' term %prec NEGATE_PREC { $$ = op_new_unary(OP_NEGATE, 0, ctx_scalar($2)); }
    | '+' term %prec NEGATE_PREC { $$ = $2; }
    | '!' term { $$ = op_new_unary(OP_NOT, 0, ctx_scalar($2)); }
    | '~' term { $$ = op_new_unary(OP_COMPLEMENT, 0, ctx_scalar($2)); }
    | BACKSLASH term { $$ = op_new_unary(OP_REFGEN, 0, ctx_lvalue($2, OP_REFGEN)); }
    | term POST_INC { $$ = op_new_unary(OP_POSTINC, 0, ctx_lvalue(ctx_scalar($1), OP_POSTINC)); }
    | term POST_DEC { $$ = op_new_unary(OP_POSTDEC, 0, ctx_lvalue(ctx_scalar($1), OP_POSTDEC)); }
    | PRE_INC term { $$ = op_new_unary(OP_PREINC, 0, ctx_lvalue(ctx_scalar($2), OP_PREINC)); }
    | PRE_DEC term { $$ = op_new_unary(OP_PREDEC, 0, ctx_lvalue(ctx_scalar($2), OP_PREDEC)); }
    | LOCAL_MY term %prec UNARY_NAMED { $$ = op_declare($2, $1); }
    | '(' expression ')' { $$ = op_mark_parens($2); }
    | '(' ')' { $$ = op_mark_parens(op_new(OP_STUB, 0)); }
    | '[' expression ']' { $$ = op_new_anonlist($2); }
    | '[' ']' { $$ = op_new_anonlist(nullptr); }
    | HASHBRACE expression ';' '}' { $$ = op_new_anonhash($2); }
    | HASHBRACE ';' '}' { $$ = op_new_anonhash(nullptr); }
    | ANONSUB subroutine_start opt_prototype block { $$ = define_anon_sub($2, $3, $4); }
    | scalar_var { $$ = $1; }
    | glob_var '{' expression ';' '}' { $$ = op_new_binary(OP_GELEM, 0, deref_gv(0, $1), $3); }
    | glob_var { $$ = $1; }
    | subscripted { $$ = $1; }
    | hash_var { $$ = $1; }
    | array_var { $$ = $1; }
    | array_length { $$ = op_new_unary(OP_AV2ARYLEN, 0, ctx_ref($1, OP_AV2ARYLEN)); }
    | '(' expression ')' '[' expression ']' { $$ = op_new_listslice(0, $5, $2); }
    | '(' ')' '[' expression ']' { $$ = op_new_listslice(0, $4, nullptr); }
    | array_var '[' expression ']'
        {
            $$ = list_prepend(OP_ASLICE, op_new(OP_PUSHMARK, 0),
                              op_new_list(OP_ASLICE, 0, ctx_list($3), ctx_ref($1, OP_ASLICE)));
        }
    | array_var '{' expression ';' '}'
        {
            $$ = list_prepend(OP_HSLICE, op_new(OP_PUSHMARK, 0),
                              op_new_list(OP_HSLICE, 0, ctx_list($3), ctx_ref(oopsHV($1), OP_HSLICE)));
            lex.expect = EXPECT_OPERATOR;
        }
    | TERM { $$ = $1; }
    | amp_call { $$ = op_new_unary(OP_ENTERSUB, 0, ctx_scalar($1)); }
    | amp_call '(' ')' { $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, ctx_scalar($1)); }
    | amp_call '(' expression ')'
        { $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, list_append(OP_LIST, $3, ctx_scalar($1))); }
    | NOAMP_CALL BAREWORD opt_arg_list
        { $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, list_append(OP_LIST, $3, ctx_scalar($2))); }
    | DO term %prec UNARY_NAMED { $$ = op_new_unary(OP_DOFILE, 0, ctx_scalar($2)); }
    | DO block { $$ = op_new_unary(OP_NULL, OPF_VARIANT, block_scope($2)); }
    | DO BAREWORD '(' ')'
        {
            $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND | OPF_VARIANT,
                              ctx_scalar(deref_cv(0x800, ctx_scalar($2))));
            deprecated("\"do\" to call subroutines");
        }
    | DO BAREWORD '(' expression ')'
        {
            $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND | OPF_VARIANT,
                              list_append(OP_LIST, $4, ctx_scalar(deref_cv(0x800, ctx_scalar($2)))));
            deprecated("\"do\" to call subroutines");
        }
    | DO scalar_var '(' ')'
        {
            $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND | OPF_VARIANT,
                              ctx_scalar(deref_cv(0, ctx_scalar($2))));
            deprecated("\"do\" to call subroutines");
        }
    | DO scalar_var '(' expression ')'
        {
            $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND | OPF_VARIANT,
                              list_prepend(OP_LIST, $4, ctx_scalar(deref_cv(0, ctx_scalar($2)))));
            deprecated("\"do\" to call subroutines");
        }
    | LOOPEXIT
        {
            $$ = op_new($1, OPF_VARIANT);
            compile_hints |= HINTS_NEEDS_SCOPE;
        }
    | LOOPEXIT term { $$ = op_new_loopexit($1, $2); }
    | LOW_NOT arg_list { $$ = op_new_unary(OP_NOT, 0, ctx_scalar($2)); }
    | UNARY_NAMED { $$ = op_new($1, 0); }
    | UNARY_NAMED block { $$ = op_new_unary($1, 0, $2); }
    | UNARY_NAMED term { $$ = op_new_unary($1, 0, $2); }
    | SUB_UNARY term
        { $$ = op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, list_append(OP_LIST, $2, ctx_scalar($1))); }
    | NOARGOP { $$ = op_new($1, 0); }
    | NOARGOP '(' ')' { $$ = op_new($1, 0); }
    | SUB_NOARGS { $$ = op_new_unary(OP_ENTERSUB, 0, ctx_scalar($1)); }
    | NAMED_PAREN '(' ')' { $$ = op_new($1, OPF_VARIANT); }
    | NAMED_PAREN '(' expression ')' { $$ = op_new_unary($1, 0, $3); }
    | PATOP '(' term ')' { $$ = pattern_runtime($1, $3, nullptr); }
    | PATOP '(' term ',' term ')' { $$ = pattern_runtime($1, $3, $5); }
    | BAREWORD { $$ = $1; }
    | list_call { $$ = $1; }
    ;

// Elements and calls through references, after which a further subscript
// or a call may follow without an arrow.
subscripted
    : scalar_var '[' expression ']' { $$ = op_new_binary(OP_AELEM, 0, oopsAV($1), ctx_scalar($3)); }
    | term ARROW '[' expression ']'
        { $$ = op_new_binary(OP_AELEM, 0, ctx_ref(deref_av($1), OP_RV2AV), ctx_scalar($4)); }
    | term '[' expression ']'
        {
            op_subscript_check($1);
            $$ = op_new_binary(OP_AELEM, 0, ctx_ref(deref_av($1), OP_RV2AV), ctx_scalar($3));
        }
    | scalar_var '{' expression ';' '}'
        {
            $$ = op_new_binary(OP_HELEM, 0, oopsHV($1), op_multikey($3));
            lex.expect = EXPECT_OPERATOR;
        }
    | term ARROW '{' expression ';' '}'
        {
            $$ = op_new_binary(OP_HELEM, 0, ctx_ref(deref_hv($1), OP_RV2HV), op_multikey($4));
            lex.expect = EXPECT_OPERATOR;
        }
    | term '{' expression ';' '}'
        {
            op_subscript_check($1);
            $$ = op_new_binary(OP_HELEM, 0, ctx_ref(deref_hv($1), OP_RV2HV), op_multikey($3));
            lex.expect = EXPECT_OPERATOR;
        }
    | term ARROW '(' opt_paren_args ')' { $$ = op_new_call_through($1, $4); }
    | subscripted '(' opt_paren_args ')' { $$ = op_new_call_through($1, $3); }
    ;

opt_arg_list
    : %empty { $$ = nullptr; }
    | arg_list { $$ = $1; }
    ;

opt_paren_args
    : %empty { $$ = nullptr; }
    | expression { $$ = $1; }
    | expression ',' { $$ = $1; }
    ;

amp_call
    : '&' name_or_block { $$ = deref_cv($1, $2); }
    ;

scalar_var
    : '$' name_or_block { $$ = deref_sv($2); }
    ;

array_var
    : '@' name_or_block { $$ = deref_av($2); }
    ;

hash_var
    : '%' name_or_block { $$ = deref_hv($2); }
    ;

array_length
    : ARYLEN name_or_block { $$ = deref_av($2); }
    ;

glob_var
    : '*' name_or_block { $$ = deref_gv(0, $2); }
    ;

name_or_block
    : BAREWORD { $$ = ctx_scalar($1); }
    | scalar_var { $$ = ctx_scalar($1); }
    | block { $$ = block_scope($1); }
    | PADVAR { $$ = $1; }
    ;

%%

#undef yyparse

namespace {

// Counts the parses in progress, so that the error reports know whether a
// parser is there to stop.
struct parse_level {
    parse_level() { ++parser_depth; }
    ~parse_level() { --parser_depth; }
    parse_level(const parse_level &) = delete;
    parse_level &operator=(const parse_level &) = delete;
};

}  // namespace

int yyparse() {
    int result;
    {
        parse_level level;
        masked_build_scope tracking;
        result = parse_with_tables();
    }
    if (parser_abort_pending) {
        parser_abort_pending = false;
        int jump = pending_jump;
        pending_jump = -1;
        if (jump >= 0)
            throw jump_signal{jump};
        croak("%s has too many errors.\n", lex_current_file());
    }
    return result;
}

static_assert(int(TK_BAREWORD) == int(T_BAREWORD) && int(TK_ARROW) == int(T_ARROW) &&
                  int(TK_LOGOR) == int(T_LOGOR),
              "grammar and lexer token numbers agree");
