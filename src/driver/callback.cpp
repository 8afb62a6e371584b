// The callback interface: native code calling subs, methods and string
// evals through a pseudo operation that stands in for `op` while the call
// starts, so the ordinary entersub / entereval run unchanged.
#include "driver/callback.h"

#include <cstring>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

// ---------------------------------------------------------------- by name

SV *get_scalar(const char *name, bool create) {
    GV *gv = gv_fetch_name(name, create ? GVL_CREATE : 0, SVt_STR);
    return gv ? GvSV(gv) : nullptr;
}

AV *get_array(const char *name, bool create) {
    GV *gv = gv_fetch_name(name, create ? GVL_CREATE : 0, SVt_ARRAY);
    if (!gv) return nullptr;
    return create ? GvAV(gv_AVadd(gv)) : GvAV(gv);
}

HV *get_hash(const char *name, bool create) {
    GV *gv = gv_fetch_name(name, create ? GVL_CREATE : 0, SVt_HASH);
    if (!gv) return nullptr;
    return create ? GvHV(gv_HVadd(gv)) : GvHV(gv);
}

CV *get_code(const char *name, bool create) {
    GV *gv = gv_fetch_name(name, create ? GVL_CREATE : 0, SVt_CODE);
    if (!gv) return nullptr;
    if (!GvCV(gv) && create) return declare_stub_sub(gv);
    return GvCV(gv);
}

void magic_name(const char *symbol, const char *name, I32 length) {
    GV *gv = gv_fetch_name(symbol, GVL_MULTI, SVt_STR);
    sv_magic(GvSV(gv), gv, 0, name, length);
}

// ---------------------------------------------------------------- calls

namespace {

void set_error_empty() { sv_setpvn(GvSV(error_glob), "", 0); }

void prepare_pseudo_op(op_logical &pseudo, I32 flags, U16 type) {
    pseudo = {};
    pseudo.o_type = type;
    pseudo.o_flags = OPF_CTX_KNOWN;
    if (flags & CALL_LIST) pseudo.o_flags |= OPF_CTX_LIST;
    if (!(flags & CALL_NOARGS)) pseudo.o_flags |= OPF_EXTRA_OPERAND;
}

// The eval context a trapped call sits in, as entertry would push it.
void push_trap_context(op_logical &pseudo, I32 flags) {
    pseudo.o_other = &pseudo;
    I32 mark = pop_mark();
    U8 want = op_call_want(&pseudo);
    scope_enter();
    save_temps();
    push_return(pseudo.o_next);
    CONTEXT *cx = push_context(CXt_EVAL, stack_sp, want);
    cx->eval.saved_eval_mode = eval_mode;
    cx->eval.entry_op_type = pseudo.o_type;
    cx->eval.required_name = nullptr;
    cx->eval.saved_eval_tree = eval_tree;
    cx->eval.eval_text = nullptr;
    eval_tree = &pseudo;
    if (flags & CALL_KEEP_ERROR)
        eval_mode |= 4;
    else
        set_error_empty();
    eval_mode |= 1;
    // the mark goes back so that entersub sees the arguments
    ++markstack_ptr;
    *markstack_ptr = mark;
}

// Runs the call once `op` is the pseudo op; `start` is entersub or entereval.
void run_started_call(op_logical &pseudo, run_fn start) {
    if (op == &pseudo) op = start();
    if (op) run_nested_loop(op);
}

enum class trap_outcome { returned, died, exited };

// A jump reaching a trapped call's own catch point.  A die caught by an eval
// inside the call resumes there (nullopt); the call's own eval ends it.
bool resume_after_jump(int code, I32 base_mark, I32 flags, I32 &count, trap_outcome &outcome) {
    if (code == 2) {
        cur_package = main_package;
        temps_free();
        if (exit_status == 0) throw jump_outward{2};  // exit(0) ends the program
        outcome = trap_outcome::exited;
        return false;
    }
    if (restartop) {
        op = restartop;
        restartop = nullptr;
        return true;
    }
    // the die unwound this call's own eval, whose return op is null
    stack_sp = stack_base + base_mark;
    if (flags & CALL_LIST) {
        count = 0;
    } else {
        extend_stack(1);
        *++stack_sp = &sv_undef;
        count = 1;
    }
    outcome = trap_outcome::died;
    return false;
}

I32 finish_call(I32 base_mark, I32 base_scope, I32 flags, bool own_context, I32 count) {
    if (own_context && scope_index > base_scope) {
        CONTEXT *cx = pop_context();
        pop_return();
        cur_match = cx->saved_match;
        scope_leave();
    }
    if (flags & CALL_DISCARD) {
        stack_sp = stack_base + base_mark;
        temps_free();
        scope_leave();
        return 0;
    }
    return count;
}

// `base_mark` is where the call's results start: the caller's mark for a
// call, the current stack height for a string evaluation (which has no
// mark of its own: cutting back to an older one would drop values of the
// caller, or move the stack pointer below them).
I32 call_through(SV *sv, I32 flags, U16 type, run_fn start, bool trap, I32 base_mark) {
    if (flags & CALL_DISCARD) {
        scope_enter();
        save_temps();
    }
    // The pseudo op lives in this frame: `op` is put back as soon as the
    // call returns or is unwound.  (Deferring that to the end of the
    // caller's scope would make a block's exit resume at an op that already
    // ran.)
    OP *caller_op = op;
    struct restore_op {
        OP *saved;
        ~restore_op() { op = saved; }
    } restore{caller_op};
    op_logical pseudo;
    prepare_pseudo_op(pseudo, flags, type);
    op = &pseudo;
    extend_stack(1);
    *++stack_sp = sv;
    bool own_context = trap && type == OP_ENTERSUB;
    I32 base_scope = scope_index;
    if (own_context) push_trap_context(pseudo, flags);
    I32 count = 0;
    if (!trap) {
        run_started_call(pseudo, start);
        count = static_cast<I32>(stack_sp - (stack_base + base_mark));
        return finish_call(base_mark, base_scope, flags, false, count);
    }
    trap_outcome outcome = with_catch_point([&](int code) -> trap_outcome {
        trap_outcome result = trap_outcome::returned;
        if (code != 0 && !resume_after_jump(code, base_mark, flags, count, result)) return result;
        run_started_call(pseudo, start);
        return trap_outcome::returned;
    });
    // raised here, outside the call's catch point, so it reaches the caller's
    if (outcome == trap_outcome::exited) croak("Callback called exit");
    if (outcome == trap_outcome::returned) {
        count = static_cast<I32>(stack_sp - (stack_base + base_mark));
        if ((flags & CALL_EVAL) && !(flags & CALL_KEEP_ERROR)) set_error_empty();
    }
    return finish_call(base_mark, base_scope, flags, own_context, count);
}

}  // namespace

I32 call_value(SV *sv, I32 flags) {
    return call_through(sv, flags, OP_ENTERSUB, op_run[OP_ENTERSUB], flags & CALL_EVAL, top_mark());
}

I32 call_name(const char *name, I32 flags) { return call_value(get_code(name, true), flags); }

I32 call_with_argv(const char *name, I32 flags, char **argv) {
    push_mark();
    for (; argv && *argv; ++argv) {
        extend_stack(1);
        *++stack_sp = sv_2mortal(newSVpv(*argv, 0));
    }
    return call_name(name, flags);
}

I32 call_named_method(const char *name, I32 flags) {
    op_base zeroed = {};
    if (!op) op = &zeroed;
    extend_stack(1);
    *++stack_sp = sv_2mortal(newSVpv(name, 0));
    OP *next = op_run[OP_METHOD]();
    if (next != op->o_next) {
        // the lookup failed: its die_op result names where the eval resumes
        restartop = next;
        jump_to_top_env(3);
    }
    SV *method = *stack_sp--;
    if (op == &zeroed) op = nullptr;
    return call_value(method, flags);
}

I32 eval_value(SV *sv, I32 flags) {
    return call_through(sv, flags, OP_ENTEREVAL, op_run[OP_ENTEREVAL], true, static_cast<I32>(stack_sp - stack_base));
}

void require_name(const char *name) {
    SV *text = sv_newmortal();
    sv_setpv(text, "require '");
    sv_catpv(text, name);
    sv_catpv(text, "'");
    eval_value(text, CALL_DISCARD);
}

// ---------------------------------------------------------------- hooks of the driver

bool call_user_diag_hook(SV *hook, const char *message, size_t len) {
    HV *stash;
    GV *gv;
    CV *cv = sv_2cv(hook, &stash, &gv, false);
    // the depth test keeps a croak inside the hook from calling it again
    if (!cv || SvCV(cv)->depth != 0) return false;
    implicit_call_stack own_stack;
    push_mark();
    SV *text = sv_newmortal();
    sv_setpvn(text, message, len);
    extend_stack(1);
    *++stack_sp = text;
    call_value(cv, CALL_DISCARD);
    return true;
}
