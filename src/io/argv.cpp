// The empty file handle: each file of @ARGV in turn, and in-place editing,
// where every file read is moved aside and a new file of the same name
// becomes the default output.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "io/argv.h"
#include "io/handles.h"
#include "magic/mg.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

GV *argvout_glob = nullptr;
mode_t edited_file_mode = 0;
SV *edited_file_name = nullptr;

GV *stdout_glob() { return gv_fetch_name("STDOUT", GVL_MULTI, SVt_PVIO); }

FILE *input_stream_of(GV *gv) {
    IO *io = GvIO(gv);
    return io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr;
}

// Writing may clear set-id bits of the previous edited file: put them back.
void restore_set_id_bits() {
    if ((edited_file_mode & (S_ISUID | S_ISGID)) && edited_file_name) {
        IO *io = GvIO(argvout_glob);
        if (io && SvIO(io)->out_stream) fflush(static_cast<FILE *>(SvIO(io)->out_stream));
        chmod(SvPVX(edited_file_name), edited_file_mode);
    }
    edited_file_mode = 0;
}

// Moves the file aside (backup suffix) or removes it; false when the file
// is to be skipped.
bool move_aside(const char *name) {
    const char *suffix = inplace_extension;
    if (*suffix) {
        SV *backup = sv_2mortal(newSVpv(name, 0));
        sv_catpv(backup, suffix);
        unlink(SvPVX(backup));
        if (link(name, SvPVX(backup)) != 0) {
            warn("Can't rename %s to %s: %s, skipping file", name, SvPVX(backup), strerror(errno));
            return false;
        }
        unlink(name);
        return true;
    }
    if (unlink(name) != 0) {
        warn("Can't rename %s to %s: %s, skipping file", name, name, strerror(errno));
        return false;
    }
    return true;
}

// Opens the new output file of an in-place edit as ARGVOUT.
bool open_edit_output(const char *name, mode_t mode) {
    SV *spec = sv_2mortal(newSVpv(">", 1));
    sv_catpv(spec, name);
    errno = 0;
    if (!do_open(argvout_glob, SvPVX(spec), SvCUR(spec), false, 0, 0, nullptr)) {
        warn("Can't do inplace edit on %s: %s", name, strerror(errno));
        return false;
    }
    set_default_output(argvout_glob);
    IO *io = GvIO(argvout_glob);
    FILE *out = io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr;
    if (out) fchmod(fileno(out), mode & 07777);
    return true;
}

}  // namespace

FILE *next_argv_file(GV *gv) {
    if (!argvout_glob) argvout_glob = gv_fetch_name("ARGVOUT", GVL_MULTI, SVt_PVIO);
    restore_set_id_bits();
    AV *list = GvAV(gv_AVadd(gv));
    while (av_len(list) >= 0) {
        SV *element = sv_2mortal(av_shift(list));
        SV *current = GvSV(gv);
        sv_setsv(current, element);
        if (SvSMAGICAL(current)) mg_set(current);
        STRLEN len;
        const char *name = SvPV(current, &len);
        if (!do_open(gv, name, len, false, 0, 0, nullptr)) {
            fprintf(stderr, "Can't open %s: %s\n", name, strerror(errno));
            continue;
        }
        FILE *in = input_stream_of(gv);
        if (!inplace_extension) return in;
        if (tainting && tainted) croak("Insecure dependency in %s%s", "inplace open", "");
        if (strcmp(name, "-") == 0) {
            set_default_output(stdout_glob());
            return in;
        }
        struct stat st;
        if (!in || fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
            warn("Can't do inplace edit: %s is not a regular file", name);
            do_close(gv, false);
            continue;
        }
        if (!move_aside(name) || !open_edit_output(name, st.st_mode)) {
            do_close(gv, false);
            continue;
        }
        edited_file_mode = st.st_mode;
        if (!edited_file_name) edited_file_name = new_sv(0);
        sv_setpv(edited_file_name, name);
        return in;
    }
    if (inplace_extension) {
        do_close(argvout_glob, false);
        set_default_output(stdout_glob());
    }
    return nullptr;
}
