// C-library services of the POSIX package: character classes, math
// functions, time conversion and formatting, and the locale.
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/diag.h"
#include "ext/native_call.h"
#include "ext/posix.h"

namespace {

// Wraps C library character tests, math, time and locale calls as native functions that check
// their argument count, read native_args and hand back mortal values, or undef for a null string.
// Character tests and one-argument math functions are table-driven: one function serves each table
// and finds its row through the xsub_data of the code value it was called with. The rest are plain
// name and function pairs. posix_broken_down_time builds the struct tm for asctime and strftime,
// and posix_register_libc registers everything. setlocale and tzset change state of the whole
// process, which later character tests and time calls read.
SV *new_number(NV n) { return sv_2mortal(newSVnv(n)); }
SV *new_string_or_undef(const char *s) { return s ? sv_2mortal(newSVpv(s, 0)) : &sv_undef; }

// ---------------------------------------------------------------- character classes

struct character_class {
    const char *name;
    const char *usage;
    int (*test)(int);
};

// The address of a row becomes the native data of its function, so the table must live as long as
// the registered functions do.
const character_class CHARACTER_CLASSES[] = {
    {"POSIX::isalnum", "Usage: POSIX::isalnum(charstring)", isalnum},
    {"POSIX::isalpha", "Usage: POSIX::isalpha(charstring)", isalpha},
    {"POSIX::iscntrl", "Usage: POSIX::iscntrl(charstring)", iscntrl},
    {"POSIX::isdigit", "Usage: POSIX::isdigit(charstring)", isdigit},
    {"POSIX::isgraph", "Usage: POSIX::isgraph(charstring)", isgraph},
    {"POSIX::islower", "Usage: POSIX::islower(charstring)", islower},
    {"POSIX::isprint", "Usage: POSIX::isprint(charstring)", isprint},
    {"POSIX::ispunct", "Usage: POSIX::ispunct(charstring)", ispunct},
    {"POSIX::isspace", "Usage: POSIX::isspace(charstring)", isspace},
    {"POSIX::isupper", "Usage: POSIX::isupper(charstring)", isupper},
    {"POSIX::isxdigit", "Usage: POSIX::isxdigit(charstring)", isxdigit},
};

// 1 when every byte is in the class (the empty string included).
void class_test(CV *cv) {
    native_args args;
    const auto *entry = static_cast<const character_class *>(SvCV(cv)->xsub_data);
    if (args.count != 1) croak("%s", entry->usage);
    STRLEN len;
    // The is* functions accept only unsigned char values or EOF, so bytes of 128 and above must
    // not reach them as negative chars.
    const auto *s = reinterpret_cast<const unsigned char *>(SvPV(args[0], &len));
    IV all = 1;
    // The loop ends at the first byte outside the class: for isdigit, "12a" passes '1' and '2',
    // then 'a' sets all to 0.
    for (STRLEN i = 0; i < len && all; ++i) all = entry->test(s[i]) != 0;
    args.return_one(sv_2mortal(newSViv(all)));
}

// ---------------------------------------------------------------- math

struct math_function {
    const char *name;
    const char *usage;
    NV (*apply)(NV);
};

// The lambdas give every row the same NV(NV) signature, and their NV parameter selects the
// overload among those <cmath> declares.
const math_function MATH_FUNCTIONS[] = {
    {"POSIX::acos", "Usage: POSIX::acos(x)", [](NV x) { return acos(x); }},
    {"POSIX::asin", "Usage: POSIX::asin(x)", [](NV x) { return asin(x); }},
    {"POSIX::atan", "Usage: POSIX::atan(x)", [](NV x) { return atan(x); }},
    {"POSIX::ceil", "Usage: POSIX::ceil(x)", [](NV x) { return ceil(x); }},
    {"POSIX::cosh", "Usage: POSIX::cosh(x)", [](NV x) { return cosh(x); }},
    {"POSIX::floor", "Usage: POSIX::floor(x)", [](NV x) { return floor(x); }},
    {"POSIX::log10", "Usage: POSIX::log10(x)", [](NV x) { return log10(x); }},
    {"POSIX::sinh", "Usage: POSIX::sinh(x)", [](NV x) { return sinh(x); }},
    {"POSIX::tan", "Usage: POSIX::tan(x)", [](NV x) { return tan(x); }},
    {"POSIX::tanh", "Usage: POSIX::tanh(x)", [](NV x) { return tanh(x); }},
};

void math_apply(CV *cv) {
    native_args args;
    const auto *entry = static_cast<const math_function *>(SvCV(cv)->xsub_data);
    if (args.count != 1) croak("%s", entry->usage);
    args.return_one(new_number(entry->apply(SvNV(args[0]))));
}

void posix_fmod(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::fmod(x,y)");
    // Reading x in its own statement fixes the order, since C++ does not order the arguments of
    // one call. The result takes the sign of x: fmod(-7, 3) is -1.
    NV x = SvNV(args[0]);
    args.return_one(new_number(fmod(x, SvNV(args[1]))));
}

void posix_ldexp(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::ldexp(x,exp)");
    NV x = SvNV(args[0]);
    // Computes x times two to the power exp: ldexp(0.75, 3) is 6.
    args.return_one(new_number(ldexp(x, static_cast<int>(SvIV(args[1])))));
}

void posix_frexp(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::frexp(x)");
    int exponent = 0;
    NV mantissa = frexp(SvNV(args[0]), &exponent);
    // Mantissa first, then exponent: 8 gives (0.5, 4), since 0.5 * 2^4 is 8.
    args.return_list({new_number(mantissa), sv_2mortal(newSViv(exponent))});
}

void posix_modf(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::modf(x)");
    NV whole = 0;
    NV fraction = modf(SvNV(args[0]), &whole);
    // Fraction first, then the whole part, both with the sign of the argument: -3.75 gives (-0.75,
    // -3).
    args.return_list({new_number(fraction), new_number(whole)});
}

// ---------------------------------------------------------------- time

void posix_asctime(CV *) {
    native_args args;
    if (!args.fits(6, 9))
        croak("Usage: POSIX::asctime(sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = 0)");
    struct tm t = posix_broken_down_time(args, 0);
    char text[128];
    args.return_one(new_string_or_undef(asctime_r(&t, text)));
}

void posix_ctime(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::ctime(time)");
    time_t when = static_cast<time_t>(SvIV(args[0]));
    char text[128];
    args.return_one(new_string_or_undef(ctime_r(&when, text)));
}

void posix_clock(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::clock()");
    args.return_one(sv_2mortal(newSViv(static_cast<IV>(clock()))));
}

void posix_strftime(CV *) {
    native_args args;
    if (!args.fits(7, 10))
        croak("Usage: POSIX::strftime(fmt, sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = 0)");
    const char *format = SvPV_nolen(args[0]);
    struct tm t = posix_broken_down_time(args, 1);
    char text[128];
    // The buffer takes at most 127 bytes and the terminator. wday and yday are used as passed, not
    // worked out from the date, so %w prints 0 when wday is left out.
    size_t len = strftime(text, sizeof text, format, &t);
    SV *result = sv_newmortal();
    sv_setpvn(result, text, len);  // 0 when the text did not fit
    args.return_one(result);
}

void posix_tzset(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::tzset()");
    tzset();
    args.return_nothing();
}

void posix_tzname(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::tzname()");
    // These are the C library's globals for the standard and the daylight zone name, as its last
    // time zone setup left them.
    args.return_list({sv_2mortal(newSVpv(tzname[0], 0)), sv_2mortal(newSVpv(tzname[1], 0))});
}

// ---------------------------------------------------------------- locale

void posix_setlocale(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::setlocale(category, locale)");
    int category = static_cast<int>(SvIV(args[0]));
    const char *locale = SvPV_nolen(args[1]);
    // A null result means the request was refused and the locale is unchanged; the caller sees
    // undef.
    args.return_one(new_string_or_undef(setlocale(category, locale)));
}

const posix_entry LIBC_FUNCTIONS[] = {
    {"POSIX::fmod", posix_fmod},         {"POSIX::ldexp", posix_ldexp},     {"POSIX::frexp", posix_frexp},
    {"POSIX::modf", posix_modf},         {"POSIX::asctime", posix_asctime}, {"POSIX::ctime", posix_ctime},
    {"POSIX::clock", posix_clock},       {"POSIX::strftime", posix_strftime}, {"POSIX::tzset", posix_tzset},
    {"POSIX::tzname", posix_tzname},     {"POSIX::setlocale", posix_setlocale},
};

}  // namespace

struct tm posix_broken_down_time(const native_args &args, I32 first) {
    int fields[9] = {};
    // Stops after nine fields or at the last argument. With strftime's seven arguments and first =
    // 1, i runs from 0 to 5 and wday, yday and isdst stay 0.
    for (I32 i = 0; i < 9 && first + i < args.count; ++i) fields[i] = static_cast<int>(SvIV(args[first + i]));
    // Clearing the whole struct also zeroes members a platform adds beyond the nine set below.
    // Values go in unshifted, so March 2024 must arrive as mon 2 and year 124.
    struct tm t = {};
    t.tm_sec = fields[0];
    t.tm_min = fields[1];
    t.tm_hour = fields[2];
    t.tm_mday = fields[3];
    t.tm_mon = fields[4];
    t.tm_year = fields[5];
    t.tm_wday = fields[6];
    t.tm_yday = fields[7];
    t.tm_isdst = fields[8];
    return t;
}

void posix_register_libc() {
    // The loop variable must be a reference: &entry is kept as native data and has to point into
    // the table, not at a loop copy.
    for (const character_class &entry : CHARACTER_CLASSES) posix_register_entry(entry.name, class_test, &entry);
    for (const math_function &entry : MATH_FUNCTIONS) posix_register_entry(entry.name, math_apply, &entry);
    posix_register(LIBC_FUNCTIONS, sizeof LIBC_FUNCTIONS / sizeof LIBC_FUNCTIONS[0]);
}
