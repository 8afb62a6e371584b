// `my (...) = @_;` bound in one step, by its first mark or by the call.
#pragma once

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/link.h"
#include "runtime/pp.h"
#include "runtime/save.h"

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
namespace bind_detail {

// The first pad scalar op of a binding whose shape was checked when its
// mark was quickened: mark, *_, rv2av, mark.
inline const OP *bound_scalars_of(const OP *mark) { return mark->o_next->o_next->o_next->o_next; }

inline OP *assignment_after(const OP *first) {
    const OP *o = first;
    while (o->o_type == OP_PADSV) o = o->o_next;
    return const_cast<OP *>(o);
}

// Introduces the variables from `first` up to `assign` and copies the
// `count` values at `values` into them in order (undef for a missing one);
// the assignment is the op running meanwhile.
[[gnu::always_inline]] inline void bind_values(const OP *first, OP *assign, SV *const *values, IV count) {
    I32 variables = 0;
    for (const OP *o = first; o != assign; o = o->o_next) ++variables;
    // a clearing entry for each variable, as introducing it saves
    if (save_index + 2 * variables > save_max) save_reserve(2 * variables);
    save_cell *cell = save_stack + save_index;
    for (const OP *o = first; o != assign; o = o->o_next, cell += 2) {
        cell[0].iv = static_cast<I32>(o->o_target);
        cell[1].i32 = SAVEt_CLEAR_PAD;
    }
    save_index += 2 * variables;
    op = assign;
    tainted = false;
    SV **pad = curpad;
    IV index = 0;
    for (const OP *o = first; o != assign; o = o->o_next, ++index) {
        SV *target = pad[o->o_target];
        SV *value = index < count && values[index] ? values[index] : &sv_undef;
        if (copy_plain_number(target, value)) continue;
        sv_setsv(target, value);
        run_set_magic(target);
        tainted = false;
        pad = curpad;
    }
}

}  // namespace bind_detail

// Whether a binding may run at a call's entry: it falls back to the ops one
// by one under taint checks and for an @_ with magic.
inline bool binding_may_run_at_entry() { return !tainting && !SvMAGICAL(curpad[0]); }

// At a call's entry, for a body that starts with a binding statement: the
// statement runs at once on the `count` arguments at `args` (its boundary
// only names it: the call has just set an empty floor of temporaries), the
// stack goes back to `base` and the op after the statement is returned.
[[gnu::always_inline]] inline OP *bind_at_entry(const OP *start, SV **args, IV count, SV **base) {
    cur_statement = stmtop(const_cast<OP *>(start));
    const OP *first = bind_detail::bound_scalars_of(start->o_next);
    OP *assign = bind_detail::assignment_after(first);
    bind_detail::bind_values(first, assign, args, count);
    stack_sp = base;
    return assign->o_next;
}

// The same for `my $x = shift;` (gv, rv2av, shift, the pad scalar op,
// sassign) on arguments no @_ holds: the variable takes the first of them.
[[gnu::always_inline]] inline OP *bind_shift_at_entry(const OP *start, SV **args, IV count, SV **base) {
    cur_statement = stmtop(const_cast<OP *>(start));
    const OP *padsv = start->o_next->o_next->o_next->o_next;
    OP *assign = padsv->o_next;
    bind_detail::bind_values(padsv, assign, args, count);
    stack_sp = base;
    return assign->o_next;
}
