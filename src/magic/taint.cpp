// The taint mark is magic of type 't' whose len holds it: bit 1 tainted
// now, bit 2 the mark kept while a `local` is in force.  Reading a marked
// value sets `tainted` for the expression; storing clears or sets the mark
// from `tainted`.
#include "magic/taint.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/hv.h"

namespace {

// Tracks data from outside through a mark on each value and the per-expression flag `tainted`.
// Reading a marked value raises the flag, storing copies the flag into the target's mark, and
// taint_proper turns a raised flag into an error or warning. Everything but the marks themselves
// depends on `tainting` being on.
int taint_get(SV *, MG *mg) {
    if (mg->len & 1) tainted = true;
    return 0;
}

// Entering `local` shifts the mark from bit 1 to bit 2, and leaving shifts it back: 1 becomes 2,
// then 1 again. Other stores follow `tainted`.
int taint_set(SV *, MG *mg) {
    if (local_phase == 1) {
        mg->len <<= 1;
    } else if (local_phase == 2) {
        mg->len >>= 1;
    } else if (tainted) {
        mg->len |= 1;
    } else {
        mg->len &= ~1;
    }
    return 0;
}

const char *reason() {
    if (real_uid != effective_uid) return " while running setuid";
    if (real_gid != effective_gid) return " while running setgid";
    return " while running with -T switch";
}

SV *env_element(const char *key) {
    if (!env_glob || !GvHV(env_glob)) return nullptr;
    SV **slot = hv_fetch(GvHV(env_glob), key, static_cast<I32>(std::strlen(key)), 0);
    return slot ? *slot : nullptr;
}

// A PATH entry someone else could put programs into.
bool insecure_directory(const std::string &dir) {
    // An empty entry means the current directory, so it counts like a relative one.
    if (dir.empty() || dir[0] != '/') return true;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWOTH);
}

}  // namespace

bool sv_is_tainted(SV *sv) {
    if (!sv || !sv_magic_chain(sv)) return false;
    MG *mg = mg_find(sv, 't');
    return mg && (mg->len & 1);
}

void taint_proper(const char *fmt, const char *name) {
    if (!tainting || !tainted) return;
    if (!allow_unsafe) croak(fmt, name, reason());
    if (dowarn) warn(fmt, name, reason());
}

// Taint noted earlier in the expression is reported too, even if these operands are unmarked.
void taint_operands(const char *name, SV **first, SV **last) {
    if (!tainting) return;
    for (SV **p = first; p <= last; ++p)
        if (sv_is_tainted(*p)) tainted = true;
    taint_proper("Insecure dependency in %s%s", name);
}

void taint_env() {
    if (!tainting) return;
    SV *path = env_element("PATH");
    // A missing PATH counts as tainted, while a missing IFS is accepted.
    if (!path || !SvOK(path)) {
        tainted = true;
        taint_proper("Insecure %s%s", "$ENV{PATH}");
    } else if (sv_is_tainted(path)) {
        tainted = true;
        MG *record = mg_find(path, 'e');
        const bool directory = record && (record->mg_state & MGf_TAINTED_DIR);
        taint_proper(directory ? "Insecure directory in %s%s" : "Insecure %s%s", "$ENV{PATH}");
    }
    SV *ifs = env_element("IFS");
    if (ifs && sv_is_tainted(ifs)) {
        tainted = true;
        taint_proper("Insecure %s%s", "$ENV{IFS}");
    }
}

void note_insecure_path(MG *record, const char *path) {
    // The old verdict is dropped first, since the record outlives each assignment. The first bad
    // entry settles it; "/bin:" ends in an empty entry and is marked.
    record->mg_state &= static_cast<U8>(~MGf_TAINTED_DIR);
    const char *s = path;
    for (;;) {
        const char *colon = std::strchr(s, ':');
        std::string dir(s, colon ? static_cast<size_t>(colon - s) : std::strlen(s));
        if (insecure_directory(dir)) {
            record->mg_state |= MGf_TAINTED_DIR;
            return;
        }
        if (!colon) return;
        s = colon + 1;
    }
}

void taint_init() {
    vtbl_taint.get = taint_get;
    vtbl_taint.set = taint_set;
}
