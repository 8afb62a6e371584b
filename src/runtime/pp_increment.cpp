// ++ and --, before and after, with their integer twins (the same code:
// the fast path already works on integers).
#include <cstdint>

#include "runtime/pp.h"

namespace {

void increment(SV *sv) {
    if (!step_in_place<true>(sv)) sv_inc(sv);
    run_set_magic(sv);
}

void decrement(SV *sv) {
    if (!step_in_place<false>(sv)) sv_dec(sv);
    run_set_magic(sv);
}

// The value before the step, kept in the op's target.  The copy must not
// take over the buffer of an operand that is a temporary (a foreach alias
// of one, say): the operand is stepped from its string afterwards.
SV *remember_value(SV *sv) {
    if (SvREADONLY(sv)) croak_read_only();
    SV *target = op_target();
    U32 mortal = sv->flags & SVf_MORTAL;
    sv->flags &= ~SVf_MORTAL;
    sv_setsv(target, sv);
    sv->flags |= mortal;
    return target;
}

}  // namespace

OP *pp_preinc() {
    increment(*stack_sp);
    return op->o_next;
}

OP *pp_predec() {
    decrement(*stack_sp);
    return op->o_next;
}

OP *pp_postinc() {
    SV *sv = *stack_sp;
    SV *before = remember_value(sv);
    increment(sv);
    // an undefined value counts up from 0
    if (!(before->flags & SVf_ANY_VALUE)) sv_setiv(before, 0);
    *stack_sp = before;
    return op->o_next;
}

OP *pp_postdec() {
    SV *sv = *stack_sp;
    SV *before = remember_value(sv);
    decrement(sv);
    *stack_sp = before;
    return op->o_next;
}

OP *pp_i_preinc() { return pp_preinc(); }
OP *pp_i_predec() { return pp_predec(); }
OP *pp_i_postinc() { return pp_postinc(); }
OP *pp_i_postdec() { return pp_postdec(); }
