// Operations that change the file system or the process's place in it:
// chdir, rename, mkdir, rmdir, link, symlink, readlink, chroot, the
// directory handles, and the list operations chmod, chown, unlink, utime
// and kill.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "driver/switches.h"
#include "io/filetest.h"
#include "io/handle_access.h"
#include "magic/signals_env.h"
#include "magic/taint.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/hv.h"
#include "values/sv_store.h"
#include "values/sv.h"

namespace {

OP *push_and_next(SV *sv) {
    push_with_room(sv);
    return op->o_next;
}

// Leaves 1 or 0 in the target and pushes it.
OP *push_success(bool ok) {
    SV *target = op_target();
    set_integer_value(target, ok ? 1 : 0);
    return push_and_next(target);
}

// The value of an environment variable when it is set and not empty.
const char *environment_value(const char *name) {
    HV *env = env_glob ? GvHV(env_glob) : nullptr;
    SV **slot = env ? hv_fetch(env, name, static_cast<I32>(std::strlen(name)), 0) : nullptr;
    if (!slot || !SvOK(*slot)) return nullptr;
    const char *text = SvPV_nolen(*slot);
    return *text ? text : nullptr;
}

// Runs a system call on a file-name argument; a name that cannot be given
// to the system counts as a failure.
bool on_path(SV *name, int (*call)(const char *)) {
    const char *path = file_path(name);
    return path && call(path) == 0;
}

// ---------------------------------------------------------------- directory handles

// The directory stream of a glob's handle.  A source-filter record keeps
// something else in that slot, so it never has one.
DIR *directory_of(IO *io) {
    if (!io || (SvIO(io)->handle_flags & IOf_FILTER_RECORD)) return nullptr;
    return static_cast<DIR *>(SvIO(io)->dir_stream);
}

SV *entry_name(const struct dirent *entry) {
    return sv_2mortal(newSVpv(entry->d_name, std::strlen(entry->d_name)));
}

// Failure of a directory operation: errno says why, EBADF when nothing did.
OP *directory_failure() {
    if (errno == 0) errno = EBADF;
    return push_and_next(&sv_undef);
}

// A directory operation on a handle with no directory open.
OP *no_directory() {
    errno = EBADF;
    return push_and_next(&sv_undef);
}

// ---------------------------------------------------------------- list operations

// The signal a kill operand names: a name (upper-case first letter, with
// or without "SIG") or a number.
IV signal_of(SV *sv) {
    const char *text = SvPV_nolen(sv);
    if (*text < 'A' || *text > 'Z') return SvIV(sv);
    if (std::strncmp(text, "SIG", 3) == 0) text += 3;
    int number = signal_number(text);
    if (!number) croak("Unrecognized signal name \"%s\"", text);
    return number;
}

// unlink refuses, for the superuser, what unlink(2) would let it remove
// against all expectation: a directory (unless -U allows unsafe operations).
bool unlink_one(const char *path) {
    if (effective_uid == 0 && !allow_unsafe) {
        struct stat st;
        if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    }
    return unlink(path) == 0;
}

// Applies `act` to each file name from `first` to `last`; how many worked.
template <typename Action>
IV count_successes(SV **first, SV **last, Action act) {
    IV done = 0;
    for (SV **arg = first; arg <= last; ++arg) {
        const char *path = file_path(*arg);
        if (path && act(path)) ++done;
    }
    return done;
}

IV apply_chmod(SV **first, SV **last) {
    if (first > last) return 0;
    mode_t mode = static_cast<mode_t>(SvIV(*first));
    return count_successes(first + 1, last, [mode](const char *path) { return chmod(path, mode) == 0; });
}

IV apply_utime(SV **first, SV **last) {
    if (last - first < 2) return 0;
    struct utimbuf times;
    times.actime = static_cast<time_t>(SvIV(first[0]));
    times.modtime = static_cast<time_t>(SvIV(first[1]));
    return count_successes(first + 2, last, [&times](const char *path) { return utime(path, &times) == 0; });
}

IV apply_chown(SV **first, SV **last) {
    if (last - first < 2) return 0;
    uid_t uid = static_cast<uid_t>(SvIV(first[0]));
    gid_t gid = static_cast<gid_t>(SvIV(first[1]));
    return count_successes(first + 2, last, [uid, gid](const char *path) { return chown(path, uid, gid) == 0; });
}

IV apply_kill(SV **first, SV **last) {
    if (first > last) return 0;
    IV signal = signal_of(*first);
    // a negative signal goes to the process groups of the pids; numbers
    // beyond what the system call takes fail as it would for them
    bool groups = signal < 0;
    if (signal < -INT_MAX || signal > INT_MAX) {
        errno = EINVAL;
        return 0;
    }
    if (groups) signal = -signal;
    IV done = 0;
    for (SV **arg = first + 1; arg <= last; ++arg) {
        IV pid = SvIV(*arg);
        if (pid < -INT_MAX || pid > INT_MAX) {
            errno = ESRCH;
            continue;
        }
        if (kill(static_cast<pid_t>(groups ? -pid : pid), static_cast<int>(signal)) == 0) ++done;
    }
    return done;
}

// chmod, unlink, utime, kill: the operands are the list above the mark;
// the target gets the number of operands acted on.
OP *list_operation(const char *name, IV (*apply)(SV **first, SV **last)) {
    SV **mark = pop_mark_slot();
    taint_operands(name, mark + 1, stack_sp);
    IV done = apply(mark + 1, stack_sp);
    stack_sp = mark;
    SV *target = op_target();
    set_integer_value(target, done);
    return push_and_next(target);
}

}  // namespace

// ---------------------------------------------------------------- directories and names

OP *pp_chdir() {
    taint_operands("chdir", stack_sp - op_arg_count() + 1, stack_sp);
    SV *arg = op_arg_count() > 0 ? pop_value() : nullptr;
    const char *dir = nullptr;
    if (arg && SvOK(arg) && sv_len(arg) > 0) {
        dir = file_path(arg);
        return push_success(dir && chdir(dir) == 0);
    }
    dir = environment_value("HOME");
    if (!dir) dir = environment_value("LOGDIR");
    return push_success(dir && chdir(dir) == 0);
}

// rename(2) replaces the target in one step; when both names are the same
// file it does nothing and succeeds.
OP *pp_rename() {
    taint_operands("rename", stack_sp - 1, stack_sp);
    SV *to = pop_value();
    SV *from = pop_value();
    const char *from_path = file_path(from);
    const char *to_path = from_path ? file_path(to) : nullptr;
    return push_success(to_path && rename(from_path, to_path) == 0);
}

// The directory gets `mode` less the umask; an existing one is left as it is.
OP *pp_mkdir() {
    taint_operands("mkdir", stack_sp - op_arg_count() + 1, stack_sp);
    mode_t mode = op_arg_count() > 1 ? static_cast<mode_t>(SvIV(pop_value())) : 0777;
    const char *path = file_path(pop_value());
    return push_success(path && mkdir(path, mode & 0777) == 0);
}

OP *pp_rmdir() {
    taint_operands("rmdir", stack_sp, stack_sp);
    return push_success(on_path(pop_value(), rmdir));
}

// Two names (link and symlink): the target holds 1 or 0.
OP *two_name_operation(const char *name, int (*call)(const char *, const char *)) {
    taint_operands(name, stack_sp - 1, stack_sp);
    SV *to = pop_value();
    const char *from_path = file_path(pop_value());
    const char *to_path = from_path ? file_path(to) : nullptr;
    return push_success(to_path && call(from_path, to_path) == 0);
}

OP *pp_link() { return two_name_operation("link", link); }
OP *pp_symlink() { return two_name_operation("symlink", symlink); }

OP *pp_readlink() {
    const char *path = file_path(pop_value());
    if (!path) return push_and_next(&sv_undef);
    char buffer[PATH_MAX + 1];
    ssize_t len = readlink(path, buffer, sizeof buffer - 1);
    if (len < 0) return push_and_next(&sv_undef);
    SV *target = op_target();
    sv_setpvn(target, buffer, static_cast<STRLEN>(len));
    // what a link says comes from the file system
    if (tainting) sv_taint_mark(target);
    return push_and_next(target);
}

OP *pp_chroot() {
    taint_operands("chroot", stack_sp, stack_sp);
    return push_success(on_path(pop_value(), chroot));
}

// ---------------------------------------------------------------- directory handles

OP *pp_open_dir() {
    SV *path = pop_value();
    SV *gv = pop_value();
    if (SvTYPE(gv) != SVt_GLOB) return die_op("Can't use an undefined value as %s reference", "dirhandle");
    gv_IOadd(gv);
    xpvio *io = SvIO(GvIO(gv));
    if (io->handle_flags & IOf_FILTER_RECORD) {
        errno = EBADF;
        return push_and_next(&sv_undef);
    }
    if (io->dir_stream) closedir(static_cast<DIR *>(io->dir_stream));
    io->dir_stream = nullptr;
    const char *name = file_path(path);
    DIR *dir = name ? opendir(name) : nullptr;
    if (!dir) return directory_failure();
    io->dir_stream = dir;
    return push_and_next(&sv_yes);
}

OP *pp_readdir() {
    DIR *dir = directory_of(glob_handle(pop_value()));
    bool list = op_in_list_context();
    if (!dir) {
        if (list) return op->o_next;
        return directory_failure();
    }
    if (!list) {
        struct dirent *entry = readdir(dir);
        if (!entry) return directory_failure();
        return push_and_next(entry_name(entry));
    }
    while (struct dirent *entry = readdir(dir)) push_with_room(entry_name(entry));
    return op->o_next;
}

OP *pp_closedir() {
    IO *io = glob_handle(pop_value());
    DIR *dir = directory_of(io);
    if (!dir) return directory_failure();
    SvIO(io)->dir_stream = nullptr;
    if (closedir(dir) != 0) return directory_failure();
    return push_and_next(&sv_yes);
}

OP *pp_telldir() {
    DIR *dir = directory_of(glob_handle(pop_value()));
    if (!dir) return no_directory();
    SV *target = op_target();
    set_integer_value(target, static_cast<IV>(telldir(dir)));
    return push_and_next(target);
}

OP *pp_seekdir() {
    long position = static_cast<long>(SvIV(pop_value()));
    DIR *dir = directory_of(glob_handle(pop_value()));
    if (!dir) return no_directory();
    seekdir(dir, position);
    return push_and_next(&sv_yes);
}

OP *pp_rewinddir() {
    DIR *dir = directory_of(glob_handle(pop_value()));
    if (!dir) return no_directory();
    rewinddir(dir);
    return push_and_next(&sv_yes);
}

// ---------------------------------------------------------------- list operations

OP *pp_chmod() { return list_operation("chmod", apply_chmod); }
OP *pp_utime() { return list_operation("utime", apply_utime); }
OP *pp_chown() { return list_operation("chown", apply_chown); }
OP *pp_kill() { return list_operation("kill", apply_kill); }
OP *pp_unlink() {
    return list_operation("unlink", [](SV **first, SV **last) { return count_successes(first, last, unlink_one); });
}
