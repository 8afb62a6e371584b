// Run-time specialisation of the ops that only push a value, and of
// statement boundaries.
//
// The first time a pad scalar, constant, package scalar, glob, pad array or
// mark op runs, it looks at the ops that follow it.  When it and the next
// operand are the whole operand list of the op that consumes them (an
// arithmetic operator, a comparison, an assignment, an element fetch), its
// run function is replaced by one that pushes all the operands and runs the
// consumer at once.  Otherwise, when the op after it is of another kind, it
// runs that op itself instead of returning to the run loop; a statement
// boundary does the same.  Only run functions change: the tree, its links
// and what each op sees on the stack stay exactly as they were.
#pragma once

#include "compiler/op.h"
#include "driver/interp.h"
#include "runtime/stack.h"
#include "base/link.h"

// The run function op `o` keeps from now on: a combined form, `chained`
// (`plain`, then the next op at once), or `plain`.
run_fn quickened_run(OP *o, run_fn plain, run_fn chained) VESK_LINK(quickened_run);

// A pad scalar op pushes its variable and does nothing else unless it
// introduces the variable or vivifies it.
inline bool pad_scalar_only_pushes(const OP *o) {
    return !(o->o_flags & OPF_LVALUE) || !(o->o_private & (OPP_LOCALIZE | OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH));
}

inline const OP *first_child(const OP *o) {
    return (o->o_flags & OPF_CHILDREN) ? static_cast<const op_unary *>(o)->o_first : nullptr;
}

// `$array[INDEX]` on a lexical array: the pad array op `padav`, a container
// rv2av over it or not, the index op and the element op, which takes the
// two and nothing else.  The index op, or null for any other shape.
// The op an element fetch on the pad array op `padav` starts with: a
// container rv2av over it, or `padav` itself.
const OP *container_op(const OP *padav) VESK_LINK(container_op);
const OP *pad_element_index(const OP *padav) VESK_LINK(pad_element_index);
// `$ref->[INDEX]` or `$$ref[INDEX]` through a lexical: the pad scalar op
// `padsv` (which may vivify), a container rv2av over it, the index op and
// the element op.  The index op, or null for any other shape.
const OP *ref_element_index(const OP *padsv) VESK_LINK(ref_element_index);

// Pushes what two operand ops would have pushed and runs their consumer.
inline OP *push_pair_and_run(SV *a, SV *b, OP *consumer) {
    extend_stack(2);
    stack_sp[1] = a;
    stack_sp[2] = b;
    stack_sp += 2;
    op = consumer;
    return consumer->o_run();
}

// The run function `Plain`, then the op after it without a trip through
// the run loop; any other op it hands on (after an error caught by an
// eval) goes back to the run loop.
template <OP *(*Plain)()>
OP *run_chained() {
    OP *follower = op->o_next;
    OP *next = Plain();
    if (next != follower) return next;
    op = next;
    return next->o_run();
}

// A quickened op's run function in the table: picks its form and runs it.
// `Chained` is `Plain` followed at once by the next op.
template <OP *(*Plain)(), OP *(*Chained)() = run_chained<Plain>>
inline OP *quicken_and_run() {
    return (op->o_run = quickened_run(op, Plain, Chained))();
}

// Whether `o` has been quickened as the first op of `my $x = shift;`.
bool runs_shift_into_new_scalar(const OP *o) VESK_LINK(runs_shift_into_new_scalar);

// The plain run functions the quickened ops fall back to.
OP *run_padsv_plain() VESK_LINK(run_padsv_plain);
OP *run_padav_plain() VESK_LINK(run_padav_plain);
OP *run_const_plain() VESK_LINK(run_const_plain);
OP *run_gvsv_plain() VESK_LINK(run_gvsv_plain);
OP *run_gv_plain() VESK_LINK(run_gv_plain);
OP *run_pushmark_plain() VESK_LINK(run_pushmark_plain);
OP *run_nextstate_plain() VESK_LINK(run_nextstate_plain);
