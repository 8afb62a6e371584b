// Record input and output: print and printf, reading records (readline,
// the append read and file-name globbing), getc, eof, tell, seek, select,
// the unbuffered and buffered block reads and writes, ioctl and fcntl.
#include "io/record_io.h"
#include "io/argv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/switches.h"
#include "io/handle_access.h"
#include "io/handles.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "ops/sprintf.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"
#include "values/sv_store.h"

static FILE *open_next_argv(GV *gv) { return next_argv_file(gv); }

// ---------------------------------------------------------------- print

static bool write_bytes(FILE *fp, const char *s, STRLEN n) {
#if defined(__GLIBC__)
    // What the C library's own putc does: bytes that fit the room the
    // stream's buffer has go straight into it.  A line-buffered or
    // unbuffered stream shows no room, so it still takes fwrite, which
    // flushes as its mode says.
    if (n <= static_cast<STRLEN>(fp->_IO_write_end - fp->_IO_write_ptr)) {
        if (n) std::memcpy(fp->_IO_write_ptr, s, n);
        fp->_IO_write_ptr += n;
        return true;
    }
#endif
    return n == 0 || fwrite_unlocked(s, 1, n, fp) == n;
}

// $# is handed to the C formatter with one double, so only a format with
// exactly one floating conversion (and any number of "%%") is used; any
// other text would make the formatter read arguments that are not there.
static bool is_float_format(const char *f) {
    int conversions = 0;
    for (const char *s = f; *s; ++s) {
        if (*s != '%') continue;
        if (s[1] == '%') {
            ++s;
            continue;
        }
        ++s;
        while (*s && strchr("-+ #0", *s)) ++s;
        while (*s >= '0' && *s <= '9') ++s;
        if (*s == '.') {
            ++s;
            while (*s >= '0' && *s <= '9') ++s;
        }
        if (!*s || !strchr("eEfFgGaA", *s)) return false;
        ++conversions;
    }
    return conversions == 1;
}

// Prints a non-zero number through $#; false when $# does not apply.
static bool print_through_number_format(SV *sv, FILE *fp, bool *ok) {
    if (!is_float_format(numeric_output_format)) return false;
    NV n;
    if (SvIOK(sv) && SvIVX(sv) != 0)
        n = static_cast<NV>(SvIVX(sv));
    else if ((SvNOK(sv) && SvNVX(sv) != 0) || (looks_numeric(sv) && SvNV(sv) != 0))
        n = SvNV(sv);
    else
        return false;
    fprintf(fp, numeric_output_format, n);
    *ok = !ferror(fp);
    return true;
}

bool do_print(SV *sv, FILE *fp) {
    if (!sv) return true;
    if (numeric_output_format) {
        if (SvGMAGICAL(sv)) mg_get(sv);
        bool ok;
        if (print_through_number_format(sv, fp, &ok)) return ok;
    }
    switch (SvTYPE(sv)) {
    case SVt_EMPTY:
        if (dowarn) warn("Use of uninitialized value");
        return true;
    case SVt_INT:
        if (SvIOK(sv)) {
            char buf[32];
            STRLEN n = format_iv(buf, SvIVX(sv));
            return write_bytes(fp, buf, n) && !ferror_unlocked(fp);
        }
        break;
    default: break;
    }
    STRLEN len;
    const char *s = SvPV(sv, &len);
    return write_bytes(fp, s, len) && !ferror_unlocked(fp);
}

// The output stream of a print or printf handle, or null after the
// warnings (under -w) and with errno EBADF.
static FILE *output_stream_of(GV *gv, const char *what) {
    IO *io = glob_handle(gv);
    if (!io) {
        if (dowarn && gv) {
            SV *name = sv_newmortal();
            gv_fullname(name, gv);
            warn("Filehandle %s never opened", SvPV_nolen(name));
        }
        errno = EBADF;
        return nullptr;
    }
    FILE *out = static_cast<FILE *>(SvIO(io)->out_stream);
    if (!out) {
        if (dowarn) {
            SV *name = sv_newmortal();
            gv_fullname(name, gv);
            if (SvIO(io)->in_stream)
                warn("Filehandle %s opened only for input", SvPV_nolen(name));
            else
                warn("%s on closed filehandle %s", what, SvPV_nolen(name));
        }
        errno = EBADF;
        return nullptr;
    }
    return out;
}

static bool finish_output(GV *gv, FILE *fp) {
    if (SvIO(GvIO(gv))->handle_flags & IOf_FLUSH) return fflush(fp) != EOF;
    return true;
}

// The items joined by $, and followed by `end` ($\, or the newline of say).
static bool print_list(GV *gv, SV **first, SV **last, const char *end, STRLEN end_length) {
    FILE *fp = output_stream_of(gv, "print");
    if (!fp) return false;
    for (SV **item = first; item <= last; ++item) {
        if (!do_print(*item, fp)) return false;
        if (item < last && output_field_separator_length &&
            (!write_bytes(fp, output_field_separator, output_field_separator_length) || ferror_unlocked(fp)))
            return false;
    }
    if (end_length && !write_bytes(fp, end, end_length)) return false;
    return finish_output(gv, fp);
}

// The handle of print and printf: the first value after the mark when the
// op names one, else the default output handle.
static GV *output_handle(SV **&first) {
    if (op->o_flags & OPF_EXTRA_OPERAND) return *first++;
    return default_output;
}

OP *pp_print() {
    SV **mark = pop_mark_slot();
    SV **first = mark + 1;
    GV *gv = output_handle(first);
    hold_if_reading_calls_back(first, stack_sp);
    bool printed = (op->o_private & OPP_SAY) ? print_list(gv, first, stack_sp, "\n", 1)
                                              : print_list(gv, first, stack_sp, output_record_separator,
                                                           output_record_separator_length);
    SV *result = printed ? &sv_yes : &sv_undef;
    stack_sp = mark;
    push_with_room(result);
    return op->o_next;
}

OP *pp_prtf() {
    SV **mark = pop_mark_slot();
    SV **first = mark + 1;
    GV *gv = output_handle(first);
    SV *result = &sv_undef;
    if (FILE *fp = output_stream_of(gv, "printf")) {
        SV *text = sv_newmortal();
        format_sprintf(text, static_cast<I32>(stack_sp - first + 1), first);
        if (do_print(text, fp) && finish_output(gv, fp)) result = &sv_yes;
    }
    stack_sp = mark;
    push_with_room(result);
    return op->o_next;
}

// ---------------------------------------------------------------- reading records

namespace {

constexpr STRLEN record_buffer = 80;
// The characters of a name that only a real file of that name lets survive
// globbing (an unmatched pattern comes back as itself).
const char glob_metacharacters[] = "$&*(){}[]'\";\\|?<>~`";

bool is_word_break(char c) { return c == ' ' || c == '\t' || c == '\n' || c == 0; }

void set_buffer_size(SV *sv, STRLEN size) {
    if (SvTYPE(sv) < SVt_STR || (SvFLAGS(sv) & (SVf_OFFSET | SVf_REF)) || SvLEN(sv) <= size) return;
    SvPVX(sv) = static_cast<char *>(realloc_bytes(SvPVX(sv), size));
    SvLEN(sv) = size;
}

// Writes the names the shell's globbing would give for the pattern's
// words into an anonymous file, one per line, for reading as records.
// The pattern is expanded here rather than by a shell, so nothing in it
// is ever run as a command.
FILE *expand_glob_pattern(SV *pattern) {
    STRLEN len;
    const char *text = SvPV(pattern, &len);
    // a working copy whose word ends become NULs
    char *words = SvPVX(sv_2mortal(newSVpv(text, len)));
    FILE *fp = tmpfile();
    if (!fp) return nullptr;
    char *s = words;
    char *end = words + len;
    while (s < end) {
        while (s < end && is_word_break(*s)) ++s;
        if (s == end) break;
        char *word = s;
        while (s < end && !is_word_break(*s)) ++s;
        *s++ = 0;
        glob_t found = {};
        if (glob(word, GLOB_NOCHECK | GLOB_TILDE, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                fputs(found.gl_pathv[i], fp);
                fputc('\n', fp);
            }
        }
        globfree(&found);
    }
    rewind(fp);
    return fp;
}

// Makes the glob op's hidden handle read the expansion of its pattern.
FILE *open_glob_handle(GV *gv, SV *pattern) {
    FILE *fp = expand_glob_pattern(pattern);
    if (!fp) return nullptr;
    if (!glob_handle(gv)) gv_IOadd(gv);
    xpvio *x = SvIO(GvIO(gv));
    x->in_stream = fp;
    x->out_stream = nullptr;
    x->open_kind = '<';
    return fp;
}

// A name read by glob: the separator removed; false when it is an
// unmatched pattern (it holds a metacharacter and names no file).
bool keep_glob_name(SV *sv) {
    STRLEN n = SvCUR(sv);
    char *p = SvPVX(sv);
    const char sep = '\n';
    if (n && p[n - 1] == sep) {
        p[--n] = 0;
        SvCUR(sv) = n;
    }
    if (!strpbrk(p, glob_metacharacters)) return true;
    struct stat st;
    return stat(p, &st) == 0;
}

OP *no_record(SV *target, bool list) {
    if (!list) {
        if (op->o_type != OP_RCATLINE) {
            sv_setsv(target, &sv_undef);
            if (SvSMAGICAL(target)) mg_set(target);
        }
        push_with_room(target);
    }
    return op->o_next;
}

// The ARGV handle once its list has run out: closed, ready to start over.
void finish_argv(GV *gv, xpvio *x) {
    do_close(gv, false);
    x->handle_flags |= IOf_START;
}

}  // namespace

// A record was read into sv: it counts in $. and is tainted data.
static void count_record(xpvio *x, SV *sv) {
    ++x->lines;
    if (tainting) {
        tainted = true;
        sv_taint_mark(sv);
    }
}

OP *do_readline() {
    bool list = op_in_list_context();
    bool is_glob = op->o_type == OP_GLOB;
    bool append = op->o_type == OP_RCATLINE;
    SV *pattern = is_glob ? pop_value() : nullptr;
    SV *target = (op->o_flags & OPF_EXTRA_OPERAND) ? pop_value() : op_target();
    GV *gv = last_read_glob;
    IO *io = glob_handle(gv);
    if (!io) return no_record(target, list);
    xpvio *x = SvIO(io);
    FILE *fp = static_cast<FILE *>(x->in_stream);
    if (!fp) {
        if (x->handle_flags & IOf_ARGV) {
            if (x->handle_flags & IOf_START) {
                x->lines = 0;
                x->handle_flags &= ~IOf_START;
                AV *args = GvAV(gv_AVadd(gv));
                if (av_len(args) < 0) av_push(args, newSVpv("-", 1));
            }
            fp = open_next_argv(gv);
            if (!fp) {
                finish_argv(gv, x);
                return no_record(target, list);
            }
        } else if (is_glob) {
            fp = open_glob_handle(gv, pattern);
        }
        if (!fp) {
            if (dowarn && !(x->handle_flags & IOf_START)) warn("Read on closed filehandle <%s>", effective_name(gv));
            return no_record(target, list);
        }
    }

    SV *sv = target;
    bool had_buffer = false;
    STRLEN offset = 0;
    if (list) {
        sv = sv_2mortal(new_sv(record_buffer));
    } else {
        had_buffer = SvTYPE(sv) >= SVt_STR && SvLEN(sv) > 0 && !(SvFLAGS(sv) & SVf_REF);
        if (append) sv_force_string(sv, &offset);
        if (SvTYPE(sv) < SVt_STR) sv_upgrade(sv, SVt_STR);
        if (!had_buffer && !(SvFLAGS(sv) & SVf_REF)) sv_grow(sv, record_buffer);
    }
    for (;;) {
        if (!sv_gets(sv, fp, offset)) {
            clearerr(fp);
            if (x->handle_flags & IOf_ARGV) {
                fp = open_next_argv(gv);
                if (fp) continue;
                finish_argv(gv, x);
            } else if (is_glob) {
                do_close(gv, false);
            }
            return list ? op->o_next : no_record(target, false);
        }
        count_record(x, sv);
        if (is_glob && !keep_glob_name(sv)) continue;
        if (!list) {
            if (SvSMAGICAL(sv)) mg_set(sv);
            if (!had_buffer && SvLEN(sv) - SvCUR(sv) > record_buffer)
                set_buffer_size(sv, SvCUR(sv) < 60 ? record_buffer : SvCUR(sv) + 40);
            push_with_room(sv);
            return op->o_next;
        }
        if (SvLEN(sv) - SvCUR(sv) > 20) set_buffer_size(sv, SvCUR(sv) + 1);
        push_with_room(sv);
        sv = sv_2mortal(new_sv(record_buffer));
    }
}

// The common case of readline, tried before the general path: scalar
// context, a stream already open whose buffer holds a whole line, and a
// plain string to read it into.  False when the general path must run.
static bool read_buffered_line(SV *gv) {
    if (op_in_list_context()) return false;
    IO *io = glob_handle(gv);
    FILE *fp = io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr;
    if (!fp) return false;
    const bool into_operand = op->o_flags & OPF_EXTRA_OPERAND;
    SV *target = into_operand ? *stack_sp : op_target();
    if (SvSMAGICAL(target) || !sv_gets_buffered_line(target, fp)) return false;
    count_record(SvIO(io), target);
    if (!into_operand) push_with_room(target);
    return true;
}

OP *pp_readline() {
    last_read_glob = pop_value();
    if (read_buffered_line(last_read_glob)) return op->o_next;
    return do_readline();
}

OP *pp_rcatline() {
    last_read_glob = gvop(op)->o_gv;
    return do_readline();
}

void replace_input_separator(SV *owned) {
    SV *old = input_record_separator;
    input_record_separator = owned;
    if (old) sv_free(old);
}

void use_default_separator() { replace_input_separator(sv_refcnt_inc(default_record_separator)); }

static void restore_input_separator(void *saved) { replace_input_separator(static_cast<SV *>(saved)); }

void save_input_separator() {
    save_call_at_exit(restore_input_separator, sv_refcnt_inc(input_record_separator));
}

// Each glob op reads its own hidden handle, with records ending in "\n"
// whatever $/ is.
OP *pp_glob() {
    scope_enter();
    save_sv_slot(&last_read_glob);
    last_read_glob = pop_value();
    save_input_separator();
    replace_input_separator(newSVpv("\n", 1));
    OP *next = do_readline();
    scope_leave();
    return next;
}

// ---------------------------------------------------------------- characters and positions

bool do_eof(GV *gv) {
    IO *io = glob_handle(gv);
    if (!io) return true;
    xpvio *x = SvIO(io);
    // eof() with empty parentheses looks past the end of the current file
    // to the rest of the ARGV list.
    bool whole_list = op && op->o_type == OP_EOF && (op->o_flags & OPF_VARIANT);
    while (FILE *fp = static_cast<FILE *>(x->in_stream)) {
        int c = getc_unlocked(fp);
        if (c != EOF) {
            ungetc(c, fp);
            return false;
        }
        if (!whole_list || !open_next_argv(gv)) return true;
    }
    return true;
}

IV do_tell(GV *gv) {
    if (FILE *fp = handle_input(gv)) return static_cast<IV>(ftell(fp));
    if (dowarn) warn("tell() on unopened file");
    errno = EBADF;
    return -1;
}

bool do_seek(GV *gv, IV pos, int whence) {
    if (FILE *fp = handle_input(gv)) return fseek(fp, static_cast<long>(pos), whence) >= 0;
    if (dowarn) warn("seek() on unopened file");
    errno = EBADF;
    return false;
}

// The handle of eof and tell: the operand (which becomes the last-read
// handle) or the last-read handle.
static GV *position_handle() {
    if (op_arg_count() > 0) last_read_glob = pop_value();
    return last_read_glob;
}

OP *pp_eof() {
    GV *gv = position_handle();
    push_with_room(do_eof(gv) ? &sv_yes : &sv_no);
    return op->o_next;
}

OP *pp_tell() {
    GV *gv = position_handle();
    SV *target = op_target();
    sv_setiv(target, do_tell(gv));
    push_with_room(target);
    return op->o_next;
}

OP *pp_seek() {
    int whence = static_cast<int>(SvIV(pop_value()));
    IV pos = SvIV(pop_value());
    last_read_glob = pop_value();
    push_value(do_seek(last_read_glob, pos, whence) ? &sv_yes : &sv_no);
    return op->o_next;
}

OP *pp_getc() {
    GV *gv = op_arg_count() > 0 ? pop_value() : stdin_glob;
    if (!gv) gv = argv_glob;
    if (!gv || do_eof(gv)) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    tainted = true;
    char c = static_cast<char>(getc_unlocked(static_cast<FILE *>(SvIO(GvIO(gv))->in_stream)));
    SV *target = op_target();
    sv_setpvn(target, &c, 1);
    if (tainting) sv_taint_mark(target);
    push_with_room(target);
    return op->o_next;
}

// ---------------------------------------------------------------- select

OP *pp_select() {
    GV *chosen = op_arg_count() > 0 ? pop_value() : nullptr;
    GV *current = default_output;
    GV *effective = current && GvEGV(current) ? GvEGV(current) : current;
    HV *stash = effective ? GvSTASH(effective) : nullptr;
    SV *result = &sv_undef;
    if (stash) {
        SV *target = op_target();
        SV **slot = hv_fetch(stash, GvNAME(effective), static_cast<I32>(GvNAMELEN(effective)), 0);
        if (slot && *slot == effective)
            gv_effective_fullname(target, current);
        else
            sv_setsv(target, sv_2mortal(newRV(effective)));
        result = target;
    }
    if (chosen) {
        if (!glob_handle(chosen)) gv_IOadd(chosen);
        set_default_output(chosen);
    }
    push_with_room(result);
    return op->o_next;
}

// ---------------------------------------------------------------- block reads and writes

namespace {

// Where the bytes go or come from: OFFSET counted from the end when
// negative; outside the string it is an error.
STRLEN block_offset(SV **offset_arg, STRLEN length, bool may_pass_end) {
    if (!offset_arg) return 0;
    IV offset = SvIV(*offset_arg);
    if (offset < 0) {
        const STRLEN back = STRLEN(0) - static_cast<STRLEN>(offset);  // also for the most negative offset
        if (back > length) croak("Offset outside string");
        return length - back;
    }
    if (!may_pass_end && static_cast<STRLEN>(offset) > length) croak("Offset outside string");
    return static_cast<STRLEN>(offset);
}

OP *push_block_result(SV **mark, ssize_t count) {
    stack_sp = mark;
    if (count < 0) {
        push_with_room(&sv_undef);
    } else {
        SV *target = op_target();
        sv_setiv(target, count);
        push_with_room(target);
    }
    return op->o_next;
}

OP *block_read(bool buffered) {
    SV **mark = pop_mark_slot();
    GV *gv = mark[1];
    SV *buffer = mark[2];
    IV length = SvIV(mark[3]);
    SV **offset_arg = stack_sp > mark + 3 ? mark + 4 : nullptr;
    STRLEN have;
    sv_force_string(buffer, &have);
    if (length < 0) croak("Negative length");
    errno = 0;
    FILE *fp = handle_input(gv);
    if (!fp) return push_block_result(mark, -1);
    STRLEN offset = block_offset(offset_arg, have, true);
    char *p = sv_grow(buffer, offset + static_cast<STRLEN>(length) + 1);
    // bytes between the old end and a larger offset read as NULs
    if (offset > have) memset(p + have, 0, offset - have);
    ssize_t count;
    if (buffered) {
        size_t got = fread(p + offset, 1, static_cast<size_t>(length), fp);
        count = got == 0 && ferror(fp) ? -1 : static_cast<ssize_t>(got);
    } else {
        count = read(fileno(fp), p + offset, static_cast<size_t>(length));
    }
    if (count < 0) return push_block_result(mark, -1);
    SvCUR(buffer) = offset + static_cast<STRLEN>(count);
    p[SvCUR(buffer)] = 0;
    SvFLAGS(buffer) = (SvFLAGS(buffer) & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    if (SvSMAGICAL(buffer)) mg_set(buffer);
    if (tainting) sv_taint_mark(buffer);
    return push_block_result(mark, count);
}

OP *block_write() {
    SV **mark = pop_mark_slot();
    GV *gv = mark[1];
    STRLEN have;
    const char *data = SvPV(mark[2], &have);
    IV length = SvIV(mark[3]);
    SV **offset_arg = stack_sp > mark + 3 ? mark + 4 : nullptr;
    if (length < 0) croak("Negative length");
    errno = 0;
    FILE *fp = handle_input(gv);
    if (!fp) {
        if (dowarn) warn("Syswrite on closed filehandle");
        return push_block_result(mark, -1);
    }
    STRLEN offset = block_offset(offset_arg, have, false);
    STRLEN n = static_cast<STRLEN>(length) < have - offset ? static_cast<STRLEN>(length) : have - offset;
    return push_block_result(mark, write(fileno(fp), data + offset, n));
}

}  // namespace

OP *pp_sysread() { return block_read(false); }
OP *pp_read() { return block_read(true); }
OP *pp_syswrite() { return block_write(); }

// ---------------------------------------------------------------- ioctl

namespace {

constexpr char ioctl_guard = 17;
constexpr STRLEN ioctl_buffer = 256;

OP *control_call() {
    taint_operands(op->o_type == OP_FCNTL ? "fcntl" : "ioctl", stack_sp - 2, stack_sp);
    SV *arg = pop_value();
    unsigned long function = static_cast<unsigned long>(iv_from_nv(SvNV(pop_value())));
    GV *gv = pop_value();
    if (!glob_handle(gv)) gv_IOadd(gv);
    FILE *fp = handle_input(gv);
    if (!fp || !arg) {
        errno = EBADF;
        push_value(&sv_undef);
        return op->o_next;
    }
    bool as_number = SvOK(arg) && !SvPOK(arg) && (SvIOK(arg) || SvNOK(arg));
    char *buffer = nullptr;
    IV number = 0;
    if (as_number) {
        number = SvIV(arg);
    } else {
        STRLEN len;
        sv_force_string(arg, &len);
        if (len < ioctl_buffer) {
            sv_grow(arg, ioctl_buffer + 1);
            SvCUR(arg) = ioctl_buffer;
        }
        buffer = SvPVX(arg);
        buffer[SvCUR(arg)] = ioctl_guard;
    }
    void *argument = buffer ? static_cast<void *>(buffer) : reinterpret_cast<void *>(number);
    int result = op->o_type == OP_FCNTL ? fcntl(fileno(fp), static_cast<int>(function), argument)
                                        : ioctl(fileno(fp), function, argument);
    if (buffer) {
        buffer = SvPVX(arg);
        if (buffer[SvCUR(arg)] != ioctl_guard)
            return die_op("Possible memory corruption: %s overflowed 3rd argument", op_names[op->o_type]);
        buffer[SvCUR(arg)] = 0;
        if (SvSMAGICAL(arg)) mg_set(arg);
    }
    if (result == -1) {
        push_value(&sv_undef);
    } else {
        SV *target = op_target();
        if (result != 0)
            sv_setiv(target, result);
        else
            sv_setpvn(target, "0 but true", 10);
        push_value(target);
    }
    return op->o_next;
}

}  // namespace

OP *pp_ioctl() { return control_call(); }
OP *pp_fcntl() { return control_call(); }
