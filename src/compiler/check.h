// Shared pieces of the check routines, constant folding and the peephole
// pass: child navigation, the syntax-error reports that name an op or a
// sub, and op records that the check routines allocate themselves.
#pragma once

#include "compiler/construct.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"

// ---------------------------------------------------------------- reports

// "Type of arg %d to %s must be %s (not %s)": `name` is the op's description
// or the sub's full name, `child` the operand found instead.
void report_bad_arg_type(int arg_number, const char *expected, const char *name, const OP *child)
    VESK_LINK(report_bad_arg_type);
// "Too many arguments for %s" / "Not enough arguments for %s"; they return `o`
// (for subs `name` is the full name).
OP *report_too_many(OP *o, const char *name) VESK_LINK(report_too_many);
OP *report_too_few(OP *o, const char *name) VESK_LINK(report_too_few);
// "Missing comma after first argument to %s function"; returns `o`.
OP *report_missing_comma(OP *o) VESK_LINK(report_missing_comma);

// ---------------------------------------------------------------- records

// False while the op still runs its type's default run function: folding
// never runs such an op.
inline bool op_runs_real_code(const OP *o) { return o->o_run != op_default_run(o->o_type); }

// ---------------------------------------------------------------- children

inline bool op_has_kids(const OP *o) { return (o->o_flags & OPF_CHILDREN) != 0; }
inline OP *op_first_kid(OP *o) { return op_has_kids(o) ? unop(o)->o_first : nullptr; }
inline OP *op_last_kid(OP *o) {
    OP *kid = op_first_kid(o);
    if (kid)
        while (kid->o_sibling) kid = kid->o_sibling;
    return kid;
}
// A pushmark, live or nulled.
inline bool op_is_mark(const OP *o) {
    return o && (o->o_type == OP_PUSHMARK || (o->o_type == OP_NULL && o->o_target == OP_PUSHMARK));
}
// The first operand: the first child, or the one after a leading mark.
inline OP *op_first_operand(OP *o) {
    OP *kid = op_first_kid(o);
    return op_is_mark(kid) ? kid->o_sibling : kid;
}
inline bool op_is_bareword(const OP *o) {
    return o && o->o_type == OP_CONST && (o->o_private & OPP_BAREWORD);
}
inline bool op_is_statement_type(unsigned type) { return type == OP_NEXTSTATE || type == OP_DBSTATE; }

// Replaces the child held at *link by make(child): the child is detached
// from its siblings first and the result takes over its sibling link.  A
// list or binary parent's o_last is the caller's to mend (the record kind
// cannot be told from the op).
template <class F>
OP *op_rewrap_kid(OP **link, F make) {
    OP *kid = *link;
    OP *sibling = kid->o_sibling;
    kid->o_sibling = nullptr;
    OP *replacement = make(kid);
    replacement->o_sibling = sibling;
    *link = replacement;
    return replacement;
}

// Gives an op built without children (a named operator written alone) an
// operand list of its own: a list-kind record of the same type holding a
// pushmark (nulled when the type expects no mark), with the op's flags,
// private bits and target.  The old record is freed.
OP *op_force_operand_list(OP *o) VESK_LINK(op_force_operand_list);

// `$_`: the scalar of the glob `_`.
OP *op_new_topic() VESK_LINK(op_new_topic);
