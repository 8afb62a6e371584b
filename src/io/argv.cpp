// The empty file handle: each file of @ARGV in turn, and in-place editing.
//
// In-place editing writes the new content to a temporary file created
// beside the original (opened by its literal name, with the original's
// permissions from the start) and renames it over the original only after
// it was closed successfully; the backup, when a suffix is given, is made
// at that moment.  A failure keeps the original and is a fatal error.
#include "io/argv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "io/handles.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

GV *argvout_glob = nullptr;
SV *edited_file = nullptr;    // the original being edited, or null
SV *temporary_file = nullptr; // where its new content is written
mode_t edited_mode = 0;       // the original's permissions

GV *stdout_glob() { return gv_fetch_name("STDOUT", GVL_MULTI, SVt_PVIO); }

FILE *input_stream_of(GV *gv) {
    IO *io = GvIO(gv);
    return io ? static_cast<FILE *>(SvIO(io)->in_stream) : nullptr;
}

// A name with a write or append mode is read literally: <> only reads.
bool looks_like_output_mode(const char *name) {
    while (*name == ' ' || *name == '\t') ++name;
    return name[0] == '>' || (name[0] == '+' && name[1] == '>');
}

bool open_for_reading(GV *gv, const char *name, STRLEN len) {
    if (looks_like_output_mode(name)) return do_open(gv, name, len, true, O_RDONLY, 0, nullptr);
    return do_open(gv, name, len, false, 0, 0, nullptr);
}

// The temporary file beside `name`, created exclusively with `mode`.
int create_temporary_beside(const char *name, mode_t mode) {
    if (!temporary_file) temporary_file = new_sv(0);
    const char *slash = strrchr(name, '/');
    sv_setpvn(temporary_file, name, slash ? static_cast<STRLEN>(slash - name + 1) : 0);
    sv_catpv(temporary_file, ".vesk-edit-XXXXXX");
    int fd = mkstemp(SvPVX(temporary_file));
    if (fd >= 0) fchmod(fd, mode & 07777);
    return fd;
}

[[noreturn]] void edit_failed(const char *name, int error) {
    unlink(SvPVX(temporary_file));
    croak("Can't do inplace edit on %s: %s", name, strerror(error));
}

// Closes the new content of the file being edited and puts it in place.
void finish_edit() {
    if (!edited_file) return;
    const char *name = SvPVX(edited_file);
    IO *io = GvIO(argvout_glob);
    FILE *out = io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr;
    bool written = out && fflush(out) == 0 && !ferror(out);
    int error = errno;
    bool closed = do_close(argvout_glob, false);
    if (!closed && written) error = errno;
    set_default_output(stdout_glob());
    SV *file = edited_file;
    edited_file = nullptr;
    sv_2mortal(file);
    if (!written || !closed) edit_failed(name, error ? error : EIO);
    if (*inplace_extension) {
        SV *backup = sv_2mortal(newSVpv(name, 0));
        sv_catpv(backup, inplace_extension);
        unlink(SvPVX(backup));
        if (link(name, SvPVX(backup)) != 0) {
            int link_error = errno;
            unlink(SvPVX(temporary_file));
            croak("Can't rename %s to %s: %s", name, SvPVX(backup), strerror(link_error));
        }
    }
    // writing may have cleared set-id bits: the original's mode goes on last
    chmod(SvPVX(temporary_file), edited_mode & 07777);
    if (rename(SvPVX(temporary_file), name) != 0) edit_failed(name, errno);
}

// Starts editing the file just opened on `gv`; false when it is skipped.
bool start_edit(GV *gv, const char *name) {
    FILE *in = input_stream_of(gv);
    struct stat st;
    if (!in || fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
        warn("Can't do inplace edit: %s is not a regular file", name);
        do_close(gv, false);
        return false;
    }
    int fd = create_temporary_beside(name, st.st_mode);
    if (fd < 0) {
        // the original stays as it is; the edit as a whole has failed
        int error = errno;
        do_close(gv, false);
        croak("Can't do inplace edit on %s: %s", name, strerror(error));
    }
    char mode[32];
    snprintf(mode, sizeof mode, ">&=%d", fd);
    if (!do_open(argvout_glob, mode, strlen(mode), false, 0, 0, nullptr)) {
        int error = errno;
        close(fd);
        do_close(gv, false);
        edit_failed(name, error);
    }
    set_default_output(argvout_glob);
    edited_file = newSVpv(name, 0);
    edited_mode = st.st_mode;
    return true;
}

}  // namespace

FILE *next_argv_file(GV *gv) {
    if (!argvout_glob) remember_glob(argvout_glob, gv_fetch_name("ARGVOUT", GVL_MULTI, SVt_PVIO));
    finish_edit();
    AV *list = GvAV(gv_AVadd(gv));
    while (av_len(list) >= 0) {
        SV *element = sv_2mortal(av_shift(list));
        SV *current = GvSV(gv);
        sv_setsv(current, element);
        if (SvSMAGICAL(current)) mg_set(current);
        STRLEN len;
        const char *name = SvPV(current, &len);
        if (!open_for_reading(gv, name, len)) {
            fprintf(stderr, "Can't open %s: %s\n", name, strerror(errno));
            continue;
        }
        if (!inplace_extension) return input_stream_of(gv);
        taint_proper("Insecure dependency in %s%s", "inplace open");
        if (strcmp(name, "-") == 0) {
            set_default_output(stdout_glob());
            return input_stream_of(gv);
        }
        if (start_edit(gv, name)) return input_stream_of(gv);
    }
    if (inplace_extension) set_default_output(stdout_glob());
    return nullptr;
}
