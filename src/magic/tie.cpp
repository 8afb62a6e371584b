// Tied variables: the tie, untie and tied operations, dbmopen, and the tie
// method calls behind the magic of tied scalars, arrays, hashes and their
// elements.
#include <cstring>

#include "driver/callback.h"
#include "magic/mg.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/av.h"
#include "values/hv.h"

void tie_init() VESK_LINK(tie_init);

namespace {

// The key of an element record as an argument: its name bytes, or for an
// array element its index.
SV *element_key(MG *mg) {
    if (mg->ptr) {
        SV *key = sv_newmortal();
        sv_setpvn(key, mg->ptr, mg->len > 0 ? static_cast<STRLEN>(mg->len) : strlen(mg->ptr));
        return key;
    }
    if (mg->type == 'p') return sv_2mortal(newSViv(mg->len));
    return nullptr;
}

// The tie object as a method call's invocant: a reference to it.
SV *invocant(MG *mg) { return sv_2mortal(newRV(mg->obj)); }

// Calls METHOD on the tie object with the element's key (when it has one)
// and `extra`; returns the result (a temporary) or null.
SV *call_tie_method(MG *mg, const char *method, SV *extra, bool want_result) {
    implicit_call_stack own_stack;
    push_mark();
    extend_stack(3);
    *++stack_sp = invocant(mg);
    if (SV *key = element_key(mg)) *++stack_sp = key;
    if (extra) *++stack_sp = extra;
    const I32 base = top_mark();  // an offset: the method may grow the stack
    I32 count = call_named_method(method, want_result ? 0 : CALL_DISCARD);
    if (!want_result || count < 1) return nullptr;
    SV *result = *stack_sp;
    stack_sp = stack_base + base;
    return result;
}

// Value-returning calls run in a scope that frees what they create.
void fetch_into(SV *sv, MG *mg, const char *method) {
    scope_enter();
    save_temps();
    SV *result = call_tie_method(mg, method, nullptr, true);
    if (result) {
        U32 saved_magic = sv->flags & SVf_MAGIC_MASK;
        sv_setsv(sv, result);
        sv->flags |= saved_magic;
    }
    temps_free();
    scope_leave();
}

int tie_fetch(SV *sv, MG *mg) {
    fetch_into(sv, mg, "FETCH");
    if (mg->ptr) mg->mg_state |= MGf_SKIP_GET;  // a hash element is fetched once
    return 0;
}

int tie_store(SV *sv, MG *mg) {
    call_tie_method(mg, "STORE", sv, false);
    return 0;
}

int tie_delete(SV *sv, MG *mg) {
    fetch_into(sv, mg, "DELETE");
    return 0;
}

int tie_clear(SV *, MG *mg) {
    implicit_call_stack own_stack;
    push_mark();
    extend_stack(1);
    *++stack_sp = invocant(mg);
    call_named_method("CLEAR", CALL_DISCARD);
    return 0;
}

bool tie_next_key(HV *, MG *tie, SV *key) {
    implicit_call_stack own_stack;
    scope_enter();
    save_temps();
    push_mark();
    extend_stack(2);
    *++stack_sp = invocant(tie);
    bool has_previous = SvOK(key);
    if (has_previous) *++stack_sp = key;
    const I32 base = top_mark();  // an offset: the method may grow the stack
    I32 count = call_named_method(has_previous ? "NEXTKEY" : "FIRSTKEY", 0);
    bool found = false;
    if (count > 0 && SvOK(*stack_sp)) {
        sv_setsv(key, *stack_sp);
        found = true;
    }
    stack_sp = stack_base + base;
    temps_free();
    scope_leave();
    return found;
}

bool tie_exists(SV *element, MG *element_magic) {
    SV *probe = sv_newmortal();
    fetch_into(probe, element_magic, "EXISTS");
    (void)element;
    return SvTRUE(probe);
}

MG *tie_record(SV *sv) {
    U32 type = SvTYPE(sv);
    return mg_find(sv, (type == SVt_ARRAY || type == SVt_HASH) ? 'P' : 'q');
}

const char *tie_method_for(SV *variable) {
    switch (SvTYPE(variable)) {
    case SVt_HASH: return "TIEHASH";
    case SVt_ARRAY: return "TIEARRAY";
    case SVt_GLOB: return "TIEHANDLE";
    default: return "TIESCALAR";
    }
}

// Calls the class's tie constructor with the class and the arguments.
SV *construct_tie(const char *method, SV *class_name, SV **first, SV **last) {
    HV *stash = gv_stashsv(class_name, false);
    SV *gv = stash ? gv_resolve_method(stash, method) : nullptr;
    if (!gv || SvTYPE(gv) != SVt_GLOB || !GvCV(gv))
        croak("Can't locate object method \"%s\" via package \"%s\"", method, SvPV_nolen(class_name));
    // The arguments may lie on the stack, which growing it can move: they
    // are copied first, and positions on it are kept as offsets.
    const I32 count_in = static_cast<I32>(last - first + 1);
    SV **args = alloc_array<SV *>(static_cast<size_t>(count_in > 0 ? count_in : 1));
    for (I32 i = 0; i < count_in; ++i) args[i] = first[i];
    const I32 base = static_cast<I32>(stack_sp - stack_base);
    push_mark();
    extend_stack(count_in + 1);
    *++stack_sp = class_name;
    for (I32 i = 0; i < count_in; ++i) *++stack_sp = args[i];
    free_bytes(args);
    I32 count = call_value(GvCV(gv), 0);
    SV *result = count > 0 ? *stack_sp : &sv_undef;
    stack_sp = stack_base + base;
    return result;
}

void attach_tie(SV *variable, SV *object) {
    U32 type = SvTYPE(variable);
    int letter = (type == SVt_ARRAY || type == SVt_HASH) ? 'P' : 'q';
    sv_unmagic(variable, letter);
    sv_magic(variable, object, letter, nullptr, 0);
}

}  // namespace

OP *pp_tie() {
    const I32 mark = static_cast<I32>(pop_mark_slot() - stack_base);
    SV *variable = stack_base[mark + 1];
    SV *class_name = stack_base[mark + 2];
    SV *result = construct_tie(tie_method_for(variable), class_name, stack_base + mark + 3, stack_sp);
    if (SvROK(result) && SvOBJECT(SvRV(result))) attach_tie(variable, SvRV(result));
    stack_sp = stack_base + mark;
    push_with_room(result);
    return op->o_next;
}

OP *pp_untie() {
    SV *variable = *stack_sp;
    U32 type = SvTYPE(variable);
    if (SvRMAGICAL(variable) || SvGMAGICAL(variable) || SvSMAGICAL(variable))
        sv_unmagic(variable, (type == SVt_ARRAY || type == SVt_HASH) ? 'P' : 'q');
    *stack_sp = &sv_yes;
    return op->o_next;
}

OP *pp_tied() {
    SV *variable = *stack_sp;
    MG *mg = SvTYPE(variable) >= SVt_MAGICAL ? tie_record(variable) : nullptr;
    *stack_sp = mg && mg->obj ? sv_2mortal(newRV(mg->obj)) : &sv_undef;
    return op->o_next;
}

OP *pp_dbmopen() {
    SV *mode = pop_value();
    SV *name = pop_value();
    SV *hash = pop_value();
    SV *class_name = sv_2mortal(newSVpv("AnyDBM_File", 0));
    HV *stash = gv_stashsv(class_name, false);
    SV *method = stash ? gv_resolve_method(stash, "TIEHASH") : nullptr;
    if (!method || SvTYPE(method) != SVt_GLOB) {
        require_name("AnyDBM_File.vm");
        stash = gv_stashsv(class_name, false);
        method = stash ? gv_resolve_method(stash, "TIEHASH") : nullptr;
        if (!method || SvTYPE(method) != SVt_GLOB) return die_op("No dbm on this machine");
    }
    SV *args[3] = {name, sv_2mortal(newSViv(SvTRUE(mode) ? 66 : 2)), mode};
    SV *result = construct_tie("TIEHASH", class_name, args, args + 2);
    if (!(SvROK(result) && SvOBJECT(SvRV(result)))) {
        args[1] = sv_2mortal(newSViv(0));
        result = construct_tie("TIEHASH", class_name, args, args + 2);
    }
    if (SvROK(result) && SvOBJECT(SvRV(result))) attach_tie(hash, SvRV(result));
    push_with_room(result);
    return op->o_next;
}

OP *pp_dbmclose() { return pp_untie(); }

void tie_init() {
    vtbl_tiedscalar.get = tie_fetch;
    vtbl_tiedscalar.set = tie_store;
    vtbl_tiedscalar.clear = tie_delete;
    vtbl_packelem.get = tie_fetch;
    vtbl_packelem.set = tie_store;
    vtbl_packelem.clear = tie_delete;
    vtbl_pack.clear = tie_clear;
    tied_hash_next_key_hook = tie_next_key;
    tied_hash_exists_hook = tie_exists;
}
