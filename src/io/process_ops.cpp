// system, exec, backticks, fork, wait and waitpid; time, sleep, alarm,
// times, gmtime and localtime; the user and group database; the process
// group, priority and login queries.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/argv.h"
#include "io/handle_access.h"
#include "io/process.h"
#include "runtime/pp.h"
#include "magic/taint.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

SV *mortal_int(IV i) { return sv_2mortal(newSViv(i)); }
SV *mortal_text(const char *text) {
    SV *sv = sv_newmortal();
    sv_setpv(sv, text ? text : "");
    return sv;
}

// Leaves one value: the op's target set to an integer.
OP *finish_with_integer(SV **mark, IV value) {
    SV *target = op_target();
    sv_setiv(target, value);
    stack_sp = mark;
    push_with_room(target);
    return op->o_next;
}

pid_t fork_retrying() {
    pid_t pid;
    while ((pid = fork()) < 0 && errno == EAGAIN) sleep(5);
    return pid;
}

// Waits for `pid` with SIGINT and SIGQUIT ignored, as a shell would.
int wait_ignoring_interrupts(pid_t pid, int *status) {
    struct sigaction ignore = {}, saved_int, saved_quit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &saved_int);
    sigaction(SIGQUIT, &ignore, &saved_quit);
    int result;
    do {
        result = wait_for_pid(pid, status, 0);
    } while (result == -1 && errno == EINTR);
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    return result;
}

// A single command string for the shell: its taint and the environment.
void check_command(const char *name, SV *command) {
    if (!tainting) return;
    SvPV_nolen(command);
    taint_env();
    taint_operands(name, &command, &command);
}

// What the child of system or exec runs.
void run_command(SV *program, SV **first, SV **last) {
    if (program) exec_argument_list(program, first, last);
    else if (first == last) exec_command(SvPV_nolen(*first));
    else exec_argument_list(nullptr, first, last);
}

}  // namespace

OP *pp_system() {
    SV **mark = pop_mark_slot();
    SV *program = nullptr;
    SV **first = mark + 1;
    if (op->o_flags & OPF_EXTRA_OPERAND) program = *first++;
    if (!program && first == stack_sp) check_command("system", *first);
    fflush(nullptr);  // nothing buffered is written twice
    pid_t pid = fork_retrying();
    if (pid < 0) return finish_with_integer(mark, -1);
    if (pid == 0) {
        run_command(program, first, stack_sp);
        _exit(-1);
    }
    int status = 0;
    int result = wait_ignoring_interrupts(pid, &status);
    exit_status = result < 0 ? -1 : (status & 0xFFFF);
    exec_free();
    return finish_with_integer(mark, result < 0 ? -1 : (status & 0xFFFF));
}

OP *pp_exec() {
    SV **mark = pop_mark_slot();
    SV *program = nullptr;
    SV **first = mark + 1;
    if (op->o_flags & OPF_EXTRA_OPERAND) program = *first++;
    fflush(nullptr);
    bool ran;
    if (program || first < stack_sp) {
        inplace_edit_before_exec();
        ran = exec_argument_list(program, first, stack_sp);
    } else {
        check_command("exec", *first);
        SV *copy = sv_2mortal(newSVsv(*first));
        inplace_edit_before_exec();
        ran = exec_command(SvPV_nolen(copy));
    }
    inplace_edit_after_failed_exec();
    return finish_with_integer(mark, ran ? 1 : 0);
}

OP *pp_backtick() {
    const char *command = SvPV_nolen(*stack_sp);
    taint_operands("``", stack_sp, stack_sp);
    FILE *fp = shell_popen(command, "r");
    bool list = op_in_list_context();
    --stack_sp;
    if (!fp) {
        exit_status = -1;
        if (!list) push_with_room(&sv_undef);
        return op->o_next;
    }
    if (list) {
        for (;;) {
            SV *record = sv_2mortal(new_sv(80));
            if (!sv_gets(record, fp, 0)) break;
            if (SvLEN(record) - SvCUR(record) > 20) {
                SvPVX(record) = static_cast<char *>(realloc_bytes(SvPVX(record), SvCUR(record) + 1));
                SvLEN(record) = SvCUR(record) + 1;
            }
            push_with_room(record);
        }
    } else {
        SV *target = op_target();
        sv_setpvn(target, "", 0);
        while (sv_gets(target, fp, SvCUR(target))) {
        }
        push_with_room(target);
    }
    exit_status = shell_pclose(fp) & 0xFFFF;
    return op->o_next;
}

OP *pp_wait() {
    SV **mark = stack_sp;
    int status = 0;
    pid_t pid = wait_for_pid(-1, &status, 0);
    if (pid > 0) exit_status = status & 0xFFFF;
    return finish_with_integer(mark, pid);
}

OP *pp_waitpid() {
    int flags = static_cast<int>(SvIV(pop_value()));
    int pid = static_cast<int>(SvIV(pop_value()));
    SV **mark = stack_sp;
    int status = 0;
    int result = wait_for_pid(pid, &status, flags);
    if (result > 0) exit_status = status & 0xFFFF;
    return finish_with_integer(mark, result);
}

// ---------------------------------------------------------------- time

OP *pp_time() { return finish_with_integer(stack_sp, static_cast<IV>(::time(nullptr))); }

OP *pp_sleep() {
    bool has_operand = op->o_flags & OPF_CHILDREN;
    time_t start = ::time(nullptr);
    if (has_operand) sleep(static_cast<unsigned>(SvIV(pop_value())));
    else pause();
    return finish_with_integer(stack_sp, static_cast<IV>(::time(nullptr) - start));
}

static OP *broken_down_time(bool universal) {
    time_t when = (op->o_flags & OPF_CHILDREN) ? static_cast<time_t>(static_cast<int32_t>(SvIV(pop_value())))
                                              : ::time(nullptr);
    struct tm parts;
    // localtime_r reads TZ only once; the program may have changed $ENV{TZ}
    if (!universal) tzset();
    bool ok = universal ? gmtime_r(&when, &parts) != nullptr : localtime_r(&when, &parts) != nullptr;
    bool list = op_in_list_context();
    if (!ok) {
        if (!list) push_with_room(&sv_undef);
        return op->o_next;
    }
    if (!list) {
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char text[64];
        snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[parts.tm_wday], months[parts.tm_mon],
                 parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
        SV *target = op_target();
        sv_setpv(target, text);
        push_with_room(target);
        return op->o_next;
    }
    const int fields[] = {parts.tm_sec,  parts.tm_min,  parts.tm_hour, parts.tm_mday, parts.tm_mon,
                          parts.tm_year, parts.tm_wday, parts.tm_yday, parts.tm_isdst};
    extend_stack(9);
    for (int field : fields) push_value(mortal_int(field));
    return op->o_next;
}

OP *pp_gmtime() { return broken_down_time(true); }
OP *pp_localtime() { return broken_down_time(false); }

// ---------------------------------------------------------------- user and group database

namespace {

OP *push_user(const passwd *pw, bool by_name) {
    if (!op_in_list_context()) {
        if (!pw) push_with_room(&sv_undef);
        else if (by_name) push_with_room(mortal_int(pw->pw_uid));
        else push_with_room(mortal_text(pw->pw_name));
        return op->o_next;
    }
    if (!pw) return op->o_next;
    extend_stack(9);
    push_value(mortal_text(pw->pw_name));
    push_value(mortal_text(pw->pw_passwd));
    push_value(mortal_int(pw->pw_uid));
    push_value(mortal_int(pw->pw_gid));
    push_value(mortal_text(""));
    push_value(mortal_text(""));
    push_value(mortal_text(pw->pw_gecos));
    push_value(mortal_text(pw->pw_dir));
    push_value(mortal_text(pw->pw_shell));
    return op->o_next;
}

OP *push_group(const group *gr, bool by_name) {
    if (!op_in_list_context()) {
        if (!gr) push_with_room(&sv_undef);
        else if (by_name) push_with_room(mortal_int(gr->gr_gid));
        else push_with_room(mortal_text(gr->gr_name));
        return op->o_next;
    }
    if (!gr) return op->o_next;
    SV *members = mortal_text("");
    for (char **m = gr->gr_mem; m && *m; ++m) {
        if (m != gr->gr_mem) sv_catpv(members, " ");
        sv_catpv(members, *m);
    }
    extend_stack(4);
    push_value(mortal_text(gr->gr_name));
    push_value(mortal_text(gr->gr_passwd));
    push_value(mortal_int(gr->gr_gid));
    push_value(members);
    return op->o_next;
}

}  // namespace

OP *pp_gpwnam() { return push_user(getpwnam(SvPV_nolen(pop_value())), true); }
OP *pp_gpwuid() { return push_user(getpwuid(static_cast<uid_t>(SvIV(pop_value()))), false); }
OP *pp_gpwent() { return push_user(getpwent(), false); }
OP *pp_spwent() {
    setpwent();
    push_with_room(&sv_yes);
    return op->o_next;
}
OP *pp_epwent() {
    endpwent();
    push_with_room(&sv_yes);
    return op->o_next;
}
OP *pp_ggrnam() { return push_group(getgrnam(SvPV_nolen(pop_value())), true); }
OP *pp_ggrgid() { return push_group(getgrgid(static_cast<gid_t>(SvIV(pop_value()))), false); }
OP *pp_ggrent() { return push_group(getgrent(), false); }
OP *pp_sgrent() {
    setgrent();
    push_with_room(&sv_yes);
    return op->o_next;
}
OP *pp_egrent() {
    endgrent();
    push_with_room(&sv_yes);
    return op->o_next;
}

// ---------------------------------------------------------------- process control

OP *pp_fork() {
    // buffered output would otherwise be written by both processes
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    if (pid == 0) reset_forked_child();
    return finish_with_integer(stack_sp, pid);
}

OP *pp_getppid() { return finish_with_integer(stack_sp, getppid()); }

OP *pp_getpgrp() {
    pid_t pid = op_arg_count() > 0 ? static_cast<pid_t>(SvIV(pop_value())) : 0;
    return finish_with_integer(stack_sp, getpgid(pid));
}

OP *pp_setpgrp() {
    taint_operands("setpgrp", stack_sp - op_arg_count() + 1, stack_sp);
    pid_t group = op_arg_count() > 1 ? static_cast<pid_t>(SvIV(pop_value())) : 0;
    pid_t pid = op_arg_count() > 0 ? static_cast<pid_t>(SvIV(pop_value())) : 0;
    return finish_with_integer(stack_sp, setpgid(pid, group) == 0 ? 1 : 0);
}

// A niceness can be -1, so only errno tells a failure apart.
OP *pp_getpriority() {
    id_t who = static_cast<id_t>(SvIV(pop_value()));
    int which = static_cast<int>(SvIV(pop_value()));
    errno = 0;
    int priority = getpriority(static_cast<__priority_which_t>(which), who);
    if (priority == -1 && errno != 0) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    return finish_with_integer(stack_sp, priority);
}

OP *pp_setpriority() {
    taint_operands("setpriority", stack_sp - 2, stack_sp);
    int priority = static_cast<int>(SvIV(pop_value()));
    id_t who = static_cast<id_t>(SvIV(pop_value()));
    int which = static_cast<int>(SvIV(pop_value()));
    return finish_with_integer(stack_sp,
                               setpriority(static_cast<__priority_which_t>(which), who, priority) == 0 ? 1 : 0);
}

OP *pp_getlogin() {
    const char *name = getlogin();
    if (!name) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    SV *target = op_target();
    sv_setpv(target, name);
    push_with_room(target);
    return op->o_next;
}

// The user and system times of the process and of its waited-for
// children, in seconds; the user time alone in scalar context.
OP *pp_tms() {
    struct tms usage;
    if (times(&usage) == static_cast<clock_t>(-1)) {
        if (!op_in_list_context()) push_with_room(&sv_undef);
        return op->o_next;
    }
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const clock_t fields[] = {usage.tms_utime, usage.tms_stime, usage.tms_cutime, usage.tms_cstime};
    if (!op_in_list_context()) {
        push_with_room(sv_2mortal(newSVnv(static_cast<NV>(fields[0]) / ticks)));
        return op->o_next;
    }
    extend_stack(4);
    for (clock_t field : fields) push_value(sv_2mortal(newSVnv(static_cast<NV>(field) / ticks)));
    return op->o_next;
}

// The signal reaches $SIG{ALRM} through the deferred signals, at the next
// statement boundary; a blocking call it interrupts fails with EINTR.
OP *pp_alarm() {
    IV seconds = SvIV(pop_value());
    if (seconds < 0) seconds = 0;
    return finish_with_integer(stack_sp, alarm(static_cast<unsigned>(seconds)));
}

OP *pp_syscall() { return die_op("The %s function is unimplemented", "syscall"); }
