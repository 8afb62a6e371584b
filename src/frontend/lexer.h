// The lexer: program text to grammar tokens.
//
// The lexer cannot tokenise without knowing what the parser can accept next,
// so it keeps an expectation that every token updates, a small queue of
// tokens already decided, a stack of bracket kinds and the state of the
// quote construct being re-lexed.  All of it lives in one record, `lex`,
// which a new compilation unit saves and the end of that unit's scope puts
// back, so a nested compilation (a `BEGIN` block, `require`, string `eval`)
// resumes the outer one untouched.
#pragma once

#include <cstdio>

#include "base/link.h"

// ---------------------------------------------------------------- tokens

// Named tokens; character tokens are the character codes, 0 ends input and
// 256 is the parser's error token.
enum lex_token : int {
    T_BAREWORD = 257,
    T_INDIR_METHOD,
    T_INDIR_METHOD_PAREN,
    T_TERM,
    T_PATOP,
    T_PADVAR,
    T_SUB_NOARGS,
    T_SUB_UNARY,
    T_SUB_BLOCKARG,
    T_LABEL,
    T_FORMAT,
    T_SUB,
    T_ANONSUB,
    T_PACKAGE,
    T_USE,
    T_WHILE,
    T_UNTIL,
    T_IF,
    T_UNLESS,
    T_ELSE,
    T_ELSIF,
    T_CONTINUE,
    T_FOR,
    T_LOOPEXIT,
    T_RANGE,
    T_NOARGOP,
    T_NAMED_PAREN,
    T_LISTOP_PAREN,
    T_COMPARE,
    T_EQUALITY,
    T_MULTIPLY,
    T_ADDITIVE,
    T_ARYLEN,
    T_DO,
    T_LOCAL_MY,
    T_HASHBRACE,
    T_NOAMP_CALL,
    T_LOW_OR,
    T_LOW_AND,
    T_LOW_NOT,
    T_LISTOP,
    T_ASSIGN,
    T_LOGOR,
    T_LOGAND,
    T_BITOR,
    T_BITAND,
    T_UNARY_NAMED,
    T_SHIFT,
    T_BIND,
    T_NEGATE_PREC,
    T_BACKSLASH,
    T_POWER,
    T_PRE_INC,
    T_PRE_DEC,
    T_POST_INC,
    T_POST_DEC,
    T_ARROW,  // 313
};

// The value a token carries: an integer, an op or a string, one machine word.
union lex_value {
    I32 ival;
    OP *opval;
    char *pval;
};

// What the parser can accept next.
enum lex_expect : U8 {
    EXPECT_OPERATOR = 0,
    EXPECT_TERM = 1,
    EXPECT_DEREF = 2,       // a name or block after a sigil
    EXPECT_STATEMENT = 3,
    EXPECT_BLOCK = 4,
    EXPECT_BLOCK_TERM = 5,  // a block that is a term (after do, eval)
};

// Lexer modes.  3 to 7 are the states of the sub-lexer that re-lexes an
// interpolating construct.
enum lex_mode_kind : U8 {
    LM_QUEUED = 0,
    LM_FORMAT_LINES = 1,
    LM_NORMAL_ALT = 2,  // treated as LM_CODE
    LM_STR_LITERAL = 3,
    LM_STR_AFTER_NAME = 4,
    LM_STR_ITEM_END = 5,
    LM_STR_ITEM_START = 6,
    LM_STR_CASE = 7,
    LM_STR_CODE = 8,
    LM_CODE = 9,
};

constexpr int LEX_QUEUE_MAX = 5;
constexpr size_t LEX_WORD_MAX = 256;  // the word buffer, terminator included

// ---------------------------------------------------------------- state

struct filter_record;

struct lexer_state {
    // Input (line buffer itself: the interpreter-wide `line_buffer`).
    char *lex_pos;
    char *lex_limit;
    char *tok_start;
    char *prev_tok_start;
    char *cur_line_start;
    bool stream_is_pipe;      // opened through the preprocessor
    bool in_string_eval;      // the unit is a string eval (no file switches)
    // Expectation, mode and the token queue.
    U8 mode;
    U8 expect;
    U8 resume_mode;
    U8 resume_expect;
    int queue_count;
    int queue_types[LEX_QUEUE_MAX];
    lex_value queue_values[LEX_QUEUE_MAX];
    lex_value next_value;     // value to store with the next queued token
    // Brackets.
    I32 bracket_depth;
    I32 bracket_cap;
    U8 *bracket_stack;
    I32 format_depth;
    I32 interp_bracket_floor;
    char *last_listop_pos;
    char *last_unary_pos;
    I32 last_listop_type;
    // Quote constructs and the sub-lexer.
    SV *quote_text;
    SV *quote_repl;
    OP *quote_op;
    I32 interp_kind;
    OP *interp_pattern;       // the pattern op being sub-lexed: a marker only,
                              // the parser owns (and may free) the op
    U16 interp_pattern_flags; // its modifier flags
    I32 interp_pieces;
    bool interp_joining;
    char *case_mod_stack;
    I32 case_mod_depth;
    I32 case_mod_cap;
    I32 quote_first_line;
    I32 quote_last_line;
    int quote_open_delim;
    int quote_close_delim;
    bool declaring_our;       // the declaration being lexed is `our`, not `my`
    bool method_var_call;     // `->$name` with no argument list: the call's
                              // empty parentheses follow the variable
    // The word being lexed.
    char word_buf[LEX_WORD_MAX];
};

extern lexer_state lex VESK_LINK(lex);
extern lex_value yylval VESK_LINK(yylval);
// The parser's look-ahead token as the error reports see it (-2: none, as
// while the lexer runs).
extern int parser_lookahead VESK_LINK(parser_lookahead);
// Parses in progress, and the request that the innermost one stop (the
// tenth syntax error, or a fatal error met while lexing).
extern int parser_depth VESK_LINK(parser_depth);
extern bool parser_abort_pending VESK_LINK(parser_abort_pending);

// Interpreter-wide front-end settings outside the per-unit state.
extern AV *source_filters VESK_LINK(source_filters);
extern int filter_trace VESK_LINK(filter_trace);
extern bool preamble_done VESK_LINK(preamble_done);
extern bool extracting VESK_LINK(extracting);
extern bool saw_study VESK_LINK(saw_study);

// ---------------------------------------------------------------- interface

// The parser (generated from grammar.y): 0 on success, 1 when the parse
// could not go on.  Callers also treat a non-zero syntax_errors as failure.
int yyparse() VESK_LINK(yyparse);
int yylex() VESK_LINK(yylex);
// Reports a syntax error with its location text; always returns 0.
int yyerror(const char *message) VESK_LINK(yyerror);
// The same report, given the parser's look-ahead token.
int lex_report_error(const char *message, int lookahead) VESK_LINK(lex_report_error);
// A syntax report issued as a warning (counts nothing).
void lex_warn_syntax(const char *message) VESK_LINK(lex_warn_syntax);

void lex_push_token(int type) VESK_LINK(lex_push_token);
// Queues a token at `index` of the queue (0 is delivered last).
void lex_insert_token(int index, int type, lex_value value) VESK_LINK(lex_insert_token);
// The token rules: an operator token expects a term next, a term token an
// operator (and ends a construct for line numbering).
int lex_operator_token(char *s, int token) VESK_LINK(lex_operator_token);
int lex_term_token(char *s, int token) VESK_LINK(lex_term_token);
// An operator with an assignment form ("+=", "x=", ...): T_ASSIGN with the
// op when "=" follows.
int lex_assignable_token(char *s, int op_type, int token) VESK_LINK(lex_assignable_token);
char *lex_queue_word(char *s, int token, bool stop_at_keyword, bool allow_package, bool allow_apostrophe)
    VESK_LINK(lex_queue_word);
void lex_queue_varname(const char *name, int kind) VESK_LINK(lex_queue_varname);
// Variables above pad-name index `fill` went out of scope: a queued token
// naming one of them is looked up again.
void lex_relookup_ended_lexicals(I32 fill) VESK_LINK(lex_relookup_ended_lexicals);

// Heuristics and diagnostics.
bool lex_subscript_or_class(char *s) VESK_LINK(lex_subscript_or_class);
int lex_indirect_method(char *s, GV *gv) VESK_LINK(lex_indirect_method);
void lex_no_operator(const char *what, char *s) VESK_LINK(lex_no_operator);
void lex_warn_unary_parens() VESK_LINK(lex_warn_unary_parens);
void lex_check_handle_comma(char *s, const char *what) VESK_LINK(lex_check_handle_comma);

// Identifiers and numbers (keywords.cpp).
// A word in code: keyword, label, sub call, method, handle or bare word.
int lex_word(char *s) VESK_LINK(lex_word);
char *lex_scan_name(char *s, char *buf, bool allow_package, STRLEN *len_out) VESK_LINK(lex_scan_name);
char *lex_scan_varname(char *s, char *buf, bool warn_unary) VESK_LINK(lex_scan_varname);
char *scan_num(char *s) VESK_LINK(scan_num);

// Quote constructs (quote.cpp).
char *lex_scan_delimited(char *s) VESK_LINK(lex_scan_delimited);
[[noreturn]] void lex_missing_terminator(const char *terminator) VESK_LINK(lex_missing_terminator);
char *lex_scan_match(char *s) VESK_LINK(lex_scan_match);
char *lex_scan_substitution(char *s) VESK_LINK(lex_scan_substitution);
char *lex_scan_translit(char *s) VESK_LINK(lex_scan_translit);
char *lex_scan_here_doc(char *s) VESK_LINK(lex_scan_here_doc);
char *lex_scan_angle(char *s) VESK_LINK(lex_scan_angle);
char *lex_scan_quote_word(char *s, int kind) VESK_LINK(lex_scan_quote_word);
int lex_interp_start() VESK_LINK(lex_interp_start);
int lex_interp_done() VESK_LINK(lex_interp_done);
int lex_sub_lexer_token() VESK_LINK(lex_sub_lexer_token);
char *lex_scan_literal(char *s) VESK_LINK(lex_scan_literal);
SV *lex_unescape(SV *sv) VESK_LINK(lex_unescape);
OP *pattern_runtime(OP *pattern, OP *expr, OP *repl) VESK_LINK(pattern_runtime);
void pattern_hoist_fixed(OP *pattern) VESK_LINK(pattern_hoist_fixed);
OP *trans_build_table(OP *trans, OP *search, OP *repl) VESK_LINK(trans_build_table);
int lex_scan_format() VESK_LINK(lex_scan_format);

// Shared between the lexer's units.
// "{" and "}" (or what stands for them in formats) at `brace`.
int lex_open_brace(char *brace) VESK_LINK(lex_open_brace);
int lex_close_brace(char *brace) VESK_LINK(lex_close_brace);
I32 lex_current_line() VESK_LINK(lex_current_line);
void lex_set_current_line(I32 line) VESK_LINK(lex_set_current_line);
const char *lex_current_file() VESK_LINK(lex_current_file);
void lex_lower_pending_line() VESK_LINK(lex_lower_pending_line);
void lex_grow_brackets() VESK_LINK(lex_grow_brackets);
[[noreturn]] void lex_word_too_long(const char *what) VESK_LINK(lex_word_too_long);
// Whether a statement is expected (or a block: both are statement starts).
inline bool lex_at_statement() { return lex.expect == EXPECT_STATEMENT; }
inline bool lex_in_sub_lexer() { return lex.mode >= LM_STR_LITERAL && lex.mode <= LM_STR_CODE; }
inline bool lex_normal_state() {
    U8 m = lex.mode == LM_QUEUED ? lex.resume_mode : lex.mode;
    return m == LM_CODE || m == LM_NORMAL_ALT;
}
inline bool is_word_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool is_word_char(int c) { return is_word_start(c) || (c >= '0' && c <= '9'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
