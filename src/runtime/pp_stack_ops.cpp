// Marks, constants and the ops that only pass values along.
#include "runtime/pp.h"
#include "runtime/quicken.h"

OP *run_pushmark_plain() {
    push_mark();
    return op->o_next;
}

OP *pp_pushmark() { return quicken_and_run<run_pushmark_plain>(); }

OP *pp_null() { return op->o_next; }

OP *pp_scalar() { return op->o_next; }

// An empty statement or expression: the undefined value, or nothing in
// list context.
OP *pp_stub() {
    if (!op_in_list_context()) push_with_room(&sv_undef);
    return op->o_next;
}

OP *run_const_plain() {
    push_with_room(svop(op)->o_sv);
    return op->o_next;
}

OP *pp_const() { return quicken_and_run<run_const_plain>(); }

OP *run_gv_plain() {
    push_with_room(gvop(op)->o_gv);
    return op->o_next;
}

OP *pp_gv() { return quicken_and_run<run_gv_plain>(); }

// split finds its pattern op on the stack in the slot of a value.
OP *pp_pushre() {
    push_with_room(reinterpret_cast<SV *>(op));
    return op->o_next;
}
