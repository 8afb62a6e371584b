// Bitwise and, or, xor and complement.  An operand that has been used as a
// number makes the operation numeric, on the low 32 bits of the numbers;
// two strings combine byte by byte.
#include <cstring>

#include "base/diag.h"
#include "ops/numeric.h"

namespace {

inline bool used_as_number(const SV *sv) { return sv->flags & (SVf_INT_PRIV | SVf_NUM_PRIV); }

// The low 32 bits of the number truncated toward zero.
inline U32 low_bits_of(SV *sv) { return static_cast<U32>(iv_from_nv(number_of(sv))); }

enum class bit_op { and_op, or_op, xor_op };

template <bit_op Op, class T>
inline T combine(T a, T b) {
    if constexpr (Op == bit_op::and_op)
        return a & b;
    else if constexpr (Op == bit_op::or_op)
        return a | b;
    else
        return a ^ b;
}

// result[i] = a[i] op b[i] for i < n, a machine word at a time where it
// can; result may be a or b itself.
template <bit_op Op>
void combine_bytes(char *result, const char *a, const char *b, STRLEN n) {
    STRLEN i = 0;
    for (; i + sizeof(UV) <= n; i += sizeof(UV)) {
        UV wa, wb;
        std::memcpy(&wa, a + i, sizeof wa);
        std::memcpy(&wb, b + i, sizeof wb);
        UV w = combine<Op>(wa, wb);
        std::memcpy(result + i, &w, sizeof w);
    }
    for (; i < n; ++i) result[i] = static_cast<char>(combine<Op>(static_cast<U8>(a[i]), static_cast<U8>(b[i])));
}

// The string form: the result is as long as the shorter operand for
// `and`; `or` and `xor` append the rest of the longer one unchanged.
template <bit_op Op>
void combine_strings(SV *target, SV *left, SV *right) {
    STRLEN lb, la;
    const char *b = SvPV(right, &lb);
    const char *a = SvPV(left, &la);
    STRLEN common = la < lb ? la : lb;
    STRLEN total = Op == bit_op::and_op ? common : (la > lb ? la : lb);
    if (target != left && target != right) {
        sv_setpvn(target, "", 0);
    } else {
        sv_force_string(target, nullptr);
    }
    char *buf = sv_grow(target, total + 1);
    // growing may have moved the operand that is the target
    if (target == left) a = buf;
    if (target == right) b = buf;
    combine_bytes<Op>(buf, a, b, common);
    if (total > common) {
        const char *longer = la > lb ? a : b;
        bytes_move(buf + common, longer + common, total - common);
    }
    buf[total] = '\0';
    SvCUR(target) = total;
    target->flags = (target->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
}

template <bit_op Op, int Method>
OP *bitwise_binary() {
    SV *right = stack_sp[0];
    SV *left = stack_sp[-1];
    if (OP *next = overloaded_first(Method, overload_result::into_target)) return next;
    if (used_as_number(left) || used_as_number(right)) {
        U32 r = low_bits_of(right);
        U32 l = low_bits_of(left);
        return finish_binary_number(static_cast<NV>(combine<Op>(l, r)));
    }
    SV *target = binary_target(left);
    combine_strings<Op>(target, left, right);
    run_set_magic(target);
    return finish_binary(target);
}

}  // namespace

OP *pp_bit_and() { return bitwise_binary<bit_op::and_op, OV_BIT_AND>(); }
OP *pp_bit_or() { return bitwise_binary<bit_op::or_op, OV_BIT_OR>(); }
OP *pp_bit_xor() { return bitwise_binary<bit_op::xor_op, OV_BIT_XOR>(); }

// A negative integer complements to its (non-negative) integer complement;
// any other number to the complement of its low 32 bits: ~5 is 4294967290,
// ~-1 is 0.  A string complements every byte.
OP *pp_complement() {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(OV_COMPLEMENT, overload_result::into_target)) return next;
    if (used_as_number(sv)) {
        IV c = ~integer_of(sv);
        if (c >= 0) return finish_unary_integer(c);
        return finish_unary_number(static_cast<NV>(static_cast<U32>(~low_bits_of(sv))));
    }
    SV *target = op_target();
    STRLEN len;
    const char *s = SvPV(sv, &len);
    sv_setpvn(target, s, len);
    char *buf = SvPVX(target);
    for (STRLEN i = 0; i < len; ++i) buf[i] = static_cast<char>(~static_cast<U8>(buf[i]));
    run_set_magic(target);
    *stack_sp = target;
    return op->o_next;
}
