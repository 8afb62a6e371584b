// The formatter: literal text is copied; "%s", "%c", strings padded to a
// width and plain integer fields are written here; the other numeric
// conversions go to the C library with a conversion text rebuilt so that
// the library always gets an argument of exactly the type it reads.  A
// conversion no argument fits (an unknown letter, a wide string, a shape
// the library does not define) stays in the result as written.
#include "ops/sprintf.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "magic/mg.h"
#include "ops/string_build.h"
#include "runtime/pp.h"
#include "values/sv.h"

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters a conversion may hold between "%" and its letter.
inline bool is_conversion_char(char c) {
    return is_digit(c) || c == '.' || c == '#' || c == '-' || c == '+' || c == ' ' || c == 'l';
}

// The flags (and the "l" that may stand among them).
inline bool is_flag_char(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == 'l';
}

// One conversion, as written: [begin, end) holds what lies between the "%"
// and the conversion letter.
struct conversion {
    const char *begin;
    const char *end;
    char letter;
    bool is_long = false;
    bool is_quad = false;
};

// The conversion taken apart the way the C library reads it: flags, then a
// width, then "." and a precision.  `canonical` is false when the text does
// not have that shape (flags after the width, two dots, ...).
struct conversion_fields {
    char flags[8] = {};  // each flag character at most once
    bool left = false;
    long width = -1;      // -1: none written
    long precision = -1;  // -1: none written
    bool canonical = true;
    bool has_l = false;
};

// Digits read with saturation: a value beyond INT_MAX cannot be a field
// width the C library accepts.
long read_number(const char *&p, const char *end) {
    long n = 0;
    while (p < end && (is_digit(*p) || *p == 'l')) {
        if (*p != 'l') {
            n = n * 10 + (*p - '0');
            if (n > INT_MAX) n = long(INT_MAX) + 1;
        }
        ++p;
    }
    return n;
}

conversion_fields parse_fields(const conversion &c) {
    conversion_fields f;
    const char *p = c.begin;
    int nflags = 0;
    // Flags come first; a "0" among them is a flag, not the start of a width.
    for (; p < c.end && is_flag_char(*p); ++p) {
        if (*p == 'l') continue;
        if (*p == '-') f.left = true;
        if (!std::memchr(f.flags, *p, nflags)) f.flags[nflags++] = *p;
    }
    if (p < c.end && is_digit(*p)) f.width = read_number(p, c.end);
    if (p < c.end && *p == '.') {
        ++p;
        f.precision = read_number(p, c.end);
    }
    f.canonical = p == c.end;
    f.has_l = std::memchr(c.begin, 'l', c.end - c.begin) != nullptr;
    if (f.width > INT_MAX || f.precision > INT_MAX) out_of_memory();
    return f;
}

// Writes the digits of v at d; returns the end.
char *write_decimal(char *d, UV v) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *d++ = digits[--n];
    return d;
}

// Whether the C library defines the flag for the conversion letter: "#"
// has a meaning only for o, x, X and the floating conversions, "0" not for
// c.  The library ignores the others, so leaving them out changes nothing.
bool flag_defined_for(char flag, char letter) {
    if (flag == '#') return letter != 'd' && letter != 'u' && letter != 'c';
    if (flag == '0') return letter != 'c';
    return true;
}

// The conversion text the C library gets: the flags, width and precision
// as written, then the length modifier that matches the argument passed.
void c_format(char *out, const conversion_fields &f, const char *modifier, char letter) {
    char *d = out;
    *d++ = '%';
    for (const char *s = f.flags; *s; ++s)
        if (flag_defined_for(*s, letter)) *d++ = *s;
    if (f.width >= 0) d = write_decimal(d, static_cast<UV>(f.width));
    if (f.precision >= 0) {
        *d++ = '.';
        d = write_decimal(d, static_cast<UV>(f.precision));
    }
    while (*modifier) *d++ = *modifier++;
    *d++ = letter;
    *d = '\0';
}

// Room for "%", five flags, two ten-digit numbers, ".", "ll", the letter.
constexpr size_t c_format_size = 40;

template <class T>
void append_c_field(string_builder &out, const char *format, T value) {
    char small[256];
    int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0) out_of_memory();  // the field does not fit an int
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<STRLEN>(n));
        return;
    }
    char *room = out.reserve(static_cast<STRLEN>(n));
    std::snprintf(room, static_cast<size_t>(n) + 1, format, value);
    out.commit(static_cast<STRLEN>(n));
}

// The 64-bit integer a long conversion prints: the value's integer when it
// holds one exactly, otherwise its number truncated toward zero (the bits
// of a float from 2^63 up give the unsigned pattern).
IV long_integer_of(SV *arg) {
    if (SvIOK(arg)) return SvIVX(arg);
    return iv_from_nv(SvNV(arg));
}

// A string field: the first min(n, precision) bytes padded with spaces to
// the width, on the left unless left-justified.
void append_padded(string_builder &out, const char *s, STRLEN n, const conversion_fields &f) {
    if (f.precision >= 0 && static_cast<STRLEN>(f.precision) < n) n = static_cast<STRLEN>(f.precision);
    STRLEN fill = f.width > 0 && static_cast<STRLEN>(f.width) > n ? static_cast<STRLEN>(f.width) - n : 0;
    if (!f.left) out.pad(' ', fill);
    out.append(s, n);
    if (f.left) out.pad(' ', fill);
}

// "-", digits, optionally "." and digits; or digits first, optionally "."
// and digits: the forms whose strings keep every byte, NULs included.
bool is_plain_width_form(const conversion &c) {
    const char *p = c.begin;
    if (p < c.end && *p == '-') ++p;
    if (p == c.end || !is_digit(*p)) return false;
    while (p < c.end && is_digit(*p)) ++p;
    if (p < c.end && *p == '.') {
        ++p;
        while (p < c.end && is_digit(*p)) ++p;
    }
    return p == c.end;
}

class formatter {
public:
    formatter(string_builder &out, SV **args, I32 nargs) : out_(out), args_(args), nargs_(nargs) {}

    // Formats one conversion; false when it is to stay in the result as
    // written (it then consumes no argument).
    bool convert(const conversion &c);

private:
    SV *current() const { return next_ < nargs_ && args_[next_] ? args_[next_] : &sv_no; }
    SV *take() {
        SV *arg = current();
        ++next_;
        return arg;
    }
    bool convert_string(const conversion &c, const conversion_fields &f);
    bool convert_char(const conversion &c, const conversion_fields &f);
    void convert_integer(const conversion_fields &f, char letter, bool wide);
    void convert_unsigned(const conversion_fields &f, char letter, bool wide);
    void convert_float(const conversion_fields &f, char letter);

    string_builder &out_;
    SV **args_;
    I32 nargs_;
    I32 next_ = 0;
};

bool formatter::convert(const conversion &c) {
    switch (c.letter) {
    case '*':
    case 'n': croak("Use of %c in printf format not supported", c.letter);
    case '%':
        // "%%" (with or without flags): one percent sign, no argument
        out_.append_byte('%');
        return true;
    case 'c':
    case 's':
    case 'd':
    case 'D':
    case 'o':
    case 'O':
    case 'u':
    case 'x':
    case 'X':
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G': break;
    default: return false;  // no argument the C library could be given
    }
    const conversion_fields f = parse_fields(c);
    if (!f.canonical) return false;
    const bool wide = c.is_long || c.is_quad;
    switch (c.letter) {
    case 's': return convert_string(c, f);
    case 'c': return convert_char(c, f);
    case 'd': convert_integer(f, 'd', wide); break;
    case 'D': convert_integer(f, 'd', true); break;
    case 'o':
    case 'u':
    case 'x': convert_unsigned(f, c.letter, wide); break;
    case 'O': convert_unsigned(f, 'o', true); break;
    case 'X': convert_unsigned(f, 'X', true); break;
    default: convert_float(f, c.letter); break;
    }
    return true;
}

namespace {

// The text of a finite float under %e, %f or %g (or %E, %G) with no flag
// but "-", written by std::to_chars, which writes what the C library does
// in a locale whose decimal point is '.'; false when the C library is to
// write it (another flag, an infinity or NaN, a precision or a number too
// large for the buffer).
bool write_plain_float(string_builder &out, const conversion_fields &f, char letter, NV value) {
    if (!std::isfinite(value) || f.precision > 40 || (letter == 'f' && std::fabs(value) >= 1e40)) return false;
    if (f.flags[0] && (f.flags[0] != '-' || f.flags[1])) return false;
    if (!locale_point_is_dot()) return false;
    const char lower = static_cast<char>(letter | 0x20);
    const std::chars_format style = lower == 'f'   ? std::chars_format::fixed
                                    : lower == 'e' ? std::chars_format::scientific
                                                   : std::chars_format::general;
    char text[128];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, style, f.precision < 0 ? 6 : static_cast<int>(f.precision));
    if (end.ec != std::errc()) return false;
    if (letter != lower)
        for (char *p = text; p < end.ptr; ++p)
            if (*p == 'e') *p = 'E';
    conversion_fields padding = f;
    padding.precision = -1;  // the precision was the number's: the text is padded, never cut
    append_padded(out, text, static_cast<STRLEN>(end.ptr - text), padding);
    return true;
}

}  // namespace

void formatter::convert_float(const conversion_fields &f, char letter) {
    const NV value = SvNV(take());
    if (write_plain_float(out_, f, letter, value)) return;
    char format[c_format_size];
    c_format(format, f, "", letter);
    append_c_field(out_, format, value);
}

bool formatter::convert_string(const conversion &c, const conversion_fields &f) {
    // A wide-string conversion has no byte-string equivalent.
    if (f.has_l) return false;
    STRLEN n;
    const char *s = SvPV(take(), &n);
    if (c.begin == c.end) {
        out_.append(s, n);
        return true;
    }
    // The other forms read the string up to its first NUL, as C does.
    if (!is_plain_width_form(c)) n = strnlen(s, n);
    append_padded(out_, s, n, f);
    return true;
}

bool formatter::convert_char(const conversion &c, const conversion_fields &f) {
    int value = static_cast<int>(static_cast<I32>(SvIV(take())));
    if (c.begin == c.end) {
        out_.append_byte(static_cast<char>(value));
        return true;
    }
    // Without the "l" (a wide character), the byte the integer ends in.
    char format[c_format_size];
    c_format(format, f, "", 'c');
    append_c_field(out_, format, value);
    return true;
}

void formatter::convert_integer(const conversion_fields &f, char letter, bool wide) {
    SV *arg = take();
    if (!f.flags[0] && f.width < 0 && f.precision < 0) {
        // No flags, width or precision: the digits need no C library.
        const IV v = wide ? long_integer_of(arg) : static_cast<I32>(SvIV(arg));
        out_.commit(format_iv(out_.reserve(21), v));
        return;
    }
    char format[c_format_size];
    if (wide) {
        c_format(format, f, "ll", letter);
        append_c_field(out_, format, static_cast<long long>(long_integer_of(arg)));
    } else {
        // The low 32 bits of the integer, as a signed value.
        c_format(format, f, "", letter);
        append_c_field(out_, format, static_cast<int>(static_cast<I32>(SvIV(arg))));
    }
}

void formatter::convert_unsigned(const conversion_fields &f, char letter, bool wide) {
    UV bits = static_cast<UV>(long_integer_of(take()));
    char format[c_format_size];
    if (wide) {
        c_format(format, f, "ll", letter);
        append_c_field(out_, format, static_cast<unsigned long long>(bits));
    } else {
        c_format(format, f, "", letter);
        append_c_field(out_, format, static_cast<unsigned>(static_cast<U32>(bits)));
    }
}

// Scans the conversion that starts after the "%" at p; false when the
// pattern ends first.
bool scan_conversion(const char *p, const char *end, conversion &c) {
    c.begin = p;
    while (p < end && is_conversion_char(*p)) {
        if (*p == 'l') {
            // "l" toggles the long flag; a second one makes it quad
            if (c.is_long) {
                c.is_long = false;
                c.is_quad = true;
            } else {
                c.is_long = true;
            }
        }
        ++p;
    }
    if (p == end) return false;
    c.end = p;
    c.letter = *p;
    return true;
}

// Code may run while arguments are converted (magic, overloading) and could
// change the pattern value; its bytes are then read from a copy.
bool arguments_may_run_code(SV *pattern, SV **args, I32 nargs) {
    if (SvGMAGICAL(pattern)) return true;
    for (I32 i = 0; i < nargs; ++i)
        if (args[i] && (args[i] == pattern || (args[i]->flags & (SVf_GET_MAGIC | SVf_REF)))) return true;
    return false;
}

void format_into(SV *result, I32 count, SV **items) {
    string_builder out(result);
    if (count < 1 || !items[0]) {
        out.finish();
        return;
    }
    SV *pattern = items[0];
    SV **args = items + 1;
    const I32 nargs = count - 1;
    STRLEN len;
    const char *pat = SvPV(pattern, &len);
    if (arguments_may_run_code(pattern, args, nargs)) pat = SvPVX(sv_2mortal(newSVpv(pat, len)));
    const char *const end = pat + len;

    formatter fmt(out, args, nargs);
    const char *copied = pat;  // start of the text not yet copied
    const char *p = pat;
    while (const char *percent = static_cast<const char *>(std::memchr(p, '%', end - p))) {
        conversion c;
        if (!scan_conversion(percent + 1, end, c)) break;
        p = c.end + 1;
        out.append(copied, static_cast<STRLEN>(percent - copied));
        if (fmt.convert(c))
            copied = p;
        else
            copied = percent;  // stays as text, copied with what follows
    }
    out.append(copied, static_cast<STRLEN>(end - copied));
    out.finish();
}

bool result_is_an_item(SV *result, I32 count, SV **items) {
    for (I32 i = 0; i < count; ++i)
        if (items[i] == result) return true;
    return false;
}

}  // namespace

void format_sprintf(SV *result, I32 count, SV **items) {
    hold_if_reading_calls_back(items, items + count - 1);
    if (result_is_an_item(result, count, items)) {
        SV *scratch = sv_newmortal();
        format_into(scratch, count, items);
        sv_setsv(result, scratch);
    } else {
        format_into(result, count, items);
    }
    if (SvSMAGICAL(result)) mg_set(result);
}
