// What every statement boundary does before its statement runs (the
// nextstate op, and the combined forms that begin with one).
#pragma once

#include "compiler/op.h"
#include "driver/interp.h"
#include "magic/signals_env.h"
#include "runtime/stack.h"

// Cuts the argument stack back to the base of the innermost context (the
// bottom of the stack outside any context).
inline void cut_stack_to_context_base() {
    stack_sp = stack_base + (context_index >= 0 ? context_stack[context_index].base_sp : 0);
}

// Enters statement `o`: its record becomes the running statement, the
// previous statement's temporaries are freed, and signals that arrived are
// handled here, between statements.
[[gnu::always_inline]] inline void begin_statement(OP *o) {
    cur_statement = stmtop(o);
    tainted = false;
    cut_stack_to_context_base();
    if (temps_top > temps_boundary) temps_free();
    if (signals_pending) dispatch_pending_signals();
}
