// The logical operators: short-circuit and/or, the conditional, not.
#include "ops/numeric.h"
#include "runtime/pp.h"

namespace {

// Truth, with the answers of the comparisons (the immortal yes and no)
// decided without looking into them.
inline bool truth_of(SV *sv) {
    if (sv == &sv_yes) return true;
    if (sv == &sv_no) return false;
    return SvTRUE(sv);
}

}  // namespace

// A false left operand is the result; a true one gives way to the right.
OP *pp_and() {
    if (!truth_of(*stack_sp)) return op->o_next;
    --stack_sp;
    return logop(op)->o_other;
}

OP *pp_or() {
    if (truth_of(*stack_sp)) return op->o_next;
    --stack_sp;
    return logop(op)->o_other;
}

OP *pp_defined_or() {
    if (value_is_defined(*stack_sp)) return op->o_next;
    --stack_sp;
    return logop(op)->o_other;
}

OP *pp_cond_expr() {
    SV *condition = pop_value();
    return truth_of(condition) ? condop(op)->o_true : condop(op)->o_false;
}

OP *pp_not() {
    SV *sv = *stack_sp;
    if (sv && may_overload(sv)) {
        if (OP *next = overloaded_unary(OV_NOT, overload_result::as_is)) return next;
    }
    *stack_sp = truth_of(sv) ? &sv_no : &sv_yes;
    return op->o_next;
}
