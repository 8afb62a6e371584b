// defined and undef.
#include "compiler/pad.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

namespace {


// Frees a scalar's string buffer (a borrowed buffer is only forgotten).
void discard_string(SV *sv) {
    if (SvTYPE(sv) < SVt_STR) return;
    if (sv->flags & SVf_OFFSET) sv_undo_offset(sv);
    if (SvLEN(sv)) free_bytes(SvPVX(sv));
    SvPVX(sv) = nullptr;
    SvCUR(sv) = 0;
    SvLEN(sv) = 0;
}

void undefine(SV *sv) {
    if (sv->flags & SVf_REF) sv_unref(sv);
    switch (SvTYPE(sv)) {
    case SVt_ARRAY: av_undef(sv); return;
    case SVt_HASH: hv_undef(sv); return;
    case SVt_CODE:
        cv_discard(sv);
        ++method_generation;  // a method found before may be gone
        return;
    case SVt_GLOB:
        if (sv->flags & SVf_COPY) {
            // a glob copy held in a scalar becomes a plain undefined scalar
            sv_setsv(sv, &sv_undef);
            return;
        }
        break;
    default: break;
    }
    discard_string(sv);
    sv->flags &= ~SVf_OK_OFF_MASK;
    run_set_magic(sv);
}

OP *run_defined_plain() {
    if (op_operand_count() == 0) {
        // nothing was given to test: a missing value is not defined
        push_with_room(&sv_no);
        return op->o_next;
    }
    *stack_sp = value_is_defined(*stack_sp) ? &sv_yes : &sv_no;
    return op->o_next;
}

// `defined(...) && ...`, the condition of `while (defined($_ = <FH>))`: the
// test and the `and` after it in one step, leaving what the `and` would.
OP *run_defined_then_and() {
    OP *and_op = op->o_next;
    const bool defined = value_is_defined(*stack_sp);
    op = and_op;
    if (!defined) {
        *stack_sp = &sv_no;
        return and_op->o_next;
    }
    --stack_sp;
    return logop(and_op)->o_other;
}

}  // namespace

// The first run picks the op's run function for good.
OP *pp_defined() {
    const OP *next = op->o_next;
    const bool feeds_and = op_operand_count() != 0 && next && next->o_type == OP_AND;
    op->o_run = feeds_and ? run_defined_then_and : run_defined_plain;
    return op->o_run();
}

OP *pp_undef() {
    if (op_operand_count() == 0) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    SV *sv = *stack_sp;
    if (sv && !SvREADONLY(sv)) undefine(sv);
    *stack_sp = &sv_undef;
    return op->o_next;
}
