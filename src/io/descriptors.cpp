// Operations on descriptors: pipe, flock, truncate and the four-argument
// select, with the shared steps that give a handle a descriptor.
#include "io/descriptors.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/select.h>
#include <unistd.h>

#include "io/handle_access.h"
#include "io/handles.h"
#include "io/filetest.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/sv.h"

bool attach_descriptor(GV *gv, int fd, bool readable, bool writable) {
    const char *stream_mode = readable && writable ? "r+" : writable ? "w" : "r";
    // "&=" with a supplied stream: the handle takes the stream as it is
    const char *open_text = readable && writable ? "+<&=" : writable ? ">&=" : "<&=";
    FILE *fp = fdopen(fd, stream_mode);
    if (!fp) {
        int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    // every failing path of the open closes the stream it was given
    return do_open(gv, open_text, std::strlen(open_text), false, 0, 0, fp);
}

int open_descriptor(SV *gv, const char *operation, const char *noun) {
    if (FILE *in = handle_input(gv)) return fileno(in);
    if (dowarn) {
        const char *name = gv && SvTYPE(gv) == SVt_GLOB && GvGP(gv) ? effective_name(gv) : "";
        warn("%s() on closed %s <%s>", operation, noun, name);
    }
    errno = EBADF;
    return -1;
}

void flush_handle_output(SV *gv) {
    IO *io = glob_handle(gv);
    if (FILE *out = io ? static_cast<FILE *>(SvIO(io)->out_stream) : nullptr) fflush(out);
}

namespace {

OP *push_and_next(SV *sv) {
    push_with_room(sv);
    return op->o_next;
}

OP *push_outcome(bool ok) { return push_and_next(ok ? &sv_yes : &sv_undef); }

// A glob, or a reference to one: the handle form of truncate.
GV *glob_of(SV *sv) {
    if (SvTYPE(sv) == SVt_GLOB) return sv;
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_GLOB) return SvRV(sv);
    return nullptr;
}

// Seconds as a time value; negative waits are none, huge ones are capped
// far beyond any real wait so that the conversion stays defined.
struct timeval time_value(NV seconds) {
    constexpr NV longest = 1e9;
    if (!(seconds > 0)) seconds = 0;
    if (seconds > longest) seconds = longest;
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<NV>(tv.tv_sec)) * 1e6);
    return tv;
}

// The descriptors of a bit string (bit n of the string is descriptor n,
// as vec numbers them); bits beyond the set's size are ignored.
int fill_set(SV *bits, fd_set *set) {
    FD_ZERO(set);
    if (!bits || !SvOK(bits)) return -1;
    STRLEN len;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(SvPV(bits, &len));
    int highest = -1;
    STRLEN limit = len * 8 < FD_SETSIZE ? len * 8 : FD_SETSIZE;
    for (STRLEN fd = 0; fd < limit; ++fd) {
        if (p[fd / 8] & (1u << (fd % 8))) {
            FD_SET(static_cast<int>(fd), set);
            highest = static_cast<int>(fd);
        }
    }
    return highest;
}

// Leaves in the bit string (its length kept) the descriptors found ready.
void store_set(SV *bits, const fd_set *set) {
    if (!bits || !SvOK(bits)) return;
    STRLEN len;
    SvPV(bits, &len);
    SV *ready = sv_2mortal(newSVpv("", 0));
    char *p = sv_grow(ready, len + 1);
    memset(p, 0, len + 1);
    STRLEN limit = len * 8 < FD_SETSIZE ? len * 8 : FD_SETSIZE;
    for (STRLEN fd = 0; fd < limit; ++fd)
        if (FD_ISSET(static_cast<int>(fd), set)) p[fd / 8] = static_cast<char>(p[fd / 8] | (1u << (fd % 8)));
    SvCUR(ready) = len;
    sv_setsv(bits, ready);
    if (SvSMAGICAL(bits)) mg_set(bits);
}

}  // namespace

OP *pp_pipe_op() {
    GV *write_gv = pop_value();
    GV *read_gv = pop_value();
    int ends[2];
    if (pipe(ends) < 0) return push_outcome(false);
    if (!attach_descriptor(read_gv, ends[0], true, false)) {
        close(ends[1]);
        return push_outcome(false);
    }
    return push_outcome(attach_descriptor(write_gv, ends[1], false, true));
}

// What was printed under the lock is written out before it changes hands.
OP *pp_flock() {
    int operation = static_cast<int>(SvIV(pop_value()));
    SV *gv = pop_value();
    int fd = open_descriptor(gv, "flock", "filehandle");
    if (fd < 0) return push_outcome(false);
    flush_handle_output(gv);
    return push_outcome(flock(fd, operation) == 0);
}

// truncate(HANDLE, LENGTH) writes out what the handle has buffered first;
// truncate(NAME, LENGTH) is a change to the file system by name.
OP *pp_truncate() {
    errno = 0;
    off_t length = static_cast<off_t>(SvIV(pop_value()));
    SV *what = pop_value();
    // a bareword first operand is the name of a handle
    GV *gv = (op->o_flags & OPF_VARIANT) ? gv_fetch_name(SvPV_nolen(what), 0, SVt_PVIO) : glob_of(what);
    if ((op->o_flags & OPF_VARIANT) && !gv) {
        errno = EBADF;
        return push_outcome(false);
    }
    if (gv) {
        int fd = open_descriptor(gv, "truncate", "filehandle");
        if (fd < 0) return push_outcome(false);
        flush_handle_output(gv);
        return push_outcome(ftruncate(fd, length) == 0);
    }
    taint_operands("truncate", &what, &what);
    const char *path = file_path(what);
    return push_outcome(path && truncate(path, length) == 0);
}

// select(RBITS, WBITS, EBITS, TIMEOUT): the number of ready descriptors
// (-1 on failure), and in list context the time left as well.
OP *pp_sselect() {
    SV *timeout = pop_value();
    SV *bits[3];
    for (int i = 2; i >= 0; --i) bits[i] = pop_value();
    fd_set sets[3];
    int highest = -1;
    for (int i = 0; i < 3; ++i) {
        int top = fill_set(bits[i], &sets[i]);
        if (top > highest) highest = top;
    }
    bool waits_forever = !SvOK(timeout);
    struct timeval left = waits_forever ? timeval{} : time_value(SvNV(timeout));
    int found = select(highest + 1, &sets[0], &sets[1], &sets[2], waits_forever ? nullptr : &left);
    if (found >= 0)
        for (int i = 0; i < 3; ++i) store_set(bits[i], &sets[i]);
    SV *target = op_target();
    sv_setiv(target, found);
    push_with_room(target);
    if (op_in_list_context()) {
        NV seconds = waits_forever ? 0 : static_cast<NV>(left.tv_sec) + static_cast<NV>(left.tv_usec) / 1e6;
        push_with_room(sv_2mortal(newSVnv(seconds)));
    }
    return op->o_next;
}
