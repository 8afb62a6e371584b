// `my (...) = @_;` bound in one step, by its first mark or by the call.
#pragma once

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/link.h"

// A pad scalar op that introduces its variable as an assignment's target.
inline bool introduces_pad_scalar(const OP *o) {
    return o->o_type == OP_PADSV && (o->o_flags & OPF_LVALUE) && (o->o_private & OPP_LOCALIZE);
}

// Whether `mark` begins `my (...) = @_;` followed by a statement boundary.
bool binds_arguments_to_new_scalars(const OP *mark) VESK_LINK(binds_arguments_to_new_scalars);
// The mark's run function once that shape is known: binds from @_.
OP *run_bind_arguments() VESK_LINK(run_bind_arguments);

// Whether a sub's first op begins a binding statement whose mark is quickened.
inline bool starts_with_binding(const OP *start) {
    return start->o_type == OP_NEXTSTATE && start->o_next->o_run == run_bind_arguments;
}
// At a call's entry, for a body that starts with a binding statement: the
// statement runs at once on the `count` arguments at `args` (its boundary
// only names it: the call has just set an empty floor of temporaries) and
// the op after it is returned; null when the binding must run as it stands.
OP *bind_arguments_at_entry(const OP *start, SV **args, IV count) VESK_LINK(bind_arguments_at_entry);
