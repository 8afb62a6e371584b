// The empty file handle: each file of @ARGV in turn, and in-place editing.
//
// In-place editing writes the new content to a temporary file created
// beside the original (opened by its literal name, with the original's
// permissions from the start) and renames it over the original only after
// it was closed successfully; the backup, when a suffix is given, is made
// at that moment.  A failure keeps the original and is a fatal error.
//
// An edit the program does not finish (it dies, exits, is killed by a
// termination signal or replaces itself with exec) keeps the original too:
// the temporary is removed on the way out.  A file named twice is edited
// twice, but its backup is made once, from the original content.
#include "io/argv.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "io/handles.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

GV *argvout_glob = nullptr;
SV *edited_file = nullptr;    // the original being edited, or null
SV *temporary_file = nullptr; // where its new content is written
mode_t edited_mode = 0;       // the original's permissions

GV *stdout_glob() { return gv_fetch_name("STDOUT", GVL_MULTI, SVt_PVIO); }

FILE *input_stream_of(GV *gv) {
    IO *io = GvIO(gv);
    return io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr;
}

// A name with a write or append mode is read literally: <> only reads.
bool looks_like_output_mode(const char *name) {
    while (*name == ' ' || *name == '\t') ++name;
    return name[0] == '>' || (name[0] == '+' && name[1] == '>');
}

bool open_for_reading(GV *gv, const char *name, STRLEN len) {
    if (looks_like_output_mode(name)) return do_open(gv, name, len, true, O_RDONLY, 0, nullptr);
    return do_open(gv, name, len, false, 0, 0, nullptr);
}

// ---------------------------------------------------------------- the unfinished temporary

// The temporary of the edit in progress, for the exit and signal paths:
// a copy in static storage (a signal handler may read it at any moment) and
// the process that made it (a forked child leaves it alone).
char pending_temporary[PATH_MAX];
pid_t pending_owner = 0;

void remove_pending_temporary() {
    if (pending_temporary[0] && getpid() == pending_owner) unlink(pending_temporary);
    pending_temporary[0] = '\0';
}

// The termination signals whose default action would end the process with
// the temporary still there.
constexpr int TERMINATION_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

void remove_and_resignal(int number) {
    int saved = errno;
    remove_pending_temporary();
    errno = saved;
    raise(number);  // the handler was reset to the default on entry
}

// Installed once, on the first edit, for the signals left at their default
// action; a handler the program sets later takes its place.
void guard_exit_paths() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    atexit(remove_pending_temporary);
    for (int number : TERMINATION_SIGNALS) {
        struct sigaction current;
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction guard = {};
        guard.sa_handler = remove_and_resignal;
        guard.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&guard.sa_mask);
        sigaction(number, &guard, nullptr);
    }
}

// The temporary file beside `name`, created exclusively with `mode`.
int create_temporary_beside(const char *name, mode_t mode) {
    if (!temporary_file) temporary_file = new_sv(0);
    const char *slash = strrchr(name, '/');
    sv_setpvn(temporary_file, name, slash ? static_cast<STRLEN>(slash - name + 1) : 0);
    sv_catpv(temporary_file, ".vesk-edit-XXXXXX");
    if (SvCUR(temporary_file) >= sizeof pending_temporary) {
        errno = ENAMETOOLONG;
        return -1;
    }
    guard_exit_paths();
    int fd = mkstemp(SvPVX(temporary_file));
    if (fd < 0) return fd;
    fchmod(fd, mode & 07777);
    pending_owner = getpid();
    std::memcpy(pending_temporary, SvPVX(temporary_file), SvCUR(temporary_file) + 1);
    return fd;
}

[[noreturn]] void edit_failed(const char *name, int error) {
    remove_pending_temporary();
    croak("Can't do inplace edit on %s: %s", name, strerror(error));
}

// ---------------------------------------------------------------- backups made by this run

// The backups this run made, by device and inode: a file edited a second
// time keeps the backup of its original content.
std::vector<std::pair<dev_t, ino_t>> made_backups;

bool is_own_backup(const char *backup) {
    struct stat st;
    if (stat(backup, &st) != 0) return false;
    for (const auto &made : made_backups)
        if (made.first == st.st_dev && made.second == st.st_ino) return true;
    return false;
}

void make_backup(const char *name, const char *backup) {
    if (is_own_backup(backup)) return;
    unlink(backup);
    if (link(name, backup) != 0) {
        int link_error = errno;
        remove_pending_temporary();
        croak("Can't rename %s to %s: %s", name, backup, strerror(link_error));
    }
    struct stat st;
    if (stat(backup, &st) == 0) made_backups.emplace_back(st.st_dev, st.st_ino);
}

// Closes the new content of the file being edited and puts it in place.
void finish_edit() {
    if (!edited_file) return;
    const char *name = SvPVX(edited_file);
    IO *io = GvIO(argvout_glob);
    FILE *out = io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr;
    bool written = out && fflush(out) == 0 && !ferror(out);
    int error = errno;
    bool closed = do_close(argvout_glob, false);
    if (!closed && written) error = errno;
    set_default_output(stdout_glob());
    SV *file = edited_file;
    edited_file = nullptr;
    sv_2mortal(file);
    if (!written || !closed) edit_failed(name, error ? error : EIO);
    if (*inplace_extension) {
        SV *backup = sv_2mortal(newSVpv(name, 0));
        sv_catpv(backup, inplace_extension);
        make_backup(name, SvPVX(backup));
    }
    // writing may have cleared set-id bits: the original's mode goes on last
    chmod(SvPVX(temporary_file), edited_mode & 07777);
    if (rename(SvPVX(temporary_file), name) != 0) edit_failed(name, errno);
    pending_temporary[0] = '\0';
}

// Starts editing the file just opened on `gv`; false when it is skipped.
bool start_edit(GV *gv, const char *name) {
    FILE *in = input_stream_of(gv);
    struct stat st;
    if (!in || fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
        warn("Can't do inplace edit: %s is not a regular file", name);
        do_close(gv, false);
        return false;
    }
    int fd = create_temporary_beside(name, st.st_mode);
    if (fd < 0) {
        // the original stays as it is; the edit as a whole has failed
        int error = errno;
        do_close(gv, false);
        croak("Can't do inplace edit on %s: %s", name, strerror(error));
    }
    char mode[32];
    snprintf(mode, sizeof mode, ">&=%d", fd);
    if (!do_open(argvout_glob, mode, strlen(mode), false, 0, 0, nullptr)) {
        int error = errno;
        close(fd);
        do_close(gv, false);
        edit_failed(name, error);
    }
    set_default_output(argvout_glob);
    edited_file = newSVpv(name, 0);
    edited_mode = st.st_mode;
    return true;
}

// Copies what the edit wrote so far into a new temporary and points the
// output's descriptor at it: the exec that removed the old one failed.
bool move_output_to_new_temporary() {
    IO *io = argvout_glob ? GvIO(argvout_glob) : nullptr;
    FILE *out = io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr;
    if (!out || !edited_file || fflush(out) != 0) return false;
    const int old_fd = fileno(out);
    const int fd = create_temporary_beside(SvPVX(edited_file), edited_mode);
    if (fd < 0) return false;
    char buf[65536];
    off_t at = 0;
    for (ssize_t n; (n = pread(old_fd, buf, sizeof buf, at)) > 0; at += n) {
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                close(fd);
                return false;
            }
            done += w;
        }
    }
    const bool moved = dup2(fd, old_fd) >= 0;
    close(fd);
    return moved;
}

bool removed_for_exec = false;

}  // namespace

void inplace_edit_before_exec() {
    if (!pending_temporary[0]) return;
    remove_pending_temporary();
    removed_for_exec = true;
}

void inplace_edit_after_failed_exec() {
    if (!removed_for_exec) return;
    removed_for_exec = false;
    // without a temporary the edit cannot finish: it fails then, keeping the original
    if (!move_output_to_new_temporary()) pending_temporary[0] = '\0';
}

FILE *next_argv_file(GV *gv) {
    if (!argvout_glob) remember_glob(argvout_glob, gv_fetch_name("ARGVOUT", GVL_MULTI, SVt_PVIO));
    finish_edit();
    AV *list = GvAV(gv_AVadd(gv));
    while (av_len(list) >= 0) {
        SV *element = sv_2mortal(av_shift(list));
        SV *current = GvSV(gv);
        sv_setsv(current, element);
        if (SvSMAGICAL(current)) mg_set(current);
        STRLEN len;
        const char *name = SvPV(current, &len);
        if (!open_for_reading(gv, name, len)) {
            fprintf(stderr, "Can't open %s: %s\n", name, strerror(errno));
            continue;
        }
        if (!inplace_extension) return input_stream_of(gv);
        taint_proper("Insecure dependency in %s%s", "inplace open");
        if (strcmp(name, "-") == 0) {
            set_default_output(stdout_glob());
            return input_stream_of(gv);
        }
        if (start_edit(gv, name)) return input_stream_of(gv);
    }
    if (inplace_extension) set_default_output(stdout_glob());
    return nullptr;
}
