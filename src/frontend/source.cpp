// Program text input: compilation units, line reading through the source
// filters, the text injected around the program for -n/-p/-a/-l/-F/-M/-d,
// the first line's "#!", line directives, POD and -x skipping, and the hand-
// over of the rest of the file to the DATA handle.
#include "frontend/source.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "compiler/construct.h"
#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "frontend/lexer.h"
#include "io/record_io.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

lexer_state lex;
lex_value yylval;
AV *source_filters;
int filter_trace;
bool preamble_done;
bool extracting;
bool saw_study;

int (*program_stream_close)(std::FILE *stream);

// ---------------------------------------------------------------- lines

I32 lex_current_line() { return compiling_statement.st_line; }
void lex_set_current_line(I32 line) { compiling_statement.st_line = static_cast<U16>(line); }

const char *lex_current_file() {
    GV *file = compiling_statement.st_file;
    if (file && GvGP(file) && GvSV(file) && SvPOK(GvSV(file)))
        return SvPVX(GvSV(file));
    return program_file_name ? program_file_name : "-";
}

// Points every position at the start of the line buffer.
static void reset_positions() {
    char *s = SvPVX(line_buffer);
    lex.lex_pos = lex.tok_start = lex.prev_tok_start = lex.cur_line_start = s;
    lex.lex_limit = s + SvCUR(line_buffer);
    // Positions of earlier operators pointed into text that is gone.
    lex.last_listop_pos = lex.last_unary_pos = nullptr;
}

// Stores a copy of the current line in the file's line array for the
// debugger.
static void record_line_for_debugger() {
    if (!debugger_on || cur_package == debugger_package || !compiling_statement.st_file)
        return;
    SV *copy = new_sv(0);
    sv_upgrade(copy, SVt_MAGICAL);
    sv_setsv(copy, line_buffer);
    GV *file = gv_AVadd(compiling_statement.st_file);
    av_store(GvAV(file), lex_current_line(), copy);
}

bool lex_read_continuation_line() {
    if (!program_stream || !filter_next_line(line_buffer, program_stream))
        return false;
    reset_positions();
    lex_set_current_line(lex_current_line() + 1);
    record_line_for_debugger();
    return true;
}

void lex_new_line() {
    reset_positions();
    lex_line_directive(lex.lex_pos);
    record_line_for_debugger();
}

void lex_line_directive(char *s) {
    lex_set_current_line(lex_current_line() + 1);
    if (*s++ != '#')
        return;
    while (is_blank(*s))
        s++;
    bool had_line_word = std::strncmp(s, "line ", 5) == 0;
    if (had_line_word)
        s += 5;
    if (!is_digit(*s))
        return;
    char *number = s;
    while (is_digit(*s))
        s++;
    while (is_blank(*s))
        s++;
    char *name = s;
    char *end = nullptr;
    if (*s == '"') {
        char *close = s + 1;
        while (*close && *close != '"' && *close != '\n')
            close++;
        if (*close == '"') {
            name = s + 1;
            end = close;
        }
    }
    if (!end) {
        if (!had_line_word)
            return;
        end = s;
        while (*end && !is_space(*end))
            end++;
    }
    GV *file;
    if (end == name) {
        file = gv_file_glob(program_file_name ? program_file_name : "-");
    } else {
        char *file_name = dup_string_n(name, end - name);
        file = gv_file_glob(file_name);
        free_bytes(file_name);
    }
    compiling_statement.st_file = file;
    lex_set_current_line(std::atoi(number) - 1);
}

// ---------------------------------------------------------------- filters

static filter_fn filter_function(SV *record) {
    return reinterpret_cast<filter_fn>(reinterpret_cast<uintptr_t>(SvIO(record)->dir_stream));
}

SV *filter_add(filter_fn function, SV *data) {
    if (!function) {
        filter_trace = data && SvPOK(data) ? std::atoi(SvPVX(data)) : 0;
        return nullptr;
    }
    if (!source_filters)
        source_filters = newAV();
    if (!data)
        data = new_sv(0);
    if (SvTYPE(data) < SVt_PVIO && !sv_upgrade(data, SVt_PVIO))
        die_op("Can't upgrade filter_add data to SVt_PVIO");
    SvIO(data)->dir_stream = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(function));
    SvIO(data)->handle_flags |= IOf_FILTER_RECORD;
    if (filter_trace)
        warn("filter_add func %lx (%s)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(function)),
             SvPOK(data) ? SvPVX(data) : "");
    av_unshift(source_filters, 1);
    av_store(source_filters, 0, data);
    return data;
}

void filter_del(filter_fn function) {
    if (filter_trace)
        warn("filter_del func %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(function)));
    if (!source_filters || av_len(source_filters) < 0)
        return;
    SV **first = av_fetch(source_filters, 0, 0);
    if (first && *first != &sv_undef && filter_function(*first) == function) {
        SV *record = av_shift(source_filters);
        if (record && record != &sv_undef) sv_free(record);
        return;
    }
    die_op("filter_del can only delete in reverse order (currently)");
}

int filter_read(int index, SV *buffer, int max_length) {
    if (!source_filters)
        return -1;
    for (;;) {
        if (index > av_len(source_filters)) {
            if (filter_trace)
                warn("filter_read %d: from rsfp\n", index);
            std::FILE *stream = program_stream;
            if (!stream)
                return 0;
            if (max_length > 0) {
                STRLEN old = SvOK(buffer) ? SvCUR(buffer) : 0;
                if (!SvOK(buffer))
                    sv_setpvn(buffer, "", 0);
                char *at = sv_grow(buffer, old + max_length + 1) + old;
                size_t got = std::fread(at, 1, max_length, stream);
                if (got > 0) {
                    SvCUR(buffer) = old + got;
                    SvPVX(buffer)[SvCUR(buffer)] = '\0';
                    return static_cast<int>(SvCUR(buffer));
                }
            } else {
                STRLEN old = SvOK(buffer) ? SvCUR(buffer) : 0;
                if (sv_gets(buffer, stream, old))
                    return static_cast<int>(SvCUR(buffer));
            }
            return std::ferror(stream) ? -1 : 0;
        }
        SV **slot = av_fetch(source_filters, index, 0);
        if (!slot || *slot == &sv_undef || !*slot) {
            if (filter_trace)
                warn("filter_read %d: skipped (filter deleted)\n", index);
            index++;
            continue;
        }
        filter_fn function = filter_function(*slot);
        if (filter_trace)
            warn("filter_read %d: via function %lx (%s)\n", index,
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(function)),
                 SvPOK(*slot) ? SvPVX(*slot) : "");
        return function(index, buffer, max_length);
    }
}

// A failed read must not pass for the end of the program: the rest of it
// would silently go missing.
[[noreturn]] static void program_read_error(int error) {
    croak("Can't read program text from %s: %s", lex_current_file(), std::strerror(error));
}

char *filter_next_line(SV *buffer, std::FILE *stream) {
    if (source_filters && av_len(source_filters) >= 0) {
        sv_setpvn(buffer, "", 0);
        errno = 0;
        int got = filter_read(0, buffer, 0);
        if (got > 0)
            return SvPVX(buffer);
        if (got < 0)
            program_read_error(errno ? errno : EIO);
        return nullptr;
    }
    errno = 0;
    char *text = sv_gets(buffer, stream, 0);
    if (!text && std::ferror(stream))
        program_read_error(errno ? errno : EIO);
    return text;
}

// ---------------------------------------------------------------- end of input

static void close_program_stream() {
    std::FILE *stream = program_stream;
    program_stream = nullptr;
    if (!stream)
        return;
    if (stream == stdin)
        std::clearerr(stream);
    else if (lex.stream_is_pipe && program_stream_close)
        program_stream_close(stream);
    else
        std::fclose(stream);
    lex.stream_is_pipe = false;
}

// The closing text of the -n/-p loop, or false when there is none.
static bool install_loop_closing() {
    if (!switch_n && !switch_p)
        return false;
    sv_setpv(line_buffer, switch_p ? ";}continue{print;}" : ";}");
    switch_n = switch_p = false;
    return true;
}

bool lex_end_of_input(int *token) {
    close_program_stream();
    if (eval_mode == 0 && install_loop_closing()) {
        reset_positions();
        return false;
    }
    sv_setpvn(line_buffer, "", 0);
    reset_positions();
    *token = ';';
    return true;
}

char *lex_skip_blanks(char *s) {
    if (lex.format_depth && lex.bracket_depth <= lex.format_depth) {
        while (s < lex.lex_limit && is_blank(*s))
            s++;
        return s;
    }
    for (;;) {
        while (s < lex.lex_limit && is_space(*s))
            s++;
        if (s < lex.lex_limit && *s == '#') {
            while (s < lex.lex_limit && *s != '\n')
                s++;
            if (s < lex.lex_limit)
                s++;
            continue;
        }
        if (s < lex.lex_limit || !program_stream || !lex_normal_state())
            return s;
        if (!filter_next_line(line_buffer, program_stream)) {
            if (!install_loop_closing())
                sv_setpv(line_buffer, ";");
            close_program_stream();
            reset_positions();
            return lex.lex_pos;
        }
        lex_new_line();
        s = lex.lex_pos;
    }
}

void lex_hand_over_data(bool is_data) {
    const char *package = "main";
    if (is_data && cur_package_name && SvPOK(cur_package_name) && SvCUR(cur_package_name))
        package = SvPVX(cur_package_name);
    size_t len = std::strlen(package);
    char *name = alloc_array<char>(len + 7);
    std::memcpy(name, package, len);
    std::memcpy(name + len, "::DATA", 7);
    GV *gv = gv_fetch_name(name, GVL_CREATE | GVL_MULTI, SVt_PVIO);
    free_bytes(name);
    GvFLAGS(gv) |= GVf_SEEN_TWICE;
    gv_IOadd(gv);
    xpvio *io = SvIO(GvIO(gv));
    io->in_stream = program_stream;
    io->open_kind = lex.stream_is_pipe ? '|' : program_stream == stdin ? '-' : '<';
    program_stream = nullptr;
    lex.stream_is_pipe = false;
}

// ---------------------------------------------------------------- preamble

// The text compiled before the program: debugger, -M/-m statements, and the
// head of the -n/-p loop.
static void install_preamble() {
    preamble_done = true;
    sv_setpvn(line_buffer, "", 0);
    if (debugger_on) {
        const char *text = std::getenv("VESK5DB");
        sv_setpv(line_buffer, text ? text : "BEGIN { require 'vesk5db.vs' }");
        if (SvCUR(line_buffer))
            sv_catpv(line_buffer, ";");
    }
    if (preamble) {
        for (I32 i = 0; i <= av_len(preamble); i++) {
            SV **statement = av_fetch(preamble, i, 0);
            if (statement && *statement) {
                sv_catsv(line_buffer, *statement);
                sv_catpv(line_buffer, ";");
            }
        }
    }
    if (switch_n || switch_p) {
        sv_catpv(line_buffer, "LINE: while (<>) {");
        if (switch_l)
            sv_catpv(line_buffer, "chomp;");
        if (switch_a) {
            if (switch_F && split_pattern) {
                char first = split_pattern[0];
                bool quoted = first == '\'' || first == '/' || first == '"';
                sv_catpv(line_buffer, "@F=split(");
                if (!quoted)
                    sv_catpv(line_buffer, "'");
                sv_catpv(line_buffer, split_pattern);
                if (!quoted)
                    sv_catpv(line_buffer, "'");
                sv_catpv(line_buffer, ");");
            } else {
                sv_catpv(line_buffer, "@F=split(' ');");
            }
        }
    }
    sv_catpv(line_buffer, "\n");
    reset_positions();
    record_line_for_debugger();
}

// Runs a foreign interpreter named on the first line; returns only when
// that is not wanted.
static void exec_foreign_interpreter(char *s) {
    if (minus_c || std::strstr(s, "indir") || !process_argv || !process_argv[0] ||
        !std::strstr(process_argv[0], "vesk"))
        return;
    s += 2;
    if (*s == ' ')
        s++;
    char *path = s;
    while (*s && !is_space(*s))
        s++;
    char *after = s;
    if (*s)
        *s++ = '\0';
    while (*s && is_space(*s))
        s++;
    int argc = process_argc > 0 ? process_argc : 1;
    char **argv = alloc_zeroed<char *>(argc + 3);
    int n = 0;
    argv[n++] = path;
    if (*s) {
        argv[n++] = s;
        while (*s && !is_space(*s))
            s++;
        *s = '\0';
    }
    for (int i = 1; i < argc; i++)
        argv[n++] = process_argv[i];
    argv[n] = nullptr;
    execv(path, argv);
    (void)after;
    free_bytes(argv);
    croak("Can't exec %s", path);
}

// The first line of a file: a leading ":" and the "#!" line with its
// switches.  Returns true when the preamble must be injected again.
static bool first_line(char *s) {
    while (s < lex.lex_limit && is_space(*s))
        s++;
    if (*s == ':' && s[1] != ':')
        s++;
    lex.lex_pos = s;
    if (eval_mode != 0 || s[0] != '#' || s[1] != '!')
        return false;
    char *word = std::strstr(s, "vesk -");
    if (!word)
        word = std::strstr(s, "vesk");
    if (!word) {
        exec_foreign_interpreter(s);
        return false;
    }
    char *d = word;
    while (*d && !is_space(*d))
        d++;
    while (is_blank(*d))
        d++;
    if (*d != '-')
        return false;
    bool had_debug = debugger_on, had_n = switch_n, had_p = switch_p;
    d++;
    while (d && *d)
        d = parse_switch(d);
    if ((debugger_on && !had_debug) || (switch_n && !had_n) || (switch_p && !had_p)) {
        sv_setpvn(line_buffer, "", 0);
        reset_positions();
        preamble_done = false;
        if (debugger_on && compiling_statement.st_file)
            gv_AVadd(compiling_statement.st_file);
        return true;
    }
    return false;
}

bool lex_buffer_end(int *token) {
    char *s = lex.lex_pos;
    if (!program_stream) {
        if (lex.bracket_depth)
            yyerror("Missing right bracket");
        *token = 0;
        return true;
    }
    if (s < lex.lex_limit) {
        lex.lex_pos = s + 1;  // a stray NUL counts as white space
        return false;
    }
    if (!preamble_done && eval_mode == 0) {
        install_preamble();
        return false;
    }
    do {
        if (!filter_next_line(line_buffer, program_stream))
            return lex_end_of_input(token);
        s = SvPVX(line_buffer);
        if (extracting) {
            if (s[0] == '#' && s[1] == '!' && std::strstr(s, "vesk")) {
                extracting = false;
            } else if (std::strncmp(s, "=cut", 4) == 0) {
                sv_setpvn(line_buffer, "", 0);
                extracting = false;
            }
        }
        reset_positions();
        lex_line_directive(lex.lex_pos);
    } while (extracting);
    record_line_for_debugger();
    if (lex_current_line() == 1 && first_line(lex.lex_pos))
        return false;
    if (lex.format_depth && lex.bracket_depth <= lex.format_depth)
        lex.mode = LM_FORMAT_LINES;
    return false;
}

// ---------------------------------------------------------------- units

namespace {

struct saved_unit {
    lexer_state state;
    SV *line_buffer;
    std::FILE *stream;
};

constexpr I32 BRACKET_STACK_START = 120;
constexpr I32 CASE_STACK_START = 12;

// Tokens still queued when a unit ends (a parse stopped by an error) hold
// ops nothing else owns.
void release_queued_tokens() {
    for (int i = 0; i < lex.queue_count; i++) {
        int type = lex.queue_types[i];
        if (type >= T_BAREWORD && type <= T_SUB_BLOCKARG && lex.queue_values[i].opval)
            op_destroy(lex.queue_values[i].opval);
    }
    lex.queue_count = 0;
    if (lex.quote_op) {
        op_destroy(lex.quote_op);
        lex.quote_op = nullptr;
    }
}

void release_unit_contents() {
    release_queued_tokens();
    close_program_stream();
    free_bytes(lex.bracket_stack);
    free_bytes(lex.case_mod_stack);
    if (lex.quote_text)
        sv_free(lex.quote_text);
    if (lex.quote_repl)
        sv_free(lex.quote_repl);
    if (line_buffer)
        sv_free(line_buffer);
}

void restore_unit(void *p) {
    auto *saved = static_cast<saved_unit *>(p);
    release_unit_contents();
    lex = saved->state;
    line_buffer = saved->line_buffer;
    program_stream = saved->stream;
    free_bytes(saved);
}

}  // namespace

void lex_begin_unit(SV *text) {
    auto *saved = alloc_array<saved_unit>(1);
    saved->state = lex;
    saved->line_buffer = line_buffer;
    saved->stream = program_stream;
    program_stream = nullptr;
    save_call_at_exit(restore_unit, saved);

    lexer_state fresh{};
    fresh.mode = LM_CODE;
    fresh.resume_mode = LM_CODE;
    fresh.expect = EXPECT_STATEMENT;
    fresh.bracket_cap = BRACKET_STACK_START;
    fresh.bracket_stack = alloc_zeroed<U8>(BRACKET_STACK_START);
    fresh.case_mod_cap = CASE_STACK_START;
    fresh.case_mod_stack = alloc_zeroed<char>(CASE_STACK_START);
    lex = fresh;

    // The unit works on its own copy, so the caller's value (perhaps read-
    // only or temporary) is never touched.
    STRLEN len = 0;
    const char *chars = text ? SvPV(text, &len) : "";
    line_buffer = newSVpv(chars, len);
    if (len && chars[len - 1] != ';')
        sv_catpvn(line_buffer, "\n;", 2);
    reset_positions();

    replace_input_separator(newSVpv("\n", 1));  // source text is read by lines
}

void lex_end_unit() {}

void lex_begin_stream(std::FILE *stream, const char *file_name) {
    lex_begin_unit(nullptr);
    program_stream = stream;
    lex.stream_is_pipe = use_preprocessor && eval_mode == 0;
    compiling_statement.st_file = gv_file_glob(file_name);
    lex_set_current_line(0);
}

int compile_program_stream(std::FILE *stream, const char *file_name) {
    lex_begin_stream(stream, file_name);
    int result = yyparse();
    return result != 0 || syntax_errors != 0 ? 1 : 0;
}
