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

using namespace bind_detail;

OP *run_bind_arguments() {
    AV *args = GvAV(underscore_glob);
    if (!args || SvMAGICAL(args) || tainting) return run_pushmark_plain();
    const OP *first = bound_scalars_of(op);
    OP *assign = assignment_after(first);
    const xpvav *body = SvAV(args);
    bind_values(first, assign, body->array, body->fill + 1);
    return assign->o_next;
}
