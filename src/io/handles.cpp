// Opening and closing handles, the standard handles, and the small handle
// operations (open, close, sysopen, fileno, binmode, umask).
#include "io/handles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/handle_access.h"
#include "io/process.h"
#include "io/stream_buffers.h"
#include "magic/taint.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

GV *default_output = nullptr;
char *output_field_separator = nullptr;
STRLEN output_field_separator_length = 0;
char *numeric_output_format = nullptr;

// ---------------------------------------------------------------- life cycle

static bool is_process_stream(FILE *fp) { return fp == stdin || fp == stdout || fp == stderr; }

// Freeing a handle closes it.  The process's own standard streams are only
// flushed: the C library still uses them while the process exits.
static void release_handle(SV *sv) {
    xpvio *x = SvIO(sv);
    FILE *in = static_cast<FILE *>(x->in_stream);
    FILE *out = static_cast<FILE *>(x->out_stream);
    if (in && (is_process_stream(in) || is_process_stream(out))) {
        if (out) fflush(out);
        x->in_stream = x->out_stream = nullptr;
    } else if (in) {
        io_close(sv);
    }
    // a source-filter record keeps its filter function in the directory slot
    if (x->dir_stream && !(x->handle_flags & IOf_FILTER_RECORD)) closedir(static_cast<DIR *>(x->dir_stream));
    x->dir_stream = nullptr;
    free_bytes(x->top_format_name);
    free_bytes(x->format_name);
    free_bytes(x->bottom_format_name);
    x->top_format_name = x->format_name = x->bottom_format_name = nullptr;
}

void io_init() { sv_release_contents[SVt_PVIO] = release_handle; }

// Makes `name` a handle on the given streams and `alias` a glob sharing it.
static GV *standard_handle(const char *name, const char *alias, FILE *in, FILE *out) {
    GV *gv = gv_fetch_name(name, GVL_MULTI, SVt_PVIO);
    gv_IOadd(gv);
    IO *io = GvIO(gv);
    SvIO(io)->in_stream = in;
    SvIO(io)->out_stream = out;
    SvIO(io)->open_kind = 0;
    GV *other = gv_fetch_name(alias, GVL_MULTI, SVt_PVIO);
    sv_free(GvIO(other));
    GvIO(other) = sv_refcnt_inc(io);
    return gv;
}

void create_standard_handles() {
    sv_setpvn(GvSV(gv_fetch_name("\"", GVL_MULTI, SVt_STR)), " ", 1);
    give_large_buffer(stdin);
    give_large_buffer(stdout);
    remember_glob(stdin_glob, standard_handle("STDIN", "stdin", stdin, nullptr));
    set_default_output(standard_handle("STDOUT", "stdout", stdout, stdout));
    standard_handle("STDERR", "stderr", stderr, stderr);
}

void set_default_output(GV *gv) {
    sv_refcnt_inc(gv);
    GV *old = default_output;
    default_output = gv;
    sv_free(old);
}

// ---------------------------------------------------------------- closing

bool io_close(IO *io) {
    xpvio *x = SvIO(io);
    FILE *in = static_cast<FILE *>(x->in_stream);
    FILE *out = static_cast<FILE *>(x->out_stream);
    if (!in) return false;
    bool ok;
    if (x->open_kind == '|') {
        int status = shell_pclose(in);
        exit_status = status & 0xFFFF;
        ok = status == 0;
    } else if (x->open_kind == '-') {
        ok = true;
    } else if (out && out != in) {
        ok = close_stream(out) != EOF;
        close_stream(in);
    } else {
        ok = close_stream(in) != EOF;
    }
    x->in_stream = x->out_stream = nullptr;
    return ok;
}

bool do_close(GV *gv, bool explicit_close) {
    if (!gv) gv = argv_glob;
    if (!gv || SvTYPE(gv) != SVt_GLOB) {
        errno = EBADF;
        return false;
    }
    IO *io = GvGP(gv) ? GvIO(gv) : nullptr;
    if (!io) {
        if (dowarn && explicit_close) warn("Close on unopened file <%s>", effective_name(gv));
        return false;
    }
    bool ok = io_close(io);
    xpvio *x = SvIO(io);
    if (explicit_close) {
        x->lines = 0;
        x->page = 0;
        x->page_lines_left = x->page_length;
    }
    x->open_kind = ' ';
    return ok;
}

// ---------------------------------------------------------------- opening

namespace {

// What an open found before it replaced the handle's streams.
struct previous_streams {
    FILE *in = nullptr;   // kept for reuse of its descriptor number
    FILE *out = nullptr;
    int fd = -1;
    char kind = ' ';
};

// The outcome of interpreting the mode string or the raw flags.
struct new_stream {
    FILE *fp = nullptr;
    char kind = ' ';
    bool writable = false;
    char mode[3] = {'r', 0, 0};
};

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char *skip_blanks(const char *s) {
    while (is_blank(*s)) ++s;
    return s;
}

// Step 2: a handle open on a descriptor above $^F is closed; one at or
// below it keeps its streams aside so the new file can take its number.
void set_aside_or_close(GV *gv, xpvio *x, previous_streams &prev) {
    prev.kind = x->open_kind;
    FILE *in = static_cast<FILE *>(x->in_stream);
    FILE *out = static_cast<FILE *>(x->out_stream);
    if (!in) return;
    if (x->open_kind == '-') {
        // an alias of a standard stream is never closed
    } else if (fileno(in) <= max_system_fd) {
        prev.in = in;
        prev.out = out;
        prev.fd = fileno(in);
    } else {
        bool ok;
        if (x->open_kind == '|') {
            ok = shell_pclose(in) >= 0;
        } else {
            ok = true;
            if (out && out != in) ok = close_stream(out) != EOF;
            ok = close_stream(in) != EOF && ok;
        }
        if (!ok) {
            fprintf(stderr, "Warning: unable to close filehandle %s properly.\n", effective_name(gv));
        }
    }
    x->in_stream = x->out_stream = nullptr;
}

void open_raw(const char *path, int flags, int perms, new_stream &ns) {
    int access_mode = flags & O_ACCMODE;
    ns.kind = "<>++"[flags & 3];
    ns.writable = access_mode != O_RDONLY;
    // The stream mode follows the access mode alone, so that creation and
    // append flags do not make fdopen refuse the descriptor.
    const char *mode = access_mode == O_RDONLY ? "r" : access_mode == O_WRONLY ? "w" : "r+";
    int fd = open(path, flags, perms);
    if (fd < 0) return;
    ns.fp = fdopen(fd, mode);
    if (!ns.fp) close(fd);
}

// Another handle's descriptor ("&H", "&3", "&=STDOUT"), duplicated unless
// "=" follows the "&".  `s` points after the "&".
void open_duplicate(const char *s, FILE *supplied_fp, xpvio *x, new_stream &ns) {
    bool same_descriptor = *s == '=';
    if (same_descriptor) ++s;
    if (supplied_fp && !*s) {
        ns.fp = supplied_fp;
        return;
    }
    s = skip_blanks(s);
    int fd;
    if (std::isdigit(static_cast<unsigned char>(*s))) {
        fd = atoi(s);
    } else {
        GV *other = gv_fetch_name(s, 0, SVt_PVIO);
        IO *other_io = other && SvTYPE(other) == SVt_GLOB && GvGP(other) ? GvIO(other) : nullptr;
        if (!other_io) {
            errno = EINVAL;
            return;
        }
        FILE *other_in = static_cast<FILE *>(SvIO(other_io)->in_stream);
        fd = other_in ? fileno(other_in) : -1;
        if (other_in && SvIO(other_io)->open_kind == 's') x->open_kind = ns.kind = 's';
    }
    if (same_descriptor) {
        ns.fp = fdopen(fd, ns.mode);
        return;
    }
    int copy = dup(fd);
    if (copy < 0) return;
    ns.fp = fdopen(copy, ns.mode);
    if (!ns.fp) close(copy);
}

// A pipe to or from a command: the environment is checked unless the
// command is "-" (which only forks).
void check_piped_open(const char *command) {
    if (std::strcmp(command, "-") != 0) taint_env();
    taint_proper("Insecure dependency in %s%s", "piped open");
}

void open_file(const char *s, FILE *standard, new_stream &ns) {
    s = skip_blanks(s);
    if (s[0] == '-' && s[1] == 0) {
        ns.fp = standard;
        ns.kind = '-';
    } else {
        ns.fp = fopen(s, ns.mode);
    }
}

// Step 4: the mode string (already stripped of trailing white space).
void open_by_mode(char *s, STRLEN len, FILE *supplied_fp, xpvio *x, new_stream &ns) {
    if (*s == '+' && len > 1 && s[len - 1] != '|') {
        ns.kind = '+';
        ns.mode[1] = '+';
        ns.writable = true;
        ++s;
        --len;
    } else {
        ns.kind = *s;
    }
    if (*s == '|') {
        const char *command = skip_blanks(s + 1);
        check_piped_open(command);
        if (dowarn && *command && command[strlen(command) - 1] == '|') warn("Can't do bidirectional pipe");
        ns.fp = shell_popen(command, "w");
        ns.kind = '|';
        ns.writable = true;
    } else if (*s == '>') {
        ++s;
        if (*s == '>') {
            ns.mode[0] = 'a';
            ns.kind = 'a';
            ++s;
        } else {
            ns.mode[0] = 'w';
        }
        taint_proper("Insecure dependency in %s%s", "open");
        ns.writable = true;
        if (*s == '&')
            open_duplicate(s + 1, supplied_fp, x, ns);
        else
            open_file(s, stdout, ns);
    } else if (*s == '<') {
        s = const_cast<char *>(skip_blanks(s + 1));
        ns.mode[0] = 'r';
        if (*s == '&')
            open_duplicate(s + 1, supplied_fp, x, ns);
        else
            open_file(s, stdin, ns);
    } else if (len > 0 && s[len - 1] == '|') {
        s[--len] = 0;
        while (len > 0 && is_blank(s[len - 1])) s[--len] = 0;
        check_piped_open(skip_blanks(s));
        ns.fp = shell_popen(skip_blanks(s), "r");
        ns.kind = '|';
    } else {
        ns.kind = '<';
        open_file(s, stdin, ns);
    }
}

// Step 5, the kept descriptor: the new file moves onto the old number and
// the old stream carries on, so other references to that number (children
// started later, the C library's standard streams) see the new file.
bool reuse_descriptor(previous_streams &prev, new_stream &ns) {
    if (prev.out) fflush(prev.out);
    if (prev.out && prev.out != prev.in) close_stream(prev.out);
    int fd = fileno(ns.fp);
    if (fd != prev.fd) {
        if (move_descriptor(fd, prev.fd) < 0) {
            if (ns.kind != '-') close_stream(ns.fp);
            return false;
        }
        SV **from = av_fetch(child_pids, fd, false);
        IV pid = from && *from && SvOK(*from) ? SvIV(*from) : 0;
        if (from && *from) sv_setiv(*from, 0);
        av_store(child_pids, prev.fd, newSViv(pid));
        // a standard-stream alias stays open for the process's own use
        if (ns.kind != '-') close_stream(ns.fp);
        // input read ahead from the old file must not be seen as the new one's
        __fpurge(prev.in);
    }
    clearerr(prev.in);
    ns.fp = prev.in;
    return true;
}

// Steps 1 and 2: the handle's I/O value, its old streams closed or set aside.
xpvio *begin_open(GV *gv, previous_streams &prev) {
    if (SvTYPE(gv) != SVt_GLOB || !GvGP(gv) || !GvIO(gv)) gv_IOadd(gv);
    xpvio *x = SvIO(GvIO(gv));
    fork_process = 1;
    set_aside_or_close(gv, x, prev);
    return x;
}

bool finish_open(xpvio *x, previous_streams &prev, new_stream &ns, const char *text, STRLEN len);

}  // namespace

bool do_open(GV *gv, const char *name, STRLEN len, bool raw, int raw_flags, int raw_mode, FILE *supplied_fp) {
    previous_streams prev;
    xpvio *x = begin_open(gv, prev);

    // a NUL-terminated working copy, freed with the statement's temporaries
    SV *copy = sv_2mortal(newSVpv(name, len));
    char *text = SvPVX(copy);
    new_stream ns;
    if (raw) {
        open_raw(text, raw_flags, raw_mode, ns);
    } else {
        while (len > 0 && is_blank(text[len - 1])) text[--len] = 0;
        char *start = text;
        while (is_blank(*start)) ++start;
        open_by_mode(start, len - static_cast<STRLEN>(start - text), supplied_fp, x, ns);
    }
    return finish_open(x, prev, ns, text, len);
}

namespace {

// Steps 5 and 6: the new stream becomes the handle's, or the handle gets
// back what it had.
bool finish_open(xpvio *x, previous_streams &prev, new_stream &ns, const char *text, STRLEN len) {
    x->open_kind = ns.kind;

    struct stat st = {};
    bool ok = ns.fp != nullptr;
    // a stream on a string has no descriptor to look at
    const bool has_descriptor = ok && fileno(ns.fp) >= 0;
    if (has_descriptor && ns.kind != 0 && ns.kind != '|' && ns.kind != '-') {
        if (fstat(fileno(ns.fp), &st) < 0) {
            close_stream(ns.fp);
            ok = false;
        } else if (S_ISSOCK(st.st_mode)) {
            ns.kind = x->open_kind = 's';
        }
    }
    if (ok && prev.in) ok = reuse_descriptor(prev, ns);
    if (ok) {
        FILE *out = nullptr;
        if (ns.writable) {
            if (ns.kind == 's' || (ns.kind == '>' && S_ISCHR(st.st_mode))) {
                out = fdopen(fileno(ns.fp), "w");
                if (!out) {
                    close_stream(ns.fp);
                    ok = false;
                }
            } else {
                out = ns.fp;
            }
        }
        if (ok) {
            x->in_stream = ns.fp;
            x->out_stream = out;
            if (ns.kind != '-' && has_descriptor) set_close_on_exec(fileno(ns.fp));
            if (ns.fp != prev.in && ns.kind != '-' && S_ISREG(st.st_mode)) give_large_buffer(ns.fp);
            return true;
        }
    }
    if (dowarn && x->open_kind == '<' && memchr(text, '\n', len))
        warn("Unsuccessful %s on filename containing newline", "open");
    x->in_stream = prev.in;
    x->out_stream = prev.out;
    x->open_kind = prev.kind;
    return false;
}

// The modes of the three-argument open, with their stream modes; a name
// given with them is taken as it is.
struct literal_mode {
    const char *text;
    const char *stream_mode;
    char kind;
};

constexpr literal_mode literal_modes[] = {
    {"<", "r", '<'},   {">", "w", '>'},    {">>", "a", 'a'},  {"+<", "r+", '+'},
    {"+>", "w+", '+'}, {"+>>", "a+", '+'}, {"-|", "r", '|'},  {"|-", "w", '|'},
};

// The mode without the white space around it and without I/O layers
// (":raw", ":encoding(...)"), which change nothing here: streams carry bytes.
std::string_view bare_mode(const char *mode, STRLEN len) {
    std::string_view m(mode, len);
    while (!m.empty() && is_blank(m.front())) m.remove_prefix(1);
    size_t layers = m.find(':');
    if (layers != std::string_view::npos) m = m.substr(0, layers);
    while (!m.empty() && is_blank(m.back())) m.remove_suffix(1);
    return m;
}

}  // namespace

bool do_open_with_mode(GV *gv, const char *mode, STRLEN mode_len, SV **args, int nargs) {
    std::string_view m = bare_mode(mode, mode_len);
    // Duplicating another handle: the two-argument form names it.
    if ((!m.empty() && m.back() == '&') || (m.size() > 1 && m.back() == '=' && m[m.size() - 2] == '&')) {
        SV *spec = sv_2mortal(newSVpv(m.data(), m.size()));
        SV *other = nargs > 0 ? args[0] : &sv_undef;
        IO *io = SvROK(other) ? glob_handle(SvRV(other)) : glob_handle(other);
        if (io && SvIO(io)->in_stream) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", fileno(static_cast<FILE *>(SvIO(io)->in_stream)));
            sv_catpv(spec, number);
        } else {
            sv_catsv(spec, other);
        }
        STRLEN len;
        const char *text = SvPV(spec, &len);
        return do_open(gv, text, len, false, 0, 0, nullptr);
    }
    const literal_mode *found = nullptr;
    for (const literal_mode &candidate : literal_modes)
        if (m == candidate.text) found = &candidate;
    if (!found) croak("Unknown open() mode '%.*s'", static_cast<int>(mode_len), mode);

    previous_streams prev;
    xpvio *x = begin_open(gv, prev);
    new_stream ns;
    ns.kind = found->kind;
    ns.writable = found->stream_mode[0] != 'r' || found->stream_mode[1] == '+';
    std::strncpy(ns.mode, found->stream_mode, sizeof ns.mode - 1);
    STRLEN len = 0;
    const char *name = nargs > 0 ? SvPV(args[0], &len) : "";
    if (nargs == 0) {
        // an empty list gave no name or command
        errno = ENOENT;
    } else if (found->kind == '|') {
        if (nargs > 1) {
            taint_proper("Insecure dependency in %s%s", "piped open");
            ns.fp = list_popen(args, args + nargs - 1, ns.mode);
        } else {
            check_piped_open(name);
            ns.fp = shell_popen(name, ns.mode);
        }
    } else if (SvROK(args[0])) {
        // `open($fh, '<', \$text)` reads the text; other modes on a
        // reference are refused rather than naming a file "SCALAR(0x...)"
        SV *text = SvRV(args[0]);
        if (found->kind == '<' && SvTYPE(text) < SVt_ARRAY) {
            STRLEN text_len;
            const char *bytes = SvPV(text, &text_len);
            ns.fp = open_string_stream(bytes, text_len);
        } else {
            errno = EINVAL;
        }
    } else if (std::memchr(name, 0, len)) {
        // the C library would open a shorter name than the one given
        errno = ENOENT;
    } else {
        if (ns.writable) taint_proper("Insecure dependency in %s%s", "open");
        ns.fp = fopen(name, ns.mode);
    }
    return finish_open(x, prev, ns, name, len);
}

// ---------------------------------------------------------------- operations

OP *pp_open() {
    SV **mark = (op->o_private & OPP_OPEN_LIST) ? pop_mark_slot() : nullptr;
    SV *gv, *name;
    int list_count = 0;  // the name and what follows it, left on the stack while they are used
    if (mark) {
        gv = mark[1];
        name = mark[2];
        list_count = static_cast<int>(stack_sp - mark) - 2;
    } else {
        name = op_arg_count() > 1 ? pop_value() : nullptr;
        gv = pop_value();
    }
    if (SvTYPE(gv) != SVt_GLOB) return die_op("Can't use an undefined value as %s reference", "filehandle");
    if (!name) name = GvSV(gv);
    STRLEN len;
    const char *text = SvPV(name, &len);
    SV *target = op_target();
    bool opened = mark ? do_open_with_mode(gv, text, len, mark + 3, list_count)
                       : do_open(gv, text, len, false, 0, 0, nullptr);
    if (mark) stack_sp = mark;
    if (opened) {
        SvIO(GvIO(gv))->lines = 0;
        sv_setiv(target, fork_process);
        push_value(target);
    } else if (fork_process == 0) {
        sv_setiv(target, 0);
        push_value(target);
    } else {
        push_value(&sv_undef);
    }
    return op->o_next;
}

OP *pp_sysopen() {
    int perms = op_arg_count() > 3 ? static_cast<int>(SvIV(pop_value())) : 0666;
    int flags = static_cast<int>(SvIV(pop_value()));
    SV *path = pop_value();
    SV *gv = pop_value();
    STRLEN len;
    const char *text = SvPV(path, &len);
    if (do_open(gv, text, len, true, flags, perms, nullptr)) {
        SvIO(GvIO(gv))->lines = 0;
        push_value(&sv_yes);
    } else {
        push_value(&sv_undef);
    }
    return op->o_next;
}

OP *pp_close() {
    GV *gv = op_arg_count() == 0 ? default_output : pop_value();
    push_with_room(do_close(gv, true) ? &sv_yes : &sv_no);
    return op->o_next;
}

OP *pp_fileno() {
    FILE *in = op_arg_count() < 1 ? nullptr : handle_input(pop_value());
    if (!in) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    SV *target = op_target();
    sv_setiv(target, fileno(in));
    push_value(target);
    return op->o_next;
}

OP *pp_binmode() {
    push_value(handle_input(pop_value()) ? &sv_yes : &sv_undef);
    return op->o_next;
}

OP *pp_umask() {
    mode_t previous;
    taint_operands("umask", stack_sp - op_arg_count() + 1, stack_sp);
    if (op_arg_count() < 1) {
        previous = umask(0);
        umask(previous);
    } else {
        previous = umask(static_cast<mode_t>(SvIV(pop_value())));
    }
    SV *target = op_target();
    sv_setiv(target, static_cast<IV>(previous));
    push_with_room(target);
    return op->o_next;
}
