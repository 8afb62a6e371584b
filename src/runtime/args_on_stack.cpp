// Which sub bodies never read @_: the check made on the tree of each sub
// as it is compiled (the calls themselves are in call.cpp).
#include "runtime/args_on_stack.h"

#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "runtime/bind_args.h"
#include "runtime/quicken.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// An op whose run may read the running call's @_: one naming the array of
// `*_` (or the glob, except as `$_`), one reaching a glob or array through a
// value found at run time (a reference, a glob value, a symbolic name), a
// call sharing @_ (`&name;`, a sort by a named sub, a format), a jump that
// may hand @_ on (`goto`), code compiled or loaded at run time, and the
// debugger's statements.
bool may_read_args(const OP *o, const OP *parent) {
    auto is = [](const OP *x, U16 type) {
        return x->o_type == type || (x->o_type == OP_NULL && x->o_target == type);
    };
    switch (o->o_type) {
    case OP_GV:
        return static_cast<const op_gv *>(o)->o_gv == underscore_glob && !(parent && is(parent, OP_RV2SV));
    case OP_AELEMFAST:
        return static_cast<const op_gv *>(o)->o_gv == underscore_glob;
    case OP_ENTERSUB: return !(o->o_flags & OPF_EXTRA_OPERAND);
    case OP_SORT: return (o->o_flags & OPF_EXTRA_OPERAND) && !(o->o_flags & OPF_VARIANT);
    case OP_GOTO:
    case OP_ENTEREVAL:
    case OP_REQUIRE:
    case OP_DOFILE:
    case OP_ENTERWRITE:
    case OP_DBSTATE:
        return true;
    default:
        break;
    }
    if (is(o, OP_RV2AV) || is(o, OP_RV2GV)) {
        const OP *operand = first_child(o);
        return !operand || operand->o_type != OP_GV;
    }
    return false;
}

// Whether anything in the tree at `root` may read @_, leaving out the
// glob op of a leading binding.
bool tree_reads_args(const OP *root, const OP *binding_glob) {
    std::vector<std::pair<const OP *, const OP *>> pending{{root, nullptr}};
    while (!pending.empty()) {
        auto [o, parent] = pending.back();
        pending.pop_back();
        if (o != binding_glob && may_read_args(o, parent)) return true;
        for (const OP *kid = first_child(o); kid; kid = kid->o_sibling) pending.push_back({kid, o});
        if (o->o_type == OP_SUBST)
            if (const OP *replacement = pmop(const_cast<OP *>(o))->pm_repl_root) pending.push_back({replacement, o});
    }
    return false;
}

// The glob op of `my $x = shift;` on @_ beginning the statement after
// `start`, the statement ending there; null for anything else.  (Whether
// the ops have the exact shape is known once quickening has looked at them:
// runs_shift_into_new_scalar.)
const OP *leading_shift_glob(const OP *start) {
    const OP *gv = start->o_next;
    if (!gv || gv->o_type != OP_GV || static_cast<const op_gv *>(gv)->o_gv != underscore_glob) return nullptr;
    const OP *rv2av = gv->o_next;
    const OP *shift = rv2av ? rv2av->o_next : nullptr;
    const OP *padsv = shift ? shift->o_next : nullptr;
    const OP *assign = padsv ? padsv->o_next : nullptr;
    if (!assign || rv2av->o_type != OP_RV2AV || shift->o_type != OP_SHIFT || !introduces_pad_scalar(padsv) ||
        assign->o_type != OP_SASSIGN || !assign->o_next || assign->o_next->o_type != OP_NEXTSTATE)
        return nullptr;
    return gv;
}

}  // namespace

void note_argument_reads(CV *cv) {
    xpvcv *code = SvCV(cv);
    code->cv_flags &= ~(CVF_ARGS_UNREAD | CVF_BINDS_ARGS | CVF_SHIFTS_ARG);
    if (!code->root || !code->start) return;
    const OP *start = code->start;
    U8 leading = 0;
    const OP *binding_glob = nullptr;
    if (start->o_type == OP_NEXTSTATE && start->o_next) {
        if (binds_arguments_to_new_scalars(start->o_next)) {
            leading = CVF_BINDS_ARGS;
            binding_glob = start->o_next->o_next;
        } else if ((binding_glob = leading_shift_glob(start))) {
            leading = CVF_SHIFTS_ARG;
        }
    }
    if (tree_reads_args(code->root, binding_glob)) return;
    code->cv_flags |= CVF_ARGS_UNREAD | leading;
}
