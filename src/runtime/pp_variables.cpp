// Variable access: package and lexical variables, array and hash elements,
// dereference of references, globs and symbolic names, `$#array` and
// `*glob{NAME}`.  `local` and `my` on these go through the save stack.
#include <cstring>
#include <string_view>

#include "magic/mg.h"
#include "runtime/pp.h"
#include "runtime/quicken.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

// ---------------------------------------------------------------- shared steps

void push_hash_listing(HV *hv, bool keys, bool values) {
    if (!hv) return;
    hv_iterinit(hv);
    char *key;
    I32 klen;
    while (SV *value = hv_iternext_pair(hv, &key, &klen)) {
        extend_stack(2);
        if (keys) {
            SV *name = sv_newmortal();
            sv_setpvn(name, key, static_cast<STRLEN>(klen));
            push_value(name);
        }
        if (values) push_value(sv_temp_copy(value));
    }
}

namespace {

// Stores a reference to `referent` (whose count moves to the reference).
void store_new_reference(SV *sv, SV *referent) {
    SV *reference = newRV(referent);
    sv_free(referent);
    sv_setsv(sv, reference);
    sv_free(reference);
    run_set_magic(sv);
}

}  // namespace

void vivify_reference(SV *sv, U8 private_bits) {
    if (SvGMAGICAL(sv)) mg_get(sv);
    if (SvOK(sv)) return;
    if (SvREADONLY(sv)) croak_read_only();
    store_new_reference(sv, (private_bits & OPP_VIVIFY_HASH) ? static_cast<SV *>(newHV()) : static_cast<SV *>(newAV()));
}

namespace {

// `open(my $fh, ...)`: an undefined scalar given as a handle is made a
// reference to a new glob named after the variable; the handle closes when
// the last reference goes.
GV *new_handle_in(SV *sv) {
    if (SvREADONLY(sv)) croak_read_only();
    SV *name = op->o_target ? curpad[op->o_target] : nullptr;
    GV *gv = gv_new_anonymous(cur_statement->st_stash,
                              name && SvPOK(name) && SvCUR(name) ? SvPVX(name) : "__ANONIO__");
    store_new_reference(sv, gv);
    return gv;
}

bool is_undefined_scalar(SV *sv) {
    if ((sv->flags & SVf_REF) || SvTYPE(sv) == SVt_GLOB || SvTYPE(sv) >= SVt_ARRAY) return false;
    if (SvGMAGICAL(sv)) mg_get(sv);
    return !SvOK(sv);
}

constexpr U8 vivify_bits = OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH;

// An element fetched for update becomes a local value or is vivified, as
// the op asks.  `localize` saves it (by index or key where the container
// allows) when it is made local.
template <class Localize>
SV *prepare_element_lvalue(SV **slot, Localize localize) {
    if (op->o_private & OPP_LOCALIZE) return localize();
    if (op->o_private & vivify_bits) vivify_reference(*slot, op->o_private);
    return *slot;
}

// Replaces the array at the top of the stack by its elements.
void replace_top_by_elements(AV *av) {
    --stack_sp;
    xpvav *body = SvAV(av);
    const I32 count = static_cast<I32>(body->fill) + 1;
    if (count <= 0) return;
    extend_stack(count);
    if (SvRMAGICAL(av)) {
        // a tied array fetches each element through its tie
        for (I32 i = 0; i < count; ++i) {
            SV **slot = av_fetch(av, i, 0);
            push_value(slot ? *slot : &sv_undef);
        }
        return;
    }
    SV **elements = body->array;
    for (I32 i = 0; i < count; ++i) stack_sp[1 + i] = elements[i];
    stack_sp += count;
}

// An array in scalar context: its element count.
SV *element_count(AV *av) { return sv_2mortal(newSViv(static_cast<IV>(av_len(av)) + 1)); }

// ---------------------------------------------------------------- dereference

// What a dereference op wants and how its messages name it.
struct deref_kind {
    U32 sv_type;          // the kind a symbolic name is fetched with
    const char *article;  // the kind as the messages name it
    const char *not_ref;  // the message for a reference to something else
};

constexpr deref_kind glob_kind = {SVt_GLOB, "a symbol", "Not a GLOB reference"};
constexpr deref_kind scalar_kind = {SVt_STR, "a SCALAR", "Not a SCALAR reference"};
constexpr deref_kind array_kind = {SVt_ARRAY, "an ARRAY", "Not an ARRAY reference"};
constexpr deref_kind hash_kind = {SVt_HASH, "a HASH", "Not a HASH reference"};

bool referent_fits(SV *referent, const deref_kind &kind) {
    const U32 type = SvTYPE(referent);
    switch (kind.sv_type) {
    case SVt_GLOB:
    case SVt_ARRAY:
    case SVt_HASH: return type == kind.sv_type;
    default: return type != SVt_ARRAY && type != SVt_HASH && type != SVt_CODE;
    }
}

// Where a dereference found its value.
struct deref_result {
    SV *found;      // referent or aggregate, or the glob; null: undefined
    bool via_glob;  // `found` is a glob whose slot is wanted
};

// Resolves the operand of a dereference: the referent of a reference, an
// aggregate of the wanted kind itself, a glob, or the glob a symbolic name
// designates.  An undefined operand is fatal when `undefined_is_fatal`,
// otherwise it gives no result.
deref_result resolve_deref(SV *sv, const deref_kind &kind, bool undefined_is_fatal) {
    if (!(sv->flags & SVf_REF)) {
        const U32 type = SvTYPE(sv);
        if (type == SVt_GLOB) return {sv, true};
        if (type == kind.sv_type && (type == SVt_ARRAY || type == SVt_HASH)) return {sv, false};
        if (SvGMAGICAL(sv)) mg_get(sv);
        if (!(sv->flags & SVf_REF)) {
            if (!SvOK(sv)) {
                if (undefined_is_fatal) croak("Can't use an undefined value as %s reference", kind.article);
                return {nullptr, false};
            }
            if (op->o_private & OPP_STRICT_REFS)
                croak("Can't use string (\"%.32s\") as %s ref while \"strict refs\" in use", SvPV_nolen(sv),
                      kind.article);
            return {gv_fetch_sv(sv, GVL_CREATE, kind.sv_type), true};
        }
    }
    SV *referent = SvRV(sv);
    if (!referent_fits(referent, kind)) croak("%s", kind.not_ref);
    return {referent, false};
}

bool undefined_deref_is_fatal(U8 extra_flags) {
    return (op->o_flags & (OPF_CONTAINER | extra_flags)) || (op->o_private & OPP_STRICT_REFS);
}

// An undefined operand that is not fatal: nothing in list context, else
// the undefined value.
OP *undefined_aggregate() {
    if (op_in_list_context())
        --stack_sp;
    else
        *stack_sp = &sv_undef;
    return op->o_next;
}

}  // namespace

// ---------------------------------------------------------------- package variables

OP *run_gvsv_plain() {
    GV *gv = gvop(op)->o_gv;
    push_with_room((op->o_private & OPP_LOCALIZE) ? save_global_scalar(gv) : GvSV(gv));
    return op->o_next;
}

OP *pp_gvsv() { return quicken_and_run<run_gvsv_plain>(); }

OP *pp_rv2gv() {
    if ((op->o_private & OPP_NEW_HANDLE) && is_undefined_scalar(*stack_sp)) {
        *stack_sp = new_handle_in(*stack_sp);
        return op->o_next;
    }
    deref_result r = resolve_deref(*stack_sp, glob_kind, undefined_deref_is_fatal(OPF_LVALUE));
    if (!r.found) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    if (op->o_private & OPP_LOCALIZE) save_glob_body(r.found, (op->o_flags & OPF_VARIANT) != 0);
    *stack_sp = r.found;
    return op->o_next;
}

OP *pp_rv2sv() {
    deref_result r = resolve_deref(*stack_sp, scalar_kind, undefined_deref_is_fatal(0));
    if (!r.found) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    SV *sv = r.via_glob ? GvSV(r.found) : r.found;
    if (op->o_flags & OPF_LVALUE) {
        if (op->o_private & OPP_LOCALIZE) {
            // only a variable that has a glob can be given a local value
            if (!r.via_glob) croak("Can't localize through a reference");
            sv = save_global_scalar(r.found);
        } else if (op->o_private & vivify_bits) {
            vivify_reference(sv, op->o_private);
        }
    }
    *stack_sp = sv;
    return op->o_next;
}

namespace {

// The array or hash slot of a glob, created when empty; `local` puts a new
// empty one in its place.
SV *glob_aggregate(GV *gv, bool array) {
    if (op->o_private & OPP_LOCALIZE) return array ? save_global_array(gv) : save_global_hash(gv);
    if (array) return GvAV(gv_AVadd(gv));
    return GvHV(gv_HVadd(gv));
}

// @{...} and %{...}: the container itself, its contents in list context,
// or its size in scalar context.
OP *deref_aggregate(const deref_kind &kind) {
    deref_result r = resolve_deref(*stack_sp, kind, undefined_deref_is_fatal(0));
    if (!r.found) return undefined_aggregate();
    const bool array = kind.sv_type == SVt_ARRAY;
    SV *aggregate = r.via_glob ? glob_aggregate(r.found, array) : r.found;
    if (op->o_flags & OPF_CONTAINER) {
        *stack_sp = aggregate;
    } else if (op_in_list_context()) {
        if (array) {
            replace_top_by_elements(aggregate);
        } else {
            --stack_sp;
            push_hash_listing(aggregate, true, true);
        }
    } else if (array) {
        SV *target = op_target();
        sv_setiv(target, static_cast<IV>(av_len(aggregate)) + 1);
        *stack_sp = target;
    } else {
        *stack_sp = hv_scalar(aggregate);
    }
    return op->o_next;
}

// The array or hash an rv2av or rv2hv operand plainly designates: the
// aggregate itself, the referent of a reference to one, or the one a glob
// already has when it is not being localized; null when the general steps
// decide.
template <U32 Type>
SV *plain_aggregate_operand(SV *sv) {
    const U32 type = SvTYPE(sv);
    if (type == Type) return sv;
    if (sv->flags & SVf_REF) {
        SV *referent = SvRV(sv);
        return SvTYPE(referent) == Type ? referent : nullptr;
    }
    if (type == SVt_GLOB && !(op->o_private & OPP_LOCALIZE) && GvGP(sv))
        return Type == SVt_ARRAY ? GvAV(sv) : GvHV(sv);
    return nullptr;
}

}  // namespace

OP *pp_rv2av() {
    if (SV *array = plain_aggregate_operand<SVt_ARRAY>(*stack_sp)) {
        if (op->o_flags & OPF_CONTAINER) {
            *stack_sp = array;
            return op->o_next;
        }
        if (op_in_list_context()) {
            replace_top_by_elements(array);
            return op->o_next;
        }
    }
    return deref_aggregate(array_kind);
}

OP *pp_rv2hv() {
    if (op->o_flags & OPF_CONTAINER) {
        if (SV *hash = plain_aggregate_operand<SVt_HASH>(*stack_sp)) {
            *stack_sp = hash;
            return op->o_next;
        }
    }
    return deref_aggregate(hash_kind);
}

// ---------------------------------------------------------------- lexical variables

OP *pp_padsv() { return quicken_and_run<run_padsv_plain>(); }

OP *run_padsv_plain() {
    SV *sv = op_target();
    push_with_room(sv);
    if (op->o_flags & OPF_LVALUE) {
        if (op->o_private & OPP_LOCALIZE)
            save_clear_pad(static_cast<I32>(op->o_target));
        else if (op->o_private & vivify_bits)
            vivify_reference(sv, op->o_private);
    }
    return op->o_next;
}

OP *pp_padav() { return quicken_and_run<run_padav_plain>(); }

OP *run_padav_plain() {
    AV *av = op_target();
    if (op->o_private & OPP_LOCALIZE) save_clear_pad(static_cast<I32>(op->o_target));
    push_with_room(av);
    if (op->o_flags & OPF_CONTAINER) return op->o_next;
    if (op_in_list_context())
        replace_top_by_elements(av);
    else
        *stack_sp = element_count(av);
    return op->o_next;
}

OP *pp_padhv() {
    HV *hv = op_target();
    if (op->o_private & OPP_LOCALIZE) save_clear_pad(static_cast<I32>(op->o_target));
    if (op->o_flags & OPF_CONTAINER) {
        push_with_room(hv);
    } else if (op_in_list_context()) {
        push_hash_listing(hv, true, true);
    } else {
        push_with_room(hv_scalar(hv));
    }
    return op->o_next;
}

OP *pp_padany() { return die_op("NOT IMPL LINE %d", 89); }

// ---------------------------------------------------------------- elements

OP *pp_aelemfast() {
    GV *gv = gvop(op)->o_gv;
    const bool lvalue = (op->o_flags & OPF_LVALUE) != 0;
    if (lvalue && !GvAV(gv)) gv_AVadd(gv);
    SV **slot = GvAV(gv) ? av_fetch(GvAV(gv), op->o_private, lvalue) : nullptr;
    push_with_room(slot ? *slot : &sv_undef);
    return op->o_next;
}

namespace {

// The element fetch past its plain case: a float index, `local`,
// vivifying, a tied or magical array, a missing element, `$[`.  Out of
// line, so that the plain case saves no registers.
[[gnu::noinline]] OP *fetch_element() {
    SV *index_value = pop_value();
    SV *container = *stack_sp;
    if (SV **slot = plain_float_index_slot(container, index_value); slot && element_needs_no_preparation(op)) {
        *stack_sp = *slot;
        return op->o_next;
    }
    IV index = SvIV(index_value);
    if (index > 0) index -= statement_index_base();  // negative indices count from the end as written
    const I32 key = clamp_index(index);
    if (SvTYPE(container) != SVt_ARRAY) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    AV *av = container;
    if (op->o_flags & OPF_LVALUE) {
        SV **slot = av_fetch(av, key, 1);
        if (!slot || *slot == &sv_undef)
            return die_op("Modification of non-creatable array value attempted, subscript %d", key);
        *stack_sp = prepare_element_lvalue(slot, [&] { return save_local_array_element(av, key, slot); });
        return op->o_next;
    }
    SV **slot = av_fetch(av, key, 0);
    *stack_sp = slot ? *slot : &sv_undef;
    return op->o_next;
}

}  // namespace

OP *pp_aelem() {
    if (SV **slot = plain_element_slot(stack_sp[-1], stack_sp[0]); slot && element_needs_no_preparation(op)) {
        *--stack_sp = *slot;
        return op->o_next;
    }
    return fetch_element();
}

OP *pp_helem() {
    SV *key_value = pop_value();
    SV *container = *stack_sp;
    if (SvTYPE(container) != SVt_HASH) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    HV *hv = container;
    STRLEN klen;
    const char *key = SvPV(key_value, &klen);
    if (op->o_flags & OPF_LVALUE) {
        SV **slot = hv_fetch(hv, key, static_cast<I32>(klen), 1);
        if (!slot || *slot == &sv_undef)
            return die_op("Modification of non-creatable hash value attempted, subscript \"%s\"", key);
        *stack_sp = prepare_element_lvalue(slot, [&] { return save_local_hash_element(hv, key, klen, slot); });
        return op->o_next;
    }
    SV **slot = hv_fetch(hv, key, static_cast<I32>(klen), 0);
    *stack_sp = slot ? *slot : &sv_undef;
    return op->o_next;
}

OP *pp_av2arylen() {
    SV *container = *stack_sp;
    if (SvTYPE(container) != SVt_ARRAY) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    *stack_sp = av_length_value(container);
    return op->o_next;
}

// ---------------------------------------------------------------- *glob{NAME}

namespace {

SV *temporary_reference(SV *referent) { return referent ? sv_2mortal(newRV(referent)) : &sv_undef; }

SV *temporary_string(const char *text, size_t len) {
    if (!text) return &sv_undef;
    SV *sv = sv_newmortal();
    sv_setpvn(sv, text, len);
    return sv;
}

SV *glob_element(GV *gv, std::string_view name) {
    if (name == "SCALAR") return temporary_reference(GvSV(gv));
    if (name == "ARRAY") return temporary_reference(GvAV(gv));
    if (name == "HASH") return temporary_reference(GvHV(gv));
    if (name == "CODE") return temporary_reference(GvCV(gv));
    if (name == "FILEHANDLE") return temporary_reference(GvIO(gv));
    if (name == "GLOB") return temporary_reference(gv);
    if (name == "NAME") return temporary_string(GvNAME(gv), GvNAMELEN(gv));
    if (name == "PACKAGE") {
        HV *stash = GvSTASH(gv);
        const char *package = stash ? SvHV(stash)->name : nullptr;
        return temporary_string(package, package ? std::strlen(package) : 0);
    }
    return &sv_undef;
}

}  // namespace

OP *pp_gelem() {
    SV *name_value = pop_value();
    SV *gv = *stack_sp;
    if (SvTYPE(gv) != SVt_GLOB || !GvGP(gv)) {
        *stack_sp = &sv_undef;
        return op->o_next;
    }
    STRLEN len;
    const char *name = SvPV(name_value, &len);
    *stack_sp = glob_element(gv, std::string_view(name, len));
    return op->o_next;
}
