// What every run function uses: the current op's target, the argument
// stack and the context an op runs in.
//
// A run function reads `op`, works on the values at the top of the argument
// stack and returns the op to run next (usually op->o_next).  A value it
// leaves behind that must outlive the op but not the statement is its
// target (reused on every run) or a temporary.
#pragma once

#include <cstdint>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "values/sv.h"

// What `defined` and `//` test: an array or hash that has storage, code with
// a body, a scalar with a value (fetched first when magical).
[[gnu::always_inline]] inline bool value_is_defined(SV *sv) {
    if (!sv || !sv->body) return false;
    switch (SvTYPE(sv)) {
    case SVt_ARRAY: return SvAV(sv)->max >= 0 || sv_magic_chain(sv);  // storage stays after @a = ()
    case SVt_HASH: return SvHV(sv)->array || SvHV(sv)->magic;
    case SVt_CODE: return SvCV(sv)->root || SvCV(sv)->xsub;
    default:
        if (SvGMAGICAL(sv)) mg_get(sv);
        return SvOK(sv);
    }
}

// The op's target: its pad slot (for a pad variable, the variable itself).
inline SV *op_target() { return curpad[op->o_target]; }
// The value n slots below the top of the stack (0 = the top).
inline SV *&stack_at(IV n) { return stack_sp[-n]; }
inline SV *pop_value() { return *stack_sp--; }
// Pushes one value; the caller has made room with extend_stack.
inline void push_value(SV *sv) { *++stack_sp = sv; }
[[gnu::always_inline]] inline void push_with_room(SV *sv) {
    extend_stack(1);
    *++stack_sp = sv;
}
// The slot just below the first value of the list the top mark opens.
inline SV **pop_mark_slot() { return stack_base + pop_mark(); }
inline bool op_in_list_context() { return op_call_want(op) == G_ARRAY; }
// Replaces the top value (a binary op's two operands) by `result`.
inline OP *set_top_and_next(SV *result) {
    *stack_sp = result;
    return op->o_next;
}

// The array base `$[` in force for the running statement.
inline IV statement_index_base() { return cur_statement ? cur_statement->st_index_base : 0; }
// How many operands the op was built with (the low bits of its private
// byte, set by the constructors and the argument checker).
inline unsigned op_operand_count() { return op->o_private & 0x0f; }
// An index taken from a value, kept inside the 32-bit element range (an
// index beyond it can name no element, and must not wrap onto one that
// exists).
inline I32 clamp_index(IV i) {
    return i > INT32_MAX ? INT32_MAX : i < INT32_MIN ? INT32_MIN : static_cast<I32>(i);
}

// The slot of element `index` of the plain array `av` when it exists and
// there is no `$[` to subtract; null otherwise.
inline SV **existing_element_slot(SV *av, IV index) {
    xpvav *body = SvAV(av);
    if (index < 0 || index > body->fill || (index > 0 && statement_index_base() != 0)) return nullptr;
    SV **slot = &body->array[index];
    return *slot == &sv_undef ? nullptr : slot;
}

// The slot of element `index_value` of `av` when the fetch needs none of
// the general steps: an array without a tie or other magic, an integer index
// from 0 up naming an element that exists, and no `$[` to subtract; null
// otherwise (the general fetch then decides).
inline SV **plain_element_slot(SV *av, SV *index_value) {
    if ((av->flags & (SVf_TYPE_MASK | SVf_OTHER_MAGIC)) != SVt_ARRAY || !(index_value->flags & SVf_INT)) return nullptr;
    return existing_element_slot(av, SvIVX(index_value));
}

// The same for the array a plain reference refers to, as the container
// dereference takes it: a reference without magic.
inline SV **plain_ref_element_slot(SV *ref, SV *index_value) {
    if ((ref->flags & (SVf_REF | SVf_MAGIC_MASK)) != SVf_REF) return nullptr;
    return plain_element_slot(SvRV(ref), index_value);
}

// The same for a float index ($i + 1), which names the element of its
// integer part; null for any other index.
inline SV **plain_float_index_slot(SV *av, SV *index_value) {
    if ((index_value->flags & (SVf_INT | SVf_NUM)) != SVf_NUM ||
        (av->flags & (SVf_TYPE_MASK | SVf_OTHER_MAGIC)) != SVt_ARRAY)
        return nullptr;
    const NV n = SvNVX(index_value);
    return n >= 0 && n < 2147483648.0 ? existing_element_slot(av, static_cast<IV>(n)) : nullptr;
}
// An element op that needs no step after the fetch: not `local`, nothing
// to vivify.
inline bool element_needs_no_preparation(const OP *o) {
    return !(o->o_flags & OPF_LVALUE) || !(o->o_private & (OPP_LOCALIZE | OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH));
}

// Pushes the keys and/or the values of a hash as new temporaries, key
// before value, restarting its iterator (a hash in list context, keys,
// values).  A null hash pushes nothing.
void push_hash_listing(HV *hv, bool keys, bool values) VESK_LINK(push_hash_listing);
// An array holding a count on each value of [first, last], so that code an
// op runs while it walks the list (a loop body, a grep, map or sort block,
// a tie method, an overloaded operator) cannot free a value still to be
// visited by emptying or replacing the array it came from; the values keep
// what they held when the op began.  Null when every value is a temporary
// or a constant, which lives as long as the op anyway.  The caller decides
// how long the array lives.
AV *hold_list_values(SV **first, SV **last) VESK_LINK(hold_list_values);
// The same guard without an array: a count on each such value, given back
// with the running statement's temporaries, so that results which are the
// values themselves (grep, sort) outlive the op too.
void hold_list_for_statement(SV **first, SV **last) VESK_LINK(hold_list_for_statement);
// Whether reading a value of [first, last] may run code in the language: a
// tied or other fetching value, or a reference to an overloaded object.
bool list_may_call_back(SV **first, SV **last) VESK_LINK(list_may_call_back);
// Holds the values of [first, last] for the statement when reading one may
// run code that frees another (a FETCH or an overloaded operator that
// empties the array they came from).
inline void hold_if_reading_calls_back(SV **first, SV **last) {
    if (list_may_call_back(first, last)) hold_list_for_statement(first, last);
}
// Autovivification of an undefined lvalue that is dereferenced: with
// OPP_VIVIFY_HASH in `private_bits` it becomes a reference to a new hash,
// with OPP_VIVIFY_ARRAY to a new array.  A defined value is left alone.
void vivify_reference(SV *sv, U8 private_bits) VESK_LINK(vivify_reference);
// Runs a value's set callbacks after a store, when it has any.
inline void run_set_magic(SV *sv) {
    if (SvSMAGICAL(sv)) mg_set(sv);
}

// Fast stores into a value that is a plain number holder: writable, no
// reference, no offset string, no magic, and no taint mark due.  Anything
// else goes through the general primitives.
constexpr U32 SVf_SLOW_STORE = SVf_FROZEN | SVf_REF | SVf_OFFSET | SVf_MAGIC_MASK;
inline bool is_plain_store_target(const SV *sv) { return !(sv->flags & SVf_SLOW_STORE) && !tainting; }

// A value that holds a plain valid integer is stepped in place by ++ and
// --, unless the step would leave the integers; everything else goes
// through the general increment, which also refuses read-only values and
// handles strings.  The step leaves the integer the only form.
inline bool steps_in_place(SV *sv, IV limit) {
    return (sv->flags & (SVf_INT | SVf_FROZEN | SVf_REF)) == SVf_INT && SvIVX(sv) != limit;
}
constexpr U32 SVf_OTHER_NUMBER_FORMS = SVf_NUM | SVf_STR | SVf_NUM_PRIV | SVf_STR_PRIV;

// ++ (Up) or -- of a value that steps in place: a plain integer, or a
// plain float.  False, with nothing changed, for anything else.
template <bool Up>
inline bool step_in_place(SV *sv) {
    if (steps_in_place(sv, Up ? INT64_MAX : INT64_MIN)) {
        SvIVX(sv) += Up ? 1 : -1;
        sv->flags &= ~SVf_OTHER_NUMBER_FORMS;
        return true;
    }
    if (!sv_is_plain_float(sv)) return false;
    SvNVX(sv) += Up ? 1.0 : -1.0;
    return true;
}

// Stores a float as the value's only form when the value is a plain number
// holder with a float slot; false (nothing stored) otherwise.
inline bool store_number_if_plain(SV *sv, NV n) {
    const U32 type = SvTYPE(sv);
    if ((type != SVt_NUM && type != SVt_STRNUM) || !is_plain_store_target(sv)) return false;
    SvNVX(sv) = n;
    sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_NUM | SVf_NUM_PRIV;
    return true;
}

// The same for an integer, in a body with an integer slot.
inline bool store_integer_if_plain(SV *sv, IV i) {
    const U32 type = SvTYPE(sv);
    if ((type != SVt_INT && type != SVt_STRINT && type != SVt_STRNUM) || !is_plain_store_target(sv)) return false;
    SvIVX(sv) = i;
    sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_INT | SVf_INT_PRIV;
    return true;
}

// Stores a float as the value's only form, then runs its set-magic.
inline void set_number_value(SV *sv, NV n) {
    if (store_number_if_plain(sv, n)) return;
    sv_setnv(sv, n);
    run_set_magic(sv);
}

// Stores an integer as the value's only form, then runs its set-magic.
inline void set_integer_value(SV *sv, IV i) {
    if (store_integer_if_plain(sv, i)) return;
    sv_setiv(sv, i);
    run_set_magic(sv);
}

// A new temporary copy of `sv`, as sv_temp_copy makes it; a value that is
// only an integer or only a float in a body of its own kind is copied
// without the general copy.
// A new value made a temporary (sv_2mortal, for a value that cannot be
// read-only yet).
inline SV *new_temp(SV *sv) {
    sv->flags |= SVf_MORTAL;
    push_temp(sv);
    return sv;
}

// A new value copying `sv` when it holds only an integer or only a float
// and nothing else (no string, reference or magic): the copy is that number
// in a body of its own kind, without the general copy's steps.  Null for
// anything else.
inline SV *new_plain_number_copy(SV *sv) {
    if (tainting || SvTYPE(sv) > SVt_STRNUM) return nullptr;
    const U32 held = sv->flags & (SVf_OK_OFF_MASK | SVf_MAGIC_MASK);
    if (held == (SVf_NUM | SVf_NUM_PRIV)) return newSVnv(SvNVX(sv));
    if (held == (SVf_INT | SVf_INT_PRIV)) return newSViv(SvIVX(sv));
    return nullptr;
}

inline SV *temp_copy(SV *sv) {
    const U32 held = sv->flags & (SVf_TYPE_MASK | SVf_OK_OFF_MASK | SVf_MAGIC_MASK);
    if (held == (U32{SVt_NUM} | SVf_NUM | SVf_NUM_PRIV) && !tainting) return new_temp(newSVnv(SvNVX(sv)));
    if (held == (U32{SVt_INT} | SVf_INT | SVf_INT_PRIV) && !tainting) return new_temp(newSViv(SvIVX(sv)));
    return sv_temp_copy(sv);
}

// A temporary (a map result, a function's return value, a copy made for an
// overlapping assignment) that only the temporaries stack holds: giving it
// to a container as an element is the same as copying it and freeing it at
// the statement's end.
inline bool is_lone_temp(SV *sv, bool magical_container) {
    constexpr U32 refused = SVf_MAGIC_MASK | SVf_FROZEN | SVf_BLESSED | SVf_PAD_TEMP | SVf_PAD_MY;
    return !magical_container && !tainting && (sv->flags & SVf_MORTAL) && !(sv->flags & refused) &&
           SvREFCNT(sv) == 1 && SvTYPE(sv) <= SVt_MAGICAL;
}

// Takes over a lone temporary as a container's element.  Clearing its
// temporary mark makes a second appearance in the same list get a copy of
// its own.
inline SV *keep_lone_temp(SV *sv) {
    sv_refcnt_inc(sv);
    sv->flags &= ~SVf_MORTAL;
    return sv;
}

// Copies a plain scalar that holds only a string, has no offset and is not
// a temporary (whose buffer the general copy would take over) into a plain
// string target whose buffer has room for it; false when the general copy
// is needed.  (Out of line: the callers' number paths keep their registers.)
bool copy_plain_string(SV *dst, SV *src) VESK_LINK(copy_plain_string);

// Copies a value that holds only an integer or only a float into a plain
// target whose body has the slot; false when the general copy is needed.
inline bool copy_plain_number(SV *dst, SV *src) {
    if (!is_plain_store_target(dst)) return false;
    const U32 held = src->flags & (SVf_OK_OFF_MASK | SVf_MAGIC_MASK);
    const U32 type = SvTYPE(dst);
    if (held == (SVf_NUM | SVf_NUM_PRIV)) {
        if (type != SVt_NUM && type != SVt_STRNUM) return false;
        SvNVX(dst) = SvNVX(src);
    } else if (held == (SVf_INT | SVf_INT_PRIV)) {
        if (type != SVt_INT && type != SVt_STRINT && type != SVt_STRNUM) return false;
        SvIVX(dst) = SvIVX(src);
    } else {
        return false;
    }
    dst->flags = (dst->flags & ~SVf_OK_OFF_MASK) | held;
    return true;
}
