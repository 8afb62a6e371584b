// `my (...) = @_;` runs as a mark, the glob `*_`, rv2av pushing its
// elements, a second mark, the pad scalar ops introducing each variable and
// the list assignment, whose count the statement boundary after it drops.
// The combined form, carried by the first mark, introduces the variables as
// the pad scalar ops do and copies the elements of @_ into them in order as
// the assignment does (undef past the end).  A call whose sub begins with
// that statement binds the same way straight from its argument list, which
// is also what it makes @_.  An @_ with magic, or tainting, goes through
// the ops one by one.
#include "runtime/bind_args.h"

#include "runtime/pp.h"
#include "runtime/quicken.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"

namespace {

const OP *first_bound_scalar(const OP *mark) {
    const OP *gv = mark->o_next;
    if (!gv || gv->o_type != OP_GV || static_cast<const op_gv *>(gv)->o_gv != underscore_glob) return nullptr;
    const OP *rv2av = gv->o_next;
    if (!rv2av || rv2av->o_type != OP_RV2AV || first_child(rv2av) != gv ||
        (rv2av->o_flags & (OPF_CONTAINER | OPF_CTX_KNOWN | OPF_CTX_LIST)) != (OPF_CTX_KNOWN | OPF_CTX_LIST) ||
        (rv2av->o_private & OPP_LOCALIZE))
        return nullptr;
    const OP *second_mark = rv2av->o_next;
    if (!second_mark || second_mark->o_type != OP_PUSHMARK) return nullptr;
    return second_mark->o_next;
}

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
inline void bind_values(const OP *first, OP *assign, SV *const *values, IV count) {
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

}  // namespace

bool binds_arguments_to_new_scalars(const OP *mark) {
    if (mark->o_type != OP_PUSHMARK) return false;
    const OP *o = first_bound_scalar(mark);
    if (!o || !introduces_pad_scalar(o)) return false;
    while (introduces_pad_scalar(o)) o = o->o_next;
    if (!o || o->o_type != OP_AASSIGN || (o->o_private & OPP_OVERLAP)) return false;
    const OP *after = o->o_next;
    return after && (after->o_type == OP_NEXTSTATE || after->o_type == OP_UNSTACK);
}

OP *run_bind_arguments() {
    AV *args = GvAV(underscore_glob);
    if (!args || SvMAGICAL(args) || tainting) return run_pushmark_plain();
    const OP *first = bound_scalars_of(op);
    OP *assign = assignment_after(first);
    const xpvav *body = SvAV(args);
    bind_values(first, assign, body->array, body->fill + 1);
    return assign->o_next;
}

OP *bind_arguments_at_entry(const OP *start, SV **args, IV count) {
    if (tainting || SvMAGICAL(curpad[0])) return nullptr;
    // what the statement boundary does that the call has not done already
    cur_statement = stmtop(const_cast<OP *>(start));
    tainted = false;
    const OP *first = bound_scalars_of(start->o_next);
    OP *assign = assignment_after(first);
    bind_values(first, assign, args, count);
    stack_sp = args - 1;
    return assign->o_next;
}
