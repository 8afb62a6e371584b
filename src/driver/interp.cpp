// The interpreter's state and lifecycle: allocate, construct, parse, run,
// destruct, free, and the exit path through the catch points.
#include "driver/interp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <unistd.h>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/callback.h"
#include "base/diag.h"
#include "driver/switches.h"
#include "base/stack_room.h"
#include "compiler/pad.h"
#include "frontend/source.h"
#include "io/handles.h"
#include "io/record_io.h"
#include "magic/taint.h"
#include "ops/string_ops.h"
#include "ops/transliterate.h"
#include "magic/mg.h"
#include "magic/signals_env.h"
#include "magic/predefined_vars.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "symbols/overload.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

void tie_init() VESK_LINK(tie_init);

// ---------------------------------------------------------------- state

catch_point *top_env = nullptr;

// The op being executed. Code that starts a run loop stores the entry op here before calling
// runops, and call_through puts its pseudo op here while a call starts.
OP *op = nullptr;
I32 runlevel = 0;
// Where an eval resumes after a die. Whoever takes it copies it to op and sets it back to null, so
// that a later jump with code 3 does not resume at a stale op; a null here on code 3 means there
// is nowhere to go on.
OP *restartop = nullptr;
int exit_status = 0;
bool tainted = false;
bool tainting = false;
bool dowarn = false;
STRLEN na = 0;

COP compiling_statement = {};
COP *cur_statement = &compiling_statement;
HV *main_package = nullptr;
HV *cur_package = nullptr;
HV *debugger_package = nullptr;
GV *inc_glob = nullptr;
GV *underscore_glob = nullptr;
GV *error_glob = nullptr;
GV *argv_glob = nullptr;
GV *env_glob = nullptr;
GV *stdin_glob = nullptr;
GV *last_read_glob = nullptr;
OP *main_tree = nullptr;
OP *main_entry = nullptr;
CV *main_cv = nullptr;
OP *eval_tree = nullptr;
AV *begin_blocks = nullptr;
AV *end_blocks = nullptr;
int eval_mode = 0;
SV *die_hook = nullptr;
SV *warn_hook = nullptr;
OP *cur_match = nullptr;
SV *line_buffer = nullptr;
SV *input_record_separator = nullptr;
SV *default_record_separator = nullptr;
const char *program_file_name = nullptr;
char **process_argv = nullptr;
int process_argc = 0;
char **process_environ = nullptr;
int real_uid = 0;
int effective_uid = 0;
int real_gid = 0;
int effective_gid = 0;
bool in_global_destruction = false;
// How much interp_destruct tears down: 0 stops once objects are destroyed, anything else also
// frees the symbol tables and values, and 2 or more also reports unbalanced stacks.
int teardown_level = 0;
char version_string[16] = {};
const char *os_name = nullptr;
SV **curpad = nullptr;
AV *child_pids = nullptr;
HV *reaped_statuses = nullptr;
char *e_temp_name = nullptr;
void *e_temp_stream = nullptr;
bool minus_c = false;

namespace {

// Only the identity of the handle last passed in. The interpreter's state is in the globals above,
// so switching handles does not switch state.
void *current_interp = nullptr;

// Makes an immortal hold a string and the number it reads as.
void set_immortal(SV *sv, const char *text, IV number) {
    sv_upgrade(sv, SVt_STRNUM);
    size_t len = strlen(text);
    SvPVX(sv) = dup_string_n(text, len);
    SvCUR(sv) = len;
    // The capacity counts one byte past the text: for "1", SvCUR is 1 and SvLEN is 2.
    SvLEN(sv) = len + 1;
    SvIVX(sv) = number;
    SvNVX(sv) = static_cast<NV>(number);
    // String, integer and float are all marked valid, so reading the value in one of these forms
    // needs no conversion that would write to it. The read-only mark comes last because the writes
    // above must happen first.
    sv->flags |= SVf_STR | SVf_STR_PRIV | SVf_INT | SVf_INT_PRIV | SVf_NUM | SVf_NUM_PRIV;
    SvREADONLY_on(sv);
}

void create_immortals_and_buffers() {
    line_buffer = new_sv(80);
    sv_upgrade(line_buffer, SVt_STRINT);
    SvREADONLY_on(&sv_undef);
    set_immortal(&sv_no, "", 0);
    set_immortal(&sv_yes, "1", 1);
    default_record_separator = newSVpv("\n", 1);
    // Both pointers name the same value, and the extra count lets each release its own reference.
    input_record_separator = sv_refcnt_inc(default_record_separator);
}

void read_credentials() {
    real_uid = static_cast<int>(getuid());
    effective_uid = static_cast<int>(geteuid());
    real_gid = static_cast<int>(getgid());
    effective_gid = static_cast<int>(getegid());
    // Running set-id turns tainting on: real uid 1000 with effective uid 0 does, while a real uid
    // of 0 does not. Nothing here turns it off again.
    if (real_uid != 0 && (real_uid != effective_uid || real_gid != effective_gid)) tainting = true;
}

// $/ takes the -0 value only after compilation: the lexer reads lines.
void finish_record_separators() {
    use_default_separator();
    sv_setsv(GvSV(gv_fetch_name("/", GVL_MULTI, SVt_STR)), input_record_separator);
}

void run_end_blocks_at_exit() {
    // An exit can strike while another package is current, so the blocks are put back in the main
    // one first.
    cur_package = main_package;
    if (end_blocks && av_len(end_blocks) >= 0) run_block_list(end_blocks);
}

// Compiles the program text; a failure ends the program through croak, so
// the END blocks compiled so far still run.
void compile_program() {
    if (compile_program_stream(program_stream, program_file_name) != 0 || syntax_errors != 0) {
        if (minus_c) croak("%s had compilation errors.\n", program_file_name);
        croak("Execution of %s aborted due to compilation errors.\n", program_file_name);
    }
}

}  // namespace

// ---------------------------------------------------------------- catch points

void jump_to_top_env(int code) {
    if (!top_env) {
        // nothing is listening (construction, or after the run): end here
        fflush(nullptr);
        exit(exit_status);
    }
    // Code 2 stands for an exit and 3 for a die. The jump lands in the innermost catch point,
    // which calls its body again with the code.
    throw jump_signal{code};
}

// Does not return: jump_to_top_env either throws or ends the process. Callers rely on this and put
// no return or break after it.
void interp_exit(int status) {
    exit_status = status & 0xFFFF;
    if (context_index >= 0) {
        // Unwinding stops at index 0 and the last context is popped by hand below. With
        // context_index at 2, this leaves 0 and the pop empties the stack; -1 means there was
        // nothing to unwind.
        if (context_index > 0) unwind_contexts(0);
        CONTEXT *cx = pop_context();
        cur_match = cx->saved_match;
        if (cx->type == CXt_SUB && cx->sub.framed)
            leave_scope(cx->sub.save_floor);  // a framed call opened no scope of its own
        else
            scope_leave();
    }
    jump_to_top_env(2);
}

// Nested run loops (callbacks, sort comparisons, overloaded operators, tie
// methods) recurse on the machine stack: a program recursing through them
// gets a fatal error while there is still room to report it.
void run_nested_loop(OP *start) {
    if (machine_stack_low()) croak("Nested calls too deep for the machine stack");
    I32 base_context = context_index;
    op = start;
    with_catch_point([&](int code) {
        if (code == 3) {
            // resume here only when the eval that caught the die is ours
            if (!restartop || context_index < base_context) throw jump_outward{3};
            op = restartop;
            restartop = nullptr;
        } else if (code != 0) {
            // An exit must reach the outer catch points, which run the END blocks.
            throw jump_outward{code};
        }
        if (op) runops();
    });
}

// ---------------------------------------------------------------- lifecycle

void *interp_alloc() {
    current_interp = nullptr;
    // One byte is enough, since the handle serves as a non-null token and holds no state.
    return alloc_bytes(1);
}

void interp_construct(void *handle) {
    if (!handle) return;
    current_interp = handle;
    keep_memory_reserve();
    if (!line_buffer) create_immortals_and_buffers();
    read_credentials();
    // The sum is 5.00201, printed with five decimals.
    snprintf(version_string, sizeof version_string, "%7.5f", 5.002 + 1 / 100000.0);
    gv_init_symbols();
    sv_destructor_hook = call_destructor;
    overload_init();
    predefined_vars_init();
    taint_init();
    signals_env_init();
    tie_init();
    io_init();
    init_string_magic();
    init_transliteration_magic();
    pad_init();
    child_pids = newAV();
    reaped_statuses = newHV();
    init_stacks();
    // This outermost scope spans compilation. interp_parse closes it and opens another for the
    // run, which interp_destruct closes.
    scope_enter();
}

// Returns 0 once the program is compiled, the exit status if it exited while compiling, 1 for a
// die that nothing caught, and 255 for a null handle.
int interp_parse(void *handle, extension_init_fn extension_init, int argc, char **argv, char **env) {
    if (!handle) return 255;
    current_interp = handle;
    process_argv = argv;
    process_argc = argc;
    process_environ = env ? env : environ;
    e_temp_name = nullptr;
    main_tree = nullptr;
    return with_catch_point([&](int code) -> int {
        switch (code) {
        case 2:
            run_end_blocks_at_exit();
            return exit_status;
        case 3:
            fputs("panic: top_env\n", stderr);
            return 1;
        }
        sv_setpvn(line_buffer, "", 0);
        create_main_package();
        int first_argument = parse_command_line(argc, argv);
        save_free_value(include_flags);
        if (extract_script) skip_to_script_line();
        pad_new_compile_cv();
        // Must follow pad_new_compile_cv, which sets up the sub that the main program is compiled
        // into.
        main_cv = compile_cv;
        if (extension_init) extension_init();
        create_standard_handles();
        os_name = "linux";
        // The window starts one slot before the first program argument. With argc 4 and
        // first_argument 2, it is 3 entries starting at argv[1].
        init_program_symbols(argc - first_argument + 1, argv + first_argument - 1, env);
        compile_program();
        cur_statement->st_line = 0;
        cur_package = main_package;
        use_preprocessor = false;
        finish_record_separators();
        if (dump_after_compile) kill(getpid(), SIGABRT);
        if (dowarn) gv_check(main_package);
        // Ends what compilation saved and its temporaries, then gives the run a fresh scope.
        scope_leave();
        temps_free();
        scope_enter();
        // interp_run prefers restartop to main_entry, so a leftover value would start the program
        // in the wrong place.
        restartop = nullptr;
        return 0;
    });
}

// A normal finish also goes through an exit: interp_exit(0) at the end throws code 2 back to this
// same catch point, whose second pass runs the END blocks and returns exit_status.
int interp_run(void *handle) {
    if (!handle) return 255;
    current_interp = handle;
    return with_catch_point([&](int code) -> int {
        switch (code) {
        case 2:
            run_end_blocks_at_exit();
            temps_free();
            return exit_status;
        case 3:
            if (!restartop) {
                fputs("panic: restartop\n", stderr);
                temps_free();
                return 1;
            }
            // The die may have come from a callback running on a stack of its own, while the op to
            // resume belongs to the primary one.
            if (active_stack != primary_stack) switch_stack(primary_stack);
            break;
        default:
            if (minus_c) {
                fprintf(stderr, "%s syntax OK\n", program_file_name);
                // Jumps away, so under minus_c the main program does not start.
                interp_exit(0);
            }
            break;
        }
        if (restartop) {
            op = restartop;
            restartop = nullptr;
            runops();
        } else if (main_entry) {
            op = main_entry;
            runops();
        }
        interp_exit(0);
    });
}

void interp_destruct(void *handle) {
    if (!handle) return;
    current_interp = handle;
    int level = teardown_level;
    if (scope_index > 0) scope_leave();
    temps_free();
    if (live_objects != 0) {
        // Set before destructors run. Objects go first, while main_package and the subs in it
        // still exist.
        in_global_destruction = true;
        sv_destroy_objects();
    }
    if (level == 0) return;
    sv_free(main_package);
    main_package = nullptr;
    temps_free();
    if (level >= 2) {
        if (scope_index) warn("Unbalanced scopes: %d more ENTERs than LEAVEs\n", scope_index);
        if (save_index) warn("Unbalanced saves: %d more saves than restores\n", save_index);
        // An empty temps or context stack has index -1, hence the + 1: an index of 2 reports 3
        // entries.
        if (temps_boundary != -1) warn("Unbalanced tmps: %d more allocs than frees\n", temps_boundary + 1);
        if (context_index != -1) warn("Unbalanced context: %d more PUSHes than POPs\n", context_index + 1);
    }
    // Freeing one value can release others, so passes repeat until one frees nothing. Counts of
    // 10, 4 and 4 end with a warning about 4 leaked values.
    while (live_values != 0) {
        I32 before = live_values;
        sv_free_everything();
        if (live_values == before) {
            warn("Scalars leaked: %d\n", live_values);
            break;
        }
    }
    sv_free_arenas();
}

void interp_free(void *handle) {
    if (handle == current_interp) current_interp = nullptr;
    free_bytes(handle);
}

// ---------------------------------------------------------------- BEGIN and END blocks

namespace {

enum class block_outcome { next, failed, exited_zero, exited_nonzero };

const char *block_failure_text(AV *list) {
    return list == begin_blocks ? "BEGIN failed--compilation aborted" : "END failed--cleanup aborted";
}

// Running a block moves cur_statement, so errors raised afterwards would name a line in the block
// rather than the place being compiled.
void restore_statement(U16 line) {
    cur_statement = &compiling_statement;
    compiling_statement.st_line = line;
}

// Runs one block with errors trapped; what happened decides how the list
// goes on, which is acted on outside the block's catch point.
block_outcome run_one_block(CV *block) {
    return with_catch_point([&](int code) -> block_outcome {
        switch (code) {
        case 0: {
            // call_value takes its base from the top mark, so one is needed even without
            // arguments.
            push_mark();
            call_value(block, CALL_EVAL | CALL_DISCARD);
            STRLEN len = 0;
            SV *error = GvSV(error_glob);
            if (SvOK(error)) SvPV(error, &len);
            // CALL_EVAL empties $@ when the block succeeds, so a non-empty text means that it
            // died.
            return len ? block_outcome::failed : block_outcome::next;
        }
        case 2:
            cur_package = main_package;
            // An exit(0) in the block passes through call_value's trap and arrives here, whereas a
            // nonzero one is turned into a croak there. The nested call may walk the very list its
            // caller is walking, which works because blocks leave the list before they run.
            if (end_blocks && av_len(end_blocks) >= 0) run_block_list(end_blocks);
            temps_free();
            return exit_status == 0 ? block_outcome::exited_zero : block_outcome::exited_nonzero;
        default:
            // The die belongs to an eval further out, so it is passed on.
            if (restartop) throw jump_outward{3};
            fputs("panic: restartop\n", stderr);
            temps_free();
            return block_outcome::next;
        }
    });
}

}  // namespace

void run_block_list(AV *list) {
    // Taken before the first block runs, since the blocks change cur_statement.
    U16 line = cur_statement ? cur_statement->st_line : 0;
    while (av_len(list) >= 0) {
        // Removed before it runs, so a block that dies or exits is not run a second time when the
        // list is walked again.
        CV *block = av_shift(list);
        save_free_value(block);
        switch (run_one_block(block)) {
        case block_outcome::next: break;
        case block_outcome::failed: {
            restore_statement(line);
            SV *error = GvSV(error_glob);
            sv_catpv(error, block_failure_text(list));
            croak("%s", SvPV_nolen(error));
        }
        case block_outcome::exited_zero:
            restore_statement(line);
            // Does not return, so control does not fall into the next case.
            interp_exit(0);
        case block_outcome::exited_nonzero:
            restore_statement(line);
            croak("%s", block_failure_text(list));
        }
    }
}
