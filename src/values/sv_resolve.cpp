// Resolving a value that designates a handle or a subroutine, and resetting
// the variables of a package (the work of `reset`).
#include <cstdlib>
#include <cstring>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"
#include "values/sv_store.h"


namespace {

// The package a glob's subroutine is reported in: that of the glob that
// created its slot record.
HV *effective_package(GV *gv) {
    GV *effective = GvGP(gv) ? GvEGV(gv) : nullptr;
    return GvSTASH(effective ? effective : gv);
}

// The variable becomes undefined, with an empty string behind it.
void reset_scalar(SV *sv) {
    if (!sv || (sv->flags & SVf_FROZEN)) return;
    if (sv->flags & SVf_REF) sv_unref(sv);
    sv_value_off(sv);
    if (SvTYPE(sv) >= SVt_STR && SvPVX(sv) && SvLEN(sv)) {
        SvCUR(sv) = 0;
        SvPVX(sv)[0] = '\0';
    }
    sv_taint_store(sv);
}

void reset_glob(GV *gv) {
    if (!GvGP(gv)) return;
    reset_scalar(GvSV(gv));
    if (GvAV(gv)) av_clear(GvAV(gv));
    HV *hv = GvHV(gv);
    if (hv && !SvHV(hv)->name) {
        hv_clear(hv);
        if (gv == env_glob) clearenv();
    }
}

// Marks the bytes named by a list of characters and ranges ("a-z").
void mark_letters(const char *letters, bool marked[256]) {
    for (const auto *s = reinterpret_cast<const unsigned char *>(letters); *s;) {
        unsigned first = *s;
        unsigned last = first;
        if (s[1] == '-' && s[2]) {
            last = s[2];
            s += 3;
        } else {
            ++s;
        }
        for (unsigned c = first; c <= last; ++c) marked[c] = true;
    }
}

}  // namespace

IO *sv_2io(SV *sv) {
    for (;;) {
        switch (SvTYPE(sv)) {
        case SVt_PVIO:
            return sv;
        case SVt_GLOB: {
            IO *io = GvGP(sv) ? GvIO(sv) : nullptr;
            if (!io) croak("Bad filehandle: %s", GvNAME(sv) ? GvNAME(sv) : "");
            return io;
        }
        default:
            break;
        }
        if (!SvOK(sv)) croak("Can't use an undefined value as %s reference", "filehandle");
        if (sv->flags & SVf_REF) {
            sv = SvRV(sv);
            continue;
        }
        STRLEN len;
        const char *name = SvPV(sv, &len);
        GV *gv = gv_fetch_namen(name, len, 0, SVt_PVIO);
        if (gv && GvGP(gv) && GvIO(gv)) return GvIO(gv);
        croak("Bad filehandle: %s", name);
    }
}

CV *sv_2cv(SV *sv, HV **stash, GV **gvp, bool create) {
    *stash = nullptr;
    *gvp = nullptr;
    if (!sv) return nullptr;
    switch (SvTYPE(sv)) {
    case SVt_ARRAY:
    case SVt_HASH:
        return nullptr;
    case SVt_CODE:
        *stash = SvCV(sv)->cv_stash;
        return sv;
    case SVt_GLOB:
        *gvp = sv;
        *stash = effective_package(sv);
        if (!GvGP(sv)) return nullptr;
        // a call through a glob with creation declares the missing sub, so
        // the call reports it as undefined by name
        if (!GvCV(sv) && create) declare_stub_sub(sv);
        return GvCV(sv);
    default:
        break;
    }
    if (sv->flags & SVf_GET_MAGIC) mg_get(sv);
    if (sv->flags & SVf_REF) {
        CV *cv = SvRV(sv);
        if (!cv || SvTYPE(cv) != SVt_CODE) croak("Not a subroutine reference");
        *stash = SvCV(cv)->cv_stash;
        return cv;
    }
    GV *gv = gv_fetch_sv(sv, create ? GVL_CREATE : 0, SVt_CODE);
    *gvp = gv;
    if (!gv || !GvGP(gv)) return nullptr;
    *stash = effective_package(gv);
    if (!GvCV(gv) && create) {
        declare_stub_sub(gv);
        if (!GvCV(gv)) croak("Unable to create sub named \"%s\"", SvPV_nolen(sv));
    }
    return GvCV(gv);
}

void sv_reset(const char *letters, HV *stash) {
    if (!stash) return;
    if (!*letters) {
        // re-arm the once-only patterns compiled in the package
        for (OP *o = SvHV(stash)->pattern_ops; o; o = pmop(o)->pm_chain) pmop(o)->pm_flags &= ~PM_SPENT;
        return;
    }
    bool marked[256] = {};
    mark_letters(letters, marked);
    hv_iterinit(stash);
    while (HENT *entry = hv_iternext(stash)) {
        if (entry->klen <= 0 || !marked[static_cast<unsigned char>(entry->key[0])]) continue;
        SV *gv = entry->val;
        if (gv && SvTYPE(gv) == SVt_GLOB) reset_glob(gv);
    }
}
