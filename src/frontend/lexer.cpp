// The lexer core: the token queue, the expectation and mode machine, the
// dispatch on every character of code, the bracket stack, the subscript and
// indirect-object heuristics, and the reporting of syntax errors.
#include "frontend/lexer.h"

#include <cstdio>
#include <cstring>

#include "compiler/construct.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "frontend/keywords.h"
#include "frontend/source.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

// Holds the look-ahead last passed to lex_report_error, which stores it on entry; yyerror passes
// it back in, so errors raised from the lexer describe that same token. The start value of -1
// satisfies the (lookahead & 127) == 127 test in append_error_location and gives "at end of line",
// "within pattern" or "within string".
int parser_lookahead = -1;
// Above 0 while a parser is running. lex_report_error reads it at the tenth error to choose
// between setting parser_abort_pending and raising the error on the spot.
int parser_depth;
bool parser_abort_pending;

// Returned by the per-state functions when lexing must go on: within the
// same token when the mode is still code (a skipped line, comment or POD),
// else from the dispatch on the mode.
constexpr int LEX_RETRY = -1;
// Returned when lexing starts over as a new token (a bracket invented by
// interpolation was dropped).
constexpr int LEX_RESTART = -3;

// ---------------------------------------------------------------- queue

void lex_insert_token(int index, int type, lex_value value) {
    // The queue is read from its top: deliver_queued takes the entry at queue_count - 1, so the
    // token pushed last comes out first and index 0 comes out last. Callers therefore push in
    // reverse of the order the parser is to see.
    if (lex.queue_count >= LEX_QUEUE_MAX)
        croak("panic: token queue overflow");
    // Entries from index upwards move up one place, starting at the top so that none is
    // overwritten. With two tokens queued and index 1, entry 1 moves to 2 and the new token is
    // delivered just after it.
    for (int i = lex.queue_count; i > index; i--) {
        lex.queue_types[i] = lex.queue_types[i - 1];
        lex.queue_values[i] = lex.queue_values[i - 1];
    }
    lex.queue_types[index] = type;
    lex.queue_values[index] = value;
    lex.queue_count++;
    // The first token put into an empty queue saves the mode and the expectation, and
    // deliver_queued restores them with the last one. A caller must therefore set lex.expect
    // before its first push if it is to hold after the queue drains; later changes to lex.expect
    // are overwritten then.
    if (lex.mode != LM_QUEUED) {
        lex.resume_mode = lex.mode;
        lex.resume_expect = lex.expect;
        lex.mode = LM_QUEUED;
    }
}

// Pushes on top, so this token is the next one delivered. The value is copied from lex.next_value,
// which the caller fills first; bracket tokens get an ival of 0 that way.
void lex_push_token(int type) { lex_insert_token(lex.queue_count, type, lex.next_value); }

// Pops the top token into yylval and returns its type. The saved mode and expectation come back
// when the last token leaves, so the character after the queued tokens is lexed as if the queue
// had not been there.
static int deliver_queued() {
    lex.queue_count--;
    yylval = lex.queue_values[lex.queue_count];
    int type = lex.queue_types[lex.queue_count];
    if (lex.queue_count == 0) {
        lex.mode = lex.resume_mode;
        lex.expect = lex.resume_expect;
        lex.resume_mode = LM_CODE;
    }
    return type;
}

static OP *bareword_const(const char *name, STRLEN len) {
    OP *o = op_new_sv(OP_CONST, 0, newSVpv(name, len ? len : 0));
    // A length of 0 is how this file asks newSVpv to measure a terminated string, so an empty word
    // cannot be made that way and is set explicitly.
    if (!len)
        sv_setpvn(svop(o)->o_sv, "", 0);
    o->o_private |= OPP_BAREWORD;
    return o;
}

// The glob slot a variable of this sigil lives in.
static U32 glob_slot_type(int sigil) {
    return sigil == '$' ? SVt_STR : sigil == '@' ? SVt_ARRAY : sigil == '%' ? SVt_HASH : SVt_GLOB;
}

// The name of a package variable as the token after its sigil; with a
// kind the glob is entered now (which is where strict vars objects).
static OP *package_variable_name(const char *name, int kind) {
    // The name comes without its sigil, and kind is the sigil character or 0. It picks the glob
    // slot to create: '@' enters the array, '%' the hash, while 0 leaves the symbol table alone
    // and the op unmarked.
    OP *o = op_new_sv(OP_CONST, 0, newSVpv(name, 0));
    if (kind) {
        o->o_private = OPP_NAME_ENTERED;
        gv_fetch_name(name, GVL_CREATE, glob_slot_type(kind));
    }
    return o;
}

// A null or empty name queues nothing, so the caller's sigil token then reaches the parser without
// a name behind it.
void lex_queue_varname(const char *name, int kind) {
    if (!name || !*name)
        return;
    lex.next_value.opval = package_variable_name(name, kind);
    lex_push_token(T_BAREWORD);
}

// Queues the word found after blanks and returns the position behind it. If no word starts there,
// or it is a keyword and stop_at_keyword is set, nothing is queued and the position of the first
// non-blank is returned, so the caller goes on lexing from there either way.
char *lex_queue_word(char *s, int token, bool stop_at_keyword, bool allow_package, bool allow_apostrophe) {
    lex.lex_pos = s;
    s = lex_skip_blanks(s);
    if (!(is_word_start(*s) || (allow_package && s[0] == ':' && s[1] == ':') ||
          (allow_apostrophe && *s == '\'')))
        return s;
    STRLEN len;
    char *after = lex_scan_name(s, lex.word_buf, allow_package, &len);
    if (stop_at_keyword && keyword_lookup(lex.word_buf, len))
        return s;
    if (token == T_INDIR_METHOD) {
        // A method name needs an argument list. If no '(' follows, an empty one is queued: ')'
        // first, then '(', and the word itself below, so that the parser receives word, '(' and
        // ')'. With a real '(' ahead the expectation is a term; otherwise the call is complete and
        // an operator comes next.
        char *t = lex_skip_blanks(after);
        if (*t == '(') {
            lex.expect = EXPECT_TERM;
        } else {
            lex.expect = EXPECT_OPERATOR;
            lex.next_value.ival = 0;
            lex_push_token(')');
            lex_push_token('(');
        }
        // Reading a further line moved the buffer: the word is in word_buf.
        after = t;
    }
    lex.next_value.opval = bareword_const(lex.word_buf, len);
    lex_push_token(token);
    return after;
}

// ---------------------------------------------------------------- helpers

void lex_lower_pending_line() {
    // Moves pending_line downwards and leaves it alone otherwise, so a statement spread over
    // several lines keeps the lowest line seen. Both sides are compared in 16 bits.
    if (static_cast<U16>(lex_current_line()) < pending_line)
        pending_line = static_cast<U16>(lex_current_line());
}

void lex_grow_brackets() {
    // Keeps a margin above the current depth, because callers differ: '[' raises bracket_depth
    // before calling, while lex_open_brace calls first and then pushes. With a capacity of 10 and
    // a depth of 8, 8 + 2 is not below 10, so the stack grows to 22 and the 12 new entries are
    // zeroed.
    if (lex.bracket_depth + 2 < lex.bracket_cap)
        return;
    I32 cap = lex.bracket_cap * 2 + 2;
    lex.bracket_stack = realloc_array(lex.bracket_stack, cap);
    bytes_zero(lex.bracket_stack + lex.bracket_cap, cap - lex.bracket_cap);
    lex.bracket_cap = cap;
}

[[noreturn]] void lex_word_too_long(const char *what) {
    croak("%s too long", what);
}

// Finishes a token after which a term must come, so that a following '/', '<', '%' or '-' is read
// as the start of a term and not as a binary operator.
int lex_operator_token(char *s, int token) {
    lex.expect = EXPECT_TERM;
    lex.lex_pos = s;
    return token;
}

// Finishes a token that completes a term, so an operator is expected next. It also lets the
// current line lower pending_line, which lex_operator_token does not do.
int lex_term_token(char *s, int token) {
    lex_lower_pending_line();
    lex.expect = EXPECT_OPERATOR;
    lex.lex_pos = s;
    return token;
}

// s stands just behind the operator. An '=' glued to it turns the token into T_ASSIGN with the
// operator's op number in yylval: "+=" gives T_ASSIGN with OP_ADD, while a plain "=" from
// lex_equals gives T_ASSIGN with 0.
int lex_assignable_token(char *s, int op_type, int token) {
    yylval.ival = op_type;
    lex.expect = EXPECT_TERM;
    if (*s == '=') {
        s++;
        token = T_ASSIGN;
    }
    lex.lex_pos = s;
    return token;
}

namespace {

inline int op_token(char *s, int token) { return lex_operator_token(s, token); }
inline int term_token(char *s, int token) { return lex_term_token(s, token); }

// Used for a sigil with no name behind it, as in "@{" or "$$x". EXPECT_DEREF makes lex_open_brace
// weigh a block against a hash, and makes lex_dollar take the next variable as a plain scalar.
int ref_token(char *s, int token) {
    lex.expect = EXPECT_DEREF;
    lex.lex_pos = s;
    return token;
}

int block_token(char *s, int token) {
    lex.expect = EXPECT_BLOCK;
    lex.lex_pos = s;
    return token;
}

inline int assignable(char *s, int op_type, int token) { return lex_assignable_token(s, op_type, token); }

// "&&", "||" and "//", whose assignment forms carry their own ops.
int logical_token(char *s, int token, I32 op_type, I32 assign_type) {
    // Differs from lex_assignable_token in that the assignment has an op number of its own: "||"
    // gives T_LOGOR with OP_OR, "||=" gives T_ASSIGN with OP_ORASSIGN.
    lex.expect = EXPECT_TERM;
    yylval.ival = op_type;
    if (*s == '=') {
        s++;
        yylval.ival = assign_type;
        token = T_ASSIGN;
    }
    lex.lex_pos = s;
    return token;
}

int valued_op_token(char *s, int op_type, int token) {
    yylval.ival = op_type;
    return op_token(s, token);
}

// Looks the name up without GVL_CREATE, so asking whether a sub exists does not add the name to
// the symbol table.
bool names_defined_sub(const char *name) {
    GV *gv = gv_fetch_name(name, 0, SVt_CODE);
    return gv && GvGP(gv) && GvCV(gv);
}

bool in_format_argument_line() {
    // True at exactly the bracket level of the format body. Inside a nested bracket the depth is
    // higher and the ordinary rules apply again, so a missing operator there is reported and not
    // turned into a comma.
    return lex.format_depth && lex.bracket_depth == lex.format_depth;
}

// The old comma-less format argument lists: a term right after a term is
// taken as if a comma stood between them.
int format_comma() {
    // Leaves lex_pos alone and returns a comma with a term expected, so the text that prompted it
    // is lexed again and accepted as the next argument.
    lex.expect = EXPECT_TERM;
    if (dowarn)
        warn("Use of %s is deprecated", "comma-less variable list");
    return ',';
}

OP *pad_variable_op(I32 slot) {
    OP *o = op_new(OP_PADANY, 0);
    o->o_target = static_cast<U32>(slot);
    return o;
}

// The token of a declared variable found at `slot`: its pad variable, or
// for an `our` declaration the name of its package variable.
int declared_variable_token(I32 slot, int sigil, lex_value *value) {
    // The name that pad_our_target gives for an `our` variable is complete with its package, so
    // the variable resolves to that package even if the current one has changed since the
    // declaration.
    if (const char *qualified = pad_our_target(slot)) {
        value->opval = package_variable_name(qualified, sigil);
        return T_BAREWORD;
    }
    value->opval = pad_variable_op(slot);
    return T_PADVAR;
}

void queue_declared_variable(I32 slot, int sigil) {
    int type = declared_variable_token(slot, sigil, &lex.next_value);
    lex_push_token(type);
}

// Queues the variable of a `my` or `our` declaration.
void queue_new_lexical(const char *name_with_sigil) {
    const char *declarator = lex.declaring_our ? "our" : "my";
    // A colon means a package-qualified name, which neither declarator accepts; the two messages
    // differ, but both end compilation of the text through croak.
    if (std::strchr(name_with_sigil, ':')) {
        if (lex.declaring_our)
            croak("No package name allowed for variable %s in \"%s\"", name_with_sigil, declarator);
        croak("\"%s\" variable %s can't be in a package", declarator, name_with_sigil);
    }
    I32 slot;
    if (lex.declaring_our) {
        // The qualified name is built from the current package, or "main" when none is set.
        // name_with_sigil + 1 drops the sigil, so `our $x` in package Foo registers "$x" in the
        // pad with "Foo::x" as its target.
        const char *package = cur_package_name && SvOK(cur_package_name) ? SvPV_nolen(cur_package_name) : "main";
        SV *qualified = sv_2mortal(newSVpv(package, 0));
        sv_catpvn(qualified, "::", 2);
        sv_catpv(qualified, name_with_sigil + 1);
        slot = pad_add_our(name_with_sigil, SvPVX(qualified));
        // a declared package variable is meant, never a typo: the used-once
        // check passes over it
        GV *gv = gv_fetch_name(SvPVX(qualified), GVL_CREATE, glob_slot_type(name_with_sigil[0]));
        GvFLAGS(gv) |= GVf_SEEN_TWICE;
    } else {
        slot = pad_add_lexical(name_with_sigil);
    }
    queue_declared_variable(slot, name_with_sigil[0]);
}

bool queue_visible_lexical(const char *name_with_sigil) {
    // Names containing ':' belong to packages and skip the pad lookup. A false result, also given
    // for slot 0, leaves the queue untouched, so the caller can queue the package name instead.
    if (std::strchr(name_with_sigil, ':'))
        return false;
    I32 slot = pad_lookup_lexical(name_with_sigil);
    if (!slot)
        return false;
    queue_declared_variable(slot, name_with_sigil[0]);
    return true;
}

// Within open brackets the text is code, so a bracket after a name is taken as a subscript without
// asking. At depth 0 the text may be a string or pattern, and lex_subscript_or_class decides.
// Callers still test which bracket it is.
bool subscript_follows(char *s) { return lex.bracket_depth || lex_subscript_or_class(s); }

// Inside a string, whether the code of an element goes on after its
// closing bracket: another subscript or an arrow follows, but not a call
// (`"$h{x}->(1)"` shows the element and then the text).
bool subscript_goes_on(const char *s) {
    return *s == '[' || *s == '{' || (s[0] == '-' && s[1] == '>' && s[2] != '(');
}

// ---------------------------------------------------------------- sigils

int lex_dollar(char *s) {
    // The name is scanned to word_buf + 1 to leave room for a sigil in word_buf[0]. Pad lookups
    // use the whole buffer, package lookups use name, and the sigil can be swapped without
    // copying.
    char *name = lex.word_buf + 1;
    // "$#" is an array length when a name, '{', '$' or ':' follows; otherwise it falls through and
    // is scanned as an ordinary variable. s[2] is tested for zero first because strchr also finds
    // the terminator.
    if (s[1] == '#' && s[2] && (is_word_start(s[2]) || std::strchr("_{$:", s[2]))) {
        s = lex_scan_varname(s + 1, name, false);
        if (lex.expect == EXPECT_OPERATOR) {
            if (in_format_argument_line())
                return format_comma();
            lex_no_operator("Array length", s);
        } else if (!*name) {
            // "$#{" and "$#$" have no name of their own: the array is given by the expression that
            // follows.
            return ref_token(s, T_ARYLEN);
        }
        lex.expect = EXPECT_OPERATOR;
        lex.lex_pos = s;
        // `$#x` is about the array x, so it is "@x" that is looked up in the pad and, failing
        // that, in the package.
        lex.word_buf[0] = '@';
        if (!queue_visible_lexical(lex.word_buf))
            lex_queue_varname(name, '@');
        return T_ARYLEN;
    }
    // Kept because lex.expect is overwritten below, while the subscript check still has to know
    // whether this variable follows a bare sigil.
    U8 old_expect = lex.expect;
    s = lex_scan_varname(s, name, false);
    if (lex.expect == EXPECT_OPERATOR) {
        if (in_format_argument_line())
            return format_comma();
        lex_no_operator("Scalar", s);
    }
    if (!*name) {
        if (s >= lex.lex_limit)
            yyerror("Final $ should be \\$ or $name");
        return ref_token(s, '$');
    }
    // `$[` is replaced by a constant holding the index base of the statement being compiled. Its
    // private flag lets later code tell it from a written number.
    if (name[0] == '[' && !name[1]) {
        lex.lex_pos = s;
        OP *o = op_new_sv(OP_CONST, 0, newSViv(compiling_statement.st_index_base));
        o->o_private |= OPP_INDEX_BASE;
        yylval.opval = o;
        return term_token(s, T_TERM);
    }
    char after_name = *s;
    // True when the token just before this one was a list operator, as in `print $fh "text"`. The
    // variable may then be a file handle, with a further term behind it and no comma.
    bool after_listop = lex.last_listop_pos && lex.last_listop_pos == lex.prev_tok_start;
    if (dowarn && old_expect != EXPECT_DEREF) {
        if (*s == '[') {
            char *t = s + 1;
            // The scan runs over word characters, blanks and '$' and warns if it stops at a comma.
            // `$x[1,2]` is reported with the text "[1,2]"; `$x[f(1,2)]` stops at '(' and is not.
            while (is_word_char(*t) || is_space(*t) || *t == '$')
                t++;
            if (*t == ',') {
                char *end = t;
                while (end < lex.lex_limit && *end != ']')
                    end++;
                warn("Multidimensional syntax %.*s not supported", static_cast<int>(end - s + 1), s);
            }
        } else if (*s == '{' && std::strcmp(name, "SIG") == 0) {
            // Catches `$SIG{INT} = handler` where handler is a defined sub: the bare word would be
            // a call and not the sub's name. A '(' behind the word shows that a call is meant, so
            // no warning is given.
            char *t = std::strchr(s, '}');
            if (t && (t = std::strchr(t, '='))) {
                for (t++; is_space(*t); t++) {
                }
                if (is_word_start(*t)) {
                    char word[LEX_WORD_MAX];
                    STRLEN len;
                    t = lex_scan_name(t, word, true, &len);
                    if (*t != '(' && names_defined_sub(word))
                        warn("You need to quote \"%s\"", word);
                }
            }
        }
    }
    lex.expect = EXPECT_OPERATOR;
    if (lex_normal_state() && is_space(after_name) && after_listop && lex.last_listop_type != OP_GREPSTART) {
        lex.lex_pos = s;
        char *t = lex_skip_blanks(s);
        s = t;
        // Decides whether `print $x ...` goes on with a term, making $x a handle. Spacing settles
        // the ambiguous signs: in `print $x -1` the minus touches the 1 and starts a term, in
        // `print $x - 1` it subtracts. "//" stays an operator, and "<<" starts a here-document if
        // no blank follows. The *t tests guard against strchr matching the terminator.
        if (std::strchr("$@\"'`q", *t) && *t)
            lex.expect = EXPECT_TERM;
        else if (*t && std::strchr("&*<%", *t) && is_word_start(t[1]))
            lex.expect = EXPECT_TERM;
        else if (is_digit(*t) || (*t == '.' && is_digit(t[1])))
            lex.expect = EXPECT_TERM;
        else if (*t && std::strchr("/?-+", *t) && !is_space(t[1]) && !(t[0] == '/' && t[1] == '/'))
            lex.expect = EXPECT_TERM;
        else if (t[0] == '<' && t[1] == '<' && !is_space(t[2]))
            lex.expect = EXPECT_TERM;
    }
    lex.lex_pos = s;
    lex.word_buf[0] = '$';
    if (declaring_my) {
        queue_new_lexical(lex.word_buf);
        return '$';
    }
    // Set by lex_minus for `$obj->$name` without arguments. The empty parentheses must go into the
    // queue before the variable, because the queue is read from the top: the parser gets '$', the
    // name, '(' and ')'.
    if (lex.method_var_call) {
        lex.method_var_call = false;
        lex.next_value.ival = 0;
        lex_push_token(')');
        lex_push_token('(');
    }
    // The container is looked up, not the scalar: `$x[0]` belongs to @x and `$x{k}` to %x. After a
    // bare sigil, as in `$$x[0]`, old_expect is EXPECT_DEREF and $x stays a scalar holding a
    // reference, unless a list operator came directly before.
    int sigil = '$';
    if (!std::strchr(name, ':')) {
        if ((old_expect != EXPECT_DEREF || after_listop) && subscript_follows(s)) {
            if (*s == '[')
                sigil = '@';
            else if (*s == '{')
                sigil = '%';
        }
        lex.word_buf[0] = static_cast<char>(sigil);
        I32 slot = pad_lookup_lexical(lex.word_buf);
        if (slot) {
            // A lexical $a or $b would hide the package variables that sort sets. The test is
            // textual: it looks for "<=>" or "cmp" up to the end of the line, starting at the
            // line's beginning, or at the previous token in an eval. A variable declared with
            // `our` is the package variable itself and passes.
            if (sigil == '$' && (name[0] == 'a' || name[0] == 'b') && !name[1] && !pad_our_target(slot)) {
                char *d = eval_mode && lex.prev_tok_start ? lex.prev_tok_start : lex.cur_line_start;
                for (; d < lex.lex_limit && *d != '\n'; d++)
                    if (std::strncmp(d, "<=>", 3) == 0 || std::strncmp(d, "cmp", 3) == 0)
                        croak("Can't use \"my %s\" in sort comparison", lex.word_buf);
            }
            queue_declared_variable(slot, sigil);
            return '$';
        }
    }
    lex_queue_varname(name, sigil);
    return '$';
}

int lex_at_sign(char *s) {
    char *name = lex.word_buf + 1;
    s = lex_scan_varname(s, name, false);
    if (lex.expect == EXPECT_OPERATOR)
        lex_no_operator("Array", s);
    if (!*name) {
        if (s >= lex.lex_limit)
            yyerror("Final @ should be \\@ or @name");
        return ref_token(s, '@');
    }
    // Must come before the variable is queued, since the first push saves this expectation as the
    // one to restore after the name has been delivered.
    lex.expect = EXPECT_OPERATOR;
    lex.word_buf[0] = '@';
    if (declaring_my) {
        queue_new_lexical(lex.word_buf);
        return term_token(s, '@');
    }
    int sigil = '@';
    if (!std::strchr(name, ':')) {
        // `@x{...}` is a slice of the hash %x, while `@x[...]` is a slice of @x and keeps its
        // sigil.
        if (*s == '{' && subscript_follows(s))
            sigil = '%';
        lex.word_buf[0] = static_cast<char>(sigil);
        if (queue_visible_lexical(lex.word_buf))
            return term_token(s, '@');
    }
    // In the literal part of a string, an array that does not exist yet is reported as an error,
    // so that text such as "user@host" is not silently emptied. The lookup does not create the
    // array. Inside brackets the text is code and the check does not apply.
    if (!lex_normal_state() && !lex.bracket_depth) {
        GV *gv = gv_fetch_name(name, 0, sigil == '%' ? SVt_HASH : SVt_ARRAY);
        bool exists = gv && GvGP(gv) && (sigil == '%' ? GvHV(gv) != nullptr : GvAV(gv) != nullptr);
        if (!exists) {
            char message[LEX_WORD_MAX + 48];
            std::snprintf(message, sizeof message, "Literal @%s now requires backslash", name);
            yyerror(message);
        }
    }
    // Warns about a slice that appears to have one index. `@x[0]` reaches the ']' and is reported;
    // `@x[1,2]` stops at the comma and is not. n includes the closing bracket, so the message
    // repeats the subscript in full. Lexical arrays have returned before this point.
    if (dowarn && (*s == '[' || *s == '{')) {
        char *t = s + 1;
        while (*t && (is_word_char(*t) || std::strchr(" \t$#+-'\"", *t)))
            t++;
        if (*t == '}' || *t == ']') {
            t++;
            int n = static_cast<int>(t - s);
            warn("Scalar value @%s%.*s better written as $%s%.*s", name, n, s, name, n, s);
        }
    }
    lex_queue_varname(name, sigil);
    return term_token(s, '@');
}

// "*", "%" and "&" where a term is expected: a glob, hash or sub name.
int lex_sigil_name(char *s, int sigil) {
    char *name = lex.word_buf + 1;
    s = lex_scan_varname(s, name, true);
    lex.lex_pos = s;
    if (sigil == '&')
        yylval.ival = OPP_AMPERSAND << 8;  // `&name` and `&$code` alike
    if (!*name)
        return ref_token(s, sigil);
    lex.expect = EXPECT_OPERATOR;
    // Among the three sigils handled here, '%' alone can name a lexical variable, so '*' and '&'
    // go straight to the package name.
    if (sigil == '%') {
        lex.word_buf[0] = '%';
        if (declaring_my) {
            queue_new_lexical(lex.word_buf);
            return term_token(s, '%');
        }
        if (!queue_visible_lexical(lex.word_buf))
            lex_queue_varname(name, '%');
        return term_token(s, '%');
    }
    lex_queue_varname(name, sigil);
    return term_token(s, sigil);
}

// ---------------------------------------------------------------- minus

int lex_file_test(char *s) {
    int letter = *s;
    int type;
    switch (letter) {
    case 'r': type = OP_FTEREAD; break;
    case 'w': type = OP_FTEWRITE; break;
    case 'x': type = OP_FTEEXEC; break;
    case 'o': type = OP_FTEOWNED; break;
    case 'R': type = OP_FTRREAD; break;
    case 'W': type = OP_FTRWRITE; break;
    case 'X': type = OP_FTREXEC; break;
    case 'O': type = OP_FTROWNED; break;
    case 'e': type = OP_FTIS; break;
    case 'z': type = OP_FTZERO; break;
    case 's': type = OP_FTSIZE; break;
    case 'f': type = OP_FTFILE; break;
    case 'd': type = OP_FTDIR; break;
    case 'l': type = OP_FTLINK; break;
    case 'p': type = OP_FTPIPE; break;
    case 'S': type = OP_FTSOCK; break;
    case 'b': type = OP_FTBLK; break;
    case 'c': type = OP_FTCHR; break;
    case 'u': type = OP_FTSUID; break;
    case 'g': type = OP_FTSGID; break;
    case 'k': type = OP_FTSVTX; break;
    case 't': type = OP_FTTTY; break;
    case 'T': type = OP_FTTEXT; break;
    case 'B': type = OP_FTBINARY; break;
    case 'M': type = OP_FTMTIME; break;
    case 'A': type = OP_FTATIME; break;
    case 'C': type = OP_FTCTIME; break;
    default: croak("Unrecognized file test: -%c", letter);
    }
    if (letter == 'M' || letter == 'A' || letter == 'C')
        gv_fetch_name("\024", GVL_CREATE, SVt_STR);  // $^T
    // Records the position and op so that the next token can see that it directly follows a unary
    // operator, by comparing prev_tok_start with last_unary_pos. last_listop_type is shared with
    // list operators and holds the op in both cases.
    lex.last_unary_pos = lex.tok_start;
    lex.last_listop_type = type;
    yylval.ival = type;
    return op_token(s + 1, T_UNARY_NAMED);
}

// One letter not followed by a word character is a file test: `-e $file` goes to lex_file_test,
// while `-exec` falls through to a minus sign and a word. A "=>" behind the letter makes it a
// string, so `-e => 1` yields '-' and the queued word "e".
int lex_minus(char *s) {
    if (is_word_start(s[1]) && s[1] != '_' && !is_word_char(s[2])) {
        char *t = s + 2;
        while (is_blank(*t))
            t++;
        if (t[0] == '=' && t[1] == '>') {
            if (dowarn)
                warn("Ambiguous use of -%c => resolved to \"-%c\" =>", s[1], s[1]);
            s = lex_queue_word(s + 1, T_BAREWORD, false, false, false);
            return op_token(s, '-');
        }
        return lex_file_test(s + 1);
    }
    if (s[1] == '-') {
        if (lex.expect == EXPECT_OPERATOR)
            return term_token(s + 2, T_POST_DEC);
        return op_token(s + 2, T_PRE_DEC);
    }
    if (s[1] == '>') {
        s += 2;
        // lex_skip_blanks may read a further line and move the buffer, so lex_pos is stored first
        // and the returned pointer replaces s.
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        if (is_word_start(*s)) {
            // The method name goes into the queue and T_ARROW is returned ahead of it;
            // lex_queue_word adds empty parentheses if none are written.
            s = lex_queue_word(s, T_INDIR_METHOD, false, true, false);
            lex.lex_pos = s;
            return T_ARROW;
        }
        if (*s == '$') {
            // `$obj->$name` with nothing after the name calls the method
            // named by the variable with no arguments, as `$obj->$name()`.
            char *t = s + 1;
            if (is_word_start(*t)) {
                while (is_word_char(*t) || (t[0] == ':' && t[1] == ':'))
                    t += *t == ':' ? 2 : 1;
                while (is_blank(*t))
                    t++;
                lex.method_var_call = *t && !std::strchr("([{\n", *t);
            }
            return op_token(s, T_ARROW);
        }
        // A '[', '{' or '(' follows. With an operator expected, lex_open_brace treats '{' as a
        // subscript and accepts a bare word as its key.
        return term_token(s, T_ARROW);
    }
    s++;
    if (lex.expect == EXPECT_OPERATOR)
        return assignable(s, OP_SUBTRACT, T_ADDITIVE);
    // tok_start still points at blanks before the sign. After a named unary operator, `shift -1`
    // (blank before, none after) reads clearly as an argument and is not checked; `shift - 1` and
    // `shift-1` are handed to the ambiguity check.
    if (is_space(*s) || !is_space(*lex.tok_start))
        lex_warn_unary_parens();
    return op_token(s, '-');
}

int lex_plus(char *s) {
    if (s[1] == '+') {
        if (lex.expect == EXPECT_OPERATOR)
            return term_token(s + 2, T_POST_INC);
        return op_token(s + 2, T_PRE_INC);
    }
    s++;
    if (lex.expect == EXPECT_OPERATOR)
        return assignable(s, OP_ADD, T_ADDITIVE);
    if (is_space(*s) || !is_space(*lex.tok_start))
        lex_warn_unary_parens();
    return op_token(s, '+');
}

// ---------------------------------------------------------------- others

int lex_equals(char *s) {
    // The two-character forms come first, so that the '=' of "==", "=>" or "=~" is not taken for
    // an assignment. "=>" is returned as a plain comma; quoting the word on its left is done where
    // that word is lexed.
    char next = s[1];
    if (next == '=') {
        yylval.ival = OP_EQ;
        return op_token(s + 2, T_EQUALITY);
    }
    if (next == '>')
        return op_token(s + 2, ',');
    if (next == '~') {
        yylval.ival = OP_MATCH;
        return op_token(s + 2, T_BIND);
    }
    // Catches `$x =- 1`, where "-=" was probably meant. A blank must follow the sign, so `$x =-1`
    // passes without a warning.
    if (dowarn && next && is_space(s[2]) && std::strchr("+-*/%.^&|<", next))
        warn("Reversed %c= operator", next);
    // An '=' at the start of a line, followed by a letter where a statement may begin, opens a POD
    // block. Elsewhere, as in an assignment continued on a new line, it remains an assignment.
    if (lex.expect == EXPECT_STATEMENT && is_word_start(next) && next != '_' &&
        (s == lex.cur_line_start || s[-1] == '\n')) {
        // The text of an eval is in the buffer as a whole, so the block is skipped here: up to and
        // including the line that starts with "=cut", or to the end of the text if there is none.
        // lex_line_directive is called at the line starts passed on the way.
        if (eval_mode && !program_stream) {
            char *d = lex.lex_limit;
            char *t = s + 1;
            while (t < d) {
                if (*t++ == '\n') {
                    lex_line_directive(t);
                    if (std::strncmp(t, "=cut", 4) == 0) {
                        char *nl = std::strchr(t, '\n');
                        t = nl ? nl + 1 : d;
                        lex_line_directive(t);
                        lex.lex_pos = t;
                        return LEX_RETRY;
                    }
                }
            }
            lex.lex_pos = d;
            return LEX_RETRY;
        }
        lex.lex_pos = lex.lex_limit;
        extracting = true;
        return LEX_RETRY;
    }
    // The '=' that ends a `format NAME =` line is turned into an opening brace, so the parser sees
    // the format body as a block. The line holding a lone '.' supplies the matching close in
    // lex_dot.
    if (lex.format_depth && lex.bracket_depth < lex.format_depth) {
        char *t = s + 1;
        while (is_blank(*t))
            t++;
        if (*t == '\n' || *t == '#' || *t == '\0') {
            lex.expect = EXPECT_BLOCK;
            return lex_open_brace(s);
        }
    }
    yylval.ival = 0;
    return op_token(s + 1, T_ASSIGN);
}

int lex_less(char *s) {
    if (lex.expect != EXPECT_OPERATOR) {
        if (s[1] != '<') {
            char *t = s + 1;
            while (t < lex.lex_limit && *t != '>' && *t != '\n')
                t++;
            if (t >= lex.lex_limit || *t != '>')
                lex_warn_unary_parens();
        }
        // lex_interp_start may move lex_pos, so the position is stored before the call and read
        // back from lex.lex_pos afterwards; s is out of date by then.
        s = s[1] == '<' ? lex_scan_here_doc(s) : lex_scan_angle(s);
        lex.lex_pos = s;
        int token = lex_interp_start();
        return term_token(lex.lex_pos, token);
    }
    if (s[1] == '<')
        return assignable(s + 2, OP_LEFT_SHIFT, T_SHIFT);
    // The longer operator is tested first, otherwise "<=>" would be split into "<=" and ">".
    if (s[1] == '=') {
        if (s[2] == '>')
            return valued_op_token(s + 3, OP_NCMP, T_EQUALITY);
        return valued_op_token(s + 2, OP_LE, T_COMPARE);
    }
    return valued_op_token(s + 1, OP_LT, T_COMPARE);
}

int lex_greater(char *s) {
    if (s[1] == '>')
        return assignable(s + 2, OP_RIGHT_SHIFT, T_SHIFT);
    if (s[1] == '=')
        return valued_op_token(s + 2, OP_GE, T_COMPARE);
    return valued_op_token(s + 1, OP_GT, T_COMPARE);
}

// Right after a named operator whose operand may be left out, "//" is the
// defined-or of its value (`shift // 10`), not a pattern.
bool after_optional_operand_op() {
    if (!lex.last_unary_pos || lex.last_unary_pos != lex.prev_tok_start)
        return false;
    switch (lex.last_listop_type) {
    case OP_SHIFT: case OP_POP: case OP_GETC: case OP_POS: case OP_READLINE: case OP_READLINK:
    case OP_UNDEF: case OP_UMASK:
        return true;
    }
    return false;
}

int lex_pattern_or_op(char *s) {
    // '/' divides after a complete term and starts a pattern where a term is expected. So `$x //
    // 10` is defined-or, `split //` has an empty pattern, and `shift // 10` is defined-or although
    // a term could come. '?' is chosen the same way between the conditional operator and a
    // pattern.
    if (lex.expect == EXPECT_OPERATOR || (s[0] == '/' && s[1] == '/' && after_optional_operand_op())) {
        // where a term is expected "//" is an empty pattern (`split //`)
        if (s[0] == '/' && s[1] == '/')
            return logical_token(s + 2, T_LOGOR, DEFINED_OR, DEFINED_OR_ASSIGN);
        if (*s == '/')
            return assignable(s + 1, OP_DIVIDE, T_MULTIPLY);
        return op_token(s + 1, '?');
    }
    lex_warn_unary_parens();
    s = lex_scan_match(s);
    lex.lex_pos = s;
    int token = lex_interp_start();
    return term_token(lex.lex_pos, token);
}

int lex_number(char *s) {
    // The expectation is noted first, but the complaint waits until scan_num has found the end of
    // the number, so that the message can show it.
    bool after_term = lex.expect == EXPECT_OPERATOR;
    s = scan_num(s);
    if (after_term)
        lex_no_operator("Number", s);
    return term_token(s, T_TERM);
}

int lex_dot(char *s) {
    // A line holding nothing but '.' ends a format. It is treated as the closing brace of the
    // block that lex_equals opened, and clearing format_depth stops the following lines from being
    // read as format text.
    if (lex.format_depth && lex.bracket_depth <= lex.format_depth && s[1] == '\n' &&
        (s == lex.cur_line_start || s[-1] == '\n')) {
        lex.format_depth = 0;
        lex.expect = EXPECT_STATEMENT;
        return lex_close_brace(s);
    }
    // `.5` is a number when a term is expected; after a term, as in `$x .5`, the dot concatenates.
    if (lex.expect == EXPECT_OPERATOR || !is_digit(s[1])) {
        if (s[1] == '.') {
            // Both range forms return T_RANGE and differ in yylval: 0x80 for three dots, 0 for
            // two.
            if (s[2] == '.') {
                yylval.ival = 0x80;
                return op_token(s + 3, T_RANGE);
            }
            yylval.ival = 0;
            return op_token(s + 2, T_RANGE);
        }
        if (lex.expect != EXPECT_OPERATOR)
            lex_warn_unary_parens();
        return assignable(s + 1, OP_CONCAT, T_ADDITIVE);
    }
    return lex_number(s);
}

int lex_quoted(char *s) {
    char quote = *s;
    // The result is null when the closing quote is missing. lex_no_operator accepts that and falls
    // back to the current position, so the missing terminator can be reported after it.
    char *after = lex_scan_delimited(s);
    if (lex.expect == EXPECT_OPERATOR) {
        if (in_format_argument_line()) {
            // The string is lexed again as the next argument.
            if (lex.quote_text) {
                sv_free(lex.quote_text);
                lex.quote_text = nullptr;
            }
            return format_comma();
        }
        lex_no_operator(quote == '`' ? "Backticks" : "String", after);
    }
    if (!after)
        lex_missing_terminator(nullptr);
    int kind = OP_CONST;
    if (quote == '`') {
        kind = OP_BACKTICK;
    } else if (quote == '"') {
        // A double-quoted string without '$', '@' or a backslash has nothing to interpolate and
        // stays a constant: "abc" is OP_CONST, while "a\n" becomes OP_STRINGIFY.
        STRLEN len = SvCUR(lex.quote_text);
        const char *d = SvPVX(lex.quote_text);
        for (; len; len--, d++)
            if (*d == '$' || *d == '@' || *d == '\\') {
                kind = OP_STRINGIFY;
                break;
            }
    }
    yylval.ival = kind;
    lex.lex_pos = after;
    int token = lex_interp_start();
    return term_token(lex.lex_pos, token);
}

// "#" or "\n" in code.
int lex_line_end(char *s) {
    // Inside a string's code or an eval the buffer holds more than the current line, so the scan
    // steps over the newline and continues there. Otherwise the buffer is cut off at this
    // character, and the zero byte then sends the dispatcher to lex_buffer_end.
    if (!lex_normal_state() || (eval_mode && !program_stream)) {
        char *d = lex.lex_limit;
        while (s < d && *s != '\n')
            s++;
        if (s < d)
            s++;
        lex_line_directive(s);
        lex.lex_pos = s;
        // The end of an argument line in a format: the next line is picture text again. The
        // changed mode makes lex_code_char return to yylex, which then calls lex_scan_format.
        if (lex.format_depth && lex.bracket_depth <= lex.format_depth) {
            lex.mode = LM_FORMAT_LINES;
        }
        return LEX_RETRY;
    }
    *s = '\0';
    lex.lex_limit = s;
    lex.lex_pos = s;
    return LEX_RETRY;
}

int lex_code_char_once(char *s) {
    for (;;) {
        // The cast keeps bytes above 127 positive, so they reach the default case with their real
        // value and print correctly in octal.
        int c = static_cast<unsigned char>(*s);
        switch (c) {
        case 0: {
            lex.lex_pos = s;
            // At the end of its text the sub-lexer finishes the string part and does not ask for
            // more input; a bracket still open there has lost its partner. A zero byte in ordinary
            // code goes to lex_buffer_end, which either yields a token or leaves more text to lex.
            if (lex_in_sub_lexer() && s >= lex.lex_limit) {
                if (lex.bracket_depth)
                    yyerror("Missing right bracket");
                return lex_interp_done();
            }
            int token;
            if (lex_buffer_end(&token))
                return token;
            return LEX_RETRY;
        }
        case 4:
        case 26: {
            // Control-D and control-Z end the program text.
            lex.lex_pos = s;
            int token;
            if (lex_end_of_input(&token))
                return token;
            return LEX_RETRY;
        }
        case ' ': case '\t': case '\v': case '\f': case '\r':
            // Blanks are skipped without touching tok_start, which therefore points at the first
            // blank before a token. lex_minus and lex_plus rely on this to see whether a sign had
            // a blank before it.
            s++;
            continue;
        case '\n':
        case '#':
            return lex_line_end(s);
        case '-':
            return lex_minus(s);
        case '+':
            return lex_plus(s);
        case '*':
            if (lex.expect != EXPECT_OPERATOR)
                return lex_sigil_name(s, '*');
            if (s[1] == '*')
                return assignable(s + 2, OP_POW, T_POWER);
            return assignable(s + 1, OP_MULTIPLY, T_MULTIPLY);
        case '%':
            if (lex.expect == EXPECT_OPERATOR)
                return assignable(s + 1, OP_MODULO, T_MULTIPLY);
            return lex_sigil_name(s, '%');
        case '^':
            return assignable(s + 1, OP_BIT_XOR, T_BITOR);
        case '|':
            if (s[1] == '|')
                return logical_token(s + 2, T_LOGOR, OP_OR, OP_ORASSIGN);
            return assignable(s + 1, OP_BIT_OR, T_BITOR);
        case '&':
            if (s[1] == '&')
                return logical_token(s + 2, T_LOGAND, OP_AND, OP_ANDASSIGN);
            if (lex.expect == EXPECT_OPERATOR) {
                // A `&name` at the start of a line, directly after a complete term, is probably a
                // call after a forgotten semicolon. The current line is lowered by one for the
                // warning, so that it names the line before, and is then restored.
                if (dowarn && is_word_start(s[1]) && lex.tok_start == lex.cur_line_start) {
                    lex_set_current_line(lex_current_line() - 1);
                    warn("Semicolon seems to be missing");
                    lex_set_current_line(lex_current_line() + 1);
                }
                return assignable(s + 1, OP_BIT_AND, T_BITAND);
            }
            return lex_sigil_name(s, '&');
        case '[':
            // '[' counts towards the depth but stores no expectation in its stack slot. It needs
            // none, since the matching ']' completes a term and sets the expectation itself.
            lex.bracket_depth++;
            lex_grow_brackets();
            return op_token(s + 1, '[');
        case '~':
        case ',':
            return op_token(s + 1, c);
        case ']':
            s++;
            if (lex.bracket_depth <= 0)
                yyerror("Unmatched right bracket");
            else
                lex.bracket_depth--;
            // The subscript of a variable inside a string has closed. Unless another subscript or
            // an arrow follows, the code part is over and literal text resumes: in "$x[0] left"
            // the mode changes right after the ']'.
            if (lex.mode == LM_STR_CODE && lex.bracket_depth == 0 && !subscript_goes_on(s))
                lex.mode = LM_STR_ITEM_END;
            return term_token(s, ']');
        case ':':
            if (s[1] == ':')
                return lex_word(s);
            return op_token(s + 1, ':');
        case '(':
            // After a named operator the parenthesis takes over the operator's start position. The
            // first token inside then still finds the operator as its previous token, so
            // `print($fh "x")` is treated like `print $fh "x"`. The expectation also stays as the
            // operator set it.
            if ((lex.last_listop_pos && lex.last_listop_pos == lex.prev_tok_start) ||
                (lex.last_unary_pos && lex.last_unary_pos == lex.prev_tok_start))
                lex.tok_start = lex.prev_tok_start;
            else
                lex.expect = EXPECT_TERM;
            lex.lex_pos = s + 1;
            return '(';
        case ')': {
            s++;
            lex.lex_pos = s;
            // Looks past blanks because `if (...) {` opens a block, whereas any other ')'
            // completes a term.
            s = lex_skip_blanks(s);
            if (*s == '{')
                return block_token(s, ')');
            return term_token(s, ')');
        }
        case ';':
            lex_lower_pending_line();
            return op_token(s + 1, ';');
        case '{':
            return lex_open_brace(s);
        case '}':
            return lex_close_brace(s);
        case '=':
            return lex_equals(s);
        case '!':
            if (s[1] == '=')
                return valued_op_token(s + 2, OP_NE, T_EQUALITY);
            if (s[1] == '~')
                return valued_op_token(s + 2, OP_NOT, T_BIND);
            return op_token(s + 1, '!');
        case '<':
            return lex_less(s);
        case '>':
            return lex_greater(s);
        case '$':
            return lex_dollar(s);
        case '@':
            return lex_at_sign(s);
        case '/':
        case '?':
            return lex_pattern_or_op(s);
        case '.':
            return lex_dot(s);
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            return lex_number(s);
        case '\'':
        case '"':
        case '`':
            return lex_quoted(s);
        case '\\':
            s++;
            if (dowarn && lex.interp_kind && is_digit(*s))
                warn("Can't use \\%c to mean $%c in expression", *s, *s);
            if (lex.expect == EXPECT_OPERATOR)
                lex_no_operator("Backslash", s);
            return op_token(s, T_BACKSLASH);
        case 'x':
            // Where an operator is expected, `x3` is a repetition with its count. Without this
            // test the whole of "x3" would be read as one word.
            if (is_digit(s[1]) && lex.expect == EXPECT_OPERATOR) {
                yylval.ival = OP_REPEAT;
                return assignable(s + 1, OP_REPEAT, T_MULTIPLY);
            }
            return lex_word(s);
        default:
            if (is_word_start(c))
                return lex_word(s);
            // The byte is dropped with a warning and lexing continues, so this does not count as a
            // syntax error.
            warn("Unrecognized character \\%03o ignored", c);
            s++;
            continue;
        }
    }
}

// One token of code.  Skipped lines, comments and POD belong to the token
// that follows them, as far as the error reports are concerned.
int lex_code_char(char *s) {
    for (;;) {
        int token = lex_code_char_once(s);
        // LEX_RESTART returns to yylex, which moves tok_start on and begins a new token. LEX_RETRY
        // in a code mode stays in this loop and keeps tok_start. A mode that is no longer code
        // also has to go back, since yylex must choose another scanner.
        if (token == LEX_RESTART)
            return LEX_RETRY;
        if (token != LEX_RETRY)
            return token;
        if (lex.mode != LM_CODE && lex.mode != LM_STR_CODE && lex.mode != LM_NORMAL_ALT)
            return LEX_RETRY;
        s = lex.lex_pos;
    }
}

}  // namespace

// The variables a loop or conditional head declares go out of scope when
// the construct ends, which the parser knows only after it has read the
// token that follows.  A variable of the head lexed as that token is looked
// up again.
void lex_relookup_ended_lexicals(I32 fill) {
    for (int i = 0; i < lex.queue_count; i++) {
        if (lex.queue_types[i] != T_PADVAR)
            continue;
        OP *o = lex.queue_values[i].opval;
        SV **name = av_fetch(compile_pad_names, static_cast<I32>(o->o_target), 0);
        // Left alone are slots up to fill, entries without a usable name, and variables whose
        // scope is still open (PAD_SEQ_OPEN). What remains are variables whose construct has just
        // ended.
        if (static_cast<I32>(o->o_target) <= fill || !name || !SvPOK(*name) || SvIVX(*name) == PAD_SEQ_OPEN)
            continue;
        const char *name_with_sigil = SvPVX(*name);
        // The slot is cleared before the op is destroyed, so the op no longer refers to the pad.
        // name_with_sigil belongs to the pad's name entry and not to the op, so it can still be
        // used below.
        o->o_target = 0;
        op_destroy(o);
        // After `if ((my $x = f())) { ... }`, a following `$x` may mean an outer lexical or the
        // package variable. The queue entry is rewritten in place with its new type, so the order
        // of the tokens does not change.
        I32 slot = pad_lookup_lexical(name_with_sigil);
        if (slot) {
            lex.queue_types[i] = declared_variable_token(slot, name_with_sigil[0], &lex.queue_values[i]);
        } else {
            lex.queue_types[i] = T_BAREWORD;
            lex.queue_values[i].opval = package_variable_name(name_with_sigil + 1, name_with_sigil[0]);
        }
    }
}

// ---------------------------------------------------------------- braces

int lex_open_brace(char *brace) {
    char *s = brace + 1;
    lex_grow_brackets();
    // The stack holds the expectation that is to apply after the matching '}'. lex_close_brace
    // pops it into lex.expect.
    auto push = [](U8 e) { lex.bracket_stack[lex.bracket_depth++] = e; };
    bool after_listop = lex.last_listop_pos && lex.last_listop_pos == lex.prev_tok_start;
    switch (lex.expect) {
    case EXPECT_TERM:
        // A brace opening an argument line of a format is read as `do {`. T_DO is returned with
        // lex_pos still on the brace, which is then lexed again under EXPECT_BLOCK_TERM.
        if (in_format_argument_line()) {
            lex.expect = EXPECT_BLOCK_TERM;
            lex.lex_pos = brace;
            return T_DO;
        }
        // An anonymous hash is a term, so an operator follows its '}'. Directly after a list
        // operator the braces may hold a handle, as in `print {$fh} "text"`, and a term follows.
        push(after_listop ? EXPECT_TERM : EXPECT_OPERATOR);
        return op_token(s, T_HASHBRACE);
    case EXPECT_OPERATOR: {
        // In a subscript such as `$h{key}` a lone word is a string, even if it is also a keyword
        // or a sub; that case is warned about. Anything else before the '}' makes the contents an
        // expression.
        while (s < lex.lex_limit && is_blank(*s))
            s++;
        if (s < lex.lex_limit && is_word_start(*s)) {
            STRLEN len;
            char *d = lex_scan_name(s, lex.word_buf, false, &len);
            while (d < lex.lex_limit && is_blank(*d))
                d++;
            if (*d == '}') {
                if (dowarn && (keyword_lookup(lex.word_buf, len) || names_defined_sub(lex.word_buf)))
                    warn("Ambiguous use of {%s} resolved to {\"%s\"}", lex.word_buf, lex.word_buf);
                // This push happens while the expectation is still EXPECT_OPERATOR, so that value
                // is restored after the word and the closing brace is lexed under it, whatever is
                // set below.
                s = lex_queue_word(s, T_BAREWORD, false, true, false);
            }
        }
        push(EXPECT_STATEMENT);
        lex.expect = EXPECT_STATEMENT;
        break;
    }
    case EXPECT_BLOCK:
        push(EXPECT_STATEMENT);
        lex.expect = EXPECT_STATEMENT;
        break;
    case EXPECT_BLOCK_TERM:
        // The block yields a value, as with `do { ... }`: statements inside, an operator after the
        // '}'.
        push(EXPECT_OPERATOR);
        lex.expect = EXPECT_STATEMENT;
        break;
    default: {  // EXPECT_DEREF, EXPECT_STATEMENT
        push(after_listop ? EXPECT_TERM : EXPECT_OPERATOR);
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        // What follows the brace decides between a hash and a block. Empty braces are a hash.
        if (*s == '}')
            return op_token(s, T_HASHBRACE);
        char *t = s;
        if (is_word_start(*s) && *s != '_') {
            while (t < lex.lex_limit && is_word_char(*t))
                t++;
        } else if (*s == '\'' || *s == '"') {
            char *close = std::strchr(s + 1, *s);
            t = close ? close + 1 : s;
        }
        while (t < lex.lex_limit && is_space(*t))
            t++;
        // A first word or quoted string followed by "=>" marks a hash, as in `{ a => 1 }`. A comma
        // does too, unless the text starts with a lower-case letter: `{ Foo, 1 }` is a hash, but
        // `{ foo, 1 }` may be a call and is taken as a block.
        if ((*t == ',' && !(*s >= 'a' && *s <= 'z')) || (t[0] == '=' && t[1] == '>'))
            return op_token(s, T_HASHBRACE);
        if (lex.expect == EXPECT_DEREF) {
            lex.expect = EXPECT_TERM;
        } else {
            // It turned out to be a block, so the expectation pushed above is replaced: a new
            // statement, not an operator, follows its '}'.
            lex.bracket_stack[lex.bracket_depth - 1] = EXPECT_STATEMENT;
            lex.expect = EXPECT_STATEMENT;
        }
        break;
    }
    }
    // The parser receives the line of the brace as the token's value. When a blank or comment
    // follows, pending_line is reset, because lex_lower_pending_line can only lower it and would
    // otherwise keep a line from before the block.
    yylval.ival = lex_current_line();
    if (is_space(*s) || *s == '#')
        pending_line = LINE_UNSET;
    lex.lex_pos = s;
    return '{';
}

int lex_close_brace(char *brace) {
    char *s = brace + 1;
    if (lex.bracket_depth <= 0)
        yyerror("Unmatched right bracket");
    else
        lex.expect = lex.bracket_stack[--lex.bracket_depth];
    // Closing the bracket level that the format body was opened at also ends the format.
    if (lex.bracket_depth < lex.format_depth)
        lex.format_depth = 0;
    lex.lex_pos = s;
    if (lex.mode == LM_STR_CODE && lex.bracket_depth == 0) {
        // With a floor set, the brace was opened by interpolation and has no token for the parser,
        // so LEX_RESTART drops it. Otherwise this is the end of a real subscript, and the code
        // part ends too unless more of it follows.
        if (lex.interp_bracket_floor) {
            lex.mode = LM_STR_ITEM_END;
            return LEX_RESTART;
        }
        if (!subscript_goes_on(s))
            lex.mode = LM_STR_ITEM_END;
    }
    if (lex.bracket_depth < lex.interp_bracket_floor) {
        lex.interp_bracket_floor = 0;
        return LEX_RESTART;
    }
    // An ordinary '}' is delivered as ';' followed by '}', so the last statement in a block needs
    // no semicolon. The push also saves the expectation popped above, which takes effect once the
    // '}' has been delivered.
    lex.next_value.ival = 0;
    lex_push_token('}');
    return ';';
}

// ---------------------------------------------------------------- yylex

int yylex() {
    for (;;) {
        int token;
        switch (lex.mode) {
        case LM_QUEUED:
            return deliver_queued();
        case LM_FORMAT_LINES:
            token = lex_scan_format();
            break;
        case LM_STR_LITERAL:
        case LM_STR_AFTER_NAME:
        case LM_STR_ITEM_END:
        case LM_STR_ITEM_START:
        case LM_STR_CASE:
            token = lex_sub_lexer_token();
            break;
        default:
            // The two marks move only when code is lexed. Queued tokens and pieces of a string
            // leave them alone, so the "directly after an operator" tests and the error texts keep
            // referring to source positions.
            lex.prev_tok_start = lex.tok_start;
            lex.tok_start = lex.lex_pos;
            token = lex_code_char(lex.lex_pos);
            break;
        }
        // Token numbers are 0 or above. Negative results mean that text was consumed without
        // producing a token, and the loop dispatches again on the mode, which may have changed.
        if (token >= 0)
            return token;
    }
}

// ---------------------------------------------------------------- heuristics

bool lex_subscript_or_class(char *s) {
    if (*s == '-')
        return s[1] == '>' && (s[2] == '[' || s[2] == '{');
    if (*s != '[' && *s != '{')
        return false;
    if (!lex.interp_pattern)
        return true;
    if (*s == '{') {
        s++;
        // In a pattern, `{3}`, `{2,}` and `{2,5}` are repeat counts and not hash subscripts. Other
        // contents, as in `{key}`, make it a subscript.
        if (is_digit(*s)) {
            while (is_digit(*s))
                s++;
            if (*s == ',') {
                s++;
                while (is_digit(*s))
                    s++;
            }
            if (*s == '}')
                return false;
        }
        return true;
    }
    s++;
    // No subscript starts with ']' or '^', but a character class may. If no ']' follows within the
    // text it cannot be a class, and the bracket counts as a subscript.
    if (*s == ']' || *s == '^')
        return false;
    char *end = std::strchr(s, ']');
    if (!end || end >= lex.lex_limit)
        return true;
    // Evidence for a character class raises the weight, evidence for a subscript lowers it, and a
    // negative sum means subscript. `[0]` gives 2 - 100 = -98, a subscript. `[12]` gives 2 - 10 +
    // 5 = -3, also a subscript. `[a-z]` gives 2 + 30 + 30 = 62, a class.
    int weight = 2;
    if (*s == '$')
        weight -= 3;
    else if (is_digit(*s)) {
        if (s[1] == ']')
            weight -= 100;
        else if (is_digit(s[1]) && s[2] == ']')
            weight -= 10;
    }
    unsigned seen[256] = {};
    unsigned char last = 0;
    for (; s < end; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        unsigned char this_class = c;
        switch (c) {
        case '@':
        case '&':
        case '$': {
            // A repeated sigil costs 10 more for each earlier one. A name of two or more letters
            // whose scalar already exists is strong evidence for code; one-letter names are not
            // looked up and count 10. `[$i]` thus gives 2 - 3 - 10 = -11.
            weight -= static_cast<int>(seen[c]) * 10;
            if (is_word_char(s[1])) {
                char name[LEX_WORD_MAX];
                STRLEN len;
                char *after = lex_scan_name(s + 1, name, false, &len);
                GV *gv = len > 1 ? gv_fetch_name(name, 0, SVt_STR) : nullptr;
                if (gv && GvGP(gv) && GvSV(gv))
                    weight -= 100;
                else
                    weight -= 10;
                (void)after;
            } else if (c == '$' && s[1] && std::strchr("[#!%*<>()-=", s[1])) {
                if (s[2] && std::strchr("])} =", s[2]))
                    weight -= 10;
                else
                    weight -= 1;
            }
            break;
        }
        case '\\':
            // Stored as the previous character in place of the backslash, so that it does not
            // match the character sets tested against last.
            this_class = 254;
            if (s[1]) {
                // `\w`, `\d`, `\s` and `\]` are typical of a class. If a quote came earlier the
                // escape is probably part of a quoted key and hardly counts.
                if (std::strchr("wds]", s[1]))
                    weight += 100;
                else if (seen['\''] || seen['"'])
                    weight += 1;
                else if (std::strchr("rnftbxcav", s[1]))
                    weight += 40;
                else if (is_digit(s[1])) {
                    weight += 40;
                    while (s[1] && is_digit(s[1]))
                        s++;
                }
            } else {
                weight += 100;
            }
            break;
        case '-':
            if (s[1] == '\\')
                weight += 50;
            // A range usually starts at the front or after one of these characters and ends at one
            // of those tested next, so `a-z` and `0-9` collect 30 for each matching end.
            if (!last || std::strchr("aA01! ", last))
                weight += 30;
            if (!s[1] || std::strchr("zZ79~", s[1]))
                weight += 30;
            break;
        default:
            if (last && !is_word_char(last) && !std::strchr("$@&", last) && is_word_start(c) &&
                c != '_' && is_word_start(s[1]) && s[1] != '_') {
                char *d = s;
                while (d < end && is_word_start(*d) && *d != '_')
                    d++;
                // A keyword after punctuation points to an expression inside a subscript. last
                // must be set, so a word at the very start of the brackets is not tested.
                if (keyword_lookup(s, d - s))
                    weight -= 150;
            }
            // Neighbouring characters such as "abc" suggest a listed set and add 5 per step; a
            // repeated character makes no sense in a class and subtracts the number of its earlier
            // occurrences.
            if (c == last + 1)
                weight += 5;
            weight -= static_cast<int>(seen[c]);
            break;
        }
        seen[c]++;
        last = this_class;
    }
    return weight < 0;
}

// Decides whether a word followed by start is a method call in the form `new Foo` or `new $class`.
// gv is the glob of the first word, if it has one. The result is the token to return for that
// word, or 0 if this is not such a call.
int lex_indirect_method(char *start, GV *gv) {
    char *s = start + (*start == '$');
    if (gv) {
        // A first word that names a file handle is no method. One with a glob but no sub is
        // treated below like an unknown word.
        if (!GvGP(gv) || GvIO(gv))
            return 0;
        if (!GvCV(gv))
            gv = nullptr;
    }
    char word2[LEX_WORD_MAX];
    STRLEN len;
    s = lex_scan_name(s, word2, true, &len);
    if (*start == '$') {
        // With a variable behind it, the first word is rejected if it is a defined sub, if print
        // came before, or if it begins with a capital letter, which suggests a handle.
        if (gv || lex.last_listop_type == OP_PRINT || (lex.word_buf[0] >= 'A' && lex.word_buf[0] <= 'Z'))
            return 0;
        // The variable is not consumed: lex_pos goes back to its '$', and EXPECT_DEREF makes
        // lex_dollar read it as a plain scalar.
        lex.lex_pos = start;
        char *t = s;
        while (t < lex.lex_limit && is_space(*t))
            t++;
        lex.expect = EXPECT_DEREF;
        return *t == '(' ? T_INDIR_METHOD_PAREN : T_INDIR_METHOD;
    }
    if (keyword_lookup(word2, len))
        return 0;
    GV *indirect = gv_fetch_name(word2, 0, SVt_CODE);
    if (indirect && GvGP(indirect) && GvCV(indirect))
        return 0;
    // When the first word is a defined sub, the second must be a known handle or package to make
    // this a method call. Otherwise any second word that is neither a keyword nor a defined sub
    // will do, so `new Foo` works before package Foo is known.
    if (!gv || (indirect && GvGP(indirect) && GvIO(indirect)) || gv_stashpv(word2, false)) {
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        lex.next_value.opval = bareword_const(word2, len);
        // Set before the push so that it is the expectation saved for the text after the class
        // name, where arguments may begin.
        lex.expect = EXPECT_TERM;
        lex_push_token(T_BAREWORD);
        lex.lex_pos = s;
        return *s == '(' ? T_INDIR_METHOD_PAREN : T_INDIR_METHOD;
    }
    return 0;
}

// ---------------------------------------------------------------- errors

namespace {

// Appends the location text of a syntax error: the source text before the
// error, or a description of the look-ahead token.
void append_error_location(SV *text, int lookahead) {
    char *pos = lex.lex_pos;
    char *prev = lex.prev_tok_start;
    char *tok = lex.tok_start;
    char *from = nullptr;
    // The quoted text starts at the previous token when there is one within 200 characters, which
    // gives more context; otherwise at the current token. Without a usable position the look-ahead
    // is described instead.
    if (prev && pos && prev < pos && pos - prev < 200 && tok != prev && tok != pos)
        from = prev;
    else if (tok && pos && tok < pos && pos - tok < 200)
        from = tok;
    if (from) {
        while (from < pos && is_space(*from))
            from++;
        sv_catpvn(text, "near \"", 6);
        sv_catpvn(text, from, pos - from);
        sv_catpvn(text, "\"", 1);
        return;
    }
    if (lookahead == -2)  // the generated parser's "no look-ahead"
        lookahead = -1;
    const char *where = nullptr;
    // Values above 255 are named tokens without a character to print. In an eval a ';' look-ahead
    // is taken for the end of the text. Below 32 the caret form is used: 9 prints as "^I", since 9
    // + 64 is 'I'.
    if (lookahead > 255)
        where = "next token ???";
    else if (lookahead == 0 || (lookahead == ';' && !program_stream))
        where = "at EOF";
    else if ((lookahead & 127) == 127)
        where = lex_normal_state() ? "at end of line" : lex.interp_pattern ? "within pattern" : "within string";
    if (where) {
        sv_catpv(text, where);
        return;
    }
    char buf[16];
    if (lookahead < 32)
        std::snprintf(buf, sizeof buf, "next char ^%c", lookahead + 64);
    else
        std::snprintf(buf, sizeof buf, "next char %c", lookahead);
    sv_catpv(text, buf);
}

void deliver_error(SV *text) {
    // Bit 2 is set by lex_warn_syntax for the length of one report and turns the text into a
    // warning. Otherwise an eval collects it in its error value, and a plain compilation writes it
    // to stderr.
    if (eval_mode & 2) {
        warn("%s", SvPVX(text));
    } else if (eval_mode) {
        append_eval_error(SvPVX(text), SvCUR(text));
    } else {
        std::fwrite(SvPVX(text), 1, SvCUR(text), stderr);
    }
}

}  // namespace

int lex_report_error(const char *message, int lookahead) {
    parser_lookahead = lookahead;
    SV *text = newSVpv(message, 0);
    char line[64];
    std::snprintf(line, sizeof line, " line %ld, ", static_cast<long>(lex_current_line()));
    sv_catpv(text, " at ");
    sv_catpv(text, lex_current_file());
    sv_catpv(text, line);
    append_error_location(text, lookahead);
    sv_catpvn(text, "\n", 1);
    // If a quoted string spanning several lines ended on the line of the error, its terminator may
    // have been picked up by accident. Clearing quote_last_line gives the hint once per string.
    if (lex.quote_last_line == lex_current_line() && lex.quote_first_line < lex.quote_last_line) {
        char hint[128];
        std::snprintf(hint, sizeof hint, "  (Might be a runaway multi-line %c%c string starting on line %ld)\n",
                      lex.quote_open_delim, lex.quote_close_delim, static_cast<long>(lex.quote_first_line));
        sv_catpv(text, hint);
        lex.quote_last_line = 0;
    }
    deliver_error(text);
    sv_free(text);
    // A declaration broken off by the error must not make later variables count as newly declared.
    declaring_my = false;
    // Errors are collected so that several can be reported in one run, up to the tenth. At that
    // point a running parser gets parser_abort_pending and a normal return; without one the error
    // is raised here.
    if (++syntax_errors >= 10) {
        // A running parser releases its stacks first and then raises it.
        if (parser_depth > 0) {
            parser_abort_pending = true;
            return 0;
        }
        croak("%s has too many errors.\n", lex_current_file());
    }
    return 0;
}

int yyerror(const char *message) { return lex_report_error(message, parser_lookahead); }

// Gives a warning the wording and location of a syntax error. The count is lowered first because
// lex_report_error raises it again, so 3 errors remain 3 and the limit of ten is not reached
// through warnings.
void lex_warn_syntax(const char *message) {
    syntax_errors--;
    eval_mode |= 2;
    yyerror(message);
    eval_mode &= ~2;
}

// s is the end of the unexpected term, or null for the current position. lex_pos is moved there
// for the report, so that the quoted source includes the term, and is put back at the end because
// the caller has not finished the token.
void lex_no_operator(const char *what, char *s) {
    char *old_pos = lex.lex_pos;
    bool is_first = lex.tok_start == lex.cur_line_start;
    if (!s)
        s = old_pos;
    lex.lex_pos = s;
    char message[96];
    std::snprintf(message, sizeof message, "%s found where operator expected", what);
    lex_warn_syntax(message);
    if (is_first) {
        warn("\t(Missing semicolon on previous line?)\n");
    } else if (lex.prev_tok_start && is_word_start(*lex.prev_tok_start)) {
        // A word directly before the term, followed by a blank, looks like a call of a sub not yet
        // declared, as in `foo $x`, so predeclaring it is suggested. Otherwise the message shows
        // the text in front of which an operator is missing.
        char *t = lex.prev_tok_start;
        while (*t && (is_word_char(*t) || *t == ':'))
            t++;
        if (t < s && is_space(*t))
            warn("\t(Do you need to predeclare %.*s?)\n", static_cast<int>(t - lex.prev_tok_start),
                 lex.prev_tok_start);
    } else if (s > old_pos) {
        warn("\t(Missing operator before %.*s?)\n", static_cast<int>(s - old_pos), old_pos);
    } else {
        warn("\t(Missing operator before %.*s?)\n", 0, old_pos);
    }
    lex.lex_pos = old_pos;
}

// Warns if the previous token was a named unary operator whose operand starts with an ambiguous
// character. last_unary_pos may point at blanks before the word, hence the skip; '-' is accepted
// in the word for file tests. A '(' found before lex_pos settles the meaning, and no warning is
// given.
void lex_warn_unary_parens() {
    if (!lex.last_unary_pos || lex.prev_tok_start != lex.last_unary_pos)
        return;
    char *word = lex.last_unary_pos;
    while (is_space(*word))
        word++;
    char *end = word;
    while (is_word_char(*end) || *end == '-')
        end++;
    for (char *t = end; t < lex.lex_pos; t++)
        if (*t == '(')
            return;
    warn("Warning: Use of \"%.*s\" without parens is ambiguous", static_cast<int>(end - word), word);
}

void lex_check_handle_comma(char *s, const char *what) {
    if (dowarn && s[0] == ' ' && s[1] == '(') {
        // Finds the ')' that matches, counting nested ones, and looks at what follows. `print
        // (1+2)*3` is reported, since '*' would apply to the result of print. A ';', a closing
        // bracket, '|', '!', '=', or the 'o' and 'a' that begin "or" and "and" are accepted.
        int level = 1;
        char *w = s + 2;
        for (; *w && level; w++) {
            if (*w == '(')
                level++;
            else if (*w == ')')
                level--;
        }
        while (*w && is_space(*w))
            w++;
        if (!*w || !std::strchr(";|})]oa!=", *w))
            warn("%s (...) interpreted as function", lex.word_buf);
    }
    // Looks for `print STDERR, "x"`: a first word, possibly behind a '(', with a comma after it. A
    // keyword or a defined sub may be an ordinary argument and passes; another word is taken for a
    // handle and stops compilation.
    while (s < lex.lex_limit && is_space(*s))
        s++;
    if (*s == '(')
        s++;
    while (s < lex.lex_limit && is_space(*s))
        s++;
    if (is_word_start(*s)) {
        char *w = s++;
        while (is_word_char(*s))
            s++;
        char *end = s;
        while (s < lex.lex_limit && is_space(*s))
            s++;
        if (*s == ',') {
            char word[LEX_WORD_MAX];
            // Overlong words are cut to fit the buffer, leaving room for the terminator that
            // names_defined_sub needs.
            size_t n = static_cast<size_t>(end - w) < sizeof word - 1 ? end - w : sizeof word - 1;
            std::memcpy(word, w, n);
            word[n] = '\0';
            if (keyword_lookup(word, n) || names_defined_sub(word))
                return;
            croak("No comma allowed after %s", what);
        }
    }
}
