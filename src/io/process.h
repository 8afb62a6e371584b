// Child processes: pipes to and from shell commands, running a command
// line (directly or through /bin/sh), waiting for children and keeping the
// statuses of children reaped while another one was awaited.
//
// The table of pipe children is child_pids (indexed by the parent's
// descriptor) and the reaped statuses are reaped_statuses (keyed by the
// decimal process id); both are created at interpreter construction.
#pragma once

#include <cstdio>

#include "base/link.h"

// The process id recorded by the last piped open: 1 after a plain open,
// 0 in the child of a forking open ("-|" or "|-").
extern int fork_process VESK_LINK(fork_process);
// $^F: descriptors above it are closed on exec and closed in a pipe child.
extern int max_system_fd VESK_LINK(max_system_fd);

// A stream on a pipe to `command`'s standard input (mode "w") or from its
// standard output (mode "r"); null on failure.  The command "-" forks
// without running anything: the child gets null and fork_process 0.
FILE *shell_popen(const char *command, const char *mode) VESK_LINK(shell_popen);
// The same for a command given as a list of values: the program is run
// directly, its arguments never seen by a shell.
FILE *list_popen(SV **first, SV **last, const char *mode) VESK_LINK(list_popen);
// Closes a pipe stream and waits for its child; the wait status, or the
// negative wait result when the wait failed.
int shell_pclose(FILE *stream) VESK_LINK(shell_pclose);

// In a new child that goes on running the program: $$ becomes its own
// process id; the parent's reaped statuses and pending signals are
// forgotten.
void reset_forked_child() VESK_LINK(reset_forked_child);

// Waits for child `pid` (any child when -1), taking a status recorded
// earlier when there is one.  With `flags` (WNOHANG, WUNTRACED), or for a
// process group (0 or below -1), waitpid is asked directly; WNOHANG with
// nothing to report gives 0.
int wait_for_pid(int pid, int *status_out, int flags) VESK_LINK(wait_for_pid);
void record_reaped(int pid, int status) VESK_LINK(record_reaped);

// Replace the process by a command: one string (split into words when it
// holds no shell metacharacter, else given to /bin/sh -c), or a list of
// values (`program` overrides the file run when non-null and non-empty).
// They return only on failure, with false.
bool exec_command(const char *command) VESK_LINK(exec_command);
bool exec_argument_list(SV *program, SV **first, SV **last) VESK_LINK(exec_argument_list);
// Frees what the last exec attempt built.
void exec_free() VESK_LINK(exec_free);

// dup2 built from dup: closes `to`, then duplicates `from` until the copy
// lands on `to`; the copy's number, or -1.
int move_descriptor(int from, int to) VESK_LINK(move_descriptor);
// Marks a descriptor close-on-exec when it is above $^F.
void set_close_on_exec(int fd) VESK_LINK(set_close_on_exec);
