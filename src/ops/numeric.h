// What the numeric run functions share: reading operands, storing results
// into the op's target without allocating, and handing an operator on an
// overloaded object to the overloading code.
//
// A binary op finds its left operand below its right one on the stack and
// leaves one value in their place; a unary op replaces its operand.  The
// result goes into the op's pad target, or, for the assigning form
// (`+=`, `<<=`, ...: OPF_EXTRA_OPERAND), into the left operand itself.
#pragma once

#include <utility>

#include "magic/mg.h"
#include "runtime/pp.h"
#include "symbols/overload.h"
#include "values/sv.h"

// ---------------------------------------------------------------- operands

// Whether an integer can go without its float cached: both forms give the
// same text, the same number and the same truth, and a counter stepping
// by ++ from here could not reach a magnitude where its float and integer
// forms print differently (10^15) in any run a program could make.
inline bool integer_needs_no_float_cache(IV i) { return static_cast<IV>(static_cast<int32_t>(i)) == i; }

// The number of a value when it needs none of the general conversion's
// other steps: its float when valid; a read-only integer (a constant),
// converted without caching anything, as the conversion does for it; or a
// variable's plain integer whose body has room for a float, cached there
// exactly as the conversion would; or a plain 32-bit integer in a body of
// its own kind that is not a lexical, converted without caching: an
// element read once would get a body five times its own size to cache
// the float in (a lexical, read again and again, keeps the cached
// float).  False otherwise.
[[gnu::always_inline]] inline bool number_if_ready(SV *sv, NV *n) {
    const U32 f = sv->flags;
    if (f & SVf_NUM) {
        *n = SvNVX(sv);
        return true;
    }
    constexpr U32 looked_at = SVf_GET_MAGIC | SVf_REF | SVf_NUM_PRIV | SVf_STR_PRIV | SVf_INT_PRIV | SVf_FROZEN;
    if ((f & looked_at) == (SVf_INT_PRIV | SVf_FROZEN)) {
        *n = static_cast<NV>(SvIVX(sv));
        return true;
    }
    if ((f & looked_at) != SVf_INT_PRIV) return false;
    *n = static_cast<NV>(SvIVX(sv));
    if (SvTYPE(sv) == SVt_STRNUM) {
        SvNVX(sv) = *n;
        sv->flags |= SVf_NUM | SVf_NUM_PRIV;
        return true;
    }
    return (f & (SVf_TYPE_MASK | SVf_PAD_MY)) == SVt_INT && integer_needs_no_float_cache(SvIVX(sv));
}

// The number of a value read once (a sort key): as number_if_ready, with
// the plain 32-bit integer in a body of its own kind (the common key)
// taken first.
inline NV number_read_once(SV *sv) {
    constexpr U32 looked_at = SVf_TYPE_MASK | SVf_GET_MAGIC | SVf_REF | SVf_NUM_PRIV | SVf_STR_PRIV | SVf_INT_PRIV |
                              SVf_FROZEN;
    if ((sv->flags & looked_at) == (U32{SVt_INT} | SVf_INT_PRIV) && integer_needs_no_float_cache(SvIVX(sv)))
        return static_cast<NV>(SvIVX(sv));
    NV n;
    return number_if_ready(sv, &n) ? n : sv_2nv(sv);
}

// The number of a value: as above, else the conversion.
inline NV number_of(SV *sv) {
    NV n;
    return number_if_ready(sv, &n) ? n : sv_2nv(sv);
}
// The integer of a value: its integer when valid, else the conversion.
inline IV integer_of(SV *sv) { return SvIV(sv); }

inline bool op_assigns_left() { return op->o_flags & OPF_EXTRA_OPERAND; }

// Where a binary op's result goes: the left operand for `op=`, else the
// op's target.
inline SV *binary_target(SV *left) { return op_assigns_left() ? left : op_target(); }

// ---------------------------------------------------------------- results

// Replaces a binary op's two operands by `result`.
inline OP *finish_binary(SV *result) {
    *--stack_sp = result;
    return op->o_next;
}

inline OP *finish_binary_number(NV n) {
    SV *target = binary_target(stack_sp[-1]);
    set_number_value(target, n);
    return finish_binary(target);
}

inline OP *finish_binary_integer(IV i) {
    SV *target = binary_target(stack_sp[-1]);
    set_integer_value(target, i);
    return finish_binary(target);
}

inline OP *finish_comparison(bool holds) { return finish_binary(holds ? &sv_yes : &sv_no); }

// Replaces a unary op's operand by its target holding `n`.
inline OP *finish_unary_number(NV n) {
    SV *target = op_target();
    set_number_value(target, n);
    *stack_sp = target;
    return op->o_next;
}

inline OP *finish_unary_integer(IV i) {
    SV *target = op_target();
    set_integer_value(target, i);
    *stack_sp = target;
    return op->o_next;
}

// ---------------------------------------------------------------- overloading
// Overloading is consulted once some package overloads, the dispatcher is
// installed, and an operand refers to an object of such a class.

inline bool may_overload(const SV *sv) { return overload_applies(sv, nullptr) && sv_overload_hook; }
inline bool may_overload(const SV *left, const SV *right) {
    return overload_applies(left, right) && sv_overload_hook;
}

// How an overloaded result is delivered: copied into the target, or (for
// comparisons and `!`) pushed as it is.
enum class overload_result { into_target, as_is };

// The overloaded form of the binary op on the stack top: the op's next op
// once the result is in place, or null when the operator is not overloaded
// for these operands (the ordinary operation is then done).
OP *overloaded_binary(int method, overload_result delivery) VESK_LINK(overloaded_binary);
// The same for a unary op.
OP *overloaded_unary(int method, overload_result delivery) VESK_LINK(overloaded_unary);

// A binary op's first step: its overloaded form when an operand asks for
// one and the class provides it, else null.
inline OP *overloaded_first(int method, overload_result delivery) {
    return may_overload(stack_sp[-1], stack_sp[0]) ? overloaded_binary(method, delivery) : nullptr;
}
// The same for a unary op.
inline OP *overloaded_unary_first(int method, overload_result delivery) {
    return may_overload(stack_sp[0]) ? overloaded_unary(method, delivery) : nullptr;
}

// ---------------------------------------------------------------- the shapes of binary ops

enum class operands_as { numbers, integers };

// Both operands in the wanted form, the right one read first.
template <operands_as As>
inline auto read_operands() {
    if constexpr (As == operands_as::numbers) {
        NV r = number_of(stack_sp[0]);
        NV l = number_of(stack_sp[-1]);
        return std::pair{l, r};
    } else {
        IV r = integer_of(stack_sp[0]);
        IV l = integer_of(stack_sp[-1]);
        return std::pair{l, r};
    }
}

// A float result is stored as a float, an integer one as an integer.
inline OP *finish_binary_value(NV n) { return finish_binary_number(n); }
inline OP *finish_binary_value(IV i) { return finish_binary_integer(i); }

// The right operand's number when neither operand can be overloaded and
// the right one, read first, is ready (number_if_ready).  The left one is
// then converted as the general path would (a fresh integer gets the float
// it caches, a tied value is fetched, an undefined one warns): from there
// on the operator must finish without going back to the general path.
[[gnu::always_inline]] inline bool plain_right_number(NV *r) {
    return !((stack_sp[-1]->flags | stack_sp[0]->flags) & SVf_OVERLOADED) && number_if_ready(stack_sp[0], r);
}

// The general forms, out of line so that the plain cases below need no
// saved registers.
template <int Method, operands_as As, class Compute>
[[gnu::noinline]] OP *arithmetic_in_general(Compute compute) {
    if (OP *next = overloaded_first(Method, overload_result::into_target)) return next;
    auto [l, r] = read_operands<As>();
    return finish_binary_value(compute(l, r));
}

template <int Method, operands_as As, class Compare>
[[gnu::noinline]] OP *comparison_in_general(Compare compare) {
    if (OP *next = overloaded_first(Method, overload_result::as_is)) return next;
    auto [l, r] = read_operands<As>();
    return finish_comparison(compare(l, r));
}

// An arithmetic operator: the result of compute(left, right) in the target.
template <int Method, operands_as As, class Compute>
inline OP *arithmetic(Compute compute) {
    if constexpr (As == operands_as::numbers) {
        NV r;
        if (plain_right_number(&r)) return finish_binary_value(compute(number_of(stack_sp[-1]), r));
    }
    return arithmetic_in_general<Method, As>(compute);
}

// A comparison: true or false on the stack.
template <int Method, operands_as As, class Compare>
inline OP *comparison(Compare compare) {
    if constexpr (As == operands_as::numbers) {
        NV r;
        if (plain_right_number(&r)) return finish_comparison(compare(number_of(stack_sp[-1]), r));
    }
    return comparison_in_general<Method, As>(compare);
}
