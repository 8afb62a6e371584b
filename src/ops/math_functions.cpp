// The named numeric functions: abs, int, the C library's transcendental
// functions, hex and oct, and the random number generator.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "base/diag.h"
#include "ops/numeric.h"

namespace {

// A unary function of the operand's number, with its overloaded form.
template <int Method, class Compute>
inline OP *float_function(Compute compute) {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(Method, overload_result::into_target)) return next;
    return finish_unary_number(compute(number_of(sv)));
}

// hex and oct scan at most this many characters.
constexpr STRLEN DIGITS_SCANNED = 99;

// An unsigned result is an integer while it fits one, else a float.
OP *finish_unsigned(UV u) {
    if (u < (UV(1) << 63)) return finish_unary_integer(static_cast<IV>(u));
    return finish_unary_number(static_cast<NV>(u));
}

inline I32 scan_limit(STRLEN available) {
    return static_cast<I32>(available < DIGITS_SCANNED ? available : DIGITS_SCANNED);
}

inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

OP *pp_abs() {
    return float_function<OV_ABS>([](NV n) { return std::fabs(n); });
}

OP *pp_sin() {
    return float_function<OV_SIN>([](NV n) { return std::sin(n); });
}

OP *pp_cos() {
    return float_function<OV_COS>([](NV n) { return std::cos(n); });
}

OP *pp_exp() {
    return float_function<OV_EXP>([](NV n) { return std::exp(n); });
}

// Truncation toward zero, kept as a float (no overloaded form).
OP *pp_int() { return finish_unary_number(std::trunc(number_of(stack_sp[0]))); }

OP *pp_log() {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(OV_LOG, overload_result::into_target)) return next;
    NV n = number_of(sv);
    if (n <= 0.0) return die_op("Can't take log of %g", n);
    return finish_unary_number(std::log(n));
}

OP *pp_sqrt() {
    SV *sv = stack_sp[0];
    if (OP *next = overloaded_unary_first(OV_SQRT, overload_result::into_target)) return next;
    NV n = number_of(sv);
    if (n < 0.0) return die_op("Can't take sqrt of %g", n);
    return finish_unary_number(std::sqrt(n));
}

OP *pp_hex() {
    STRLEN len;
    const char *s = SvPV(stack_sp[0], &len);
    I32 used;
    return finish_unsigned(scan_hexadecimal(s, scan_limit(len), &used));
}

// Leading blanks and one "0" are skipped; "x" then means hexadecimal,
// anything else octal: oct("0x1f") is 31, oct("755") is 493.
OP *pp_oct() {
    STRLEN len;
    const char *s = SvPV(stack_sp[0], &len);
    const char *end = s + len;
    while (s < end && is_blank(*s)) ++s;
    if (s < end && *s == '0') ++s;
    I32 used;
    if (s < end && *s == 'x') {
        ++s;
        return finish_unsigned(scan_hexadecimal(s, scan_limit(static_cast<STRLEN>(end - s)), &used));
    }
    return finish_unsigned(scan_octal(s, scan_limit(static_cast<STRLEN>(end - s)), &used));
}

// ---------------------------------------------------------------- random numbers

// A float in [0, x) for rand(x); x = 0 and no operand both mean 1.
OP *pp_rand() {
    NV limit = 1.0;
    if (op_operand_count() != 0) {
        limit = number_of(pop_value());
        if (limit == 0.0) limit = 1.0;
    }
    NV r = static_cast<NV>(std::rand()) * limit / 2147483648.0;
    extend_stack(1);
    SV *target = op_target();
    set_number_value(target, r);
    push_value(target);
    return op->o_next;
}

// The seed is the low 32 bits of the operand's integer, or of the time.
OP *pp_srand() {
    UV seed;
    if (op_operand_count() != 0)
        seed = static_cast<UV>(integer_of(pop_value()));
    else
        seed = static_cast<UV>(std::time(nullptr));
    std::srand(static_cast<unsigned>(seed & 0xffffffffu));
    push_with_room(&sv_yes);
    return op->o_next;
}
