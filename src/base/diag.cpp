// Forming and raising diagnostics.
//
// Messages are formed in one growable buffer, so a long name in a message
// never overflows it.  Before a user hook runs, the message is copied into a
// temporary value of its own: the hook may form diagnostics of its own (a die
// caught inside it, a warning) and must not change the text being raised.
#include "base/diag.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "compiler/op.h"
#include "driver/callback.h"
#include "driver/interp.h"
#include "runtime/eval.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

size_t message_length = 0;

namespace {

void *realloc_bytes_or_alloc(void *block, size_t size) {
    return block ? realloc_bytes(block, size) : alloc_bytes(size);
}

char *message_buffer = nullptr;
size_t message_capacity = 0;

void reserve_message(size_t needed) {
    if (needed <= message_capacity) return;
    size_t capacity = message_capacity ? message_capacity : 2048;
    while (capacity < needed) capacity *= 2;
    message_buffer = static_cast<char *>(realloc_bytes_or_alloc(message_buffer, capacity));
    message_capacity = capacity;
}

// Appends printf-formatted text at message_length.
void append_formatted(const char *pattern, va_list args) {
    reserve_message(message_length + 256);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(message_buffer + message_length, message_capacity - message_length, pattern, args);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= message_capacity - message_length) {
        reserve_message(message_length + n + 1);
        vsnprintf(message_buffer + message_length, message_capacity - message_length, pattern, again);
    }
    va_end(again);
    message_length += n;
}

void append_f(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
void append_f(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    append_formatted(pattern, args);
    va_end(args);
}

void append_bytes(const char *text, size_t len) {
    reserve_message(message_length + len + 1);
    memcpy(message_buffer + message_length, text, len);
    message_length += len;
    message_buffer[message_length] = '\0';
}

// The file name of a statement: its file glob is named "_<" followed by the
// file name, the same text the glob's scalar holds.
const char *statement_file_name(const COP *statement) {
    GV *file = statement->st_file;
    if (!file || SvTYPE(file) != SVt_GLOB || !SvGV(file)->name) return "";
    const char *name = SvGV(file)->name;
    return (name[0] == '_' && name[1] == '<') ? name + 2 : name;
}

bool separator_is_newline() {
    SV *rs = input_record_separator;
    return rs && SvPOK(rs) && SvCUR(rs) == 1 && SvPVX(rs)[0] == '\n';
}

// ", <IN> line 5" while a handle has been read from.
void append_input_line_part() {
    GV *gv = last_read_glob;
    if (!gv || SvTYPE(gv) != SVt_GLOB || !GvGP(gv)) return;
    IO *io = GvIO(gv);
    if (!io || SvTYPE(io) != SVt_PVIO || SvIO(io)->lines == 0) return;
    append_f(", <%s> %s %ld", gv == argv_glob ? "" : GvNAME(gv), separator_is_newline() ? "line" : "chunk",
             static_cast<long>(SvIO(io)->lines));
}

void append_location_suffix() {
    if (in_global_destruction) {
        append_bytes(" during global destruction.\n", 28);
        return;
    }
    if (cur_statement && cur_statement->st_line != 0)
        append_f(" at %s line %ld", statement_file_name(cur_statement), static_cast<long>(cur_statement->st_line));
    append_input_line_part();
    append_bytes(".\n", 2);
}

bool ends_in_newline() { return message_length > 0 && message_buffer[message_length - 1] == '\n'; }

// A copy of the formed message that a hook cannot disturb; a temporary, so
// it lives until the statement ends whichever way the raise goes.
SV *message_copy(const char *message, size_t len) {
    SV *copy = new_sv(len);
    memcpy(SvPVX(copy), message, len);
    SvPVX(copy)[len] = '\0';
    SvCUR(copy) = len;
    SvPOK_on(copy);
    return sv_2mortal(copy);
}

// Runs $SIG{__DIE__} or $SIG{__WARN__}; returns true when a hook ran.
bool run_user_hook(SV *hook, const char *&message, size_t &len) {
    if (!hook) return false;
    SV *copy = message_copy(message, len);
    message = SvPVX(copy);
    len = SvCUR(copy);
    return call_user_diag_hook(hook, message, len);
}

void write_stderr(const char *text, size_t len) {
    fwrite(text, 1, len, stderr);
    fflush(stderr);
}

}  // namespace

char *form_message(const char *pattern, va_list args) {
    message_length = 0;
    if (strcmp(pattern, "%s") == 0) {
        const char *text = va_arg(args, const char *);
        append_bytes(text ? text : "", text ? strlen(text) : 0);
    } else {
        append_formatted(pattern, args);
    }
    if (!ends_in_newline()) append_location_suffix();
    return message_buffer;
}

char *form_message_f(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    char *text = form_message(pattern, args);
    va_end(args);
    return text;
}

char *form_message_n(const char *text, size_t len) {
    message_length = 0;
    append_bytes(text, len);
    if (!ends_in_newline()) append_location_suffix();
    return message_buffer;
}

void croak_sv_message(const char *message, size_t len) {
    run_user_hook(die_hook, message, len);
    if (eval_mode != 0) {
        restartop = unwind_to_eval(message, len);
        jump_to_top_env(3);
    }
    exit_by_error(message, len);
}

void croak(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const char *message = form_message(pattern, args);
    va_end(args);
    croak_sv_message(message, message_length);
}

OP *die_op_message(const char *message, size_t len) {
    I32 level = runlevel;
    bool in_eval = eval_mode != 0;
    run_user_hook(die_hook, message, len);
    if (!in_eval) exit_by_error(message, len);
    restartop = unwind_to_eval(message, len);
    if (!restartop || level > 1) jump_to_top_env(3);
    return restartop;
}

OP *die_op(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const char *message = form_message(pattern, args);
    va_end(args);
    return die_op_message(message, message_length);
}

static void raise_warning(const char *message, size_t len) {
    if (run_user_hook(warn_hook, message, len)) return;
    write_stderr(message, len);
}

void warn(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const char *message = form_message(pattern, args);
    va_end(args);
    raise_warning(message, message_length);
}

void warn_message(const char *text, size_t len) {
    const char *message = form_message_n(text, len);
    raise_warning(message, message_length);
}

void exit_by_error(const char *message, size_t len) {
    int saved_errno = errno;
    write_stderr(message, len);
    if (e_temp_name) {
        if (e_temp_stream) fclose(static_cast<FILE *>(e_temp_stream));
        e_temp_stream = nullptr;
        unlink(e_temp_name);
        free_bytes(e_temp_name);
        e_temp_name = nullptr;
    }
    int old_status = exit_status;
    exit_status = old_status >> 8;
    int code = 255;
    if (saved_errno & 255)
        code = saved_errno;
    else if ((old_status >> 8) & 255)
        code = (old_status >> 8) & 255;
    interp_exit(code);
}

void append_eval_error(const char *text, size_t len) {
    SV *error = error_glob && GvGP(error_glob) ? GvSV(error_glob) : nullptr;
    if (!error) return;
    if (!SvOK(error)) sv_setpvn(error, "", 0);
    sv_catpvn(error, text, len);
}
