// stat, lstat and the single-letter file tests (-e, -f, -r, -M, -T, ...),
// with the stat cache that the handle `_` reuses.
#include "io/filetest.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "io/handle_access.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/sv.h"

struct stat stat_cache;
I32 stat_cache_result = -1;
U16 stat_cache_kind = OP_STAT;
GV *stat_cache_glob = nullptr;
SV *stat_cache_name = nullptr;

namespace {

// What a file operation names: a glob whose handle is meant, or a file name.
struct file_operand {
    GV *gv;
    SV *name;
};

// Takes the operand of the current op: the handle it was compiled with, or
// the value on top of the stack (a glob, a reference to one, or a name).
// Either way the stack has room for one result afterwards.
file_operand take_operand() {
    if (op_is_filetest_glob(op)) {
        extend_stack(1);
        return {gvop(op)->o_gv, nullptr};
    }
    SV *sv = pop_value();
    if (SvTYPE(sv) == SVt_GLOB) return {sv, nullptr};
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_GLOB) return {SvRV(sv), nullptr};
    return {nullptr, sv};
}

// `_`, under its own name or through a glob aliased to it.
bool is_underscore(GV *gv) {
    return gv == underscore_glob || (GvGP(gv) && GvGP(gv) == GvGP(underscore_glob));
}

SV *cache_name() {
    if (!stat_cache_name) stat_cache_name = newSVpv("", 0);
    return stat_cache_name;
}

void remember_glob(GV *gv) {
    if (gv == stat_cache_glob) return;
    GV *previous = stat_cache_glob;
    stat_cache_glob = gv ? sv_refcnt_inc(gv) : nullptr;
    if (previous) sv_free(previous);
}

// Records a stat by name: the name is kept (for `-T _`) and the glob
// forgotten.  Returns the name as a C string, or null when it holds a NUL
// byte and so cannot name a file (errno is then ENOENT).
const char *remember_name(SV *name) {
    SV *cached = cache_name();
    remember_glob(nullptr);
    STRLEN len;
    const char *text = SvPV(name, &len);
    if (name != cached) sv_setpvn(cached, text, len);
    return file_path(cached);
}

void warn_newline_name(const char *what) {
    if (!dowarn) return;
    STRLEN len;
    const char *text = SvPV(cache_name(), &len);
    if (std::memchr(text, '\n', len)) warn("Unsuccessful %s on filename containing newline", what);
}

// Stats the handle of `gv` into the cache; `_` without an open handle of
// its own reuses the cache as it is.
int stat_handle(GV *gv) {
    if (FILE *in = handle_input(gv)) {
        remember_glob(gv);
        sv_setpvn(cache_name(), "", 0);
        stat_cache_kind = OP_STAT;
        stat_cache_result = fstat(fileno(in), &stat_cache) == 0 ? 0 : -1;
        return stat_cache_result;
    }
    if (is_underscore(gv)) return stat_cache_result;
    if (dowarn) warn("Stat on unopened file <%s>", effective_name(gv));
    remember_glob(nullptr);
    sv_setpvn(cache_name(), "", 0);
    stat_cache_result = -1;
    return -1;
}

// Stats a file by name into the cache; `kind` becomes the cache's kind and
// `what` names the operation in the newline warning.
int stat_name(SV *name, U16 kind, const char *what) {
    const char *path = remember_name(name);
    stat_cache_kind = kind;
    int (*call)(const char *, struct stat *) = kind == OP_LSTAT ? lstat : stat;
    stat_cache_result = path && call(path, &stat_cache) == 0 ? 0 : -1;
    if (stat_cache_result < 0) warn_newline_name(what);
    return stat_cache_result;
}

OP *push_and_next(SV *sv) {
    push_value(sv);
    return op->o_next;
}

OP *push_truth(bool truth) { return push_and_next(truth ? &sv_yes : &sv_no); }

// Runs the stat step and pushes whether `test` holds for the file, or the
// undefined value when the stat failed.
template <typename Test>
OP *file_test(Test test) {
    if (stat_file() < 0) return push_and_next(&sv_undef);
    return push_truth(test(stat_cache));
}

template <mode_t Type>
bool has_type(const struct stat &st) {
    return (st.st_mode & S_IFMT) == Type;
}

template <mode_t Bit>
bool has_mode_bit(const struct stat &st) {
    return (st.st_mode & Bit) != 0;
}

template <mode_t Wanted, bool Effective>
bool accessible(const struct stat &st) {
    return can_access(Wanted, Effective, st);
}

// Whether `gid` is the group wanted or one of the process's supplementary
// groups (a user is in the file's group either way).
bool in_group(gid_t file_gid, int gid) {
    if (file_gid == static_cast<gid_t>(gid)) return true;
    gid_t groups[256];
    int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == file_gid) return true;
    return false;
}

// -M, -A, -C: the age in days of one of the file's times, as of the
// program's start.
OP *age_test(time_t (*time_of)(const struct stat &)) {
    if (stat_file() < 0) return push_and_next(&sv_undef);
    SV *target = op_target();
    set_number_value(target, static_cast<NV>(start_time - static_cast<IV>(time_of(stat_cache))) / 86400.0);
    return push_and_next(target);
}

// -T and -B: the first block of the file decides.  Text has no NUL byte
// and at most a third of unusual bytes (controls other than the usual
// white space and escape, and bytes of 128 and above).
bool looks_binary(const unsigned char *bytes, ssize_t count) {
    ssize_t odd = 0;
    for (ssize_t i = 0; i < count; ++i) {
        unsigned char c = bytes[i];
        if (c == 0) {
            odd = count;
            break;
        }
        if (c >= 128) {
            ++odd;
        } else if (c < 32 && c != '\b' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 27) {
            ++odd;
        }
    }
    return odd * 3 > count;
}

// Opens the named file and classifies its first block; pushes the answer
// to "is it text" (want_text) or "is it binary".
OP *classify_named_file(SV *name, bool want_text) {
    const char *path = remember_name(name);
    // Non-blocking, so that a fifo without a writer cannot hang the test;
    // no controlling terminal is acquired by opening a terminal device.
    int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd < 0) {
        // `_` must not go on describing the file stat-ed before
        stat_cache_result = -1;
        warn_newline_name("open");
        return push_and_next(&sv_undef);
    }
    stat_cache_kind = OP_STAT;
    stat_cache_result = fstat(fd, &stat_cache) == 0 ? 0 : -1;
    unsigned char block[512];
    ssize_t count = read(fd, block, sizeof block);
    close(fd);
    if (count <= 0) {
        // nothing to judge: an empty file is both, a directory is not text
        bool directory = stat_cache_result == 0 && S_ISDIR(stat_cache.st_mode);
        return push_truth(!(want_text && directory));
    }
    return push_truth(looks_binary(block, count) != want_text);
}

OP *text_or_binary(bool want_text) {
    file_operand operand = take_operand();
    if (!operand.gv) return classify_named_file(operand.name, want_text);
    GV *gv = operand.gv;
    if (is_underscore(gv) && !handle_input(gv)) {
        if (!stat_cache_glob) return classify_named_file(cache_name(), want_text);
        gv = stat_cache_glob;
    }
    if (handle_input(gv)) return die_op("-T and -B not implemented on filehandles");
    if (dowarn) warn("Test on unopened file <%s>", effective_name(gv));
    errno = EBADF;
    return push_and_next(&sv_undef);
}

// -t with a name: the handle of that name when it is open, else a
// descriptor number.
OP *named_tty_test(SV *name) {
    STRLEN len;
    const char *text = SvPV(name, &len);
    GV *gv = len ? gv_fetch_namen(text, len, 0, SVt_PVIO) : nullptr;
    if (FILE *in = gv ? handle_input(gv) : nullptr) return push_truth(isatty(fileno(in)));
    if (len && text[0] >= '0' && text[0] <= '9') return push_truth(isatty(std::atoi(text)));
    return push_and_next(&sv_undef);
}

}  // namespace

// ---------------------------------------------------------------- shared steps

const char *file_path(SV *sv) {
    STRLEN len;
    const char *text = SvPV(sv, &len);
    if (std::memchr(text, '\0', len)) {
        errno = ENOENT;
        return nullptr;
    }
    return text;
}

int stat_file() {
    file_operand operand = take_operand();
    if (operand.gv) return stat_handle(operand.gv);
    return stat_name(operand.name, OP_STAT, "stat");
}

int lstat_file() {
    file_operand operand = take_operand();
    if (operand.gv) {
        if (!is_underscore(operand.gv)) croak("You can't use -l on a filehandle");
        if (stat_cache_kind != OP_LSTAT) croak("The stat preceding -l _ wasn't an lstat");
        return stat_cache_result;
    }
    return stat_name(operand.name, OP_LSTAT, "lstat");
}

bool can_access(mode_t mode, bool use_effective, const struct stat &st) {
    int uid = use_effective ? effective_uid : real_uid;
    int gid = use_effective ? effective_gid : real_gid;
    if (uid == 0) {
        // the superuser reads and writes anything, and executes what has an
        // execute bit, and searches any directory
        if (mode == S_IXUSR) return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || S_ISDIR(st.st_mode);
        return true;
    }
    if (st.st_uid != static_cast<uid_t>(uid)) mode >>= in_group(st.st_gid, gid) ? 3 : 6;
    return (st.st_mode & mode) != 0;
}

// ---------------------------------------------------------------- stat and lstat

// lstat describes a symbolic link itself and records its kind, which
// `-l _` asks for.
OP *pp_stat() {
    file_operand operand = take_operand();
    int result;
    if (operand.gv)
        result = stat_handle(operand.gv);
    else if (op->o_type == OP_LSTAT)
        result = stat_name(operand.name, OP_LSTAT, "lstat");
    else
        result = stat_name(operand.name, OP_STAT, "stat");
    if (!op_in_list_context()) return push_and_next(result == 0 ? &sv_yes : &sv_undef);
    if (result != 0) return op->o_next;
    const struct stat &st = stat_cache;
    const IV fields[] = {
        static_cast<IV>(st.st_dev),   static_cast<IV>(st.st_ino),   static_cast<IV>(st.st_mode),
        static_cast<IV>(st.st_nlink), static_cast<IV>(st.st_uid),   static_cast<IV>(st.st_gid),
        static_cast<IV>(st.st_rdev),  static_cast<IV>(st.st_size),  static_cast<IV>(st.st_atime),
        static_cast<IV>(st.st_mtime), static_cast<IV>(st.st_ctime),
    };
    extend_stack(13);
    for (IV field : fields) push_value(sv_2mortal(newSViv(field)));
    // block size and block count are not reported
    push_value(sv_2mortal(newSVpv("", 0)));
    push_value(sv_2mortal(newSVpv("", 0)));
    return op->o_next;
}

OP *pp_lstat() { return pp_stat(); }

// ---------------------------------------------------------------- file tests

OP *pp_fteread() { return file_test(accessible<S_IRUSR, true>); }
OP *pp_ftewrite() { return file_test(accessible<S_IWUSR, true>); }
OP *pp_fteexec() { return file_test(accessible<S_IXUSR, true>); }
OP *pp_ftrread() { return file_test(accessible<S_IRUSR, false>); }
OP *pp_ftrwrite() { return file_test(accessible<S_IWUSR, false>); }
OP *pp_ftrexec() { return file_test(accessible<S_IXUSR, false>); }

OP *pp_ftis() {
    return file_test([](const struct stat &) { return true; });
}
OP *pp_fteowned() {
    return file_test([](const struct stat &st) { return st.st_uid == static_cast<uid_t>(effective_uid); });
}
OP *pp_ftrowned() {
    return file_test([](const struct stat &st) { return st.st_uid == static_cast<uid_t>(real_uid); });
}
OP *pp_ftzero() {
    return file_test([](const struct stat &st) { return st.st_size == 0; });
}

OP *pp_ftsize() {
    if (stat_file() < 0) return push_and_next(&sv_undef);
    SV *target = op_target();
    set_integer_value(target, static_cast<IV>(stat_cache.st_size));
    return push_and_next(target);
}

OP *pp_ftmtime() {
    return age_test([](const struct stat &st) { return st.st_mtime; });
}
OP *pp_ftatime() {
    return age_test([](const struct stat &st) { return st.st_atime; });
}
OP *pp_ftctime() {
    return age_test([](const struct stat &st) { return st.st_ctime; });
}

OP *pp_ftsock() { return file_test(has_type<S_IFSOCK>); }
OP *pp_ftchr() { return file_test(has_type<S_IFCHR>); }
OP *pp_ftblk() { return file_test(has_type<S_IFBLK>); }
OP *pp_ftfile() { return file_test(has_type<S_IFREG>); }
OP *pp_ftdir() { return file_test(has_type<S_IFDIR>); }
OP *pp_ftpipe() { return file_test(has_type<S_IFIFO>); }
OP *pp_ftsuid() { return file_test(has_mode_bit<S_ISUID>); }
OP *pp_ftsgid() { return file_test(has_mode_bit<S_ISGID>); }
OP *pp_ftsvtx() { return file_test(has_mode_bit<S_ISVTX>); }

OP *pp_ftlink() {
    if (lstat_file() < 0) return push_and_next(&sv_undef);
    return push_truth(has_type<S_IFLNK>(stat_cache));
}

OP *pp_fttty() {
    file_operand operand = take_operand();
    if (!operand.gv) return named_tty_test(operand.name);
    FILE *in = handle_input(operand.gv);
    return push_truth(in && isatty(fileno(in)));
}

OP *pp_fttext() { return text_or_binary(true); }
OP *pp_ftbinary() { return text_or_binary(false); }
