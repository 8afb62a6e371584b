// What every run function uses: the current op's target, the argument
// stack and the context an op runs in.
//
// A run function reads `op`, works on the values at the top of the argument
// stack and returns the op to run next (usually op->o_next).  A value it
// leaves behind that must outlive the op but not the statement is its
// target (reused on every run) or a temporary.
#pragma once

#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/diag.h"
#include "driver/interp.h"
#include "runtime/stack.h"
#include "values/sv.h"

// The op's target: its pad slot (for a pad variable, the variable itself).
inline SV *op_target() { return curpad[op->o_target]; }
// The value n slots below the top of the stack (0 = the top).
inline SV *&stack_at(IV n) { return stack_sp[-n]; }
inline SV *pop_value() { return *stack_sp--; }
// Pushes one value; the caller has made room with extend_stack.
inline void push_value(SV *sv) { *++stack_sp = sv; }
inline void push_with_room(SV *sv) {
    extend_stack(1);
    *++stack_sp = sv;
}
// The slot just below the first value of the list the top mark opens.
inline SV **pop_mark_slot() { return stack_base + pop_mark(); }
inline bool op_in_list_context() { return op_call_want(op) == G_ARRAY; }
// Replaces the top value (a binary op's two operands) by `result`.
inline OP *set_top_and_next(SV *result) {
    *stack_sp = result;
    return op->o_next;
}
