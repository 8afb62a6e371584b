// Steps shared by the value stores, conversions and string primitives.
#pragma once

#include "driver/interp.h"
#include "values/sv.h"

// Every store first refuses a read-only value and drops a reference held.
inline void sv_check_store(SV *sv) {
    if (sv->flags & SVf_FROZEN) croak_read_only();
    if (sv->flags & SVf_REF) sv_unref(sv);
}

// The value holds a string and nothing else.
inline void set_string_flags_only(SV *sv) { sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV; }

// The value holds nothing afterwards (a reference must already be dropped).
inline void sv_value_off(SV *sv) {
    if (sv->flags & SVf_OFFSET) sv_undo_offset(sv);
    sv->flags &= ~SVf_OK_OFF_MASK;
}

// Upgrades so that the body has an integer slot (a string is kept).
inline void sv_make_iv_slot(SV *sv) {
    switch (SvTYPE(sv)) {
    case SVt_EMPTY: sv_upgrade(sv, SVt_INT); break;
    case SVt_NUM: sv_upgrade(sv, SVt_STRNUM); break;
    case SVt_REF:
    case SVt_STR: sv_upgrade(sv, SVt_STRINT); break;
    default: break;
    }
}

// Upgrades so that the body has a float slot (a string or integer is kept).
inline void sv_make_nv_slot(SV *sv) {
    switch (SvTYPE(sv)) {
    case SVt_EMPTY: sv_upgrade(sv, SVt_NUM); break;
    case SVt_INT:
    case SVt_REF:
    case SVt_STR:
    case SVt_STRINT: sv_upgrade(sv, SVt_STRNUM); break;
    default: break;
    }
}

// The word for a value's kind: as ref() names a referent, or (describing)
// as the string form of a reference to it names it.
const char *sv_kind_word(SV *sv, bool describing) VESK_LINK(sv_kind_word);

// Marks the value tainted when the current expression used tainted data.
void sv_taint_mark(SV *sv) VESK_LINK(sv_taint_mark);
inline void sv_taint_store(SV *sv) {
    if (tainting && tainted) sv_taint_mark(sv);
}

// Short name of the running op, or null when none is running.
const char *sv_current_op_name() VESK_LINK(sv_current_op_name);
// "Can't coerce KIND to WHAT in OP"
[[noreturn]] void sv_croak_coerce(SV *sv, const char *what) VESK_LINK(sv_croak_coerce);

// Buffer growth without the store checks, for callers that have made them
// (or that only cache a conversion).
char *sv_grow_buffer(SV *sv, STRLEN size) VESK_LINK(sv_grow_buffer);

// Whether p lies inside the string bytes of sv (the end included).
inline bool sv_points_into(SV *sv, const char *p) {
    if (SvTYPE(sv) < SVt_STR || (sv->flags & SVf_REF) || !SvPVX(sv)) return false;
    auto at = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(SvPVX(sv));
    return at >= start && at <= start + SvCUR(sv);
}

// Operator numbers the conversions ask the overloading code for, and its
// call flags (no right operand, unary).
enum : int {
    OVERLOAD_BOOL = 2,
    OVERLOAD_STRING = 4,
    OVERLOAD_NUMBER = 5,
    OVERLOAD_INC = 44,
    OVERLOAD_DEC = 45,
    OVERLOAD_UNARY_FLAGS = 1 | 8,
};
