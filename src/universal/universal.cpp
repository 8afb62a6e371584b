// The unit `universal`: class membership (sv_derived_from) and the methods
// UNIVERSAL::isa, UNIVERSAL::can and UNIVERSAL::VERSION, registered by
// boot_core_UNIVERSAL.  Built separately, against the interpreter's
// exported names only.
#include <cstring>

#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

// Answers whether a value or class name belongs to a class, and supplies the native bodies of the
// isa, can and VERSION methods that every class can call. sv_derived_from first compares the basic
// type of a reference, then lets isa_lookup walk @ISA depth first, storing answers in a cache hash
// inside each package that has an @ISA array. The native methods share native_args, which takes
// their arguments from the interpreter's stack and puts the single result back.
// boot_core_UNIVERSAL must run before scripts can reach these methods.
bool sv_derived_from(SV *sv, const char *name) VESK_LINK(sv_derived_from);
void boot_core_UNIVERSAL() VESK_LINK(boot_core_UNIVERSAL);

namespace {

// Lives in the package's own symbol table beside its subs and variables. The uses of sizeof
// subtract 1 to leave out the terminating NUL.
const char CACHE_NAME[] = "::ISA::CACHE::";

HV *membership_cache(HV *stash, bool create) {
    SV **entry = hv_fetch(stash, CACHE_NAME, sizeof CACHE_NAME - 1, create);
    if (!entry) return nullptr;
    // An entry just made by hv_fetch is not a glob yet and has to be initialised before it can
    // hold a hash.
    if (SvTYPE(*entry) != SVt_GLOB) {
        if (!create) return nullptr;
        gv_init(*entry, stash, CACHE_NAME, sizeof CACHE_NAME - 1, true);
    }
    return create ? GvHV(gv_HVadd(*entry)) : GvHV(*entry);
}

// Answers are compared by address with &sv_yes, so the cache must hold the shared sv_yes and sv_no
// values themselves, not copies.
SV *isa_lookup(HV *stash, const char *name, STRLEN len, int level) {
    if (!stash) return &sv_undef;
    const char *own = SvHV(stash)->name;
    if (own && strlen(own) == len && memcmp(own, name, len) == 0) return &sv_yes;
    // A cycle such as A to B to A writes no cache entry until its loop finishes, so the depth
    // count is what ends the recursion, at level 101.
    if (level > 100) croak("Recursive inheritance detected");
    if (HV *cache = membership_cache(stash, false)) {
        SV **hit = hv_fetch(cache, name, static_cast<I32>(len), false);
        if (hit && *hit != &sv_undef) return *hit;
    }
    SV **isa_entry = hv_fetch(stash, "ISA", 3, false);
    if (isa_entry && SvTYPE(*isa_entry) == SVt_GLOB && GvGP(*isa_entry) && GvAV(*isa_entry)) {
        HV *cache = membership_cache(stash, true);
        AV *isa = GvAV(*isa_entry);
        for (IV i = 0; i <= SvAV(isa)->fill; ++i) {
            SV *parent_name = SvAV(isa)->array[i];
            HV *parent = gv_stashsv(parent_name, false);
            if (!parent) {
                if (dowarn) warn("Can't locate package %s for @%s::ISA", SvPV_nolen(parent_name), own ? own : "");
                // A parent that does not exist is skipped, with a message only when warnings are
                // on, and the remaining parents are still searched.
                continue;
            }
            if (isa_lookup(parent, name, len, level + 1) == &sv_yes) {
                // Each level stores the hit on its way out, so the classes between the start and
                // the match learn it too.
                hv_store(cache, name, static_cast<I32>(len), &sv_yes, 0);
                return &sv_yes;
            }
        }
        hv_store(cache, name, static_cast<I32>(len), &sv_no, 0);
    }
    return strcmp(name, "UNIVERSAL") == 0 ? &sv_yes : &sv_no;
}

// The package a class name or a blessed reference names, or null.
HV *package_of(SV *sv) {
    if (SvROK(sv)) {
        SV *referent = SvRV(sv);
        return SvOBJECT(referent) ? SvSTASH(referent) : nullptr;
    }
    return gv_stashsv(sv, false);
}

// Constructing it pops the mark, so each native method must create exactly one, before anything
// else touches the stack. mark has to stay declared ahead of count, whose initialiser reads it: a
// mark at slot 3 and a top at slot 5 give two arguments.
struct native_args {
    SV **mark;
    I32 count;
    native_args() : mark(stack_base + *markstack_ptr--), count(static_cast<I32>(stack_sp - mark)) {}
    SV *operator[](I32 n) const { return mark[1 + n]; }
    // Overwrites the slot of the first argument, so the arguments must be fully used before this
    // call.
    void return_one(SV *sv) const {
        stack_sp = mark + 1;
        *stack_sp = sv;
    }
};

void universal_isa(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: UNIVERSAL::isa(reference, kind)");
    args.return_one(sv_derived_from(args[0], SvPV_nolen(args[1])) ? &sv_yes : &sv_no);
}

void universal_can(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: UNIVERSAL::can(object-ref, method)");
    SV *result = &sv_undef;
    if (HV *stash = package_of(args[0])) {
        // The final 0 turns off the AUTOLOAD fallback, so can reports only methods that are really
        // found. The glob test on the next line also rejects the sv_yes that stands for a silent
        // import.
        SV *found = gv_fetchmethod_autoload(stash, SvPV_nolen(args[1]), 0);
        if (found && SvTYPE(found) == SVt_GLOB && GvCV(found)) result = sv_2mortal(newRV(GvCV(found)));
    }
    args.return_one(result);
}

void universal_version(CV *) {
    native_args args;
    SV *sv = args.count > 0 ? args[0] : &sv_undef;
    if (SvROK(sv) && !SvOBJECT(SvRV(sv))) croak("Cannot find version of an unblessed reference");
    HV *stash = package_of(sv);
    SV *version = nullptr;
    if (stash) {
        // Looks only in the package's own symbol table, so a parent's $VERSION is not inherited.
        SV **entry = hv_fetch(stash, "VERSION", 7, false);
        if (entry && SvTYPE(*entry) == SVt_GLOB && GvGP(*entry) && GvSV(*entry) && SvOK(GvSV(*entry)))
            version = GvSV(*entry);
    }
    // The caller gets a temporary copy, so changing the result cannot alter the package variable.
    SV *result = version ? sv_2mortal(newSVsv(version)) : &sv_undef;
    if (args.count > 1) {
        SV *required = args[1];
        // Versions compare as numbers: 1.5 fails a requirement of 2. A package without a version
        // fails any requirement.
        if (!version || SvNV(version) < SvNV(required))
            croak("%s version %s required--this is only version %s",
                  stash && SvHV(stash)->name ? SvHV(stash)->name : SvPV_nolen(sv), SvPV_nolen(required),
                  version ? SvPV_nolen(version) : "(undef)");
    }
    args.return_one(result);
}

}  // namespace

bool sv_derived_from(SV *sv, const char *name) {
    // Get-magic must run first, because it may change whether the value is a reference at all.
    if (SvGMAGICAL(sv)) mg_get(sv);
    HV *stash;
    if (SvROK(sv)) {
        SV *referent = SvRV(sv);
        const char *kind = sv_reftype(referent, false);
        // The basic type counts even for an object, so a blessed hash is both a "HASH" and a
        // member of its class.
        if (strcmp(kind, name) == 0) return true;
        if (!SvOBJECT(referent)) return false;
        stash = SvSTASH(referent);
    } else {
        stash = gv_stashsv(sv, false);
        if (!stash) return false;
    }
    return isa_lookup(stash, name, strlen(name), 0) == &sv_yes;
}

void boot_core_UNIVERSAL() {
    newXS("UNIVERSAL::isa", universal_isa, "universal");
    newXS("UNIVERSAL::can", universal_can, "universal");
    newXS("UNIVERSAL::VERSION", universal_version, "universal");
}
