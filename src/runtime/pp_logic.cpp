// The logical operators: short-circuit and/or, the conditional, not.
#include "runtime/pp.h"

// A false left operand is the result; a true one gives way to the right.
OP *pp_and() {
    if (!SvTRUE(*stack_sp)) return op->o_next;
    --stack_sp;
    return logop(op)->o_other;
}

OP *pp_or() {
    if (SvTRUE(*stack_sp)) return op->o_next;
    --stack_sp;
    return logop(op)->o_other;
}

OP *pp_cond_expr() {
    SV *condition = pop_value();
    return SvTRUE(condition) ? condop(op)->o_true : condop(op)->o_false;
}

namespace {
constexpr int overload_not = 42;
constexpr int overload_unary_flags = 1 | 8;
}  // namespace

OP *pp_not() {
    SV *sv = *stack_sp;
    if (sv && (sv->flags & SVf_OVERLOADED) && sv_overload_hook) {
        if (SV *result = sv_overload_hook(sv, &sv_undef, overload_not, overload_unary_flags)) {
            *stack_sp = result;
            return op->o_next;
        }
    }
    *stack_sp = SvTRUE(sv) ? &sv_no : &sv_yes;
    return op->o_next;
}
