// Starting, replacing and waiting for processes: the pipe children of
// piped opens, command execution and the bookkeeping of reaped children.
#include "io/process.h"
#include "io/stream_buffers.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/signals_env.h"
#include "magic/taint.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

int fork_process = 1;
int max_system_fd = 2;

static char **exec_argv = nullptr;
static char *exec_command_copy = nullptr;

// The characters that make a command need the shell.
static const char shell_metacharacters[] = "$&*(){}[]'\";\\|?<>~`\n";
static constexpr int highest_closed_fd = 255;

void exec_free() {
    free_bytes(exec_argv);
    exec_argv = nullptr;
    free_bytes(exec_command_copy);
    exec_command_copy = nullptr;
}

void set_close_on_exec(int fd) { fcntl(fd, F_SETFD, fd > max_system_fd ? FD_CLOEXEC : 0); }

int move_descriptor(int from, int to) {
    if (from == to) return from;
    close(to);
    int intermediates[256];
    int count = 0;
    int fd;
    for (;;) {
        fd = dup(from);
        if (fd == to || fd < 0) break;
        if (fd > to || count == 256) {
            // `to` could not be freed: the copies would never reach it
            close(fd);
            fd = -1;
            break;
        }
        intermediates[count++] = fd;
    }
    while (count > 0) close(intermediates[--count]);
    return fd;
}

// ---------------------------------------------------------------- waiting

static int key_text(char *buf, int pid) { return snprintf(buf, 24, "%d", pid); }

void record_reaped(int pid, int status) {
    char key[24];
    int len = key_text(key, pid);
    hv_store(reaped_statuses, key, len, newSViv(status), 0);
}

// A status recorded for `pid` (any recorded child when negative), removed
// from the table; false when there is none.
static bool take_recorded(int *pid, int *status_out) {
    if (*pid > 0) {
        char key[24];
        int len = key_text(key, *pid);
        SV **slot = hv_fetch(reaped_statuses, key, len, 0);
        if (!slot || !*slot || !SvOK(*slot)) return false;
        *status_out = static_cast<int>(SvIV(*slot));
        hv_delete(reaped_statuses, key, len, HV_DISCARD);
        return true;
    }
    hv_iterinit(reaped_statuses);
    HENT *entry = hv_iternext(reaped_statuses);
    if (!entry) return false;
    I32 len;
    char *key = hv_iterkey(entry, &len);
    *pid = atoi(key);
    *status_out = static_cast<int>(SvIV(hv_iterval(reaped_statuses, entry)));
    // the key lives in the entry: copy it before the entry goes
    char copy[24];
    int copy_len = len < 23 ? len : 23;
    memcpy(copy, key, copy_len);
    hv_iterinit(reaped_statuses);
    hv_delete(reaped_statuses, copy, copy_len, HV_DISCARD);
    return true;
}

int wait_for_pid(int pid, int *status_out, int flags) {
    bool process_group = pid == 0 || pid < -1;
    if (!process_group && take_recorded(&pid, status_out)) return pid;
    if (flags || process_group) {
        int status = -1;
        int result = waitpid(pid, &status, flags);
        *status_out = result > 0 ? status : -1;
        return result;
    }
    for (;;) {
        int status;
        int result = wait(&status);
        if (result < 0) {
            *status_out = -1;
            return result;
        }
        if (pid < 0 || result == pid) {
            *status_out = status;
            return result;
        }
        record_reaped(result, status);
    }
}

// ---------------------------------------------------------------- pipes

void reset_forked_child() {
    sv_setiv(GvSV(gv_fetch_name("$", GVL_MULTI, SVt_STR)), static_cast<IV>(getpid()));
    hv_clear(reaped_statuses);
    forget_pending_signals();
}

// The forking child of "-|" / "|-" carries on running the program.
static void become_forked_child() {
    reset_forked_child();
    fork_process = 0;
}

// A pipe to or from a child running `command` (the list first..last when
// the command is null; "-" runs nothing: the child carries on).
static FILE *open_pipe(const char *command, SV **first, SV **last, const char *mode) {
    bool runs_command = !command || strcmp(command, "-") != 0;
    bool reading = mode[0] == 'r';
    if (runs_command && tainting) {
        taint_env();
        taint_proper("Insecure %s%s", "EXEC");
    }
    int ends[2];
    // Buffered output would otherwise be written by both processes.
    fflush(nullptr);
    if (pipe(ends) < 0) return nullptr;
    int parent_end = reading ? ends[0] : ends[1];
    int child_end = reading ? ends[1] : ends[0];
    pid_t pid;
    while ((pid = fork()) < 0) {
        if (errno != EAGAIN) {
            close(parent_end);
            close(child_end);
            if (!runs_command) croak("Can't fork");
            return nullptr;
        }
        sleep(5);
    }
    if (pid == 0) {
        close(parent_end);
        int standard = reading ? 1 : 0;
        if (child_end != standard) {
            move_descriptor(child_end, standard);
            close(child_end);
        }
        if (runs_command) {
            for (int fd = max_system_fd + 1; fd <= highest_closed_fd; ++fd) close(fd);
            if (command)
                exec_command(command);
            else
                exec_argument_list(nullptr, first, last);
            _exit(1);
        }
        become_forked_child();
        return nullptr;
    }
    exec_free();
    close(child_end);
    int fd = parent_end;
    if (child_end < parent_end && move_descriptor(parent_end, child_end) == child_end) {
        close(parent_end);
        fd = child_end;
    }
    set_close_on_exec(fd);
    av_store(child_pids, fd, newSViv(pid));
    fork_process = pid;
    FILE *stream = fdopen(fd, mode);
    if (!stream) close(fd);
    return stream;
}

FILE *shell_popen(const char *command, const char *mode) { return open_pipe(command, nullptr, nullptr, mode); }

FILE *list_popen(SV **first, SV **last, const char *mode) { return open_pipe(nullptr, first, last, mode); }

int shell_pclose(FILE *stream) {
    int fd = fileno(stream);
    SV **slot = av_fetch(child_pids, fd, false);
    int pid = slot && *slot && SvOK(*slot) ? static_cast<int>(SvIV(*slot)) : 0;
    if (slot && *slot) sv_setsv(*slot, &sv_undef);
    close_stream(stream);
    struct sigaction ignore = {}, old_hup, old_int, old_quit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &old_hup);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    int status = -1;
    int result;
    do {
        result = wait_for_pid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result < 0 ? result : status;
}

// ---------------------------------------------------------------- exec

static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
static bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

static void exec_shell(const char *command) { execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr)); }

// Whether the command needs the shell; a final newline is dropped (end is
// moved before it) since a direct exec would take it as part of a word.
static bool needs_shell(const char *command, const char **end) {
    if (command[0] == '.' && is_space(command[1])) return true;
    if (strncmp(command, "exec", 4) == 0 && is_space(command[4])) return true;
    const char *s = command;
    while (is_alpha(*s)) ++s;
    if (*s == '=') return true;  // an environment assignment
    for (s = command; *s; ++s) {
        if (*s == ' ' || is_alpha(*s) || !strchr(shell_metacharacters, *s)) continue;
        if (*s == '\n' && !s[1]) break;
        return true;
    }
    *end = s;
    return false;
}

bool exec_command(const char *command) {
    while (is_space(*command)) ++command;
    const char *end = nullptr;
    if (needs_shell(command, &end)) {
        exec_shell(command);
        exec_free();
        return false;
    }
    size_t len = static_cast<size_t>(end - command);
    exec_free();
    exec_argv = alloc_array<char *>(len / 2 + 2);
    exec_command_copy = dup_string_n(command, len);
    char **word = exec_argv;
    for (char *s = exec_command_copy; *s;) {
        while (*s && is_space(*s)) ++s;
        if (*s) *word++ = s;
        while (*s && !is_space(*s)) ++s;
        if (*s) *s++ = 0;
    }
    *word = nullptr;
    if (exec_argv[0]) {
        execvp(exec_argv[0], exec_argv);
        if (errno == ENOEXEC) {
            exec_free();
            exec_shell(command);
            return false;
        }
        if (dowarn) warn("Can't exec \"%s\": %s", exec_argv[0], strerror(errno));
    }
    exec_free();
    return false;
}

bool exec_argument_list(SV *program, SV **first, SV **last) {
    if (last >= first) {
        if (tainting && (!*first || SvPV_nolen(*first)[0] != '/')) taint_env();
        exec_free();
        size_t count = static_cast<size_t>(last - first + 1);
        exec_argv = alloc_array<char *>(count + 1);
        for (size_t i = 0; i < count; ++i) {
            SV *sv = first[i];
            exec_argv[i] = sv ? SvPV_nolen(sv) : const_cast<char *>("");
        }
        exec_argv[count] = nullptr;
        const char *file = exec_argv[0];
        if (program && SvOK(program)) {
            STRLEN len;
            const char *name = SvPV(program, &len);
            if (len > 0) file = name;
        }
        execvp(file, exec_argv);
        if (dowarn) warn("Can't exec \"%s\": %s", exec_argv[0], strerror(errno));
    }
    exec_free();
    return false;
}
