// The POSIX package: its bootstrap, class membership for its objects, the
// argument-count check from a usage text, and the file-descriptor and
// process services.
#include "ext/posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "ext/native_call.h"
#include "io/process.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv_store.h"

namespace {

// Inheritance chains deeper than this are taken to be cycles.
constexpr int MAX_ISA_DEPTH = 100;

// Searches depth first through the parents listed in @ISA, comparing package names as text. A
// package counts as inheriting from itself, and a null stash, as for a parent that does not exist,
// simply ends that branch.
bool package_inherits(HV *stash, const char *class_name, int depth) {
    const char *own = stash ? SvHV(stash)->name : nullptr;
    if (!own) return false;
    if (strcmp(own, class_name) == 0) return true;
    // The name test comes first, so a package at depth 101 is still compared but its parents are
    // not searched; without the limit a cyclic @ISA would recurse until the stack ran out.
    if (depth > MAX_ISA_DEPTH) return false;
    SV **isa_entry = hv_fetch(stash, "ISA", 3, false);
    // The ISA entry may be absent, not a glob, or a glob without an array; each of these means
    // there are no parents.
    if (!isa_entry || SvTYPE(*isa_entry) != SVt_GLOB || !GvGP(*isa_entry) || !GvAV(*isa_entry)) return false;
    AV *isa = GvAV(*isa_entry);
    // `fill` is the last index, not a count, hence the `<=`.
    for (IV i = 0; i <= SvAV(isa)->fill; ++i) {
        SV *parent = SvAV(isa)->array[i];
        if (parent && package_inherits(gv_stashsv(parent, false), class_name, depth + 1)) return true;
    }
    return false;
}

// The argument counts a usage text allows: one per parameter in its
// parentheses, the ones written "name = default" being optional.
bool usage_fits(const char *usage, I32 count) {
    const char *open = strchr(usage, '(');
    const char *close = open ? strchr(open, ')') : nullptr;
    // Without parentheses, or with an empty pair, only a call without arguments fits.
    if (!close || close == open + 1) return count == 0;
    I32 required = 0, total = 0;
    bool optional = false;
    // The loop includes the closing parenthesis so that the last parameter is counted. For "(a, b
    // = 0)" the comma makes total 1 and required 1, the parenthesis makes total 2, and one or two
    // arguments fit. A default must not itself contain a comma or a closing parenthesis.
    for (const char *p = open + 1; p <= close; ++p) {
        if (*p == '=') optional = true;
        if (*p == ',' || p == close) {
            ++total;
            if (!optional) ++required;
            optional = false;
        }
    }
    return count >= required && count <= total;
}

// ---------------------------------------------------------------- descriptors and processes

// Refuses work on tainted arguments while taint checks are on.
void refuse_tainted(const char *operation, const native_args &args) {
    // The range runs from the first argument to the last, inclusive. It reads the stack, so it has
    // to be called before a result is stored over the arguments.
    if (tainting) taint_operands(operation, args.mark + 1, args.mark + args.count);
}

// A byte count argument; negative counts are refused like the C library's
// own invalid arguments (errno EINVAL).
bool byte_count(SV *sv, size_t *out) {
    // `*out` is written only on success, so callers must test the result before using the count.
    IV n = SvIV(sv);
    if (n < 0) {
        errno = EINVAL;
        return false;
    }
    *out = static_cast<size_t>(n);
    return true;
}

int descriptor(SV *sv) { return static_cast<int>(SvIV(sv)); }

void posix_open(CV *) {
    native_args args;
    if (!args.fits(1, 3)) croak("Usage: POSIX::open(filename, flags = O_RDONLY, mode = 0666)");
    const char *filename = SvPV_nolen(args[0]);
    int flags = args.count > 1 ? static_cast<int>(SvIV(args[1])) : O_RDONLY;
    mode_t mode = args.count > 2 ? static_cast<mode_t>(SvIV(args[2])) : 0666;
    // Tainted arguments are refused only when the flags can write or create. O_RDONLY is 0 and has
    // no bit to test, so a plain read passes with a tainted name.
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_APPEND)) refuse_tainted("open", args);
    // Descriptor 0 is a valid result and arrives as "0 but true".
    args.return_one(extension_status(open(filename, flags, mode)));
}

void posix_mkfifo(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::mkfifo(filename, mode)");
    const char *filename = SvPV_nolen(args[0]);
    mode_t mode = static_cast<mode_t>(SvIV(args[1]));
    // Checked without a condition, unlike in posix_open, because this call exists to create a
    // file.
    refuse_tainted("mkfifo", args);
    args.return_one(extension_status(mkfifo(filename, mode)));
}

void posix_close(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::close(fd)");
    args.return_one(extension_status(close(descriptor(args[0]))));
}

void posix_dup(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::dup(fd)");
    args.return_one(extension_status(dup(descriptor(args[0]))));
}

void posix_dup2(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::dup2(fd1, fd2)");
    int from = descriptor(args[0]);
    // the copying routine closes fd2 first: a bad fd1 must leave it open
    if (fcntl(from, F_GETFD) < 0) {
        // fcntl has already set errno for the bad descriptor, so the program can read the reason.
        args.return_one(&sv_undef);
        return;
    }
    args.return_one(extension_status(move_descriptor(from, descriptor(args[1]))));
}

void posix_lseek(CV *) {
    native_args args;
    if (args.count != 3) croak("Usage: POSIX::lseek(fd, offset, whence)");
    off_t offset = static_cast<off_t>(SvIV(args[1]));
    // The result is the new offset; a seek to the start gives "0 but true" and so differs from a
    // failure.
    args.return_one(extension_status(lseek(descriptor(args[0]), offset, static_cast<int>(SvIV(args[2])))));
}

void posix_pipe(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::pipe()");
    int fds[2];
    if (pipe(fds) < 0) {
        // Failure is an empty list, so a list assignment in a condition is false; success gives
        // the read end, then the write end.
        args.return_nothing();
        return;
    }
    args.return_list({sv_2mortal(newSViv(fds[0])), sv_2mortal(newSViv(fds[1]))});
}

void posix_read(CV *) {
    native_args args;
    if (args.count != 3) croak("Usage: POSIX::read(fd, buffer, nbytes)");
    // The buffer may be passed directly or as a reference; either way the caller's own variable is
    // filled.
    SV *buffer = SvROK(args[1]) ? SvRV(args[1]) : args[1];
    size_t nbytes;
    if (!byte_count(args[2], &nbytes)) {
        args.return_one(&sv_undef);
        return;
    }
    // An undefined variable becomes an empty string first, so it is a string even if the read then
    // fails.
    if (!SvOK(buffer)) sv_setpvn(buffer, "", 0);
    // One byte more than requested leaves room for the terminating zero: a 10-byte read needs 11.
    char *p = sv_grow(buffer, nbytes + 1);
    ssize_t got = read(descriptor(args[0]), p, nbytes);
    if (got >= 0) {
        SvCUR(buffer) = static_cast<STRLEN>(got);
        p[got] = 0;
        // Only the string form stays valid, so a number the variable held before cannot be used in
        // place of the new bytes.
        SvFLAGS(buffer) = (SvFLAGS(buffer) & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
        // Set magic runs once length, terminator and flags are in place, so its handlers see the
        // finished value.
        if (SvSMAGICAL(buffer)) mg_set(buffer);
        if (tainting) sv_taint_mark(buffer);
    }
    // End of file reads 0 bytes and gives "0 but true"; only a failed read gives the undefined
    // value.
    args.return_one(extension_status(got));
}

void posix_write(CV *) {
    native_args args;
    if (args.count != 3) croak("Usage: POSIX::write(fd, buffer, nbytes)");
    STRLEN have;
    const char *data = SvPV(args[1], &have);
    size_t nbytes;
    if (!byte_count(args[2], &nbytes)) {
        args.return_one(&sv_undef);
        return;
    }
    // never past the end of the string
    if (nbytes > have) nbytes = have;
    // A single write with no retry: the result can be smaller than the count, and the caller has
    // to send the rest.
    args.return_one(extension_status(write(descriptor(args[0]), data, nbytes)));
}

void posix_access(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::access(filename, mode)");
    const char *filename = SvPV_nolen(args[0]);
    // The system judges access by the real user and group, not the effective ones.
    args.return_one(extension_status(access(filename, static_cast<int>(SvIV(args[1])))));
}

void posix_ttyname(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::ttyname(fd)");
    const char *name = ttyname(descriptor(args[0]));
    // Copied into a new value because ttyname may reuse its own storage on the next call.
    args.return_one(name ? sv_2mortal(newSVpv(name, 0)) : &sv_undef);
}

// A name in the temporary directory that names nothing yet, with random
// letters as the C library's own generator makes them; null after TMP_MAX
// tries.
SV *unused_temporary_name() {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < TMP_MAX; ++attempt) {
        unsigned char random_bytes[6];
        if (getrandom(random_bytes, sizeof random_bytes, 0) != static_cast<ssize_t>(sizeof random_bytes)) return nullptr;
        // The fixed part "/vesk" and six letters take 11 bytes, within the 16 added; the
        // terminating zero is already counted in sizeof P_tmpdir.
        char name[sizeof P_tmpdir + 16];
        int len = snprintf(name, sizeof name, "%s/vesk", P_tmpdir);
        // The 62 letters are indexed without their terminating zero: byte 200 gives 200 % 62 = 14,
        // the letter "o".
        for (unsigned char byte : random_bytes) name[len++] = LETTERS[byte % (sizeof LETTERS - 1)];
        name[len] = 0;
        struct stat st;
        // lstat does not follow links, so a dangling symbolic link still counts as taken. Any
        // error other than ENOENT leads to another try.
        if (lstat(name, &st) < 0 && errno == ENOENT) return newSVpv(name, static_cast<STRLEN>(len));
    }
    return nullptr;
}

void posix_tmpnam(CV *) {
    native_args args;
    if (args.count > 1) croak("Usage: POSIX::tmpnam(s = 0)");
    // A successful search ends with lstat failing with ENOENT; restoring errno keeps that from
    // showing in the program's $!.
    int saved = errno;
    SV *name = unused_temporary_name();
    errno = saved;
    // The helper returns a value the caller owns, so it is made temporary here.
    args.return_one(name ? sv_2mortal(name) : &sv_undef);
}

void posix_pause(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::pause()");
    // pause returns only after a signal has been handled, and then with -1, so the program gets
    // the undefined value and EINTR.
    args.return_one(extension_status(pause()));
}

void posix_exit(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::_exit(status)");
    // Ends the process at once, without exit handlers or flushing of stdio buffers, so no result
    // is stored.
    _exit(static_cast<int>(SvIV(args[0])));
}

void posix_abort(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: POSIX::abort()");
    abort();
}

// A function above can be called from programs only through its entry here; boot_POSIX registers
// the whole table.
const posix_entry PROCESS_FUNCTIONS[] = {
    {"POSIX::open", posix_open},       {"POSIX::mkfifo", posix_mkfifo}, {"POSIX::close", posix_close},
    {"POSIX::dup", posix_dup},         {"POSIX::dup2", posix_dup2},     {"POSIX::lseek", posix_lseek},
    {"POSIX::pipe", posix_pipe},       {"POSIX::read", posix_read},     {"POSIX::write", posix_write},
    {"POSIX::access", posix_access},   {"POSIX::ttyname", posix_ttyname}, {"POSIX::tmpnam", posix_tmpnam},
    {"POSIX::pause", posix_pause},     {"POSIX::_exit", posix_exit},    {"POSIX::abort", posix_abort},
};

}  // namespace

void posix_check_usage(const native_args &args, const char *usage) {
    // The usage text is passed as an argument, not as the format, so a percent sign in it would
    // print as it stands.
    if (!usage_fits(usage, args.count)) croak("%s", usage);
}

bool posix_derived_from(SV *sv, const char *class_name) {
    // Plain values and unblessed references are rejected before SvRV and SvSTASH are applied.
    if (!sv_is_blessed_ref(sv)) return false;
    return package_inherits(SvSTASH(SvRV(sv)), class_name, 0);
}

void posix_register(const posix_entry *entries, size_t count) {
    for (size_t i = 0; i < count; ++i) newXS(entries[i].name, entries[i].function, "POSIX");
}

void posix_register_entry(const char *name, void (*function)(CV *), const void *entry) {
    CV *cv = newXS(name, function, "POSIX");
    // Lets one function serve many names, each finding its own data in the code value. Only the
    // pointer is kept, so `entry` must outlive the sub.
    SvCV(cv)->xsub_data = const_cast<void *>(entry);
}

void boot_POSIX(CV *) {
    native_args args;
    // A version mismatch croaks here, before any of the tables below is registered.
    extension_check_version(args);
    posix_register(PROCESS_FUNCTIONS, sizeof PROCESS_FUNCTIONS / sizeof PROCESS_FUNCTIONS[0]);
    posix_register_constants();
    posix_register_signals();
    posix_register_libc();
    posix_register_system();
    args.return_one(&sv_yes);
}
