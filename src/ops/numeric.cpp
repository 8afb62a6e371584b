// Arithmetic, comparison, shift, negation and repetition: the floating
// operators, their integer twins (`use integer`) and the overloading entry
// points they share with the math functions.
#include "ops/numeric.h"

#include <cmath>

#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/stack.h"

// ---------------------------------------------------------------- overloading

OP *overloaded_binary(int method, overload_result delivery) {
    SV *left = stack_sp[-1];
    SV *right = stack_sp[0];
    SV *result = sv_overload_hook(left, right, method, op_assigns_left() ? OVF_ASSIGN : 0);
    if (!result) return nullptr;
    if (delivery == overload_result::as_is) return finish_binary(result);
    // the overloaded code may have run user code: the stack is re-read
    SV *target = binary_target(stack_sp[-1]);
    sv_setsv(target, result);
    run_set_magic(target);
    return finish_binary(target);
}

OP *overloaded_unary(int method, overload_result delivery) {
    SV *result = sv_overload_hook(stack_sp[0], &sv_undef, method, OVF_NO_RIGHT | OVF_UNARY);
    if (!result) return nullptr;
    if (delivery == overload_result::into_target) {
        SV *target = op_target();
        sv_setsv(target, result);
        run_set_magic(target);
        result = target;
    }
    *stack_sp = result;
    return op->o_next;
}

// ---------------------------------------------------------------- integer helpers

namespace {

// Two's-complement arithmetic that wraps instead of overflowing.
inline IV wrapping_add(IV a, IV b) { return static_cast<IV>(static_cast<UV>(a) + static_cast<UV>(b)); }
inline IV wrapping_subtract(IV a, IV b) { return static_cast<IV>(static_cast<UV>(a) - static_cast<UV>(b)); }
inline IV wrapping_multiply(IV a, IV b) { return static_cast<IV>(static_cast<UV>(a) * static_cast<UV>(b)); }
inline IV wrapping_negate(IV a) { return static_cast<IV>(UV(0) - static_cast<UV>(a)); }

template <class T>
inline IV three_way(T l, T r) {
    return l > r ? 1 : l < r ? -1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- floating arithmetic

OP *pp_pow() {
    return arithmetic<OV_POWER, operands_as::numbers>([](NV l, NV r) { return std::pow(l, r); });
}

OP *pp_multiply() {
    return arithmetic<OV_MULTIPLY, operands_as::numbers>([](NV l, NV r) { return l * r; });
}

OP *pp_subtract() {
    return arithmetic<OV_SUBTRACT, operands_as::numbers>([](NV l, NV r) { return l - r; });
}

OP *pp_atan2() {
    return arithmetic<OV_ATAN2, operands_as::numbers>([](NV l, NV r) { return std::atan2(l, r); });
}

namespace {

[[gnu::noinline]] OP *divide_in_general() {
    if (OP *next = overloaded_first(OV_DIVIDE, overload_result::into_target)) return next;
    NV r = number_of(stack_sp[0]);
    if (r == 0.0) return die_op("Illegal division by zero");
    NV l = number_of(stack_sp[-1]);
    return finish_binary_number(l / r);
}

}  // namespace

OP *pp_divide() {
    NV r;
    if (!plain_right_number(&r)) return divide_in_general();
    if (r == 0.0) return die_op("Illegal division by zero");
    return finish_binary_number(number_of(stack_sp[-1]) / r);
}

// The divisor is the right operand's number as an unsigned integer (so a
// negative one is huge); the remainder takes the sign of a positive
// divisor: -7 % 3 is 2.  The left operand is taken as a full 64-bit integer
// and the remainder kept in 64 bits, so neither wraps at 32 bits.
OP *pp_modulo() {
    if (OP *next = overloaded_first(OV_MODULO, overload_result::into_target)) return next;
    UV divisor = static_cast<UV>(iv_from_nv(number_of(stack_sp[0])));
    if (divisor == 0) return die_op("Illegal modulus zero");
    IV value = iv_from_nv(number_of(stack_sp[-1]));
    UV remainder;
    if (value >= 0) {
        remainder = static_cast<UV>(value) % divisor;
    } else {
        UV magnitude_less_one = UV(0) - static_cast<UV>(value) - 1;  // -value - 1, without overflow
        remainder = divisor - magnitude_less_one % divisor - 1;
    }
    return finish_binary_integer(static_cast<IV>(remainder));
}

// ---------------------------------------------------------------- floating comparisons

OP *pp_lt() {
    return comparison<OV_LT, operands_as::numbers>([](NV l, NV r) { return l < r; });
}

OP *pp_gt() {
    return comparison<OV_GT, operands_as::numbers>([](NV l, NV r) { return l > r; });
}

OP *pp_le() {
    return comparison<OV_LE, operands_as::numbers>([](NV l, NV r) { return l <= r; });
}

OP *pp_ge() {
    return comparison<OV_GE, operands_as::numbers>([](NV l, NV r) { return l >= r; });
}

OP *pp_ne() {
    return comparison<OV_NE, operands_as::numbers>([](NV l, NV r) { return !(l == r); });
}

// The integer 1, -1 or 0 (0 also when either operand is not a number).
OP *pp_ncmp() {
    return arithmetic<OV_NCMP, operands_as::numbers>([](NV l, NV r) { return three_way(l, r); });
}

// ---------------------------------------------------------------- shifts

// The count is taken modulo 64; the right shift copies the sign in.
OP *pp_left_shift() {
    return arithmetic<OV_LEFT_SHIFT, operands_as::integers>(
        [](IV l, IV r) { return static_cast<IV>(static_cast<UV>(l) << (static_cast<UV>(r) & 63)); });
}

OP *pp_right_shift() {
    return arithmetic<OV_RIGHT_SHIFT, operands_as::integers>([](IV l, IV r) { return l >> (static_cast<UV>(r) & 63); });
}

// ---------------------------------------------------------------- integer family

OP *pp_i_add() { return arithmetic<OV_ADD, operands_as::integers>(wrapping_add); }
OP *pp_i_subtract() { return arithmetic<OV_SUBTRACT, operands_as::integers>(wrapping_subtract); }
OP *pp_i_multiply() { return arithmetic<OV_MULTIPLY, operands_as::integers>(wrapping_multiply); }

// The quotient truncates toward zero; the most negative integer divided by
// -1 (which has no representable quotient) gives itself back, as the
// wrapping arithmetic of the other integer operators would.
OP *pp_i_divide() {
    if (OP *next = overloaded_first(OV_DIVIDE, overload_result::into_target)) return next;
    IV r = integer_of(stack_sp[0]);
    if (r == 0) return die_op("Illegal division by zero");
    IV l = integer_of(stack_sp[-1]);
    return finish_binary_integer(r == -1 ? wrapping_negate(l) : l / r);
}

// The remainder has the sign of the left operand: -7 % 3 is -1.
OP *pp_i_modulo() {
    if (OP *next = overloaded_first(OV_MODULO, overload_result::into_target)) return next;
    IV r = integer_of(stack_sp[0]);
    if (r == 0) return die_op("Illegal modulus zero");
    IV l = integer_of(stack_sp[-1]);
    return finish_binary_integer(r == -1 ? 0 : l % r);
}

OP *pp_i_lt() {
    return comparison<OV_LT, operands_as::integers>([](IV l, IV r) { return l < r; });
}

OP *pp_i_gt() {
    return comparison<OV_GT, operands_as::integers>([](IV l, IV r) { return l > r; });
}

OP *pp_i_le() {
    return comparison<OV_LE, operands_as::integers>([](IV l, IV r) { return l <= r; });
}

OP *pp_i_ge() {
    return comparison<OV_GE, operands_as::integers>([](IV l, IV r) { return l >= r; });
}

OP *pp_i_eq() {
    return comparison<OV_EQ, operands_as::integers>([](IV l, IV r) { return l == r; });
}

OP *pp_i_ne() {
    return comparison<OV_NE, operands_as::integers>([](IV l, IV r) { return l != r; });
}

OP *pp_i_ncmp() { return arithmetic<OV_NCMP, operands_as::integers>(three_way<IV>); }

// ---------------------------------------------------------------- negation and not

namespace {

inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// -"foo" is "-foo"; -"-foo" is "+foo", -"+foo" is "-foo"; any other string
// negates its number.  Returns false for the numeric case.
bool negate_string(SV *target, SV *sv) {
    STRLEN len;
    const char *s = SvPV(sv, &len);
    if (len == 0) return false;
    char first = s[0];
    if (is_ascii_letter(first) || first == '_') {
        sv_setpvn(target, "-", 1);
        sv_catpvn(target, s, len);
        return true;
    }
    if (first == '+' || first == '-') {
        sv_setpvn(target, s, len);
        SvPVX(target)[0] = first == '-' ? '+' : '-';
        return true;
    }
    return false;
}

}  // namespace

OP *pp_negate() {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(OV_NEG, overload_result::into_target)) return next;
    if (sv->flags & SVf_GET_MAGIC) mg_get(sv);
    U32 f = sv->flags;
    if (!(f & (SVf_INT_PRIV | SVf_NUM_PRIV)) && (f & SVf_STR_PRIV)) {
        SV *target = op_target();
        if (negate_string(target, sv)) {
            run_set_magic(target);
            *stack_sp = target;
            return op->o_next;
        }
    }
    return finish_unary_number(-number_of(sv));
}

OP *pp_i_negate() {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(OV_NEG, overload_result::into_target)) return next;
    return finish_unary_integer(wrapping_negate(integer_of(sv)));
}

// ---------------------------------------------------------------- repetition

namespace {

inline bool refuse_read_only(const SV *sv) {
    return (sv->flags & SVf_FROZEN) && cur_statement != &compiling_statement;
}

// count copies of n bytes (count >= 1) need n * count + 1 bytes; a product
// that does not fit is a request no allocation can meet.
size_t repeated_size(size_t n, size_t count) {
    if (n && count > (SIZE_MAX - 1) / n) out_of_memory();
    return n * count;
}

// (LIST) x COUNT in list context: the values above the mark, listed count
// times.  The same values appear several times, so none may stay a
// temporary whose buffer a copy could take over.
OP *repeat_list(IV count) {
    SV **mark = pop_mark_slot();
    size_t n = static_cast<size_t>(stack_sp - mark);
    if (count <= 0) {
        stack_sp = mark;
        return op->o_next;
    }
    if (count == 1 || n == 0) return op->o_next;
    for (SV **p = mark + 1; p <= stack_sp; ++p) (*p)->flags &= ~SVf_MORTAL;
    size_t total = repeated_size(n, static_cast<size_t>(count));
    if (total > static_cast<size_t>(INT32_MAX)) out_of_memory();
    size_t more = total - n;
    I32 base = static_cast<I32>(mark - stack_base);
    extend_stack(static_cast<IV>(more));
    mark = stack_base + base;
    bytes_repeat(reinterpret_cast<char *>(mark + 1 + n), reinterpret_cast<const char *>(mark + 1),
                 n * sizeof(SV *), static_cast<size_t>(count - 1));
    stack_sp = mark + total;
    return op->o_next;
}

// STRING x COUNT: the target (the left operand for `x=`) repeats its string.
OP *repeat_string(IV count) {
    SV *left = stack_sp[-1];
    SV *target;
    if (op_assigns_left()) {
        target = left;
        if (refuse_read_only(target)) return die_op("Can't x= to readonly value");
        if (target->flags & SVf_REF) sv_unref(target);
    } else {
        target = op_target();
        sv_setsv(target, left);
    }
    STRLEN n;
    sv_force_string(target, &n);
    if (count < 1) {
        sv_setsv(target, &sv_no);
    } else {
        size_t total = repeated_size(n, static_cast<size_t>(count));
        char *buf = sv_grow(target, total + 1);
        if (n) bytes_repeat(buf + n, buf, n, static_cast<size_t>(count - 1));
        buf[total] = '\0';
        SvCUR(target) = total;
        target->flags = (target->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    }
    run_set_magic(target);
    return finish_binary(target);
}

}  // namespace

// The count is the right operand's integer cut to 32 bits.
OP *pp_repeat() {
    SV *right = stack_sp[0];
    bool list = op_in_list_context() && (op->o_private & OPP_LIST_REPEAT);
    if (!list && may_overload(stack_sp[-1], right))
        if (OP *next = overloaded_binary(OV_REPEAT, overload_result::into_target)) return next;
    IV count = static_cast<I32>(integer_of(right));
    if (list) {
        --stack_sp;
        return repeat_list(count);
    }
    return repeat_string(count);
}
