// The POSIX package's system queries (uname, sysconf, pathconf, times,
// ctermid, cuserid), sessions and process groups, time arithmetic,
// collation and the locale's conventions, the multibyte conversions, and
// the terminal interface with POSIX::Termios.
//
// A POSIX::Termios object is a blessed reference to a scalar whose string
// holds the native terminal record: no address is ever handed out, so an
// object made by hand cannot point the calls at arbitrary memory (a string
// of the wrong length is refused by the type check).
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <pwd.h>
#include <sys/times.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include "base/diag.h"
#include "ext/native_call.h"
#include "ext/posix.h"
#include "symbols/gv.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Gives scripts native functions for system queries, process groups, time arithmetic, collation,
// multibyte conversion and terminal control. A typical function checks its arguments against its
// usage text, converts them, makes the C call and returns a mortal value, undef or an
// extension_status. Termios methods first copy the record out of the object's string with
// termios_argument, work on the copy, and store it back if they changed it; only getattr and
// setattr touch a terminal. The flag and speed accessors share one getter and one setter, which
// find their table row through xsub_data. posix_register_system registers both kinds.
const char TERMIOS_CLASS[] = "POSIX::Termios";

SV *new_integer(IV i) { return sv_2mortal(newSViv(i)); }
// A null pointer becomes undef, which lets callers pass on a failed lookup without a test of their
// own.
SV *new_text(const char *s) { return s ? sv_2mortal(newSVpv(s, 0)) : &sv_undef; }
int integer_arg(SV *sv) { return static_cast<int>(SvIV(sv)); }

// A new reference owning the only count of a value just made.
SV *owning_reference(SV *sv) {
    // newRV adds a count to the one the value was created with. Dropping the creator's count
    // leaves the reference as sole owner, so the value goes away with it.
    SV *rv = newRV(sv);
    sv_free(sv);
    return rv;
}

// A configuration value: -1 (no limit, or an unknown name) is undefined.
SV *limit_value(long value) { return value == -1 ? &sv_undef : new_integer(value); }

// ---------------------------------------------------------------- system and process

void posix_uname(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::uname()");
    struct utsname names;
    if (uname(&names) < 0) {
        args.return_nothing();
        return;
    }
    // The fields live in the local struct, so their texts must be turned into values before this
    // function returns.
    args.return_list({new_text(names.sysname), new_text(names.nodename), new_text(names.release),
                      new_text(names.version), new_text(names.machine)});
}

// The new niceness, which may be -1: only errno tells a failure.
void posix_nice(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::nice(incr)");
    // A successful nice leaves errno alone, so an old error would make a valid -1 look like a
    // failure.
    errno = 0;
    int result = nice(integer_arg(args[0]));
    if (result == -1 && errno)
        args.return_one(&sv_undef);
    else
        args.return_one(result == -1 ? new_integer(-1) : extension_status(result));
}

void posix_setsid(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::setsid()");
    args.return_one(extension_status(setsid()));
}

void posix_setpgid(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::setpgid(pid, pgid)");
    args.return_one(extension_status(setpgid(integer_arg(args[0]), integer_arg(args[1]))));
}

void posix_tcgetpgrp(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcgetpgrp(fd)");
    // The raw number is returned, so a failure shows as -1 and not as an extension_status.
    args.return_one(new_integer(tcgetpgrp(integer_arg(args[0]))));
}

void posix_tcsetpgrp(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcsetpgrp(fd, pgrp_id)");
    args.return_one(extension_status(tcsetpgrp(integer_arg(args[0]), integer_arg(args[1]))));
}

void posix_sysconf(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::sysconf(name)");
    // sysconf, pathconf and fpathconf all pass through limit_value, so a script gets undef both
    // for an unlimited value and for an error.
    args.return_one(limit_value(sysconf(integer_arg(args[0]))));
}

void posix_pathconf(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::pathconf(filename, name)");
    const char *path = SvPV_nolen(args[0]);
    args.return_one(limit_value(pathconf(path, integer_arg(args[1]))));
}

void posix_fpathconf(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::fpathconf(fd, name)");
    args.return_one(limit_value(fpathconf(integer_arg(args[0]), integer_arg(args[1]))));
}

void posix_ctermid(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::ctermid(s = 0)");
    // L_ctermid is the size the C library requires for this buffer. The optional argument is
    // accepted but neither read nor written.
    char name[L_ctermid];
    args.return_one(new_text(ctermid(name)));
}

// The name of the effective user, as the C library's cuserid gives it.
void posix_cuserid(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::cuserid(s = 0)");
    // getpwuid returns null when the user has no password entry, and the result is then undef. The
    // entry belongs to the C library and must not be freed.
    const passwd *entry = getpwuid(geteuid());
    args.return_one(new_text(entry ? entry->pw_name : nullptr));
}

// The elapsed real time and the four process times, in clock ticks.
void posix_times(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::times()");
    struct tms usage;
    // The elapsed count starts at an arbitrary point, so only the difference of two calls means
    // something. At 100 ticks per second, a difference of 250 is 2.5 seconds.
    clock_t elapsed = times(&usage);
    args.return_list({new_integer(elapsed), new_integer(usage.tms_utime), new_integer(usage.tms_stime),
                      new_integer(usage.tms_cutime), new_integer(usage.tms_cstime)});
}

// ---------------------------------------------------------------- time arithmetic

void posix_mktime(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::mktime(sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = 0)");
    struct tm t = posix_broken_down_time(args, 0);
    // Reads the fields as local time and brings values outside their range back into it: mon 0
    // with mday 32 counts as the first of February. The normalized fields stay in t and are not
    // returned. A missing isdst is 0, which tells mktime that standard time applies.
    time_t when = mktime(&t);
    args.return_one(when == static_cast<time_t>(-1) ? &sv_undef : new_integer(static_cast<IV>(when)));
}

void posix_difftime(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::difftime(time1, time2)");
    time_t later = static_cast<time_t>(SvIV(args[0]));
    time_t earlier = static_cast<time_t>(SvIV(args[1]));
    // Gives time1 minus time2 as a floating-point number: 100 and 40 give 60, and swapping them
    // gives -60.
    args.return_one(sv_2mortal(newSVnv(difftime(later, earlier))));
}

// ---------------------------------------------------------------- collation and the locale

void posix_strcoll(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::strcoll(s1, s2)");
    const char *first = SvPV_nolen(args[0]);
    // Only the sign of the result has a meaning: negative, zero or positive as s1 sorts before,
    // equal to or after s2 in the current locale. Both strings end at their first zero byte for
    // strcoll.
    args.return_one(new_integer(strcoll(first, SvPV_nolen(args[1]))));
}

void posix_strxfrm(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::strxfrm(src)");
    const char *source = SvPV_nolen(args[0]);
    // With size 0 strxfrm writes nothing and only reports the length needed, without the
    // terminator. The locale must be the same in the second call for that length to hold.
    size_t len = strxfrm(nullptr, source, 0);
    SV *result = sv_newmortal();
    // One byte more than the length, for the terminator strxfrm writes. In the "C" locale "abc"
    // measures 3, so 4 bytes are requested and the string length is set to 3.
    char *p = sv_grow(result, len + 1);
    strxfrm(p, source, len + 1);
    // The bytes were written straight into the buffer, so the length and the string flags have to
    // be set by hand before the value can be read as a string.
    SvCUR(result) = len;
    SvFLAGS(result) |= SVf_STR | SVf_STR_PRIV;
    args.return_one(result);
}

// A reference to a hash of the locale's conventions: the texts that are
// set and the numbers the locale gives (CHAR_MAX means none).
void posix_localeconv(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::localeconv()");
    const lconv *conventions = localeconv();
    HV *hv = newHV();
    // grouping and mon_grouping hold group sizes as byte values, not readable digits, and are
    // handed over as they are.
    const struct {
        const char *key;
        const char *value;
    } texts[] = {
        {"decimal_point", conventions->decimal_point},     {"thousands_sep", conventions->thousands_sep},
        {"grouping", conventions->grouping},               {"int_curr_symbol", conventions->int_curr_symbol},
        {"currency_symbol", conventions->currency_symbol}, {"mon_decimal_point", conventions->mon_decimal_point},
        {"mon_thousands_sep", conventions->mon_thousands_sep}, {"mon_grouping", conventions->mon_grouping},
        {"positive_sign", conventions->positive_sign},     {"negative_sign", conventions->negative_sign},
    };
    // Empty texts get no key, so a script must test for a key's existence before using it.
    for (const auto &text : texts)
        if (text.value && *text.value) hv_store(hv, text.key, static_cast<I32>(strlen(text.key)), newSVpv(text.value, 0), 0);
    const struct {
        const char *key;
        char value;
    } numbers[] = {
        {"int_frac_digits", conventions->int_frac_digits}, {"frac_digits", conventions->frac_digits},
        {"p_cs_precedes", conventions->p_cs_precedes},     {"p_sep_by_space", conventions->p_sep_by_space},
        {"n_cs_precedes", conventions->n_cs_precedes},     {"n_sep_by_space", conventions->n_sep_by_space},
        {"p_sign_posn", conventions->p_sign_posn},         {"n_sign_posn", conventions->n_sign_posn},
    };
    // A number the locale leaves unset also gets no key, while 0 is a real value and is stored.
    for (const auto &number : numbers)
        if (number.value != CHAR_MAX) hv_store(hv, number.key, static_cast<I32>(strlen(number.key)), newSViv(number.value), 0);
    // The reference owns the hash alone and is itself mortal, so both are released unless the
    // caller keeps the result.
    args.return_one(sv_2mortal(owning_reference(hv)));
}

// ---------------------------------------------------------------- multibyte characters

// At most `n` bytes of a string argument; an undefined one resets the
// conversion state (null).
const char *multibyte_arg(SV *sv, IV n, size_t *len) {
    if (!SvOK(sv)) {
        *len = 0;
        // Null is distinct from an empty string here: the conversion functions take it as a
        // request to reset their shift state.
        return nullptr;
    }
    // The length is the smaller of n and the bytes present, so the C call cannot read past the
    // string: for 3 bytes, n = 10 gives 3, n = 2 gives 2 and n = -1 gives 0.
    STRLEN have;
    const char *s = SvPV(sv, &have);
    *len = n < 0 ? 0 : static_cast<size_t>(n) < have ? static_cast<size_t>(n) : have;
    return s;
}

void posix_mblen(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::mblen(s, n)");
    size_t len;
    const char *s = multibyte_arg(args[0], SvIV(args[1]), &len);
    // In a UTF-8 locale a two-byte character gives 2 when n is 2, but -1 when n is 1, since the
    // sequence is then incomplete. For a null s the result says whether the encoding has shift
    // states.
    args.return_one(new_integer(mblen(s, len)));
}

// mbtowc(PWC, S, N): PWC gets the wide character's code.
void posix_mbtowc(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::mbtowc(pwc, s, n)");
    size_t len;
    const char *s = multibyte_arg(args[1], SvIV(args[2]), &len);
    wchar_t wide = 0;
    // On a reset there is no character to deliver, so the output pointer is null as well.
    int result = mbtowc(s ? &wide : nullptr, s, len);
    // The script's variable changes only when a character was converted; after a reset or a -1 it
    // keeps its old value.
    if (s && result >= 0) sv_setiv(args[0], static_cast<IV>(wide));
    args.return_one(new_integer(result));
}

// wctomb(S, WCHAR): S gets the character's bytes.
void posix_wctomb(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::wctomb(s, wchar)");
    // MB_LEN_MAX covers the longest character of any supported locale, so wctomb cannot overrun
    // the buffer.
    char bytes[MB_LEN_MAX];
    int result = wctomb(bytes, static_cast<wchar_t>(SvIV(args[1])));
    // The byte count is passed explicitly because the bytes carry no terminator and may contain
    // zero: wide character 0 yields one zero byte. An invalid character gives -1 and leaves S
    // alone.
    if (result >= 0) sv_setpvn(args[0], bytes, static_cast<STRLEN>(result));
    args.return_one(new_integer(result));
}

// mbstowcs(S, PWCS, N): S gets up to N wide characters (native wchar_t
// values, packed) converted from the multibyte string PWCS.
void posix_mbstowcs(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::mbstowcs(s, pwcs, n)");
    const char *source = SvPV_nolen(args[1]);
    IV n = SvIV(args[2]);
    // A negative N counts as 0, since a direct cast to size_t would turn it into a huge room.
    size_t room = n < 0 ? 0 : static_cast<size_t>(n);
    // The extra element keeps the request above zero elements when N is 0.
    wchar_t *wide = alloc_array<wchar_t>(room + 1);
    // mbstowcs stops after room characters and may leave the array unterminated, so only count
    // tells how much is valid. For "abc" with N = 2 it returns 2, which makes 8 bytes in S with a
    // four-byte wchar_t.
    size_t count = mbstowcs(wide, source, room);
    if (count != static_cast<size_t>(-1))
        sv_setpvn(args[0], reinterpret_cast<const char *>(wide), static_cast<STRLEN>(count * sizeof(wchar_t)));
    // The buffer is freed on success and on failure alike. S is left unchanged when the source
    // holds an invalid sequence, and the result is -1.
    free_bytes(wide);
    args.return_one(new_integer(count == static_cast<size_t>(-1) ? -1 : static_cast<IV>(count)));
}

// wcstombs(S, PWCS, N): S gets at most N bytes converted from the packed
// wide characters of PWCS.
void posix_wcstombs(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::wcstombs(s, pwcs, n)");
    STRLEN len;
    const char *packed = SvPV(args[1], &len);
    // Trailing bytes that do not fill a whole wchar_t are dropped: with a four-byte wchar_t, 10
    // bytes give 2 characters.
    size_t characters = len / sizeof(wchar_t);
    // The zeroed extra element is the terminator wcstombs needs, because the packed string has no
    // wide one. Copying into an array of wchar_t also gives the alignment that the string's bytes
    // may lack.
    wchar_t *wide = alloc_zeroed<wchar_t>(characters + 1);
    memcpy(wide, packed, characters * sizeof(wchar_t));
    IV n = SvIV(args[2]);
    size_t room = n < 0 ? 0 : static_cast<size_t>(n);
    char *bytes = alloc_array<char>(room + 1);
    // A character whose bytes do not all fit is left out, so count can be below N with input
    // remaining. It excludes the terminator.
    size_t count = wcstombs(bytes, wide, room);
    if (count != static_cast<size_t>(-1)) sv_setpvn(args[0], bytes, static_cast<STRLEN>(count));
    free_bytes(bytes);
    free_bytes(wide);
    args.return_one(new_integer(count == static_cast<size_t>(-1) ? -1 : static_cast<IV>(count)));
}

// ---------------------------------------------------------------- terminal line control

void posix_tcdrain(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcdrain(fd)");
    args.return_one(extension_status(tcdrain(integer_arg(args[0]))));
}

void posix_tcflow(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcflow(fd, action)");
    // The action goes to the C library unchanged, so the script must pass the platform's own
    // constant; the same holds for tcflush's queue selector.
    args.return_one(extension_status(tcflow(integer_arg(args[0]), integer_arg(args[1]))));
}

void posix_tcflush(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcflush(fd, queue_selector)");
    args.return_one(extension_status(tcflush(integer_arg(args[0]), integer_arg(args[1]))));
}

void posix_tcsendbreak(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::tcsendbreak(fd, duration)");
    args.return_one(extension_status(tcsendbreak(integer_arg(args[0]), integer_arg(args[1]))));
}

// ---------------------------------------------------------------- POSIX::Termios

// The terminal record of a POSIX::Termios argument, worked on as a copy
// (the string need not be aligned for the record) and stored back.
struct termios_record {
    // The object's own scalar, borrowed without a count, so a record must not outlive the argument
    // it came from.
    SV *string;
    termios value;
    // Overwrites the bytes in place without changing the length, which relies on termios_argument
    // having checked that the string is exactly one record long.
    void store() const { memcpy(SvPVX(string), &value, sizeof value); }
};

termios_record termios_argument(SV *sv) {
    if (!posix_derived_from(sv, TERMIOS_CLASS)) croak("termios_ref is not of type %s", TERMIOS_CLASS);
    // The class check comes first because it also establishes that sv is a reference, which SvRV
    // depends on.
    SV *string = SvRV(sv);
    // Blessing proves nothing about the content, so the scalar must also hold a string of exactly
    // sizeof(termios) bytes. A shorter one would make the copy below, and a later store, run past
    // its end.
    if (SvTYPE(string) >= SVt_ARRAY || !SvPOK(string) || SvCUR(string) != sizeof(termios))
        croak("termios_ref is not of type %s", TERMIOS_CLASS);
    termios_record record{string, {}};
    memcpy(&record.value, SvPVX(string), sizeof record.value);
    return record;
}

void termios_new(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::new(packname = \"POSIX::Termios\")");
    termios empty = {};
    // The length is given explicitly because the record is all zero bytes and would otherwise
    // measure as an empty string. It must equal sizeof(termios), or termios_argument refuses the
    // object.
    SV *record = newSVpv(reinterpret_cast<const char *>(&empty), sizeof empty);
    // The blessed reference is the record's only owner, and making it mortal hands its lifetime to
    // the caller.
    args.return_one(sv_2mortal(sv_bless(owning_reference(record), gv_stashpv(TERMIOS_CLASS, true))));
}

// The record is the object's own string: nothing to free.
void termios_destroy(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::DESTROY(termios_ref)");
    if (!SvROK(args[0])) croak("termios_ref is not a reference");
    args.return_nothing();
}

void termios_getattr(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::getattr(termios_ref, fd = 0)");
    termios_record t = termios_argument(args[0]);
    int fd = args.count > 1 ? integer_arg(args[1]) : 0;
    int result = tcgetattr(fd, &t.value);
    // Stored only on success, so a failed call, such as one on a descriptor that is no terminal,
    // leaves the object's earlier settings in place.
    if (result == 0) t.store();
    args.return_one(extension_status(result));
}

void termios_setattr(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::setattr(termios_ref, fd = 0, optional_actions = 0)");
    termios_record t = termios_argument(args[0]);
    int fd = args.count > 1 ? integer_arg(args[1]) : 0;
    int actions = args.count > 2 ? integer_arg(args[2]) : 0;
    // Sends the object's settings to the terminal. Nothing is stored back, since the call does not
    // alter the record.
    args.return_one(extension_status(tcsetattr(fd, actions, &t.value)));
}

// The speeds and the four flag words, read or set through one entry each.
enum class termios_field : U8 { ISPEED, OSPEED, IFLAG, OFLAG, CFLAG, LFLAG };

// One row of either accessor table. Getter and setter rows have the same shape, and the usage text
// decides whether a value argument is required.
struct termios_accessor {
    const char *name;
    const char *usage;
    termios_field field;
};

IV read_field(const termios *t, termios_field field) {
    switch (field) {
    // The speeds are read through the C library because where termios keeps them differs between
    // platforms. The result is a speed_t code such as B9600, which need not equal the number of
    // bits per second.
    case termios_field::ISPEED: return static_cast<IV>(cfgetispeed(t));
    case termios_field::OSPEED: return static_cast<IV>(cfgetospeed(t));
    case termios_field::IFLAG: return static_cast<IV>(t->c_iflag);
    case termios_field::OFLAG: return static_cast<IV>(t->c_oflag);
    case termios_field::CFLAG: return static_cast<IV>(t->c_cflag);
    case termios_field::LFLAG: return static_cast<IV>(t->c_lflag);
    }
    // Reached only for a value outside the enumeration, since the switch covers all six fields.
    return 0;
}

const termios_accessor TERMIOS_GETTERS[] = {
    {"POSIX::Termios::getispeed", "Usage: POSIX::Termios::getispeed(termios_ref)", termios_field::ISPEED},
    {"POSIX::Termios::getospeed", "Usage: POSIX::Termios::getospeed(termios_ref)", termios_field::OSPEED},
    {"POSIX::Termios::getiflag", "Usage: POSIX::Termios::getiflag(termios_ref)", termios_field::IFLAG},
    {"POSIX::Termios::getoflag", "Usage: POSIX::Termios::getoflag(termios_ref)", termios_field::OFLAG},
    {"POSIX::Termios::getcflag", "Usage: POSIX::Termios::getcflag(termios_ref)", termios_field::CFLAG},
    {"POSIX::Termios::getlflag", "Usage: POSIX::Termios::getlflag(termios_ref)", termios_field::LFLAG},
};

// Each usage text names a second parameter without a default, so posix_check_usage demands a value
// before termios_set reads args[1].
const termios_accessor TERMIOS_SETTERS[] = {
    {"POSIX::Termios::setispeed", "Usage: POSIX::Termios::setispeed(termios_ref, speed)", termios_field::ISPEED},
    {"POSIX::Termios::setospeed", "Usage: POSIX::Termios::setospeed(termios_ref, speed)", termios_field::OSPEED},
    {"POSIX::Termios::setiflag", "Usage: POSIX::Termios::setiflag(termios_ref, iflag)", termios_field::IFLAG},
    {"POSIX::Termios::setoflag", "Usage: POSIX::Termios::setoflag(termios_ref, oflag)", termios_field::OFLAG},
    {"POSIX::Termios::setcflag", "Usage: POSIX::Termios::setcflag(termios_ref, cflag)", termios_field::CFLAG},
    {"POSIX::Termios::setlflag", "Usage: POSIX::Termios::setlflag(termios_ref, lflag)", termios_field::LFLAG},
};

void termios_get(CV *cv) {
    native_args args;
    const auto *entry = static_cast<const termios_accessor *>(SvCV(cv)->xsub_data);
    posix_check_usage(args, entry->usage);
    // The row says which field to read, so adding a getter takes a table row and, for a new field,
    // a case in read_field.
    termios_record t = termios_argument(args[0]);
    args.return_one(new_integer(read_field(&t.value, entry->field)));
}

// The speeds give a status; the flag words are set without a result.
void termios_set(CV *cv) {
    native_args args;
    const auto *entry = static_cast<const termios_accessor *>(SvCV(cv)->xsub_data);
    posix_check_usage(args, entry->usage);
    termios_record t = termios_argument(args[0]);
    IV value = SvIV(args[1]);
    int result = 0;
    // Flag words are replaced as a whole, not merged: to change one bit, a script reads the word,
    // alters it and sets it again. Only the two speed cases can change result from 0.
    switch (entry->field) {
    case termios_field::ISPEED: result = cfsetispeed(&t.value, static_cast<speed_t>(value)); break;
    case termios_field::OSPEED: result = cfsetospeed(&t.value, static_cast<speed_t>(value)); break;
    case termios_field::IFLAG: t.value.c_iflag = static_cast<tcflag_t>(value); break;
    case termios_field::OFLAG: t.value.c_oflag = static_cast<tcflag_t>(value); break;
    case termios_field::CFLAG: t.value.c_cflag = static_cast<tcflag_t>(value); break;
    case termios_field::LFLAG: t.value.c_lflag = static_cast<tcflag_t>(value); break;
    }
    // This updates the object only; the terminal keeps its settings until setattr is called with
    // it.
    t.store();
    bool is_speed = entry->field == termios_field::ISPEED || entry->field == termios_field::OSPEED;
    if (is_speed)
        args.return_one(extension_status(result));
    else
        args.return_nothing();
}

// A control-character index inside the record's table.
size_t control_index(SV *sv, const char *refusal) {
    IV index = SvIV(sv);
    // The check is made on the signed value, before the cast, so -1 is refused and does not become
    // a huge index. NCCS itself is refused too: with 32 entries, 31 is the last valid index.
    if (index < 0 || index >= NCCS) croak("%s", refusal);
    return static_cast<size_t>(index);
}

void termios_getcc(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::getcc(termios_ref, ccix)");
    termios_record t = termios_argument(args[0]);
    args.return_one(new_integer(t.value.c_cc[control_index(args[1], "Bad getcc subscript")]));
}

void termios_setcc(CV *) {
    native_args args;
    posix_check_usage(args, "Usage: POSIX::Termios::setcc(termios_ref, ccix, cc)");
    termios_record t = termios_argument(args[0]);
    // The value is narrowed to cc_t, so with an eight-bit cc_t 259 is stored as 3. A bad index
    // fails here, before store, and leaves the object as it was.
    t.value.c_cc[control_index(args[1], "Bad setcc subscript")] = static_cast<cc_t>(SvIV(args[2]));
    t.store();
    args.return_nothing();
}

// Functions that need no table row of their own. The Termios flag and speed accessors are absent
// because each needs its row attached as native data.
const posix_entry SYSTEM_FUNCTIONS[] = {
    {"POSIX::uname", posix_uname},
    {"POSIX::nice", posix_nice},
    {"POSIX::setsid", posix_setsid},
    {"POSIX::setpgid", posix_setpgid},
    {"POSIX::tcgetpgrp", posix_tcgetpgrp},
    {"POSIX::tcsetpgrp", posix_tcsetpgrp},
    {"POSIX::sysconf", posix_sysconf},
    {"POSIX::pathconf", posix_pathconf},
    {"POSIX::fpathconf", posix_fpathconf},
    {"POSIX::ctermid", posix_ctermid},
    {"POSIX::cuserid", posix_cuserid},
    {"POSIX::times", posix_times},
    {"POSIX::mktime", posix_mktime},
    {"POSIX::difftime", posix_difftime},
    {"POSIX::strcoll", posix_strcoll},
    {"POSIX::strxfrm", posix_strxfrm},
    {"POSIX::localeconv", posix_localeconv},
    {"POSIX::mblen", posix_mblen},
    {"POSIX::mbtowc", posix_mbtowc},
    {"POSIX::wctomb", posix_wctomb},
    {"POSIX::mbstowcs", posix_mbstowcs},
    {"POSIX::wcstombs", posix_wcstombs},
    {"POSIX::tcdrain", posix_tcdrain},
    {"POSIX::tcflow", posix_tcflow},
    {"POSIX::tcflush", posix_tcflush},
    {"POSIX::tcsendbreak", posix_tcsendbreak},
    {"POSIX::Termios::new", termios_new},
    {"POSIX::Termios::DESTROY", termios_destroy},
    {"POSIX::Termios::getattr", termios_getattr},
    {"POSIX::Termios::setattr", termios_setattr},
    {"POSIX::Termios::getcc", termios_getcc},
    {"POSIX::Termios::setcc", termios_setcc},
};

}  // namespace

void posix_register_system() {
    posix_register(SYSTEM_FUNCTIONS, sizeof SYSTEM_FUNCTIONS / sizeof SYSTEM_FUNCTIONS[0]);
    // Binding by reference keeps &entry pointing at the static row, which termios_get and
    // termios_set read on each later call.
    for (const termios_accessor &entry : TERMIOS_GETTERS) posix_register_entry(entry.name, termios_get, &entry);
    for (const termios_accessor &entry : TERMIOS_SETTERS) posix_register_entry(entry.name, termios_set, &entry);
}
