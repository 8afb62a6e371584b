// Life of op records: freeing a tree, nulling an op in place, retyping.
#include "compiler/op.h"

#include "compiler/masked_build.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "regex/regcomp.h"
#include "regex/regexec.h"
#include "values/sv.h"

namespace {

void release_pad_slot(U32 slot) {
    if (slot != 0) pad_free(slot);
}

void drop_value(SV *sv) {
    if (sv) sv_free(sv);
}

void release_pattern(op_pattern *pm) {
    if (pm->pm_regex) pattern_free(pm->pm_regex);
    pm->pm_regex = nullptr;
    drop_value(pm->pm_fixed);
    pm->pm_fixed = nullptr;
}

// A loop exit holds label bytes only when built with a constant label: an
// expression operand makes it a unary op, no operand a plain op.
bool holds_label(const OP *o) {
    return !(o->o_flags & (OPF_CHILDREN | OPF_EXTRA_OPERAND | OPF_VARIANT));
}

void release_owned(OP *o) {
    switch (o->o_type) {
    case OP_CONST:
    case OP_ANONCODE:  // a clone holds its own count on the prototype
        drop_value(svop(o)->o_sv);
        break;
    case OP_GVSV:
    case OP_GV:
        drop_value(gvop(o)->o_gv);
        break;
    case OP_SUBST:
        pattern_op_released(o);
        op_destroy(pmop(o)->pm_repl_root);
        pmop(o)->pm_repl_root = nullptr;
        release_pattern(pmop(o));
        break;
    case OP_MATCH:
    case OP_PUSHRE:
        pattern_op_released(o);
        release_pattern(pmop(o));
        break;
    case OP_NEXTSTATE:
    case OP_DBSTATE:
        drop_value(stmtop(o)->st_file);
        free_bytes(stmtop(o)->st_label);
        stmtop(o)->st_label = nullptr;
        break;
    case OP_LAST:
    case OP_NEXT:
    case OP_REDO:
    case OP_DUMP:
    case OP_GOTO:
        if (holds_label(o)) free_bytes(pvop(o)->o_pv);
        break;
    case OP_TRANS:
        free_bytes(pvop(o)->o_pv);
        break;
    default:
        if (op_is_filetest_glob(o)) drop_value(gvop(o)->o_gv);
        break;
    }
}

}  // namespace

bool op_is_filetest_glob(const OP *o) {
    return o->o_type >= OP_LSTAT && o->o_type <= OP_FTBINARY &&
           (o->o_flags & (OPF_CHILDREN | OPF_CONTAINER)) == OPF_CONTAINER;
}

// Iterative, so a tree nested deeper than the machine stack could recurse
// is freed as well: the children of each freed op join the front of the
// list still to free, linked through their sibling fields.
void op_destroy(OP *root) {
    OP *pending = root;
    while (pending) {
        OP *o = pending;
        pending = o == root ? nullptr : o->o_sibling;
        if (masked_builds && masked_build_forget(o)) continue;
        if ((o->o_flags & OPF_CHILDREN) && unop(o)->o_first) {
            OP *last = unop(o)->o_first;
            while (last->o_sibling) last = last->o_sibling;
            last->o_sibling = pending;
            pending = unop(o)->o_first;
        }
        // A null op's target holds its former type, an entereval's the
        // compile-time hints: neither is a pad slot.
        if (o->o_type == OP_NULL || o->o_type == OP_ENTEREVAL) {
            o->o_target = 0;
        } else {
            release_owned(o);
            release_pad_slot(o->o_target);
        }
        if (o->o_form) release_op_form(o);
        if (masked_builds && masked_build_keep_record(o)) continue;
        free_bytes(o);
    }
}

void op_nullify(OP *o) {
    // Nulling a null op again keeps the type it had first.
    if (o->o_type != OP_NULL) {
        if (o->o_type != OP_ENTEREVAL) release_pad_slot(o->o_target);
        o->o_target = o->o_type;
        o->o_type = OP_NULL;
    }
    o->o_run = op_run[OP_NULL];
}

void op_retype(OP *o, U16 type) {
    o->o_type = type;
    o->o_run = op_run[type];
}
