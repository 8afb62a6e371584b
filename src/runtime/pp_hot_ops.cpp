// The operators nearly every program runs: addition, numeric and string
// equality, and making a string of a value.  They share the result and
// overloading steps of the other numeric operators.
#include "ops/numeric.h"
#include "runtime/pp.h"
#include "symbols/overload.h"

OP *pp_add() {
    if (OP *next = overloaded_first(OV_ADD, overload_result::into_target)) return next;
    const NV right = number_of(stack_sp[0]);  // the right operand is read first
    const NV left = number_of(stack_sp[-1]);
    return finish_binary_number(left + right);
}

OP *pp_eq() {
    if (OP *next = overloaded_first(OV_EQ, overload_result::as_is)) return next;
    const NV right = number_of(stack_sp[0]);
    const NV left = number_of(stack_sp[-1]);
    return finish_comparison(left == right);  // NaN equals nothing
}

OP *pp_seq() {
    if (OP *next = overloaded_first(OV_SEQ, overload_result::as_is)) return next;
    return finish_comparison(sv_eq(stack_sp[-1], stack_sp[0]));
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
