// The operators nearly every program runs: addition, numeric and string
// equality, and making a string of a value.
#include "runtime/pp.h"
#include "symbols/overload.h"

namespace {

// The result of an overloaded binary operator on the two values at the top,
// or null when the operands do not overload it.
SV *overloaded(int method, int flags) {
    SV *left = stack_sp[-1], *right = stack_sp[0];
    return overload_applies(left, right) ? overload_call(left, right, method, flags) : nullptr;
}

// Where an arithmetic result goes: the left operand of `+=`, else the target.
SV *arithmetic_target() { return (op->o_flags & OPF_EXTRA_OPERAND) ? stack_sp[-1] : op_target(); }

OP *finish_binary(SV *result) {
    *--stack_sp = result;
    return op->o_next;
}

}  // namespace

OP *pp_add() {
    const bool assigns = (op->o_flags & OPF_EXTRA_OPERAND) != 0;
    if (SV *result = overloaded(OV_ADD, assigns ? OVF_ASSIGN : 0)) {
        SV *target = arithmetic_target();
        sv_setsv(target, result);
        run_set_magic(target);
        return finish_binary(target);
    }
    const NV right = SvNV(stack_sp[0]);  // the right operand is read first
    const NV left = SvNV(stack_sp[-1]);
    SV *target = arithmetic_target();
    set_number_value(target, left + right);
    return finish_binary(target);
}

OP *pp_eq() {
    if (SV *result = overloaded(OV_EQ, 0)) return finish_binary(result);
    const NV right = SvNV(stack_sp[0]);
    const NV left = SvNV(stack_sp[-1]);
    return finish_binary(left == right ? &sv_yes : &sv_no);  // NaN equals nothing
}

OP *pp_seq() {
    if (SV *result = overloaded(OV_SEQ, 0)) return finish_binary(result);
    return finish_binary(sv_eq(stack_sp[-1], stack_sp[0]) ? &sv_yes : &sv_no);
}

OP *pp_stringify() {
    SV *target = op_target();
    SV *sv = *stack_sp;
    if (sv != target) {
        STRLEN len;
        const char *s = SvPV(sv, &len);
        sv_setpvn(target, s, len);
    }
    run_set_magic(target);
    *stack_sp = target;
    return op->o_next;
}
