// The interpreter: its process-wide state, its lifecycle and the catch
// points through which fatal errors and exit travel back to the driver.
#pragma once

#include "base/link.h"

// ---------------------------------------------------------------- catch points
// A catch point is a live frame that receives jumps: code 2 (exit requested)
// and code 3 (a die caught by an eval, resume at restartop; or a goto leaving
// for an outer run level).  Jumps are C++ exceptions of one type that does not
// derive from std::exception, so nothing but a catch point catches them.

struct jump_signal {
    int code;
};
// Thrown by a catch point's handler to pass a jump on to the next outer
// catch point: caught by with_catch_point, which unlinks itself and raises
// the code again from outside its try block.
struct jump_outward {
    int code;
};

struct catch_point {
    catch_point *prev;
};
extern catch_point *top_env VESK_LINK(top_env);

// Raises `code` at the innermost catch point.  With none live (during
// construction, or after the run), the standard handles are flushed and the
// process exits with exit_status.
[[noreturn]] void jump_to_top_env(int code) VESK_LINK(jump_to_top_env);

// Links a catch point for the life of the object.
class catch_point_link {
public:
    catch_point_link() { point_.prev = top_env; top_env = &point_; }
    ~catch_point_link() { top_env = point_.prev; }
    catch_point_link(const catch_point_link &) = delete;
    catch_point_link &operator=(const catch_point_link &) = delete;
private:
    catch_point point_;
};

// Establishes a catch point and calls handle(code): first with 0, then again
// with the code of every jump that reaches this point, including jumps raised
// while handle() deals with an earlier one (as re-entering a setjmp would).
// handle() passes a jump outward by throwing jump_outward.
template <class Handler>
auto with_catch_point(Handler &&handle) -> decltype(handle(0)) {
    int code = 0;
    int outward = -1;
    {
        catch_point_link link;
        for (;;) {
            try {
                return handle(code);
            } catch (const jump_signal &j) {
                code = j.code;
            } catch (const jump_outward &j) {
                outward = j.code;
                break;
            }
        }
    }
    jump_to_top_env(outward);
}

// ---------------------------------------------------------------- state

extern OP *op VESK_LINK(op);
extern I32 runlevel VESK_LINK(runlevel);
extern OP *restartop VESK_LINK(restartop);
extern int exit_status VESK_LINK(exit_status);
extern bool tainted VESK_LINK(tainted);
extern bool tainting VESK_LINK(tainting);
extern bool dowarn VESK_LINK(dowarn);
extern void *watchaddr VESK_LINK(watchaddr);
extern void *watchok VESK_LINK(watchok);
extern STRLEN na VESK_LINK(na);

extern COP *cur_statement VESK_LINK(cur_statement);
extern COP compiling_statement VESK_LINK(compiling_statement);
extern HV *main_package VESK_LINK(main_package);
extern HV *cur_package VESK_LINK(cur_package);
extern HV *debugger_package VESK_LINK(debugger_package);
extern GV *inc_glob VESK_LINK(inc_glob);
extern GV *underscore_glob VESK_LINK(underscore_glob);
extern GV *error_glob VESK_LINK(error_glob);
extern GV *argv_glob VESK_LINK(argv_glob);
extern GV *env_glob VESK_LINK(env_glob);
extern GV *stdin_glob VESK_LINK(stdin_glob);
// The glob last read from (any value a read popped; null once it is freed).
extern GV *last_read_glob VESK_LINK(last_read_glob);
extern OP *main_tree VESK_LINK(main_tree);
extern OP *main_entry VESK_LINK(main_entry);
extern CV *main_cv VESK_LINK(main_cv);
extern OP *eval_tree VESK_LINK(eval_tree);
extern AV *begin_blocks VESK_LINK(begin_blocks);
extern AV *end_blocks VESK_LINK(end_blocks);
extern int eval_mode VESK_LINK(eval_mode);
extern SV *die_hook VESK_LINK(die_hook);
extern SV *warn_hook VESK_LINK(warn_hook);
extern OP *cur_match VESK_LINK(cur_match);
extern SV *line_buffer VESK_LINK(line_buffer);
extern SV *input_record_separator VESK_LINK(input_record_separator);
extern SV *default_record_separator VESK_LINK(default_record_separator);
extern const char *program_file_name VESK_LINK(program_file_name);
extern char **process_argv VESK_LINK(process_argv);
extern int process_argc VESK_LINK(process_argc);
extern char **process_environ VESK_LINK(process_environ);
extern int real_uid VESK_LINK(real_uid);
extern int effective_uid VESK_LINK(effective_uid);
extern int real_gid VESK_LINK(real_gid);
extern int effective_gid VESK_LINK(effective_gid);
extern bool in_global_destruction VESK_LINK(in_global_destruction);
extern int teardown_level VESK_LINK(teardown_level);
extern char version_string[16] VESK_LINK(version_string);
extern const char *os_name VESK_LINK(os_name);
extern SV **curpad VESK_LINK(curpad);
extern AV *child_pids VESK_LINK(child_pids);
extern HV *reaped_statuses VESK_LINK(reaped_statuses);
extern char *e_temp_name VESK_LINK(e_temp_name);
extern void *e_temp_stream VESK_LINK(e_temp_stream);  // FILE *
extern bool minus_c VESK_LINK(minus_c);

// ---------------------------------------------------------------- lifecycle

typedef void (*extension_init_fn)();

void *interp_alloc() VESK_LINK(interp_alloc);
void interp_construct(void *handle) VESK_LINK(interp_construct);
int interp_parse(void *handle, extension_init_fn extension_init, int argc, char **argv, char **env)
    VESK_LINK(interp_parse);
int interp_run(void *handle) VESK_LINK(interp_run);
void interp_destruct(void *handle) VESK_LINK(interp_destruct);
void interp_free(void *handle) VESK_LINK(interp_free);
[[noreturn]] void interp_exit(int status) VESK_LINK(interp_exit);
int runops() VESK_LINK(runops);
// Runs a nested loop from `start` (a sort comparison, a callback) with a
// catch point of its own: a die caught by an eval inside the nested code
// resumes inside it; anything else travels outward.
void run_nested_loop(OP *start) VESK_LINK(run_nested_loop);
void run_block_list(AV *list) VESK_LINK(run_block_list);
void init_program_symbols(int argc, char **argv, char **env) VESK_LINK(init_program_symbols);
// Package main with its core globs; the standard handles, made by the I/O
// layer (parse steps).
void create_main_package() VESK_LINK(create_main_package);
void create_standard_handles() VESK_LINK(create_standard_handles);
// The time the program started ($^T).
extern IV start_time VESK_LINK(start_time);
