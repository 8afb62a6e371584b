// Storing into scalars: numbers, strings, copies of other values (with the
// buffer take-over from temporaries), references and blessing.
#include <cstring>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "symbols/gv.h"
#include "values/sv.h"
#include "values/sv_store.h"

bool (*sv_bless_overload_hook)(HV *stash) = nullptr;

namespace {

bool is_glob_copy(SV *sv) { return SvTYPE(sv) == SVt_GLOB && (sv->flags & SVf_COPY); }

// Frees the string buffer (from the start of its allocation) and leaves the
// value without one.
void release_string_buffer(SV *sv) {
    char *pv = SvPVX(sv);
    if (sv->flags & SVf_OFFSET) {
        free_bytes(pv - SvIVX(sv));
        sv->flags &= ~SVf_OFFSET;
    } else if (SvLEN(sv)) {
        free_bytes(pv);
    }
    SvPVX(sv) = nullptr;
    SvCUR(sv) = 0;
    SvLEN(sv) = 0;
}

// Makes sure the value has string fields that a string may be stored in.
void make_string_body(SV *sv) {
    U32 type = SvTYPE(sv);
    if (type < SVt_STR)
        sv_upgrade(sv, SVt_STR);
    else if (type == SVt_GLOB && (sv->flags & SVf_COPY))
        sv_unglob(sv);
    else if (type == SVt_ARRAY || type == SVt_HASH)
        sv_croak_coerce(sv, "string");
}

// A glob copy becomes a scalar again before a number goes in; aggregates,
// code, real globs and handles take no number.
void make_number_body(SV *sv, const char *what) {
    switch (SvTYPE(sv)) {
    case SVt_GLOB:
        if (!(sv->flags & SVf_COPY)) sv_croak_coerce(sv, what);
        sv_unglob(sv);
        break;
    case SVt_ARRAY:
    case SVt_HASH:
    case SVt_CODE:
    case SVt_FORMAT:
    case SVt_PVIO: sv_croak_coerce(sv, what);
    default: break;
    }
}


void set_empty_string(SV *sv) {
    char *buf = sv_grow_buffer(sv, 1);
    buf[0] = '\0';
    SvCUR(sv) = 0;
    set_string_flags_only(sv);
}

// dst (already holding no reference) becomes a reference to `referent`,
// taking over one count the caller holds.
void become_reference(SV *dst, SV *referent) {
    if (SvTYPE(dst) > SVt_REF) release_string_buffer(dst);
    sv_value_off(dst);
    SvRV(dst) = referent;
    dst->flags |= SVf_REF;
}

[[noreturn]] void croak_bizarre_copy(SV *src) {
    const char *kind = sv_reftype(src, false);
    if (const char *name = sv_current_op_name()) croak("Bizarre copy of %s in %s", kind, name);
    croak("Bizarre copy of %s", kind);
}

// Raises dst's body so that it can take a value of src's kind.
void upgrade_for_copy(SV *dst, SV *src) {
    U32 st = SvTYPE(src);
    U32 dt = SvTYPE(dst);
    switch (st) {
    case SVt_INT:
        if (dt == SVt_EMPTY)
            sv_upgrade(dst, SVt_INT);
        else if (dt == SVt_NUM)
            sv_upgrade(dst, SVt_STRNUM);
        else if (dt == SVt_REF || dt == SVt_STR)
            sv_upgrade(dst, SVt_STRINT);
        break;
    case SVt_NUM:
        if (dt < SVt_NUM)
            sv_upgrade(dst, SVt_NUM);
        else if (dt >= SVt_REF && dt <= SVt_STRINT)
            sv_upgrade(dst, SVt_STRNUM);
        break;
    case SVt_REF:
    case SVt_STR:
    case SVt_STRINT:
    case SVt_STRNUM:
        if (dt < st) sv_upgrade(dst, st);
        break;
    case SVt_LVALUE:
        if (dt >= SVt_SEARCHABLE) croak("Can't upgrade that kind of scalar");
        if (dt < SVt_STRNUM) sv_upgrade(dst, SVt_STRNUM);
        break;
    case SVt_MAGICAL:
    case SVt_SEARCHABLE:
    case SVt_FORMAT:
        if (dt < st) sv_upgrade(dst, st);
        break;
    default:
        break;
    }
}

void copy_reference(SV *dst, SV *src) {
    SV *referent = SvRV(src);
    if (SvTYPE(dst) == SVt_GLOB) {
        // *name = \thing (a glob copy was made a scalar before)
        gv_assign_reference(dst, referent);
        return;
    }
    U32 sf = src->flags;
    if ((sf & SVf_NUM_PRIV) && SvTYPE(dst) < SVt_STRNUM) sv_upgrade(dst, SVt_STRNUM);
    if ((sf & SVf_INT_PRIV) && SvTYPE(dst) < SVt_STRINT) sv_upgrade(dst, SVt_STRINT);
    become_reference(dst, sv_refcnt_inc(referent));
    if (sf & SVf_NUM_PRIV) {
        SvNVX(dst) = SvNVX(src);
        SvNOK_on(dst);
    }
    if (sf & SVf_INT_PRIV) {
        SvIVX(dst) = SvIVX(src);
        SvIOK_on(dst);
    }
    if (sf & SVf_OVERLOADED) dst->flags |= SVf_OVERLOADED;
}

// A temporary that nobody else holds gives its buffer away instead of
// having it copied.
bool may_take_buffer(SV *src) {
    return (src->flags & SVf_MORTAL) && !(src->flags & (SVf_OFFSET | SVf_FROZEN)) && SvLEN(src) != 0 &&
           src->refcnt == 1;
}

void copy_string(SV *dst, SV *src) {
    U32 sf = src->flags;
    if (may_take_buffer(src)) {
        release_string_buffer(dst);
        SvPVX(dst) = SvPVX(src);
        SvCUR(dst) = SvCUR(src);
        SvLEN(dst) = SvLEN(src);
        dst->flags = (dst->flags & ~(SVf_OK_OFF_MASK | SVf_MORTAL)) | SVf_STR | SVf_STR_PRIV;
        SvPVX(src) = nullptr;
        SvCUR(src) = 0;
        SvLEN(src) = 0;
        src->flags &= ~(SVf_OK_OFF_MASK | SVf_MORTAL);
    } else {
        // The integer slot holds the offset while there is one.
        if (dst->flags & SVf_OFFSET) sv_undo_offset(dst);
        STRLEN n = SvCUR(src);
        char *buf = sv_grow_buffer(dst, n + 1);
        bytes_move(buf, SvPVX(src), n);
        buf[n] = '\0';
        SvCUR(dst) = n;
        set_string_flags_only(dst);
    }
    if (sf & SVf_NUM_PRIV) {
        SvNVX(dst) = SvNVX(src);
        SvNOK_on(dst);
    }
    if (sf & SVf_INT_PRIV) {
        SvIVX(dst) = SvIVX(src);
        SvIOK_on(dst);
    }
}

}  // namespace

// ---------------------------------------------------------------- shared steps

void sv_taint_mark(SV *sv) {
    MG *mg = SvTYPE(sv) >= SVt_MAGICAL ? mg_find(sv, 't') : nullptr;
    if (!mg) {
        sv_magic(sv, nullptr, 't', nullptr, 0);
        mg = mg_find(sv, 't');
    }
    if (mg) mg->len |= 1;
}

void sv_croak_coerce(SV *sv, const char *what) {
    const char *kind = sv_reftype(sv, false);
    if (const char *name = sv_current_op_name()) croak("Can't coerce %s to %s in %s", kind, what, name);
    croak("Can't coerce %s to %s", kind, what);
}

void sv_unglob(SV *sv) {
    gslot_free(sv);
    sv->flags &= ~SVf_COPY;
    sv_unmagic(sv, '*');
    xpvgv *body = SvGV(sv);
    if (body->name) free_bytes(body->name);
    body->name = nullptr;
    body->namelen = 0;
    body->gv_flags &= ~GVf_SEEN_TWICE;
    sv->flags = (sv->flags & ~SVf_TYPE_MASK) | SVt_MAGICAL;
}

// ---------------------------------------------------------------- numbers

void sv_setiv(SV *sv, IV i) {
    sv_check_store(sv);
    make_number_body(sv, "integer");
    sv_make_iv_slot(sv);
    sv_value_off(sv);
    SvIVX(sv) = i;
    sv->flags |= SVf_INT | SVf_INT_PRIV;
    sv_taint_store(sv);
}

void sv_setnv(SV *sv, NV n) {
    sv_check_store(sv);
    make_number_body(sv, "number");
    sv_make_nv_slot(sv);
    sv_value_off(sv);
    SvNVX(sv) = n;
    sv->flags |= SVf_NUM | SVf_NUM_PRIV;
    sv_taint_store(sv);
}

// ---------------------------------------------------------------- strings

void sv_setpvn(SV *sv, const char *s, STRLEN len) {
    sv_check_store(sv);
    if (!s) {
        sv_value_off(sv);
        return;
    }
    make_string_body(sv);
    // The bytes may come from the value's own string.
    bool own = sv_points_into(sv, s);
    STRLEN at = own ? static_cast<STRLEN>(s - SvPVX(sv)) : 0;
    char *buf = sv_grow_buffer(sv, len + 1);
    if (own) s = buf + at;
    bytes_move(buf, s, len);
    buf[len] = '\0';
    SvCUR(sv) = len;
    set_string_flags_only(sv);
    sv_taint_store(sv);
}

void sv_setpv(SV *sv, const char *s) { sv_setpvn(sv, s, s ? std::strlen(s) : 0); }

void sv_adopt_buffer(SV *sv, char *buf, STRLEN len) {
    sv_check_store(sv);
    make_string_body(sv);
    if (!buf) {
        sv_value_off(sv);
        return;
    }
    release_string_buffer(sv);
    buf = static_cast<char *>(realloc_bytes(buf, len + 1));
    buf[len] = '\0';
    SvPVX(sv) = buf;
    SvCUR(sv) = len;
    SvLEN(sv) = len + 1;
    set_string_flags_only(sv);
    sv_taint_store(sv);
}

// ---------------------------------------------------------------- copying

// The common copy of a plain reference into a value that is undefined or a
// plain reference holding nothing: what the general copy below does there.
static bool copy_plain_reference(SV *dst, SV *src) {
    constexpr U32 plain = U32{SVt_REF} | SVf_REF;
    if ((src->flags & (SVf_TYPE_MASK | SVf_REF)) != plain) return false;
    const U32 dt = SvTYPE(dst);
    if ((dt != SVt_EMPTY && dt != SVt_REF) || (dst->flags & (SVf_FROZEN | SVf_REF))) return false;
    dst->flags = (dst->flags & ~(SVf_TYPE_MASK | SVf_OK_OFF_MASK | SVf_OVERLOADED)) | plain |
                 (src->flags & SVf_OVERLOADED);
    SvRV(dst) = sv_refcnt_inc(SvRV(src));
    sv_taint_store(dst);
    return true;
}

void sv_setsv(SV *dst, SV *src) {
    if (dst == src) return;
    if (src && copy_plain_reference(dst, src)) return;
    if (src && SvTYPE(src) == SVt_EMPTY && SvTYPE(dst) == SVt_EMPTY && !(dst->flags & SVf_FROZEN)) {
        // undefined into undefined: only the value flags go
        dst->flags &= ~(SVf_OK_OFF_MASK | SVf_OVERLOADED);
        return;
    }
    sv_check_store(dst);
    if (!src) src = &sv_undef;
    if (is_glob_copy(dst)) {
        sv_unglob(dst);
        set_empty_string(dst);
    }
    U32 dt = SvTYPE(dst);
    if (dt == SVt_ARRAY || dt == SVt_HASH) sv_croak_coerce(dst, "string");
    dst->flags &= ~SVf_OVERLOADED;
    switch (SvTYPE(src)) {
    case SVt_EMPTY:
        sv_value_off(dst);
        return;
    case SVt_ARRAY:
    case SVt_HASH:
    case SVt_CODE:
    case SVt_PVIO:
        croak_bizarre_copy(src);
    case SVt_GLOB:
        gv_assign_glob(dst, src);
        return;
    default:
        upgrade_for_copy(dst, src);
        break;
    }
    // A proxy of a substring, vector or position yields its value through
    // its get callback, like any magical value.
    if (SvTYPE(src) >= SVt_MAGICAL && (src->flags & SVf_GET_MAGIC)) mg_get(src);

    U32 sf = src->flags;
    if (sf & SVf_REF) {
        copy_reference(dst, src);
        if (SvTYPE(dst) == SVt_GLOB) return;
    } else if (sf & SVf_STR_PRIV) {
        copy_string(dst, src);
    } else if (sf & SVf_NUM_PRIV) {
        NV n = SvNVX(src);
        sv_value_off(dst);
        SvNVX(dst) = n;
        SvNOK_on(dst);
        if (sf & SVf_INT) {
            SvIVX(dst) = SvIVX(src);
            SvIOK_on(dst);
        }
    } else if (sf & SVf_INT_PRIV) {
        IV i = SvIVX(src);
        sv_value_off(dst);
        SvIVX(dst) = i;
        SvIOK_on(dst);
    } else {
        sv_value_off(dst);
        return;
    }
    sv_taint_store(dst);
}

void sv_replace(SV *sv, SV *other) {
    sv_check_store(sv);
    if (other->refcnt != 1) warn("Reference miscount in sv_replace()");
    if (sv_magic_chain(sv)) {
        if (sv_magic_chain(other)) mg_free(other);
        sv_make_magic_fields(other);
        SvMAGIC(other) = SvMAGIC(sv);
        other->flags = (other->flags & ~SVf_MAGIC_MASK) | (sv->flags & SVf_MAGIC_MASK);
        SvMAGIC(sv) = nullptr;
        sv->flags &= ~SVf_MAGIC_MASK;
    }
    // The head keeps what describes its own ownership (temporary, pad slot);
    // the rest comes with the body.
    const U32 head_bits = SVf_PAD_INUSE | SVf_PAD_TEMP | SVf_PAD_MY | SVf_MORTAL;
    U32 kept = sv->flags & head_bits;
    U32 refcnt = sv->refcnt;
    if (!sv_clear(sv)) {
        // Its destructor stored a reference to it; the destructor has run, so
        // the value is released as a plain one now.
        HV *stash = SvSTASH(sv);
        SvSTASH(sv) = nullptr;
        sv->flags &= ~SVf_BLESSED;
        if (SvTYPE(sv) != SVt_PVIO) --live_objects;
        sv_free(stash);
        sv_clear(sv);
    }
    sv->body = other->body;
    sv->flags = (other->flags & ~head_bits) | kept;
    sv->refcnt = refcnt;
    other->body = nullptr;
    other->flags = SVt_EMPTY;
    other->refcnt = 1;
    sv_free(other);
}

void sv_setsv_taking(SV *dst, SV *src) {
    // The temporary mark is what lets the copy take the buffer over; the
    // copy clears it when it does, and nothing the copy runs can see src.
    src->flags |= SVf_MORTAL;
    sv_setsv(dst, src);
    src->flags &= ~SVf_MORTAL;
}

// ---------------------------------------------------------------- references

SV *newRV(SV *sv) {
    if (!sv) sv = &sv_undef;
    SV *rv = new_reference_value(sv_refcnt_inc(sv));
    sv->flags &= ~SVf_MORTAL;
    return rv;
}

SV *sv_newref(SV *rv, const char *classname) {
    sv_check_store(rv);
    if (is_glob_copy(rv)) sv_unglob(rv);
    if (SvTYPE(rv) == SVt_GLOB || SvTYPE(rv) == SVt_ARRAY || SvTYPE(rv) == SVt_HASH)
        sv_croak_coerce(rv, "reference");
    SV *sv = new_sv(0);
    if (SvTYPE(rv) < SVt_REF) sv_upgrade(rv, SVt_REF);
    become_reference(rv, sv);
    if (classname) sv_bless(rv, gv_stashpv(classname, true));
    return sv;
}

SV *sv_new_object_int(SV *rv, const char *classname, IV i) {
    sv_setiv(sv_newref(rv, classname), i);
    return rv;
}

SV *sv_new_object_num(SV *rv, const char *classname, NV n) {
    sv_setnv(sv_newref(rv, classname), n);
    return rv;
}

SV *sv_new_object_ptr(SV *rv, const char *classname, void *p) {
    if (!p) {
        sv_setsv(rv, &sv_undef);
        return rv;
    }
    sv_setiv(sv_newref(rv, classname), static_cast<IV>(reinterpret_cast<uintptr_t>(p)));
    return rv;
}

SV *sv_new_object_str(SV *rv, const char *classname, const char *s, STRLEN len) {
    sv_setpvn(sv_newref(rv, classname), s, len || !s ? len : std::strlen(s));
    return rv;
}

void sv_unref(SV *sv) {
    SV *referent = SvRV(sv);
    SvRV(sv) = nullptr;
    sv->flags &= ~(SVf_REF | SVf_OVERLOADED);
    if (!referent) return;
    // A last count survives to the end of the statement, so that the value
    // being assigned may be the one the reference held.
    if (referent->refcnt == 1 && !(referent->flags & SVf_FROZEN))
        sv_2mortal(referent);
    else
        sv_free(referent);
}

SV *sv_bless(SV *rv, HV *stash) {
    if (!(rv->flags & SVf_REF)) croak("Can't bless non-reference value");
    SV *referent = SvRV(rv);
    if (referent->flags & SVf_FROZEN) croak_read_only();
    if (!(referent->flags & SVf_BLESSED) && SvTYPE(referent) != SVt_PVIO) ++live_objects;
    sv_make_magic_fields(referent);
    referent->flags |= SVf_BLESSED;
    // A class blessed into before loses the count the value held on it.
    HV *previous = SvSTASH(referent);
    SvSTASH(referent) = sv_refcnt_inc(stash);
    if (previous) sv_free(previous);
    rv->flags &= ~SVf_OVERLOADED;
    if (stash && sv_bless_overload_hook && sv_bless_overload_hook(stash)) rv->flags |= SVf_OVERLOADED;
    return rv;
}

bool sv_is_blessed_ref(SV *sv) {
    return sv && (sv->flags & SVf_REF) && SvRV(sv) && (SvRV(sv)->flags & SVf_BLESSED);
}

bool sv_ref_in_class(SV *sv, const char *name) {
    if (!sv_is_blessed_ref(sv)) return false;
    HV *stash = SvSTASH(SvRV(sv));
    const char *class_name = stash ? SvHV(stash)->name : nullptr;
    return class_name && name && std::strcmp(class_name, name) == 0;
}

const char *sv_kind_word(SV *sv, bool describing) {
    switch (SvTYPE(sv)) {
    case SVt_EMPTY:
    case SVt_INT:
    case SVt_NUM:
    case SVt_REF:
    case SVt_STR:
    case SVt_STRINT:
    case SVt_STRNUM:
    case SVt_MAGICAL:
    case SVt_SEARCHABLE: return !describing && (sv->flags & SVf_REF) ? "REF" : "SCALAR";
    case SVt_LVALUE: return "LVALUE";
    case SVt_ARRAY: return "ARRAY";
    case SVt_HASH: return "HASH";
    case SVt_CODE: return "CODE";
    case SVt_GLOB: return "GLOB";
    case SVt_FORMAT: return describing ? "FORMATLINE" : "FORMLINE";
    case SVt_PVIO: return describing ? "FILEHANDLE" : "UNKNOWN";
    default: return "UNKNOWN";
    }
}

const char *sv_reftype(SV *sv, bool use_class) {
    if (use_class && (sv->flags & SVf_BLESSED) && SvSTASH(sv) && SvHV(SvSTASH(sv))->name)
        return SvHV(SvSTASH(sv))->name;
    return sv_kind_word(sv, false);
}
