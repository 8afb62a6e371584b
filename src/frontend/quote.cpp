// Quote-like constructs: delimited texts, patterns, substitutions,
// transliterations, here-documents, <...> input symbols and format bodies,
// and the sub-lexer that re-lexes interpolating text into ordinary tokens
// (with the case-modifier stack), plus the attaching of pattern texts and
// replacements to pattern ops.
#include <cstdio>
#include <cstring>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "regex/regcomp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// Returned in place of a token when a state handler only changed the mode, moved the position or
// queued tokens. Being negative, it cannot be confused with 0 (end of input), a character code or
// a named token.
constexpr int LEX_RETRY = -1;

// A replacement text that is code (s///e), not a string.
constexpr U32 SVf_CODE_REPLACEMENT = SVf_FORM_COMPILED;

// A string value of exactly `len` bytes (an empty text stays a defined "").
SV *string_value(const char *s, STRLEN len) {
    SV *sv = new_sv(len + 1);
    sv_setpvn(sv, s, len);
    return sv;
}

// A string value with an integer slot: the scanned text of a construct.
SV *text_value(int terminator) {
    // The integer slot records how the text was delimited, and later stages branch on it: a single
    // quote makes literal_state take the text whole, and -1 makes lex_unescape leave it untouched.
    // Delimited scans store their closing character, here-documents their own codes and s///e code
    // 0.
    SV *sv = new_sv(80);
    sv_setpvn(sv, "", 0);
    sv_upgrade(sv, SVt_STRINT);
    SvIVX(sv) = terminator;
    return sv;
}

// A value whose type ranks below SVt_STRINT has no integer slot to read, so it answers 0, which
// neither the single-quote test nor the -1 test matches.
IV text_terminator(SV *sv) { return SvTYPE(sv) >= SVt_STRINT ? SvIVX(sv) : 0; }

// Called before croaking on an unfinished construct. Both pointers must end up null, because
// lex_scan_delimited picks the slot for a text by testing whether quote_text is already set.
void release_quote_texts() {
    if (lex.quote_text)
        sv_free(lex.quote_text);
    if (lex.quote_repl)
        sv_free(lex.quote_repl);
    lex.quote_text = lex.quote_repl = nullptr;
}

// Gives back spare buffer space once a text is final, keeping one byte past the text. A 10-byte
// text in an 80-byte buffer shrinks to 11 bytes; in a 15-byte buffer it stays, since 10 + 5 is not
// below 15.
void shrink_to_fit(SV *sv) {
    if (SvCUR(sv) + 5 < SvLEN(sv)) {
        SvPVX(sv) = static_cast<char *>(realloc_bytes(SvPVX(sv), SvCUR(sv) + 1));
        SvLEN(sv) = SvCUR(sv) + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------- delimited

char *lex_scan_delimited(char *s) {
    // White space (and comments after it) may come before the delimiter; a
    // "#" right after the construct's name is the delimiter itself.
    if (is_space(*s)) {
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
    }
    lex_lower_pending_line();
    // Kept so that a failed scan can be reported at the line where the construct opens, and so
    // that the sub-lexer can restart its line count there.
    lex.quote_first_line = lex_current_line();
    int open = static_cast<unsigned char>(*s);
    // Openers sit at 0 to 3 and their closers five places on: "(" at 0 gives ")" at 5. A closing
    // bracket used as the opening delimiter is found at 5 or later, so it closes itself, as does
    // any character that is not in the table. The test of `open` keeps strchr from matching the
    // table's own terminator.
    static const char brackets[] = "([{< )]}> )]}>";
    const char *found = open ? std::strchr(brackets, open) : nullptr;
    int close = found && found - brackets < 4 ? brackets[found - brackets + 5] : open;
    lex.quote_open_delim = open;
    lex.quote_close_delim = close;
    if (!open)
        return nullptr;
    SV *text = text_value(close);
    // The opening delimiter counts as the first level. In "(a(b)c)" the depth goes 1, 2, 1, 0, so
    // the text is "a(b)c". With identical delimiters the depth is not consulted and the first
    // unescaped one ends the text.
    int depth = 1;
    s++;
    for (;;) {
        char *limit = lex.lex_limit;
        char *start = s;
        bool done = false;
        // Runs of ordinary characters are copied in one append.
        auto flush = [&](char *upto) {
            if (upto > start)
                sv_catpvn(text, start, upto - start);
        };
        while (s < limit) {
            char c = *s;
            if (c == '\n' && !program_stream)
                lex_set_current_line(lex_current_line() + 1);
            // An escaped closing delimiter loses its backslash; other escapes keep both bytes for
            // the later stages. Stepping over the pair also stops "\\\\" from escaping what
            // follows it, and keeps an escaped opening bracket out of the depth count. If the
            // backslash is itself the closing delimiter, nothing can be escaped.
            if (c == '\\' && s + 1 < limit && close != '\\') {
                if (s[1] == close) {
                    flush(s);
                    s++;
                    // The next run starts at the delimiter, not at the backslash, so the following
                    // flush copies "a\)b" as "a)b".
                    start = s;
                    s++;
                    continue;
                }
                s += 2;
                continue;
            }
            if (c == close && (open == close || --depth <= 0)) {
                done = true;
                break;
            }
            if (open != close && c == open)
                depth++;
            s++;
        }
        // The run has to be appended before another line is read: `s`, `start` and `limit` refer
        // to the current buffer and are all taken afresh from the lexer state afterwards.
        flush(s);
        if (done)
            break;
        if (!lex_read_continuation_line()) {
            sv_free(text);
            // Callers raise the error after this null return, so the line goes back to the opening
            // of the construct instead of staying where input ran out.
            lex_set_current_line(lex.quote_first_line);
            return nullptr;
        }
        s = lex.lex_pos;
    }
    lex.quote_last_line = lex_current_line();
    shrink_to_fit(text);
    // The first text of a construct lands in quote_text and the second in quote_repl, which is how
    // s/// and tr/// get their two halves from one function. A construct must therefore begin with
    // quote_text null, or its first text would be stored as a replacement.
    if (lex.quote_text)
        lex.quote_repl = text;
    else
        lex.quote_text = text;
    return s + 1;
}

// A null argument means the closing delimiter of the last scan; here-documents pass their
// terminator string. A control character is shown in caret form: a tab, code 9, becomes "^I"
// because 9 + 64 is the code of "I".
void lex_missing_terminator(const char *terminator) {
    char shown[LEX_WORD_MAX + 4];
    if (!terminator) {
        int c = lex.quote_close_delim;
        if (c < 32 && c >= 0)
            std::snprintf(shown, sizeof shown, "^%c", c + 64);
        else
            std::snprintf(shown, sizeof shown, "%c", c);
    } else {
        std::snprintf(shown, sizeof shown, "%s", terminator);
        size_t n = std::strlen(shown);
        // A here-document terminator carries a newline at its end, and one at its start too when
        // the text is in memory. Both are matching aids and are stripped from the message.
        if (n && shown[n - 1] == '\n')
            shown[n - 1] = '\0';
        if (shown[0] == '\n')
            std::memmove(shown, shown + 1, std::strlen(shown));
    }
    // A terminator that itself contains a double quote is shown in single quotes, so the message
    // stays readable.
    char quote = std::strchr(shown, '"') ? '\'' : '"';
    croak("Can't find string terminator %c%s%c anywhere before EOF", quote, shown, quote);
}

// ---------------------------------------------------------------- patterns

namespace {

// Applies the modifier letters after a pattern; returns the position after
// them.
char *pattern_modifiers(char *s, op_pattern *pm, const char *allowed, int *eval_count) {
    // The test of `*s` must come first, since strchr would also find the terminating NUL of
    // `allowed`. Scanning stops at the first letter the construct does not accept, which is left
    // for the lexer. "e" is counted instead of flagged because s///ee adds a further eval.
    while (*s && std::strchr(allowed, *s)) {
        switch (*s) {
        case 'g': pm->pm_flags |= PM_ALL_MATCHES; break;
        case 'i':
            pm->pm_flags |= PM_NOCASE;
            saw_fold_pattern = true;
            break;
        case 'm': pm->pm_flags |= PM_LINE_ANCHORS; break;
        case 'o': pm->pm_flags |= PM_COMPILE_ONCE; break;
        case 's': pm->pm_flags |= PM_DOT_ANY; break;
        case 'x': pm->pm_flags |= PM_FREE_SPACING; break;
        case 'c': pm->pm_flags |= PM_KEEP_POSITION; break;
        case 'e': (*eval_count)++; break;
        }
        s++;
    }
    return s;
}

}  // namespace

char *lex_scan_match(char *s) {
    char *after = lex_scan_delimited(s);
    if (!after) {
        release_quote_texts();
        croak("Search pattern not terminated");
    }
    OP *o = op_new_pattern(OP_MATCH, 0);
    op_pattern *pm = pmop(o);
    if (lex.quote_open_delim == '?')
        pm->pm_flags |= PM_ONE_SHOT;
    int unused = 0;
    after = pattern_modifiers(after, pm, "iogmsxc", &unused);
    // Records the flags as written in the source, before pattern_runtime and pattern_hoist_fixed
    // add flags of their own to pm_flags.
    pm->pm_source_flags = pm->pm_flags;
    // The scanners hand over through shared state: the op in quote_op, the text in quote_text and
    // the construct kind in yylval.ival. lex_interp_start reads all three, so nothing may
    // overwrite them in between.
    lex.quote_op = o;
    yylval.ival = OP_MATCH;
    return after;
}

// The second text of s/// and tr///: with one delimiter for both parts the
// scan restarts at the middle one.
static char *scan_second_part(char *after_first) {
    // In "s/a/b/" the first scan ends just past the middle "/", so stepping back one lets that
    // character open the second text. In "s{a}{b}" the delimiters differ and the second part
    // brings its own opening one.
    if (after_first[-1] == lex.quote_open_delim && lex.quote_open_delim == lex.quote_close_delim)
        after_first--;
    return lex_scan_delimited(after_first);
}

// Scans both texts of s/// or tr///, with the construct's own messages.
static char *scan_two_parts(char *s, const char *first_failure, const char *second_failure) {
    char *after = lex_scan_delimited(s);
    if (after)
        after = scan_second_part(after);
    if (!after) {
        // Which half failed is read from quote_text before the release clears it: still null means
        // that the first text was never completed.
        bool first_missing = !lex.quote_text;
        release_quote_texts();
        croak("%s", first_missing ? first_failure : second_failure);
    }
    return after;
}

char *lex_scan_substitution(char *s) {
    char *after = scan_two_parts(s, "Substitution pattern not terminated", "Substitution replacement not terminated");
    OP *o = op_new_pattern(OP_SUBST, 0);
    op_pattern *pm = pmop(o);
    int evals = 0;
    after = pattern_modifiers(after, pm, "iogmsex", &evals);
    // The replacement is rewritten as source code. With one "e", "f($1)" becomes "do { f($1) }";
    // each further "e" puts "eval " in front, so "ee" gives "eval do { f($1) }".
    if (evals) {
        pm->pm_flags |= PM_EVAL_REPL;
        SV *code = text_value(0);
        for (int i = 1; i < evals; i++)
            sv_catpvn(code, "eval ", 5);
        sv_catpvn(code, "do { ", 5);
        sv_catsv(code, lex.quote_repl);
        sv_catpvn(code, " }", 2);
        sv_free(lex.quote_repl);
        // lex_interp_done tests this flag when it reaches the replacement and lexes the text as
        // code instead of as an interpolating string.
        SvFLAGS(code) |= SVf_CODE_REPLACEMENT;
        lex.quote_repl = code;
    }
    pm->pm_source_flags = pm->pm_flags;
    lex.quote_op = o;
    yylval.ival = OP_SUBST;
    return after;
}

char *lex_scan_translit(char *s) {
    char *after = scan_two_parts(s, "Translation pattern not terminated", "Translation replacement not terminated");
    // One entry for each byte value, wide enough for the negative markers as well as 0 to 255. The
    // table hangs off the op as its string pointer and stays zeroed until trans_build_table fills
    // it.
    I16 *table = alloc_zeroed<I16>(256);
    OP *o = op_new_pv(OP_TRANS, 0, reinterpret_cast<char *>(table));
    for (; *after == 'c' || *after == 'd' || *after == 's'; after++)
        o->o_private |= *after == 'c' ? OPP_TRANS_COMPLEMENT : *after == 'd' ? OPP_TRANS_DELETE : OPP_TRANS_SQUEEZE;
    lex.quote_op = o;
    yylval.ival = OP_TRANS;
    return after;
}

// ---------------------------------------------------------------- here-docs

char *lex_scan_here_doc(char *s) {
    char terminator[LEX_WORD_MAX];
    size_t n = 0;
    bool from_stream = program_stream != nullptr;
    // Text in memory is searched for "\nEOT\n", so the leading newline pins the terminator to the
    // start of a line. Lines from a stream are compared whole, with "EOT\n", and need no such
    // prefix.
    if (!from_stream)
        terminator[n++] = '\n';
    s += 2;
    while (is_blank(*s))
        s++;
    int quote;
    auto put = [&](char c) {
        // Leaves room for the closing newline and the NUL. The index reaches at most 254 here, so
        // the newline goes to 254 and the NUL to 255, the last place in the buffer.
        if (n + 2 >= sizeof terminator)
            croak("Delimiter for here document is too long");
        terminator[n++] = c;
    };
    if (*s == '`' || *s == '\'' || *s == '"') {
        quote = *s++;
        while (s < lex.lex_limit && *s != quote)
            put(*s++);
        if (s < lex.lex_limit)
            s++;
    } else {
        // A bare word behaves like a double-quoted one, and a backslash before the word makes it
        // behave like a single-quoted one.
        quote = '"';
        if (*s == '\\') {
            s++;
            quote = '\'';
        }
        if (!is_word_char(*s) && dowarn)
            warn("Use of %s is deprecated", "bare << to mean <<\"\"");
        while (is_word_char(*s))
            put(*s++);
    }
    put('\n');
    terminator[n] = '\0';

    // The rest of the "<<" line is lexed after the body.
    char *rest_end = lex.lex_limit;
    if (!from_stream) {
        char *nl = static_cast<char *>(std::memchr(s, '\n', lex.lex_limit - s));
        if (nl)
            rest_end = nl + 1;
    }
    // Copied out because the line buffer is about to be replaced, either by the text with the body
    // cut out or by the lines read from the stream.
    SV *rest = string_value(s, rest_end - s);
    int construct = quote == '\'' ? OP_CONST : quote == '`' ? OP_BACKTICK : OP_SCALAR;
    lex_lower_pending_line();
    lex.quote_first_line = lex_current_line();
    lex.quote_open_delim = lex.quote_close_delim = '<';
    // The -1 marks a raw text, so in a <<'EOT' body even doubled backslashes survive lex_unescape.
    SV *body = text_value(quote == '\'' ? -1 : quote == '`' ? '\\' : 0);

    if (!from_stream) {
        // Search the text in memory for "\nTERMINATOR\n".
        char *body_start = rest_end - 1;  // the newline that ends the "<<" line
        // The search begins on the newline that ends the "<<" line, so a terminator directly below
        // it matches at once and yields an empty body.
        char *t = body_start;
        char *limit = lex.lex_limit;
        while (t < limit && !(limit - t >= static_cast<ptrdiff_t>(n) && std::memcmp(t, terminator, n) == 0)) {
            if (*t++ == '\n')
                lex_set_current_line(lex_current_line() + 1);
        }
        if (t >= limit || rest_end > limit) {
            sv_free(rest);
            sv_free(body);
            lex_set_current_line(lex.quote_first_line);
            lex_missing_terminator(terminator);
        }
        // `t` is the newline that ends the last body line, and copying t - body_start bytes from
        // body_start + 1 includes it. In "\nab\nEOT\n" body_start is 0 and `t` is 3, which copies
        // "ab\n".
        sv_catpvn(body, body_start + 1, t - body_start);
        lex_set_current_line(lex_current_line() + 1);  // the terminator line
        char *after = t + n;
        // `after` lies past the terminator's newline, while `rest` still ends in the newline of
        // the "<<" line. Joined, they read as if the body and its terminator had not been there.
        sv_catpvn(rest, after, limit - after);
        sv_setsv(line_buffer, rest);
        sv_free(rest);
        char *start = SvPVX(line_buffer);
        // The assignment may have moved the buffer, so the positions kept in the lexer state are
        // all set again from its new start.
        lex.lex_pos = lex.tok_start = lex.prev_tok_start = lex.cur_line_start = start;
        lex.lex_limit = start + SvCUR(line_buffer);
        lex.last_listop_pos = lex.last_unary_pos = nullptr;
        s = start;
    } else {
        for (;;) {
            if (!lex_read_continuation_line()) {
                sv_free(rest);
                sv_free(body);
                lex_set_current_line(lex.quote_first_line);
                lex_missing_terminator(terminator);
            }
            STRLEN len = SvCUR(line_buffer);
            char *line = SvPVX(line_buffer);
            if (len == n && std::memcmp(line, terminator, n) == 0) {
                // The terminator line stays in the buffer with its newline turned into a space,
                // and the saved rest of the "<<" line goes after it. Lexing resumes at `keep`, the
                // length before the append, which is where that rest begins.
                line[len - 1] = ' ';
                STRLEN keep = len;
                sv_catsv(line_buffer, rest);
                sv_free(rest);
                char *start = SvPVX(line_buffer);
                lex.lex_pos = lex.tok_start = lex.prev_tok_start = lex.cur_line_start = start;
                lex.lex_limit = start + SvCUR(line_buffer);
                s = start + keep;
                break;
            }
            sv_catsv(body, line_buffer);
        }
    }
    lex.quote_last_line = lex_current_line();
    shrink_to_fit(body);
    if (lex.quote_text)
        sv_free(lex.quote_text);
    lex.quote_text = body;
    yylval.ival = construct;
    return s;
}

// ---------------------------------------------------------------- <...>

char *lex_scan_angle(char *start) {
    char *end = static_cast<char *>(std::memchr(start + 1, '>', lex.lex_limit - start - 1));
    if (!end)
        croak("Unterminated <> operator");
    size_t len = end - (start + 1);
    if (len >= LEX_WORD_MAX - 1)
        lex_word_too_long("Input symbol");
    char *name = lex.word_buf;
    std::memcpy(name, start + 1, len);
    name[len] = '\0';
    // After an optional "$", a name made of word characters, quotes and colons is a handle to
    // read; anything else is a file pattern. So "<$fh>" reads a line and "<*.c>" is a glob.
    const char *d = name + (*name == '$');
    while (*d && (is_word_char(*d) || *d == '\'' || *d == ':'))
        d++;
    if (*d) {
        yylval.ival = OP_GLOB;
        // The text is scanned again from "<" by the general scanner, which copes with nesting and
        // escapes and leaves the pattern in quote_text for interpolation. The kind OP_GLOB then
        // sends it through the sub-lexer.
        char *after = lex_scan_delimited(start);
        if (!after)
            croak("Glob not terminated");
        return after;
    }
    if (!len)
        std::strcpy(name, "ARGV");
    OP *read;
    if (*name == '$') {
        // Lexicals are looked up with their "$", package variables without it. A zero slot means
        // that no lexical is in scope, and the handle is then fetched through the package variable
        // at run time.
        I32 slot = pad_lookup_lexical(name);
        if (slot) {
            OP *pad = op_new(OP_PADSV, 0);
            pad->o_target = static_cast<U32>(slot);
            read = op_new_unary(OP_READLINE, 0, op_new_unary(OP_RV2GV, 0, pad));
        } else {
            GV *gv = gv_fetch_name(name + 1, GVL_CREATE, SVt_STR);
            read = op_new_unary(OP_READLINE, 0,
                                op_new_unary(OP_RV2GV, 0, op_new_unary(OP_RV2SV, 0, op_new_gv(OP_GV, 0, gv))));
        }
    } else {
        GV *gv = gv_fetch_name(name, GVL_CREATE, SVt_PVIO);
        gv_IOadd(gv);
        read = op_new_unary(OP_READLINE, 0, op_new_gv(OP_GV, 0, gv));
    }
    // The op is already complete, so kind 0 tells lex_interp_start to return it as a plain term
    // without starting the sub-lexer.
    lex.quote_op = read;
    yylval.ival = 0;
    return end + 1;
}

// ---------------------------------------------------------------- sub-lexer

namespace {

// What restore_sub_lex needs to resume the enclosing text. It holds the outer line buffer pointer,
// not a copy, so that buffer must stay alive while the construct is lexed.
struct saved_sub_lex {
    lexer_state state;
    SV *line_buffer;
    I32 line;
};

// Runs when the scope opened by lex_interp_start ends. The construct's buffer and its two stacks
// are freed first, because overwriting `lex` loses the only pointers to them.
void restore_sub_lex(void *p) {
    auto *saved = static_cast<saved_sub_lex *>(p);
    if (line_buffer)
        sv_free(line_buffer);
    free_bytes(lex.bracket_stack);
    free_bytes(lex.case_mod_stack);
    // What the construct left for the code after it survives the restore.
    lexer_state &outer = saved->state;
    outer.quote_first_line = lex.quote_first_line;
    outer.quote_last_line = lex.quote_last_line;
    outer.quote_open_delim = lex.quote_open_delim;
    outer.quote_close_delim = lex.quote_close_delim;
    outer.format_depth = lex.format_depth;
    outer.quote_text = lex.quote_text;
    outer.quote_repl = lex.quote_repl;
    outer.quote_op = lex.quote_op;
    // Tokens still queued inside the construct move to the outer state so that they are delivered
    // after the restore. The resume mode and expectation belong to that queue and have to travel
    // with it.
    outer.queue_count = lex.queue_count;
    for (int i = 0; i < lex.queue_count; i++) {
        outer.queue_types[i] = lex.queue_types[i];
        outer.queue_values[i] = lex.queue_values[i];
    }
    outer.resume_mode = lex.resume_mode;
    outer.resume_expect = lex.resume_expect;
    lex = outer;
    line_buffer = saved->line_buffer;
    lex_set_current_line(saved->line);
    free_bytes(saved);
}

// Needs case_mod_stack to be allocated. It runs at the start of a construct and again between its
// two halves, so that brackets, case modifiers and the piece count of a pattern do not leak into
// the replacement.
void reset_sub_lex_counts() {
    lex.interp_joining = false;
    lex.bracket_depth = 0;
    lex.interp_bracket_floor = 0;
    lex.case_mod_depth = 0;
    lex.case_mod_stack[0] = '\0';
    lex.interp_pieces = 0;
}

// Must follow each replacement of line_buffer made by its callers: the lexer keeps raw pointers
// into the buffer, and the old ones would refer to other text.
void point_at_line_buffer() {
    char *start = SvPVX(line_buffer);
    lex.lex_pos = lex.tok_start = lex.prev_tok_start = lex.cur_line_start = start;
    lex.lex_limit = start + SvCUR(line_buffer);
    lex.last_listop_pos = lex.last_unary_pos = nullptr;
}

// Returns `concat` between pieces (or its assignment form, as the general
// rule for assignable operators has it).
int concat_token(char *s) { return lex_assignable_token(s, OP_CONCAT, T_ADDITIVE); }

}  // namespace

// Turns what a scanner left behind into tokens. Kind 0 is a finished op and a constant becomes one
// term. Anything else is lexed piece by piece as if it were a parenthesised expression: "a$b"
// reaches the parser as a function token, "(", the constant "a", ".", the variable and ")".
int lex_interp_start() {
    int kind = yylval.ival;
    if (kind == 0) {
        yylval.opval = lex.quote_op;
        lex.quote_op = nullptr;
        return T_TERM;
    }
    if (kind == OP_CONST || kind == OP_READLINE) {
        SV *text = lex_unescape(lex.quote_text);
        lex.quote_text = nullptr;
        yylval.opval = op_new_sv(kind, 0, text);
        return T_TERM;
    }
    // Paired with scope_leave in lex_interp_done. Since the restore is registered on this scope,
    // leaving it is what brings the outer text back.
    scope_enter();
    auto *saved = alloc_array<saved_sub_lex>(1);
    saved->state = lex;
    saved->line_buffer = line_buffer;
    saved->line = lex_current_line();
    saved->state.quote_text = nullptr;
    saved->state.quote_repl = nullptr;
    saved->state.quote_op = nullptr;
    save_call_at_exit(restore_sub_lex, saved);

    // Ownership of the text passes to line_buffer, so quote_text has to be cleared;
    // restore_sub_lex frees whatever line_buffer holds at the end.
    line_buffer = lex.quote_text;
    lex.quote_text = nullptr;
    point_at_line_buffer();
    lex.bracket_cap = 120;
    lex.bracket_stack = alloc_zeroed<U8>(lex.bracket_cap);
    lex.case_mod_cap = 12;
    lex.case_mod_stack = alloc_zeroed<char>(lex.case_mod_cap);
    reset_sub_lex_counts();
    lex.format_depth = 0;
    lex.mode = LM_STR_LITERAL;
    lex_set_current_line(lex.quote_first_line);
    lex.interp_kind = kind;
    // Non-null means that a regular expression is being lexed, which changes how lex_scan_literal
    // treats escapes, "$" and comments. lex_interp_done clears it before the replacement of s///.
    lex.interp_pattern = kind == OP_MATCH || kind == OP_SUBST ? lex.quote_op : nullptr;
    lex.interp_pattern_flags = lex.interp_pattern ? pmop(lex.interp_pattern)->pm_flags : 0;

    lex.expect = EXPECT_TERM;
    lex.next_value.ival = 0;
    // Queued, so it is delivered after the function or pattern token returned below;
    // lex_interp_done supplies the matching ")".
    lex_push_token('(');
    if (lex.quote_op) {
        yylval.opval = lex.quote_op;
        lex.quote_op = nullptr;
        return T_PATOP;
    }
    yylval.ival = kind;
    return T_LISTOP_PAREN;
}

// Reached whenever the current text runs out, possibly several times for one construct: it may
// first supply an empty constant, then close case modifiers, then switch to the replacement, and
// at last return the closing parenthesis.
int lex_interp_done() {
    // With no piece so far an empty constant is returned, so that "" still gives the parser an
    // operand. The increment lets the next call go on to the steps below. case_state resets the
    // count, so an empty text after an opening modifier is covered too.
    if (lex.interp_pieces++ == 0) {
        lex.expect = EXPECT_OPERATOR;
        yylval.opval = op_new_sv(OP_CONST, 0, string_value("", 0));
        return T_TERM;
    }
    // Modifiers left open at the end are closed by case_state, one ")" for each call, before the
    // text counts as finished.
    if (lex.case_mod_depth) {
        lex.mode = LM_STR_CASE;
        return LEX_RETRY;
    }
    if ((lex.interp_kind == OP_SUBST || lex.interp_kind == OP_TRANS) && lex.quote_repl) {
        // The finished pattern text is released with the scope, not at once, and the second half
        // takes over the buffer. The "," returned below separates the two operands.
        save_free_value(line_buffer);
        line_buffer = lex.quote_repl;
        lex.quote_repl = nullptr;
        point_at_line_buffer();
        lex.interp_pattern = nullptr;
        reset_sub_lex_counts();
        if (SvFLAGS(line_buffer) & SVf_CODE_REPLACEMENT) {
            lex.mode = LM_STR_CODE;
            // Counts the code as a piece already present; otherwise its end would be taken for an
            // empty string and add a stray constant.
            lex.interp_pieces = 1;
        } else {
            lex.mode = LM_STR_LITERAL;
        }
        lex.expect = EXPECT_TERM;
        return ',';
    }
    // Leaving the scope overwrites the whole lexer state, so the expectation has to be set after
    // it or it would be lost.
    scope_leave();
    lex.expect = EXPECT_OPERATOR;
    return ')';
}

namespace {

int literal_state() {
    char *s = lex.lex_pos;
    if (s >= lex.lex_limit)
        return lex_interp_done();
    // A text in single quotes is one constant with no interpolation. Doubled backslashes are
    // reduced in strings but kept in a pattern, where they still mean something to the regex
    // compiler.
    if (text_terminator(line_buffer) == '\'') {
        SV *text = string_value(s, lex.lex_limit - s);
        if (!lex.interp_pattern) {
            sv_upgrade(text, SVt_STRINT);
            SvIVX(text) = '\'';
            text = lex_unescape(text);
        }
        yylval.opval = op_new_sv(OP_CONST, 0, text);
        s = lex.lex_limit;
    } else {
        // Cleared first because lex_scan_literal sets the value only when it consumed something.
        yylval.opval = nullptr;
        s = lex_scan_literal(s);
        // The character that stopped the scan picks the next state: a backslash there is a case
        // modifier, and anything else is a variable or the end of the text.
        lex.mode = *s == '\\' ? LM_STR_CASE : LM_STR_ITEM_START;
    }
    if (s != lex.lex_pos) {
        lex.next_value = yylval;
        lex.expect = EXPECT_TERM;
        lex_push_token(T_TERM);
        // From the second piece on, the concatenation operator is returned first and the constant
        // just queued follows it.
        if (lex.interp_pieces++)
            return concat_token(s);
    }
    lex.lex_pos = s;
    return LEX_RETRY;
}

int item_start_state() {
    char *s = lex.lex_pos;
    if (s >= lex.lex_limit)
        return lex_interp_done();
    lex.expect = EXPECT_TERM;
    // An array is interpolated as join($", @x). The tokens are queued in reverse, since the last
    // one pushed is delivered first, and the array itself is then lexed as code. interp_joining
    // makes lex_sub_lexer_token add the closing parenthesis after it.
    lex.interp_joining = *s == '@';
    lex.mode = LM_STR_CODE;
    if (lex.interp_joining) {
        lex.next_value.ival = 0;
        lex_push_token(',');
        lex_queue_varname("\"", '$');
        lex.next_value.ival = 0;
        lex_push_token('$');
        lex.next_value.ival = 0;
        lex_push_token('(');
        lex.next_value.ival = OP_JOIN;
        lex_push_token(T_LISTOP_PAREN);
    }
    if (lex.interp_pieces++)
        return concat_token(s);
    return LEX_RETRY;
}

int case_state() {
    char *s = lex.lex_pos;
    bool at_end = s >= lex.lex_limit;
    // Both "\E" and the end of the text close one modifier per call.
    if (at_end || s[1] == 'E') {
        if (lex.case_mod_depth) {
            char old = lex.case_mod_stack[--lex.case_mod_depth];
            lex.case_mod_stack[lex.case_mod_depth] = '\0';
            if (!at_end && std::strchr("LUQ", old)) {
                lex.lex_pos = s + 2;
                lex.mode = LM_STR_LITERAL;
            }
            return ')';
        }
        if (!at_end)
            lex.lex_pos = s + 2;
        lex.mode = LM_STR_LITERAL;
        return LEX_RETRY;
    }
    char *m = s + 1;
    if (std::strncmp(m, "L\\u", 3) == 0 || std::strncmp(m, "U\\l", 3) == 0) {
        char t = m[0];
        m[0] = m[2];
        m[2] = t;
    }
    // L and U do not nest. The innermost modifier is closed and the position left alone, so this
    // state runs again until neither is open and the new one can start.
    if ((*m == 'L' || *m == 'U') &&
        (std::strchr(lex.case_mod_stack, 'L') || std::strchr(lex.case_mod_stack, 'U'))) {
        lex.case_mod_stack[--lex.case_mod_depth] = '\0';
        return ')';
    }
    if (lex.case_mod_depth + 2 >= lex.case_mod_cap) {
        I32 cap = lex.case_mod_cap * 2;
        lex.case_mod_stack = realloc_array(lex.case_mod_stack, cap);
        lex.case_mod_cap = cap;
    }
    int op_type;
    switch (*m) {
    case 'l': op_type = OP_LCFIRST; break;
    case 'u': op_type = OP_UCFIRST; break;
    case 'L': op_type = OP_LC; break;
    case 'U': op_type = OP_UC; break;
    case 'Q': op_type = OP_QUOTEMETA; break;
    default: croak("panic: yylex");
    }
    lex.case_mod_stack[lex.case_mod_depth++] = *m;
    lex.case_mod_stack[lex.case_mod_depth] = '\0';
    lex.mode = LM_STR_LITERAL;
    lex.next_value.ival = 0;
    lex_push_token('(');
    lex.next_value.ival = op_type;
    lex_push_token(T_LISTOP_PAREN);
    s = m + 1;
    lex.lex_pos = s;
    // The count restarts at zero because the first piece inside the new parentheses must not be
    // preceded by an operator. "a\Ub\Ec" thus becomes "a" . uc("b") . "c".
    if (lex.interp_pieces) {
        lex.interp_pieces = 0;
        return concat_token(s);
    }
    return LEX_RETRY;
}

}  // namespace

int lex_sub_lexer_token() {
    switch (lex.mode) {
    case LM_STR_AFTER_NAME:
        // An open bracket or something that looks like a subscript keeps the lexer in code, so
        // "$x[1]" stays one item; otherwise the variable ends and literal text resumes.
        if (lex.bracket_depth || lex_subscript_or_class(lex.lex_pos)) {
            lex.mode = LM_STR_CODE;
            return LEX_RETRY;
        }
        [[fallthrough]];
    case LM_STR_ITEM_END:
        // Closes the join( that item_start_state opened. The flag is cleared first, so the
        // parenthesis is returned once.
        if (lex.interp_joining) {
            lex.interp_joining = false;
            lex.mode = LM_STR_LITERAL;
            return ')';
        }
        lex.mode = LM_STR_LITERAL;
        return literal_state();
    case LM_STR_LITERAL:
        return literal_state();
    case LM_STR_ITEM_START:
        return item_start_state();
    case LM_STR_CASE:
        return case_state();
    default:
        return LEX_RETRY;
    }
}

// ---------------------------------------------------------------- literals

char *lex_scan_literal(char *start) {
    // In a pattern these escapes belong to the regex compiler and are copied with their backslash.
    // The case-modifier letters l, L, u, U, Q and E are absent on purpose, as they must end the
    // literal.
    static const char pattern_escapes[] = "\\.^$@AGZdDwWsSbB+*?|()-nrtfeaxc0123456789[{]} \t\n\r\f\v#";
    char *s = start;
    char *send = lex.lex_limit;
    bool pm = lex.interp_pattern != nullptr;
    bool free_spacing = (lex.interp_pattern_flags & PM_FREE_SPACING) != 0;
    bool in_trans = lex.interp_kind == OP_TRANS;
    bool in_replacement = lex.interp_kind == OP_SUBST && !pm;
    SV *sv = new_sv(send - start + 1);
    sv_setpvn(sv, "", 0);
    STRLEN cap = SvLEN(sv);
    char *base = sv_grow(sv, (send - start) + 1);
    cap = SvLEN(sv);
    STRLEN n = 0;
    // Ensures space for `more` bytes and the final NUL. Growing may move the buffer, so bytes are
    // written through `base` and the index `n`, not through a kept pointer.
    auto room = [&](STRLEN more) {
        if (n + more + 1 > cap) {
            base = sv_grow(sv, n + more + 257);
            cap = SvLEN(sv);
        }
    };
    auto put = [&](char c) {
        room(1);
        base[n++] = c;
    };
    bool range_pending = false;
    // A range ending on the last character is still pending when the input is used up, so the loop
    // takes one more turn to expand it.
    while (s < send || range_pending) {
        if (in_trans) {
            if (range_pending && n < 2) {
                range_pending = false;
            } else if (range_pending) {
                // Both end points are already in the output, with escapes converted. For "a-d" the
                // bytes "a" and "d" are removed and "abcd" is written. The counter is wider than a
                // byte so that a range ending at 255 terminates.
                room(256);
                unsigned first = static_cast<unsigned char>(base[n - 2]);
                unsigned last = static_cast<unsigned char>(base[n - 1]);
                n -= 2;
                for (unsigned i = first; i <= last; i++)
                    base[n++] = static_cast<char>(i);
                range_pending = false;
                continue;
            }
            // A "-" at the very start or end of the text stands for itself.
            if (*s == '-' && s + 1 < send && s != start) {
                range_pending = true;
                s++;
            }
        } else if (pm && s[0] == '(' && s[1] == '?' && s[2] == '#') {
            // Copied as it stands, so "$" and "@" inside a pattern comment do not start a
            // variable. The comments of free-spacing patterns below are treated alike.
            while (s < send && *s != ')')
                put(*s++);
        } else if (pm && *s == '#' && free_spacing) {
            while (s + 1 < send && *s != '\n')
                put(*s++);
        } else if (*s == '@' && s[1] && (is_word_char(s[1]) || std::strchr(":'{$", s[1]))) {
            break;
        } else if (*s == '$') {
            // In a string a "$" ends the literal. In a pattern it stays when it is last or comes
            // before ")", "|" or white space, where it is an anchor: in /a$|b$/ both are kept.
            if (!pm)
                break;
            if (s + 1 < send && !std::strchr(")| \n\t", s[1]))
                break;
        }
        if (s >= send)
            break;
        if (*s == '\\' && s + 1 < send) {
            s++;
            if (pm && *s && std::strchr(pattern_escapes, *s)) {
                put('\\');
                put(*s++);
                continue;
            }
            // "\1" in a replacement is turned into "$1" by overwriting the backslash in the
            // buffer, and the scan stops there so that it is lexed as a variable. With a second
            // digit it is an octal escape instead: "\10" gives the byte 8.
            if (in_replacement && is_digit(*s) && *s != '0' && !is_digit(s[1])) {
                if (dowarn)
                    warn("\\%c better written as $%c", *s, *s);
                *--s = '$';
                break;
            }
            if (!in_trans && *s && std::strchr("lLuUEQ", *s)) {
                // Steps back onto the backslash, which is the character literal_state checks to
                // choose the case-modifier state.
                --s;
                break;
            }
            I32 used;
            switch (*s) {
            case '0': case '1': case '2': case '3':
            case '4': case '5': case '6': case '7':
                put(static_cast<char>(scan_octal(s, 3, &used)));
                s += used;
                continue;
            case 'x':
                s++;
                put(static_cast<char>(scan_hexadecimal(s, 2, &used)));
                s += used;
                continue;
            case 'c': {
                s++;
                char c = *s;
                if (s < send)
                    s++;
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                // Flipping bit 64 maps a letter to its control character: "\ca" is raised to "A",
                // 65, and gives 1.
                put(static_cast<char>(c ^ 64));
                continue;
            }
            case 'b': put('\b'); break;
            case 'n': put('\n'); break;
            case 'r': put('\r'); break;
            case 'f': put('\f'); break;
            case 't': put('\t'); break;
            case 'e': put('\033'); break;
            case 'a': put('\007'); break;
            default:
                put(*s++);
                continue;
            }
            s++;
            continue;
        }
        put(*s++);
    }
    base[n] = '\0';
    SvCUR(sv) = n;
    shrink_to_fit(sv);
    // If the scan stopped at once, no op is made and yylval is left as the caller set it.
    if (s > start)
        yylval.opval = op_new_sv(OP_CONST, 0, sv);
    else
        sv_free(sv);
    return s;
}

// Reduces each doubled backslash to one, in place; the write position cannot overtake the read
// position. Other escapes stay, so the four characters "a\\b" become the three "a\b".
SV *lex_unescape(SV *sv) {
    if (text_terminator(sv) == -1 || !SvPOK(sv))
        return sv;
    char *s = SvPVX(sv);
    char *send = s + SvCUR(sv);
    char *d = s;
    while (s < send) {
        if (s[0] == '\\' && s + 1 < send && s[1] == '\\')
            s++;
        *d++ = *s++;
    }
    *d = '\0';
    SvCUR(sv) = d - SvPVX(sv);
    return sv;
}

// ---------------------------------------------------------------- pattern ops

namespace {

const char *effective_glob_name(GV *gv) {
    GV *egv = GvGP(gv) && GvEGV(gv) ? GvEGV(gv) : gv;
    return GvNAME(egv) ? GvNAME(egv) : "";
}

// Whether a replacement expression may yield a different value on each
// match (so it must run per match).
bool replacement_is_runtime(OP *repl) {
    // Walks the expression in execution order, so `last` is the op that ran just before. Match
    // variables such as $& and $1, sub calls and dereferences of anything but a named symbol count
    // as changing from match to match, while plain lexicals do not. A false answer lets the
    // replacement be evaluated a single time.
    OP *last = nullptr;
    for (OP *cur = op_thread(repl); cur && cur != repl; cur = cur->o_next) {
        if (op_has_kind(cur->o_type, OPK_NAMED_DATA)) {
            switch (cur->o_type) {
            case OP_GV:
                if (std::strchr("&`'123456789+", *effective_glob_name(gvop(cur)->o_gv)))
                    return true;
                break;
            case OP_RV2CV:
                return true;
            case OP_RV2SV:
            case OP_RV2AV:
            case OP_RV2HV:
            case OP_RV2GV:
                if (last && last->o_type != OP_GV)
                    return true;
                break;
            case OP_PADSV:
            case OP_PADAV:
            case OP_PADHV:
            case OP_PADANY:
                break;
            default:
                return true;
            }
        }
        last = cur;
    }
    return false;
}

OP *new_logical_record(U16 type, OP *first, OP *other) {
    op_logical *o = op_alloc_record<op_logical>(type);
    o->o_first = first;
    o->o_flags |= OPF_CHILDREN;
    o->o_private = 1;
    o->o_other = other;
    return o;
}

}  // namespace

// Attaches the pattern expression and replacement to the op, taking ownership of both: a constant
// pattern is compiled and its op destroyed, while other operands become part of the op tree.
OP *pattern_runtime(OP *o, OP *expr, OP *repl) {
    if (o->o_type == OP_TRANS)
        return trans_build_table(o, expr, repl);
    op_pattern *pm = pmop(o);
    if (expr->o_type == OP_CONST) {
        SV *pattern = svop(expr)->o_sv;
        STRLEN len;
        char *p = SvPV(pattern, &len);
        // With the variant flag a pattern of exactly one space means white space of any length,
        // with leading white space skipped; two spaces keep their literal meaning. The text
        // pointer is fetched again because the value was just rewritten.
        if ((o->o_flags & OPF_VARIANT) && len == 1 && p[0] == ' ') {
            sv_setpvn(pattern, "\\s+", 3);
            p = SvPV(pattern, &len);
            pm->pm_flags |= PM_SKIP_LEADING;
        }
        try {
            pm->pm_regex = pattern_compile(p, p + len, pm);
        } catch (const jump_signal &) {
            // A pattern that does not compile ends the compilation; its ops
            // are owned by nothing else.
            op_destroy(expr);
            op_destroy(o);
            throw;
        }
        if (pm->pm_regex && pm->pm_regex->source && std::strcmp(pm->pm_regex->source, "\\s+") == 0)
            pm->pm_flags |= PM_SPLIT_SPACE;
        pattern_hoist_fixed(o);
        op_destroy(expr);
    } else {
        if (pm->pm_flags & PM_COMPILE_ONCE)
            expr = op_new_unary(OP_REGCMAYBE, 0, expr);
        OP *rcop = new_logical_record(OP_REGCOMP, ctx_scalar(expr), o);
        // The once-only check has to run before the expression it may make unnecessary, so
        // execution enters at OP_REGCMAYBE and the wrapped expression leads on to OP_REGCOMP.
        // Without it, execution enters at the first op of the expression.
        if (pm->pm_flags & PM_COMPILE_ONCE) {
            op_thread(expr);
            rcop->o_next = expr;
            unop(expr)->o_first->o_next = rcop;
        } else {
            rcop->o_next = op_thread(expr);
            expr->o_next = rcop;
        }
        list_prepend(o->o_type, ctx_scalar(rcop), o);
    }
    if (repl) {
        bool runtime = (pm->pm_flags & PM_EVAL_REPL) != 0;
        if (!runtime && repl->o_type != OP_CONST)
            runtime = replacement_is_runtime(repl);
        // A replacement that cannot change between matches becomes an ordinary operand, evaluated
        // before the op runs.
        if (!runtime) {
            pm->pm_flags |= PM_CONST_REPL;
            pm->pm_source_flags |= PM_CONST_REPL;
            list_prepend(o->o_type, ctx_scalar(repl), o);
        } else {
            // A changing replacement is kept off the operand list and hangs from the pattern op
            // with its own root and entry point. Its chain ends in OP_SUBSTCONT, whose o_next is
            // cleared only after the entry point has been taken.
            OP *rcop = new_logical_record(OP_SUBSTCONT, ctx_scalar(repl), o);
            rcop->o_next = op_thread(repl);
            repl->o_next = rcop;
            pm->pm_repl_root = ctx_scalar(rcop);
            pm->pm_repl_start = op_thread(rcop);
            rcop->o_next = nullptr;
        }
    }
    return o;
}

// Moves a literal that each match must contain from the compiled regex to the pattern op, where it
// can serve as a cheap check. PM_FIND_FIXED marks a literal to be searched for, as opposed to one
// tied to the anchor.
void pattern_hoist_fixed(OP *o) {
    op_pattern *pm = pmop(o);
    compiled_pattern *rx = pm->pm_regex;
    if (!rx)
        return;
    auto set_fixed = [pm](SV *sv) {
        pm->pm_fixed = sv;
        // The length field is narrow; a prefix of the string is still a
        // string every match contains.
        STRLEN len = SvCUR(sv);
        pm->pm_fixed_len = static_cast<I8>(len > 127 ? 127 : len);
    };
    bool anchored = (rx->anchor_flags & RXA_ANCHORED) != 0;
    if (!pm->pm_fixed && rx->start_literal && (!rx->must_literal || anchored)) {
        if (!anchored)
            pm->pm_flags |= PM_FIND_FIXED;
        else if (pm->pm_flags & PM_NOCASE)
            return;
        // The regex keeps its own pointer to the start literal, so the reference is shared. The
        // must_literal below is moved instead and nulled in the regex, so that it is not released
        // twice.
        set_fixed(sv_refcnt_inc(rx->start_literal));
        return;
    }
    if (!rx->must_literal)
        return;
    // The same string need not be held twice: a searched-for copy gives way to the regex's one,
    // while an anchored copy stays and the regex's is dropped.
    if (pm->pm_fixed && sv_eq(pm->pm_fixed, rx->must_literal)) {
        if (pm->pm_flags & PM_FIND_FIXED) {
            sv_free(pm->pm_fixed);
            pm->pm_fixed = nullptr;
        } else {
            sv_free(rx->must_literal);
            rx->must_literal = nullptr;
            return;
        }
    }
    // A longer literal replaces a shorter one that is merely searched for, 5 bytes over 3 for
    // instance. An anchored literal is kept whatever its length.
    if (!pm->pm_fixed || ((pm->pm_flags & PM_FIND_FIXED) && SvCUR(pm->pm_fixed) < SvCUR(rx->must_literal))) {
        if (pm->pm_fixed)
            sv_free(pm->pm_fixed);
        set_fixed(rx->must_literal);
        rx->must_literal = nullptr;
        pm->pm_flags |= PM_FIND_FIXED;
    }
}

OP *trans_build_table(OP *o, OP *search, OP *repl) {
    // An entry of 0 to 255 is the replacement byte, -1 means that the byte is not translated and
    // -2 that it is deleted.
    I16 *table = reinterpret_cast<I16 *>(pvop(o)->o_pv);
    STRLEN tlen = 0, rlen = 0;
    const U8 *t = reinterpret_cast<const U8 *>(SvPV(svop(search)->o_sv, &tlen));
    const U8 *r = reinterpret_cast<const U8 *>(SvPV(svop(repl)->o_sv, &rlen));
    bool complement = o->o_private & OPP_TRANS_COMPLEMENT;
    bool del = o->o_private & OPP_TRANS_DELETE;
    if (complement) {
        // For a complement, zero first stands for "not listed" and the listed bytes are set to -1.
        // The other bytes then take replacements in order of their code, so with "_" as the
        // replacement all of them become "_".
        for (int i = 0; i < 256; i++)
            table[i] = 0;
        for (STRLEN i = 0; i < tlen; i++)
            table[t[i]] = -1;
        STRLEN j = 0;
        for (int i = 0; i < 256; i++) {
            if (table[i])
                continue;
            if (j >= rlen)
                table[i] = del ? -2 : rlen ? r[rlen - 1] : static_cast<I16>(i);
            else
                table[i] = r[j++];
        }
    } else {
        // An empty replacement without "d" maps each listed byte to itself, so it still counts as
        // translated instead of getting -1.
        if (!rlen && !del) {
            r = t;
            rlen = tlen;
        }
        for (int i = 0; i < 256; i++)
            table[i] = -1;
        // The first mention of a byte wins, since only entries still at -1 are written. When the
        // replacement is shorter its last byte repeats: tr/abc/xy/ sends "c" to "y", and with "d"
        // it is deleted instead.
        for (STRLEN i = 0, j = 0; i < tlen; i++, j++) {
            if (j >= rlen) {
                if (del) {
                    if (table[t[i]] == -1)
                        table[t[i]] = -2;
                    continue;
                }
                j = rlen - 1;
            }
            if (table[t[i]] == -1)
                table[t[i]] = r[j];
        }
    }
    // Freed last, because `t` and `r` point into the strings these ops hold.
    op_destroy(search);
    op_destroy(repl);
    return o;
}

// ---------------------------------------------------------------- formats

int lex_scan_format() {
    // Gathers picture lines up to and including the first that has a field ("@" or "^"), as the
    // next line then holds its arguments. The text becomes one formline statement, and the lexer
    // returns for the rest of the format.
    lex.mode = LM_CODE;
    char *s = lex.lex_pos;
    SV *stuff = string_value("", 0);
    bool needs_arguments = false;
    while (!needs_arguments) {
        // A "." or "}" with nothing but blanks after it ends the format.
        if (*s == '.' || *s == '}') {
            char *t = s + 1;
            while (is_blank(*t))
                t++;
            if (*t == '\n' || (t >= lex.lex_limit && !program_stream))
                break;
        }
        char *eol;
        if (!program_stream) {
            eol = static_cast<char *>(std::memchr(s, '\n', lex.lex_limit - s));
            eol = eol ? eol + 1 : lex.lex_limit;
        } else {
            eol = lex.lex_limit;
        }
        if (*s != '#') {
            bool stop = false;
            for (char *t = s; t < eol; t++) {
                // A "~~" line must not share a formline with the lines before it. The scan stops
                // without consuming it, so it is taken up by the next call, when nothing has been
                // collected yet.
                if (t[0] == '~' && t[1] == '~' && SvCUR(stuff)) {
                    needs_arguments = false;
                    stop = true;
                    break;
                }
                if (*t == '@' || *t == '^')
                    needs_arguments = true;
            }
            if (stop)
                break;
            sv_catpvn(stuff, s, eol - s);
        }
        s = eol;
        if (program_stream) {
            if (!filter_next_line(line_buffer, program_stream)) {
                sv_setpvn(line_buffer, "", 0);
                point_at_line_buffer();
                s = lex.lex_pos;
                yyerror("Format not terminated");
                break;
            }
            // The new line may sit in a moved buffer, so the positions are taken again before
            // scanning goes on.
            point_at_line_buffer();
            s = lex.lex_pos;
        } else if (s >= lex.lex_limit) {
            lex.lex_pos = s;
            yyerror("Format not terminated");
            break;
        }
        lex_line_directive(s);
    }
    lex.lex_pos = s;
    if (SvCUR(stuff)) {
        lex.expect = EXPECT_TERM;
        // With fields the argument line is lexed as code after the queued ","; without them the
        // mode returns to picture lines. The tokens are pushed in reverse, so the parser sees
        // formline, the picture text and then the comma.
        if (needs_arguments) {
            lex.mode = LM_CODE;
            lex.next_value.ival = 0;
            lex_push_token(',');
        } else {
            lex.mode = LM_FORMAT_LINES;
        }
        lex.next_value.opval = op_new_sv(OP_CONST, 0, stuff);
        lex_push_token(T_TERM);
        lex.next_value.ival = OP_FORMLINE;
        lex_push_token(T_LISTOP);
    } else {
        sv_free(stuff);
        // Nothing collected means that the terminator was reached directly; a depth of zero then
        // makes the code below return the closing brace token.
        lex.format_depth = 0;
    }
    if (!lex.format_depth)
        return lex_close_brace(lex.lex_pos);
    lex.expect = EXPECT_TERM;
    // Delivered ahead of the queued tokens, so each formline starts a statement of its own.
    return ';';
}
