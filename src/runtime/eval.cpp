// Exceptions at run time: unwinding to an eval, die, warn, eval BLOCK and
// exit.
#include "runtime/eval.h"

#include <cstdio>
#include <cstring>

#include "compiler/masked_build.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

I32 eval_sequence = 0;

namespace {

SV *error_value() { return GvSV(error_glob); }

// Append-errors mode: each distinct message is appended to $@ once, and
// %@ counts how often it was raised.
void append_cleanup_error(const char *message, size_t len) {
    HV *seen = GvHV(gv_HVadd(error_glob));
    SV **count = hv_fetch(seen, message, static_cast<I32>(len), true);
    if (!SvIOK(*count)) {
        sv_setiv(*count, 0);
        sv_catpvn(error_value(), "\t(in cleanup) ", 14);
        sv_catpvn(error_value(), message, len);
    }
    sv_setiv(*count, SvIVX(*count) + 1);
}

// The text of the operands of die or warn: joined when there are several.
SV *joined_operands(SV **mark) {
    SV **first = mark + 1;
    if (stack_sp - mark > 1) {
        SV *target = curpad && op->o_target ? curpad[op->o_target] : sv_newmortal();
        sv_setpvn(target, "", 0);
        for (SV **item = first; item <= stack_sp; ++item) sv_catsv(target, *item);
        return target;
    }
    return stack_sp == mark ? nullptr : *first;
}

bool empty_text(SV *sv) {
    if (!sv) return true;
    STRLEN len;
    SvPV(sv, &len);
    return len == 0;
}

}  // namespace

void forget_required_file(SV *name) {
    if (!inc_glob || !GvGP(inc_glob) || !GvHV(inc_glob)) return;
    hv_delete(GvHV(inc_glob), SvPVX(name), static_cast<I32>(SvCUR(name)), HV_DISCARD);
}

OP *unwind_to_eval(const char *message, size_t len) {
    if (eval_mode != 0 && error_glob) {
        // The message may live in $@ itself (die with $@): keep a copy.
        SV *text = sv_newmortal();
        sv_setpvn(text, message, len);
        if (eval_mode & 4)
            append_cleanup_error(SvPVX(text), len);
        else
            sv_setsv(error_value(), text);
        I32 index = find_eval_context(context_index);
        // A compilation the error ends releases its unowned ops now, while
        // the pads they use are still the current ones.
        if (parser_depth > 0) masked_build_release_abandoned(index);
        if (index >= 0) {
            leave_implicit_calls_for(index);
            unwind_contexts(index);
            CONTEXT *cx = pop_context();
            if (cx->type != CXt_EVAL) {
                fprintf(stderr, "panic: die %s", SvPVX(text));
                interp_exit(1);
            }
            stack_sp = stack_base + cx->base_sp;
            if (cx->call_want == G_SCALAR) {
                extend_stack(1);
                *++stack_sp = &sv_undef;
            }
            I32 entry = cx->eval.entry_op_type;
            // a file whose require died is not loaded: a later require retries
            if (entry == OP_REQUIRE && cx->eval.required_name) forget_required_file(cx->eval.required_name);
            scope_leave();
            if (entry == OP_REQUIRE) return die_op("%s", SvPV_nolen(error_value()));
            return pop_return();
        }
    }
    exit_by_error(message, len);
}

void copy_results_out(I32 base_sp, U8 call_want, U32 keep_flags, bool void_context) {
    SV **base = stack_base + base_sp;
    if (call_want == G_ARRAY) {
        hold_if_reading_calls_back(base + 1, stack_sp);  // a copy may run code emptying an array
        for (SV **item = base + 1; item <= stack_sp; ++item)
            if (!((*item)->flags & keep_flags)) *item = sv_temp_copy(*item);
        return;
    }
    if (void_context) {
        stack_sp = base;
        return;
    }
    SV *result = stack_sp > base ? *stack_sp : &sv_undef;
    if (stack_sp > base && !(result->flags & keep_flags)) result = sv_temp_copy(result);
    stack_sp = base + 1;
    *stack_sp = result;
}

// ---------------------------------------------------------------- operations

OP *pp_die() {
    SV **mark = stack_base + pop_mark();
    SV *text = joined_operands(mark);
    stack_sp = mark;
    if (empty_text(text)) {
        SV *error = error_value();
        if (!empty_text(error)) {
            sv_catpv(error, "\t...propagated");
            text = error;
        } else {
            text = nullptr;
        }
    }
    if (!text) return die_op("Died");
    STRLEN len;
    const char *bytes = SvPV(text, &len);
    char *message = form_message_n(bytes, len);
    return die_op_message(message, message_length);
}

OP *pp_warn() {
    SV **mark = stack_base + pop_mark();
    SV *text = joined_operands(mark);
    stack_sp = mark;
    if (empty_text(text)) {
        SV *error = error_value();
        if (!empty_text(error)) {
            text = sv_2mortal(newSVsv(error));
            sv_catpv(text, "\t...caught");
        } else {
            text = nullptr;
        }
    }
    if (!text) {
        warn("Warning: something's wrong");
    } else {
        STRLEN len;
        const char *bytes = SvPV(text, &len);
        warn_message(bytes, len);
    }
    extend_stack(1);
    *++stack_sp = &sv_yes;
    return op->o_next;
}

OP *pp_entertry() {
    U8 want = op_call_want(op);
    scope_enter();
    save_temps();
    push_return(logop(op)->o_other->o_next);
    CONTEXT *cx = push_context(CXt_EVAL, stack_sp, want);
    cx->eval.saved_eval_mode = eval_mode;
    cx->eval.entry_op_type = OP_ENTERTRY;
    cx->eval.required_name = nullptr;
    cx->eval.saved_eval_tree = eval_tree;
    cx->eval.eval_text = line_buffer;
    eval_mode = 1;
    eval_tree = op;
    sv_setpvn(error_value(), "", 0);
    return op->o_next;
}

OP *pp_leavetry() {
    CONTEXT *cx = pop_context();
    pop_return();
    OP *match = cx->saved_match;  // copying a tied result may reuse the record
    copy_results_out(cx->base_sp, cx->call_want, SVf_MORTAL | SVf_PAD_TEMP, op->o_private & OPP_VOID);
    cur_match = match;
    scope_leave();
    sv_setpvn(error_value(), "", 0);
    return op->o_next;
}

OP *pp_exit() {
    int status = 0;
    if (op->o_flags & OPF_CHILDREN) status = static_cast<int>(SvIV(*stack_sp--));
    interp_exit(status);
}
