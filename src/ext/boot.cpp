// Static registration of the compiled-in extensions and their boot
// protocol: the version check, then the module's own functions.
#include "ext/boot.h"

#include <cerrno>
#include <cstring>

#include "compiler/pad.h"
#include "driver/callback.h"
#include "base/diag.h"
#include "ext/cwd.h"
#include "ext/native_call.h"
#include "ext/posix.h"
#include "ext/safe.h"
#include "ext/system_modules.h"
#include "io/handles.h"
#include "symbols/gv.h"
#include "runtime/stack.h"
#include "values/sv.h"

namespace {

// Puts the compiled-in packages within reach of programs in two stages: start-up registers one
// bootstrap sub per package, and calling that sub checks the version and installs the package's
// own functions. Native functions here build a native_args first, which pops the mark of the call,
// then test the argument count and store their result from the mark upward. The version check, the
// status conversion and the constant registration are shared with the other extension files.
// Failures reach the program as an undefined value, or as -1, with errno telling why.
const char EXTENSION_VERSION[] = "1.00";

}  // namespace

// Steps 1-2 of the boot protocol.
void extension_check_version(const native_args &args) {
    // Called without arguments, the module name is empty and the lookup below asks for
    // "::VERSION".
    const char *module = args.count > 0 ? SvPV_nolen(args[0]) : "";
    SV *version = nullptr;
    if (args.count > 1) {
        // A version passed by the caller wins over the package variable, which is then not looked
        // up.
        version = args[1];
    } else {
        // For module "Fcntl" this builds "Fcntl::VERSION"; the name is a temporary, so nothing has
        // to free it, even when croak leaves early.
        SV *name = sv_2mortal(newSVpv(module, 0));
        sv_catpv(name, "::VERSION");
        version = get_scalar(SvPVX(name), false);
    }
    // No version variable at all passes the check, whereas one that exists but is undefined is
    // refused just below.
    if (!version) return;
    if (!SvOK(version))
        croak("%s object version %s does not match %s.vm $VERSION %s", module, EXTENSION_VERSION, module, "(undef)");
    const char *text = SvPV_nolen(version);
    // The versions are compared as text, so "1.0" or "1" does not match "1.00" although the
    // numbers are equal.
    if (strcmp(text, EXTENSION_VERSION) != 0)
        croak("%s object version %s does not match %s.vm $VERSION %s", module, EXTENSION_VERSION, module, text);
}

SV *extension_status(IV result) {
    if (result == -1) return &sv_undef;
    // A plain 0 is false in the language and would make a successful call look failed; this string
    // is true and still counts as 0 in arithmetic.
    if (result == 0) return sv_2mortal(newSVpv("0 but true", 0));
    return sv_2mortal(newSViv(result));
}

namespace {

// One body serves every constant registered without a function of its own: the value comes from
// the table entry that register_constant_subs hung on the code value.
void constant_sub(CV *cv) {
    // Needed even though no argument is read, because its constructor pops the mark of this call.
    native_args args;
    const auto *entry = static_cast<const named_constant *>(SvCV(cv)->xsub_data);
    args.return_one(sv_2mortal(newSViv(entry->value)));
}

}  // namespace

// The subs keep pointers into `table`, so the table must live as long as they can be called; pass
// static arrays, not local ones.
void register_constant_subs(const char *package, const named_constant *table, size_t count, const char *file,
                            void (*function)(CV *)) {
    // One scratch string is reused for every name: sv_setpv starts it afresh each round, giving
    // for example "IPC::SysV" + "::" + "GETVAL".
    SV *name = sv_2mortal(newSVpv("", 0));
    for (size_t i = 0; i < count; ++i) {
        sv_setpv(name, package);
        sv_catpv(name, "::");
        sv_catpv(name, table[i].name);
        CV *cv = newXS(SvPVX(name), function ? function : constant_sub, file);
        // The cast only fits the constant table to the data field; constant_sub reads the entry
        // back as const.
        SvCV(cv)->xsub_data = const_cast<named_constant *>(&table[i]);
        // an empty prototype: the name reads as a term (`LOCK_EX | LOCK_NB`)
        set_code_prototype(cv, "");
    }
}

namespace {

// ---------------------------------------------------------------- DynaLoader

void dl_error(CV *) {
    // The answer is a fixed text; no error state is consulted.
    native_args args;
    if (args.count != 0) croak("Usage: DynaLoader::dl_error()");
    args.return_one(sv_2mortal(newSVpv("Not implemented", 0)));
}

void boot_dynaloader(CV *) {
    native_args args;
    // The check borrows this object instead of building its own, since a second native_args would
    // pop a mark belonging to an outer call.
    extension_check_version(args);
    newXS("DynaLoader::dl_error", dl_error, "DynaLoader");
    args.return_one(&sv_yes);
}

// ---------------------------------------------------------------- Fcntl

const named_constant FCNTL_CONSTANTS[] = {
    {"F_DUPFD", 0},   {"F_GETFD", 1},  {"F_SETFD", 2},   {"F_GETFL", 3},    {"F_SETFL", 4},    {"F_GETLK", 5},
    {"F_SETLK", 6},   {"F_SETLKW", 7}, {"F_RDLCK", 0},   {"F_WRLCK", 1},    {"F_UNLCK", 2},    {"O_CREAT", 64},
    {"O_EXCL", 128},  {"O_NOCTTY", 256}, {"O_TRUNC", 512}, {"O_APPEND", 1024}, {"O_NONBLOCK", 2048},
    {"O_NDELAY", 2048}, {"O_RDONLY", 0}, {"O_WRONLY", 1},  {"O_RDWR", 2},     {"FD_CLOEXEC", 1},
};

// Looks a constant up by name at run time. The second argument must be present but is not read.
void fcntl_constant(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: Fcntl::constant(name,arg)");
    const char *name = SvPV_nolen(args[0]);
    // A result of 0 is ambiguous, as F_DUPFD and O_RDONLY really are 0, so the caller tells
    // success from failure by errno and it has to start out clear.
    errno = 0;
    IV value = 0;
    bool found = false;
    for (const named_constant &c : FCNTL_CONSTANTS)
        if (strcmp(c.name, name) == 0) {
            value = c.value;
            found = true;
            break;
        }
    // Both failures return 0: ENOENT marks O_BINARY, a name recognised but without a value in the
    // table, and EINVAL any other unlisted name.
    if (!found) errno = strcmp(name, "O_BINARY") == 0 ? ENOENT : EINVAL;
    args.return_one(sv_2mortal(newSViv(value)));
}

void boot_fcntl(CV *) {
    native_args args;
    extension_check_version(args);
    // A single lookup function is installed here, not one sub per constant as
    // register_constant_subs would do.
    newXS("Fcntl::constant", fcntl_constant, "Fcntl");
    args.return_one(&sv_yes);
}

// ---------------------------------------------------------------- FileHandle

IO *handle_argument(SV *sv) { return sv_2io(sv); }

// Null covers both a missing handle and one without an input stream, so callers need a single test
// before using the stream.
FILE *input_of(IO *io) { return io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr; }
FILE *output_of(IO *io) { return io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr; }

// An unknown name gives the undefined value, not 0, because 0 is the valid answer for _IOFBF.
// FileHandle::setvbuf hands its type argument to the C library unchanged, so these numbers must
// agree with the library's own.
void filehandle_constant(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: FileHandle::constant(name)");
    const char *name = SvPV_nolen(args[0]);
    SV *result = &sv_undef;
    if (strcmp(name, "_IOFBF") == 0) result = sv_2mortal(newSViv(0));
    else if (strcmp(name, "_IOLBF") == 0) result = sv_2mortal(newSViv(1));
    else if (strcmp(name, "_IONBF") == 0) result = sv_2mortal(newSViv(2));
    args.return_one(result);
}

// The stream position as the C library keeps it (an opaque record, given
// out as a string), for setpos to return to.
void filehandle_getpos(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: FileHandle::getpos(handle)");
    FILE *in = input_of(handle_argument(args[0]));
    fpos_t position;
    if (!in || fgetpos(in, &position) != 0) {
        // Only the missing stream needs an errno here; when fgetpos itself failed, its own errno
        // is kept.
        if (!in) errno = EINVAL;
        args.return_one(&sv_undef);
        return;
    }
    SV *result = sv_newmortal();
    // The length is given explicitly because the record is raw bytes and may contain zeros.
    sv_setpvn(result, reinterpret_cast<const char *>(&position), sizeof position);
    args.return_one(result);
}

// A position from getpos: anything else (a string of another length) is
// refused with EINVAL.
void filehandle_setpos(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: FileHandle::setpos(handle, pos)");
    FILE *in = input_of(handle_argument(args[0]));
    STRLEN len = 0;
    // An undefined position leaves len at 0, so the length test below refuses it.
    const char *bytes = SvOK(args[1]) ? SvPV(args[1], &len) : "";
    if (!in || len != sizeof(fpos_t)) {
        errno = EINVAL;
        args.return_one(&sv_undef);
        return;
    }
    fpos_t position;
    // Copied out because a string's bytes need not be aligned for an fpos_t.
    memcpy(&position, bytes, sizeof position);
    args.return_one(extension_status(fsetpos(in, &position)));
}

void filehandle_ungetc(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: FileHandle::ungetc(handle, c)");
    FILE *in = input_of(handle_argument(args[0]));
    int result;
    if (in) {
        // The argument is a character code, such as 65 for "A". The result is returned as a plain
        // number, so a failure shows as -1 and not as the undefined value.
        result = ungetc(static_cast<int>(SvIV(args[1])), in);
    } else {
        errno = EINVAL;
        result = -1;
    }
    args.return_one(sv_2mortal(newSViv(result)));
}

void filehandle_error(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: FileHandle::error(handle)");
    FILE *in = input_of(handle_argument(args[0]));
    int result;
    if (in) {
        // Reading the error flag does not clear it, so repeated calls keep reporting the same
        // error.
        result = ferror(in);
    } else {
        errno = EINVAL;
        result = -1;
    }
    args.return_one(sv_2mortal(newSViv(result)));
}

void filehandle_flush(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: FileHandle::flush(handle)");
    FILE *out = output_of(handle_argument(args[0]));
    if (!out) {
        errno = EINVAL;
        args.return_one(&sv_undef);
        return;
    }
    // fflush gives 0 or EOF, which the program sees as "0 but true" or the undefined value.
    args.return_one(extension_status(fflush(out)));
}

void filehandle_setbuf(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: FileHandle::setbuf(handle, buf)");
    // A buffer the stream would keep pointing into after the value moved
    // is unsafe: only the unbuffered form (an undefined buffer) is honoured.
    FILE *out = output_of(handle_argument(args[0]));
    // A defined buffer or a missing output stream is passed over silently; the sub has no result
    // to report it with.
    if (out && !SvOK(args[1])) setvbuf(out, nullptr, _IONBF, 0);
    args.return_nothing();
}

// The buffer argument counts towards the four required but is not used.
void filehandle_setvbuf(CV *) {
    native_args args;
    if (args.count != 4) croak("Usage: FileHandle::setvbuf(handle, buf, type, size)");
    FILE *out = output_of(handle_argument(args[0]));
    if (!out) {
        errno = EINVAL;
        args.return_one(&sv_undef);
        return;
    }
    // the stream allocates its own buffer of the size asked for
    int result = setvbuf(out, nullptr, static_cast<int>(SvIV(args[2])), static_cast<size_t>(SvIV(args[3])));
    args.return_one(extension_status(result));
}

void filehandle_new_tmpfile(CV *) {
    native_args args;
    if (args.count > 1) croak("Usage: FileHandle::new_tmpfile(packname = \"FileHandle\")");
    FILE *fp = tmpfile();
    // Stays undefined unless both tmpfile and do_open succeed.
    SV *result = &sv_undef;
    if (fp) {
        GV *gv = newGVgen("FileHandle");
        char mode[32];
        // The mode asks do_open to duplicate a descriptor for reading and writing: descriptor 5
        // gives "+>&5". The stream must therefore stay open until do_open has run.
        snprintf(mode, sizeof mode, "+>&%d", fileno(fp));
        if (do_open(gv, mode, strlen(mode), false, 0, 0, nullptr))
            result = sv_2mortal(sv_bless(newRV(gv), gv_stashpv("FileHandle", true)));
        fclose(fp);  // the handle has its own duplicate of the descriptor
    }
    args.return_one(result);
}

void boot_filehandle(CV *) {
    native_args args;
    // Comes before the registrations: on a mismatch croak leaves the function and none of the subs
    // below is installed.
    extension_check_version(args);
    newXS("FileHandle::constant", filehandle_constant, "FileHandle");
    newXS("FileHandle::getpos", filehandle_getpos, "FileHandle");
    newXS("FileHandle::setpos", filehandle_setpos, "FileHandle");
    newXS("FileHandle::ungetc", filehandle_ungetc, "FileHandle");
    newXS("FileHandle::new_tmpfile", filehandle_new_tmpfile, "FileHandle");
    newXS("FileHandle::error", filehandle_error, "FileHandle");
    newXS("FileHandle::flush", filehandle_flush, "FileHandle");
    newXS("FileHandle::setbuf", filehandle_setbuf, "FileHandle");
    newXS("FileHandle::setvbuf", filehandle_setvbuf, "FileHandle");
    args.return_one(&sv_yes);
}

}  // namespace

void register_static_extensions() {
    // This entry is named boot_DynaLoader, unlike the `bootstrap` of the packages below, so
    // callers must use that exact name.
    newXS("DynaLoader::boot_DynaLoader", boot_dynaloader, "veskmain");
    newXS("Fcntl::bootstrap", boot_fcntl, "veskmain");
    newXS("FileHandle::bootstrap", boot_filehandle, "veskmain");
    newXS("POSIX::bootstrap", boot_POSIX, "veskmain");
    newXS("Safe::bootstrap", boot_Safe, "veskmain");
    newXS("Socket::bootstrap", boot_Socket, "veskmain");
    newXS("IPC::SysV::bootstrap", boot_IPC_SysV, "veskmain");
    // The native parts of library modules, after the extensions.
    register_cwd();
}
