// Statement boundaries: the run functions of the statement records.
#include "compiler/op.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "magic/signals_env.h"
#include "runtime/save.h"
#include "runtime/quicken.h"
#include "runtime/stack.h"
#include "runtime/statement_boundary.h"

namespace {

// The boundary, then the statement's first op without a trip through the
// run loop (a signal handler that dies leaves by its exception).
OP *run_nextstate_chained() {
    begin_statement(op);
    OP *next = op->o_next;
    op = next;
    return next->o_run();
}

}  // namespace

OP *pp_nextstate() { return quicken_and_run<run_nextstate_plain, run_nextstate_chained>(); }

OP *run_nextstate_plain() {
    begin_statement(op);
    return op->o_next;
}

OP *pp_unstack() {
    tainted = false;
    cut_stack_to_context_base();
    if (temps_top > temps_boundary) temps_free();
    if (signals_pending) dispatch_pending_signals();
    if (op->o_private & OPP_NO_SCOPE) return op->o_next;
    I32 floor = scope_stack[scope_index - 1];
    if (save_index > floor) leave_scope(floor);
    return op->o_next;
}
