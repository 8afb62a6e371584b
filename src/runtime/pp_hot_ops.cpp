// The operators nearly every program runs: addition, numeric and string
// equality, and making a string of a value.  They share the result and
// overloading steps of the other numeric operators.
#include "ops/numeric.h"
#include "runtime/pp.h"
#include "symbols/overload.h"

OP *pp_add() {
    return arithmetic<OV_ADD, operands_as::numbers>([](NV l, NV r) { return l + r; });
}

OP *pp_eq() {
    return comparison<OV_EQ, operands_as::numbers>([](NV l, NV r) { return l == r; });  // NaN equals nothing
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
