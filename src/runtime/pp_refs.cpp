// References and classes: taking references, ref, bless, anonymous subs,
// code values by name or reference, prototypes.
#include "compiler/pad.h"
#include "runtime/pp.h"
#include "symbols/gv.h"

namespace {

// A new temporary reference to `sv`.  An op's reusable result target is
// copied first: a reference must not see the next result of that op.
SV *temporary_reference_to(SV *sv) {
    if (!(sv->flags & SVf_PAD_TEMP)) return sv_2mortal(newRV(sv));
    SV *copy = newSVsv(sv);
    SV *reference = newRV(copy);
    sv_free(copy);  // the reference holds it now
    return sv_2mortal(reference);
}

}  // namespace

OP *pp_srefgen() {
    *stack_sp = temporary_reference_to(*stack_sp);
    return op->o_next;
}

OP *pp_refgen() {
    extend_stack(1);
    SV **mark = pop_mark_slot();
    if (!op_in_list_context()) {
        // the reference to the last value; an empty list gives the undefined value
        SV *last = stack_sp > mark ? *stack_sp : nullptr;
        stack_sp = mark + 1;
        *stack_sp = last ? temporary_reference_to(last) : &sv_undef;
        return op->o_next;
    }
    for (SV **slot = mark + 1; slot <= stack_sp; ++slot) *slot = temporary_reference_to(*slot);
    return op->o_next;
}

OP *pp_ref() {
    SV *sv = *stack_sp;
    if (SvGMAGICAL(sv)) mg_get(sv);
    if (!SvROK(sv)) {
        *stack_sp = &sv_no;
        return op->o_next;
    }
    SV *target = op_target();
    sv_setpv(target, sv_reftype(SvRV(sv), true));
    *stack_sp = target;
    return op->o_next;
}

OP *pp_bless() {
    HV *stash;
    if (op_operand_count() > 1) {
        stash = gv_stashsv(pop_value(), true);
    } else {
        stash = cur_statement && cur_statement->st_stash ? cur_statement->st_stash : cur_package;
    }
    sv_bless(*stack_sp, stash);
    return op->o_next;
}

OP *pp_anoncode() {
    CV *cv = svop(op)->o_sv;
    // a closure captures the variables of this run of the enclosing code
    if (SvCV(cv)->cv_flags & CVF_NEEDS_CLONE) cv = sv_2mortal(cv_clone(cv));
    push_with_room(cv);
    return op->o_next;
}

OP *pp_rv2cv() {
    HV *stash;
    GV *gv;
    const bool create = !(op->o_flags & OPF_VARIANT);
    CV *cv = sv_2cv(*stack_sp, &stash, &gv, create);
    // A method found by inheritance is cached in the class's own glob; that
    // is not a sub of the class (`defined &Derived::inherited` is false).
    if (cv && !create && gv && GvGP(gv) && GvCVGEN(gv)) cv = nullptr;
    *stack_sp = cv ? cv : &sv_undef;
    return op->o_next;
}

OP *pp_prototype() {
    HV *stash;
    GV *gv;
    CV *cv = sv_2cv(*stack_sp, &stash, &gv, false);
    SV *result = &sv_undef;
    if (cv && SvPOK(cv)) {
        result = sv_newmortal();
        sv_setpvn(result, SvPVX(cv), SvCUR(cv));
    }
    *stack_sp = result;
    return op->o_next;
}
