// Lazy conversion of a scalar to an integer, a float, a string or a truth
// value; number formatting and parsing; the conversion warnings.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "values/sv.h"
#include "values/sv_store.h"

// Reads a scalar in another form, doing the work once where it can. The integer, float and string
// converters share one loop: get-magic runs first, a reference then goes through the overload hook
// and may send the loop round again with the hook's result, and last come the plain value's flags.
// A plain scalar that is not frozen gets the result written into its own body and the matching
// flags set, so the next request finds it there. Magical, frozen and reference values are worked
// out afresh on each request. The truth test takes one pass and stores no result. Number text for
// values that cannot cache it passes through one shared static buffer, which must be copied out
// before the next number is formatted.
SV *(*sv_overload_hook)(SV *left, SV *right, int method, int flags) = nullptr;

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scratch space for a number formatted for a value that cannot hold it as
// its own cached string (read-only or magical values, references).
char token_buffer[64];

// Values returned by an overloaded conversion may be objects of an
// overloading class themselves; the chain is followed this far.
constexpr int max_overload_hops = 100;

// The overloaded conversion of a reference, or null when the class has
// none (or it returns the object itself, which converts the plain way).
SV *overloaded_conversion(SV *sv, int method, int &hops) {
    // A null return sends the caller down the plain path, so an object whose chain has used up its
    // hops converts by its address instead of looping on. The caller owns hops and starts it at 0
    // for one conversion.
    if (!(sv->flags & SVf_OVERLOADED) || !sv_overload_hook || hops >= max_overload_hops) return nullptr;
    SV *result = sv_overload_hook(sv, &sv_undef, method, OVERLOAD_UNARY_FLAGS);
    if (!result || result == sv) return nullptr;
    // A different scalar that refers to the same object counts as the object itself. Following it
    // would call the same conversion again.
    if ((result->flags & SVf_REF) && SvRV(result) == SvRV(sv)) return nullptr;
    ++hops;
    return result;
}

void warn_uninitialized(SV *sv) {
    if (dowarn && local_phase == 0 && !(sv->flags & SVf_PAD_TEMP)) warn("Use of uninitialized value");
}

// Read-only values warn whenever warnings are on.
void warn_uninitialized_read_only() {
    if (dowarn) warn("Use of uninitialized value");
}

// The string as the "isn't numeric" warning shows it: at most 50 bytes,
// control and non-printable bytes spelled out, "..." when cut.
constexpr STRLEN shown_bytes = 50;

void warn_not_numeric(SV *sv) {
    // One byte can grow to four characters ("M-^" and a letter), so 50 bytes need at most 200; the
    // other 4 hold "..." and the terminator.
    char shown[shown_bytes * 4 + 4];
    char *d = shown;
    const auto *s = reinterpret_cast<const unsigned char *>(SvPVX(sv));
    STRLEN n = SvCUR(sv);
    STRLEN limit = n < shown_bytes ? n : shown_bytes;
    for (STRLEN i = 0; i < limit; ++i) {
        unsigned c = s[i];
        // In the C locale byte 0x81 is not printable: "M-" is written, the top bit is dropped, and
        // the remaining 0x01 becomes "^A" because 0x01 ^ 0x40 is 'A'.
        if ((c & 0x80) && !std::isprint(static_cast<int>(c))) {
            *d++ = 'M';
            *d++ = '-';
            c &= 0x7f;
        }
        if (std::isprint(static_cast<int>(c))) {
            *d++ = static_cast<char>(c);
        } else {
            *d++ = '^';
            *d++ = static_cast<char>(c ^ 0x40);
        }
    }
    if (n > shown_bytes) {
        std::memcpy(d, "...", 3);
        d += 3;
    }
    *d = '\0';
    if (const char *name = sv_current_op_name())
        warn("Argument \"%s\" isn't numeric in %s", shown, name);
    else
        warn("Argument \"%s\" isn't numeric", shown);
}

void check_numeric(SV *sv) {
    // With warnings off the text is not scanned at all.
    if (dowarn && !looks_numeric(sv)) warn_not_numeric(sv);
}

// The check only warns. The leading digits still count, so "12abc" gives 12.
IV string_iv(SV *sv) {
    check_numeric(sv);
    return str_to_iv(SvPVX(sv));
}

// Tests the buffer as well as the flag, since callers read through the pointer straight away.
bool has_string(SV *sv) { return (sv->flags & SVf_STR_PRIV) && SvPVX(sv); }

void cache_iv(SV *sv, IV i) {
    sv_make_iv_slot(sv);
    // While SVf_OFFSET is set the integer slot holds the distance back to the start of the
    // string's allocation. Storing the integer first would lose that distance, and the buffer
    // could no longer be freed from its true start.
    if (sv->flags & SVf_OFFSET) sv_undo_offset(sv);
    SvIVX(sv) = i;
    sv->flags |= SVf_INT | SVf_INT_PRIV;
}

char *append_bytes(char *d, const char *s, STRLEN n) {
    std::memcpy(d, s, n);
    return d + n;
}

// "Class=KIND(0x...)" or "KIND(0x...)" in a new temporary.
char *describe_reference(SV *sv, STRLEN *lp) {
    // The text belongs to this temporary, so the returned pointer is good only while the temporary
    // lives.
    SV *text = sv_newmortal();
    SV *referent = SvRV(sv);
    if (!referent) {
        sv_setpvn(text, "NULLREF", 7);
        *lp = 7;
        return SvPVX(text);
    }
    const char *class_name = nullptr;
    STRLEN class_len = 0;
    if ((referent->flags & SVf_BLESSED) && SvSTASH(referent)) {
        class_name = SvHV(SvSTASH(referent))->name;
        // An empty name, unlike a null one, still gets its '=' below, so a blessed value whose
        // class has no name stays distinguishable from an unblessed one.
        if (!class_name) class_name = "";
        class_len = std::strlen(class_name);
    }
    const char *word = sv_kind_word(referent, true);
    STRLEN word_len = std::strlen(word);
    char address[24];
    int address_len = std::snprintf(address, sizeof address, "%lx",
                                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(referent)));
    // Must match the appends below byte for byte. "Foo=HASH(0x1f)" is 3 + 1 + 4 + 3 + 2 + 1 = 14;
    // the terminator is added when the buffer is grown.
    STRLEN total = class_len + (class_name ? 1 : 0) + word_len + 3 + address_len + 1;
    char *d = sv_grow_buffer(text, total + 1);
    char *start = d;
    if (class_name) {
        d = append_bytes(d, class_name, class_len);
        *d++ = '=';
    }
    d = append_bytes(d, word, word_len);
    d = append_bytes(d, "(0x", 3);
    d = append_bytes(d, address, address_len);
    *d++ = ')';
    *d = '\0';
    SvCUR(text) = total;
    text->flags |= SVf_STR | SVf_STR_PRIV;
    *lp = static_cast<STRLEN>(d - start);
    return start;
}

// A number formatted for a value that keeps converting on each request: a
// reference gets a temporary copy, anything else holds the text in its own
// buffer without the string flags.
char *place_token(SV *sv, STRLEN n, STRLEN *lp) {
    *lp = n;
    if (sv->flags & SVf_REF) {
        SV *text = sv_newmortal();
        sv_setpvn(text, token_buffer, n);
        return SvPVX(text);
    }
    if (SvTYPE(sv) < SVt_STR) sv_upgrade(sv, SVt_STR);
    char *buf = sv_grow_buffer(sv, n + 1);
    // The extra byte is the terminator, which both formatters leave after the n characters.
    std::memcpy(buf, token_buffer, n + 1);
    SvCUR(sv) = n;
    return buf;
}


bool string_truth(SV *sv) {
    STRLEN n = SvCUR(sv);
    // Only "" and "0" are false; "00" and "0.0" are true because length alone decides beyond one
    // byte.
    return n > 1 || (n == 1 && SvPVX(sv)[0] != '0');
}

// Truth by the private flags, after get-magic has run.
bool scalar_truth(SV *sv) {
    U32 f = sv->flags;
    // The string is asked before the numbers, so "0.0" is true even when a cached number beside it
    // is zero.
    if (f & SVf_STR_PRIV) return string_truth(sv);
    if (f & SVf_INT_PRIV) return SvIVX(sv) != 0;
    if (f & SVf_NUM_PRIV) return SvNVX(sv) != 0.0;
    return (f & SVf_REF) != 0;
}

}  // namespace

// ---------------------------------------------------------------- numbers and text

bool locale_point_is_dot() {
    const char *point = nl_langinfo(RADIXCHAR);
    // Both bytes are tested, so a longer separator that merely starts with '.' does not pass.
    return point[0] == '.' && point[1] == '\0';
}

namespace {

// "00" to "99": integers are written two digits at a time.
constexpr char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Takes four digits off per round: 12345 fails the four tests, becomes 1 with n = 5, and returns
// 5.
unsigned decimal_digits(UV u) {
    unsigned n = 1;
    for (;;) {
        if (u < 10) return n;
        if (u < 100) return n + 1;
        if (u < 1000) return n + 2;
        if (u < 10000) return n + 3;
        u /= 10000;
        n += 4;
    }
}

}  // namespace

// The buffer needs 21 bytes at worst: a sign, 19 digits and the terminator.
STRLEN format_iv(char *buf, IV i) {
    // Negating as unsigned gives the lowest IV its magnitude of 2^63, which the signed type cannot
    // hold.
    UV u = i < 0 ? UV(0) - static_cast<UV>(i) : static_cast<UV>(i);
    char *start = buf;
    if (i < 0) *start++ = '-';
    const unsigned count = decimal_digits(u);
    char *d = start + count;
    *d = '\0';
    // Fills from the right, which is why the digits were counted first. 12345 writes "45", then
    // "23", and leaves 1 for the single-digit case below; zero also ends there and prints "0".
    while (u >= 100) {
        const unsigned pair = static_cast<unsigned>(u % 100) * 2;
        u /= 100;
        *--d = digit_pairs[pair + 1];
        *--d = digit_pairs[pair];
    }
    if (u >= 10) {
        *--d = digit_pairs[u * 2 + 1];
        *--d = digit_pairs[u * 2];
    } else {
        *--d = static_cast<char>('0' + u);
    }
    return static_cast<STRLEN>(start + count - buf);
}

// The range test stands before the cast to IV because casting a double that does not fit is
// undefined; NaN and the infinities fail it as well. Negative zero is kept off the integer path,
// which would print "0" instead of "-0". So 3.0 gives "3" and 1e15 goes on to give "1e+15". The
// buffer must hold 28 bytes.
STRLEN format_nv(char *buf, NV n) {
    // Integral values below 1e15 print as their digits under %.15g.
    if (n > -1e15 && n < 1e15 && n == static_cast<NV>(static_cast<IV>(n)) && !(n == 0 && std::signbit(n)))
        return format_iv(buf, static_cast<IV>(n));
    // std::to_chars writes the "%.15g" text of the C locale, several times
    // faster than the C library; the C library formats only under a locale
    // whose decimal point is not '.'.
    if (locale_point_is_dot()) {
        // std::to_chars writes no terminator, so the limit of 27 keeps one byte of the 28 free for
        // it.
        std::to_chars_result end = std::to_chars(buf, buf + 27, n, std::chars_format::general, 15);
        *end.ptr = '\0';
        return static_cast<STRLEN>(end.ptr - buf);
    }
    int saved_errno = errno;
    int len = std::snprintf(buf, 28, "%.*g", 15, n);
    errno = saved_errno;
    return static_cast<STRLEN>(len);
}

// Stops at the first byte that is not a digit: "3.7" gives 3, "1e3" gives 1, and text without
// leading digits gives 0.
IV str_to_iv(const char *s) {
    while (is_space(*s)) ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    // Accumulate toward the sign's limit, stopping there as strtol does.
    UV limit = negative ? UV(INT64_MAX) + 1 : UV(INT64_MAX);
    UV value = 0;
    for (; is_digit(*s); ++s) {
        unsigned digit = static_cast<unsigned>(*s - '0');
        // Tests before multiplying, so value cannot overflow. For a positive number,
        // 922337203685477580 followed by 7 passes and gives the largest IV; followed by 8 it
        // exceeds (limit - 8) / 10 and is clamped.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    // The unsigned subtraction lets a magnitude of 2^63 become the lowest IV without signed
    // overflow.
    return negative ? static_cast<IV>(UV(0) - value) : static_cast<IV>(value);
}

NV str_to_nv(const char *s) {
    const char *p = s;
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // Plain integers of up to 18 digits convert exactly without strtod; this
    // also reads "0x..." as 0, since only decimal forms are numbers here.
    const char *digits = p;
    // Eighteen digits stay below 10^18, so the accumulation cannot overflow. A nineteenth digit, a
    // point or an exponent leaves the text to strtod.
    UV value = 0;
    while (is_digit(*p) && p - digits < 18) value = value * 10 + static_cast<UV>(*p++ - '0');
    if (p > digits && !is_digit(*p) && *p != '.' && *p != 'e' && *p != 'E') {
        NV n = static_cast<NV>(value);
        return negative ? -n : n;
    }
    int saved_errno = errno;
    // Starts again from s, not p, so strtod reads the spaces and sign itself.
    NV n = std::strtod(s, nullptr);
    errno = saved_errno;
    return n;
}

// The comparisons come before the casts because an out-of-range cast is undefined. NaN gives 0 and
// values below -2^63 give the lowest IV. From 2^63 up to 2^64 the number goes through UV and keeps
// its bit pattern, so 2^63 reads as the lowest IV. From 2^64 on, infinity included, the result is
// -1, all bits set.
IV iv_from_nv(NV n) {
    if (std::isnan(n)) return 0;
    if (n < 9223372036854775808.0) {
        if (n >= -9223372036854775808.0) return static_cast<IV>(n);
        return INT64_MIN;
    }
    if (n < 18446744073709551616.0) return static_cast<IV>(static_cast<UV>(n));
    return -1;
}

const char *sv_current_op_name() {
    // Null when no op is current; the warnings then leave out their "in ..." part.
    return op ? op_name_text(op->o_type) : nullptr;
}

bool looks_numeric(SV *sv) {
    // A value without string flags, an undefined one included, counts as numeric.
    if (!(sv->flags & (SVf_STR | SVf_STR_PRIV))) return true;
    const char *start = SvPVX(sv);
    if (!start) return false;
    const char *s = start;
    // The end comes from the stored length, not a terminator, so "12" followed by a NUL byte is
    // not numeric.
    const char *end = s + SvCUR(sv);
    while (s < end && is_space(*s)) ++s;
    if (s == end) return false;
    if (*s == '+' || *s == '-') ++s;
    while (s < end && is_digit(*s)) ++s;
    if (s == end) return true;
    if (*s == '.')
        ++s;
    else if (s == start)
        return false;
    while (s < end && is_digit(*s)) ++s;
    if (s == end) return true;
    if (*s == 'e' || *s == 'E') {
        ++s;
        if (s < end && (*s == '+' || *s == '-')) ++s;
        while (s < end && is_digit(*s)) ++s;
    }
    while (s < end && is_space(*s)) ++s;
    // Trailing white space is accepted and other leftovers are not: "12 " passes, "12abc" fails.
    return s == end;
}

// ---------------------------------------------------------------- converters

IV sv_2iv(SV *sv) {
    if (!sv) return 0;
    int hops = 0;
    for (;;) {
        U32 f = sv->flags;
        if (f & SVf_GET_MAGIC) {
            mg_get(sv);
            // The get callback may have changed the value, so the flags are read again. The
            // results below are returned without being cached, which makes the next read run the
            // callback again. An undefined magical value gives 0 without a warning.
            f = sv->flags;
            if (f & SVf_INT_PRIV) return SvIVX(sv);
            if (f & SVf_NUM_PRIV) return iv_from_nv(SvNVX(sv));
            if (has_string(sv)) return string_iv(sv);
            if (!(f & SVf_REF)) return 0;
        }
        if (f & SVf_REF) {
            if (SV *result = overloaded_conversion(sv, OVERLOAD_NUMBER, hops)) {
                if (result->flags & SVf_INT) return SvIVX(result);
                // A result that is not yet an integer takes the object's place: a returned string
                // "42" is parsed on the next round, and a returned object gets its own overload
                // called.
                sv = result;
                continue;
            }
            // The number is the referent's address, so two plain references to one thing are
            // numerically equal.
            return static_cast<IV>(reinterpret_cast<uintptr_t>(SvRV(sv)));
        }
        if (f & SVf_INT_PRIV) return SvIVX(sv);
        // Frozen values are converted but not written to, so this exit must stay ahead of the
        // upgrade and the caching below.
        if (f & SVf_FROZEN) {
            if (f & SVf_NUM_PRIV) return iv_from_nv(SvNVX(sv));
            if (has_string(sv)) return string_iv(sv);
            warn_uninitialized_read_only();
            return 0;
        }
        if (SvTYPE(sv) == SVt_EMPTY) {
            // An undefined value never used before reads as 0 silently.
            sv_upgrade(sv, SVt_INT);
            // The integer flags stay off, so the value is still undefined. It no longer has the
            // empty type, though, so a second read gets as far as the warning below.
            SvIVX(sv) = 0;
            return 0;
        }
        if (f & SVf_NUM_PRIV) {
            IV i = iv_from_nv(SvNVX(sv));
            // The float keeps its flags: 3.7 gains a cached 3, and sv_2pv, which tries the float
            // first, still prints "3.7".
            cache_iv(sv, i);
            return i;
        }
        if (has_string(sv)) {
            IV i = string_iv(sv);
            cache_iv(sv, i);
            return i;
        }
        warn_uninitialized(sv);
        return 0;
    }
}

NV sv_2nv(SV *sv) {
    if (!sv) return 0.0;
    int hops = 0;
    for (;;) {
        U32 f = sv->flags;
        if (f & SVf_GET_MAGIC) {
            mg_get(sv);
            f = sv->flags;
            if (f & SVf_NUM_PRIV) return SvNVX(sv);
            // The string goes before the integer here, because an integer beside "3.7" would have
            // lost the fraction.
            if (has_string(sv)) {
                if (!(f & SVf_INT_PRIV)) check_numeric(sv);
                return str_to_nv(SvPVX(sv));
            }
            if (f & SVf_INT_PRIV) return static_cast<NV>(SvIVX(sv));
            if (!(f & SVf_REF)) return 0.0;
        }
        if (f & SVf_REF) {
            if (SV *result = overloaded_conversion(sv, OVERLOAD_NUMBER, hops)) {
                if (result->flags & SVf_NUM) return SvNVX(result);
                sv = result;
                continue;
            }
            return static_cast<NV>(reinterpret_cast<uintptr_t>(SvRV(sv)));
        }
        if (f & SVf_NUM_PRIV) return SvNVX(sv);
        if (f & SVf_FROZEN) {
            if (has_string(sv)) {
                check_numeric(sv);
                return str_to_nv(SvPVX(sv));
            }
            if (f & SVf_INT_PRIV) return static_cast<NV>(SvIVX(sv));
            warn_uninitialized_read_only();
            return 0.0;
        }
        // Done after the frozen exit, since it may change the body.
        sv_make_nv_slot(sv);
        // With the string "42" and integer 42 there is no point, so the integer is used. With
        // "3.7" and a cached 3 the string has a point and is numeric, so it is parsed below and
        // gives 3.7.
        if (f & SVf_INT_PRIV) {
            // An integer stands unless the string says more (a fraction).
            if (!has_string(sv) || !std::memchr(SvPVX(sv), '.', SvCUR(sv)) || !looks_numeric(sv)) {
                NV n = static_cast<NV>(SvIVX(sv));
                SvNVX(sv) = n;
                sv->flags |= SVf_NUM | SVf_NUM_PRIV;
                return n;
            }
        }
        if (has_string(sv)) {
            // When sv_2iv cached the integer from this string it already ran the check; a second
            // run would repeat the warning.
            if (!(f & SVf_INT_PRIV)) check_numeric(sv);
            NV n = str_to_nv(SvPVX(sv));
            SvNVX(sv) = n;
            sv->flags |= SVf_NUM | SVf_NUM_PRIV;
            return n;
        }
        warn_uninitialized(sv);
        return 0.0;
    }
}

// The pointer may lead into the scalar, a temporary, an overload's result or a literal, so the
// caller must not free it and must copy text it wants to keep.
char *sv_2pv(SV *sv, STRLEN *lp) {
    STRLEN ignored;
    if (!lp) lp = &ignored;
    *lp = 0;
    if (!sv) return const_cast<char *>("");
    int hops = 0;
    for (;;) {
        U32 f = sv->flags;
        if (f & SVf_GET_MAGIC) {
            mg_get(sv);
            f = sv->flags;
            if (f & SVf_STR_PRIV) {
                *lp = SvCUR(sv);
                return SvPVX(sv);
            }
            if (f & SVf_INT_PRIV) return place_token(sv, format_iv(token_buffer, SvIVX(sv)), lp);
            if (f & SVf_NUM_PRIV) return place_token(sv, format_nv(token_buffer, SvNVX(sv)), lp);
            if (!(f & SVf_REF)) return const_cast<char *>("");
        }
        if (f & SVf_REF) {
            if (SV *result = overloaded_conversion(sv, OVERLOAD_STRING, hops)) {
                if (result->flags & SVf_STR) {
                    *lp = SvCUR(result);
                    // The text belongs to the overload's result, not to sv.
                    return SvPVX(result);
                }
                sv = result;
                continue;
            }
            return describe_reference(sv, lp);
        }
        if (has_string(sv)) {
            *lp = SvCUR(sv);
            return SvPVX(sv);
        }
        if (f & SVf_FROZEN) {
            if (f & SVf_NUM_PRIV) return place_token(sv, format_nv(token_buffer, SvNVX(sv)), lp);
            if (f & SVf_INT_PRIV) return place_token(sv, format_iv(token_buffer, SvIVX(sv)), lp);
            warn_uninitialized_read_only();
            return const_cast<char *>("");
        }
        if (SvTYPE(sv) < SVt_STR) sv_upgrade(sv, SVt_STR);
        STRLEN n;
        char *buf;
        if (f & SVf_NUM_PRIV) {
            // The body must have room for both string and float, because the float stays valid
            // beside its text.
            if (SvTYPE(sv) < SVt_STRNUM) sv_upgrade(sv, SVt_STRNUM);
            // 28 bytes is the room format_nv works within, so it can write straight into the
            // scalar.
            buf = sv_grow_buffer(sv, 28);
            n = format_nv(buf, SvNVX(sv));
        } else if (f & SVf_INT_PRIV) {
            if (SvTYPE(sv) < SVt_STRINT) sv_upgrade(sv, SVt_STRINT);
            // Formatting into the shared buffer first gives the length before the scalar's buffer
            // is grown. The request is at least 11 bytes, so "7" asks for 11 and not 2.
            n = format_iv(token_buffer, SvIVX(sv));
            buf = sv_grow_buffer(sv, n + 1 > 11 ? n + 1 : 11);
            std::memcpy(buf, token_buffer, n + 1);
        } else {
            warn_uninitialized(sv);
            return const_cast<char *>("");
        }
        SvCUR(sv) = n;
        // The flags are added to the numeric ones, so the number remains usable and the next call
        // returns at has_string.
        sv->flags |= SVf_STR | SVf_STR_PRIV;
        *lp = n;
        return buf;
    }
}

bool sv_2bool(SV *sv) {
    if (!sv) return false;
    if (sv->flags & SVf_GET_MAGIC) mg_get(sv);
    // Checked after get-magic, which may have just defined the value.
    if (!SvOK(sv)) return false;
    if (sv->flags & SVf_REF) {
        int hops = 0;
        if (SV *result = overloaded_conversion(sv, OVERLOAD_BOOL, hops)) {
            if (result->flags & SVf_GET_MAGIC) mg_get(result);
            // The overload's result is judged as it stands: if it is itself a reference it is
            // true, and no further overload is called.
            return scalar_truth(result);
        }
        return true;
    }
    return scalar_truth(sv);
}
