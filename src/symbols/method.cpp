// Method resolution through @ISA with a per-class cache.
#include "symbols/method.h"

#include <cstring>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "driver/callback.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

// The glob of `name` in `stash`, made a glob if the entry is not one yet.
GV *class_glob(HV *stash, const char *name, STRLEN len) {
    // The fetch creates a missing entry, so even a lookup that fails leaves an empty glob in the
    // class table. That glob is where an inherited result gets cached.
    SV **entry = hv_fetch(stash, name, static_cast<I32>(len), true);
    if (!entry) return nullptr;
    if (SvTYPE(*entry) != SVt_GLOB) gv_init(*entry, stash, name, len, true);
    return *entry;
}

AV *isa_array(HV *stash) {
    // Fetched without creating, so asking about a class that has no @ISA adds nothing to its
    // table; null also covers an ISA glob with no array.
    SV **entry = hv_fetch(stash, "ISA", 3, false);
    if (!entry || SvTYPE(*entry) != SVt_GLOB || !GvGP(*entry)) return nullptr;
    return GvAV(*entry);
}

void cache_in(GV *cache, GV *found) {
    GvCV(cache) = GvCV(found);
    GvCVGEN(cache) = method_generation;
}

const char *stash_name(HV *stash) { return SvHV(stash)->name ? SvHV(stash)->name : ""; }

bool ends_with_super(const char *name) {
    size_t len = strlen(name);
    return len >= 7 && strcmp(name + len - 7, "::SUPER") == 0;
}

}  // namespace

// Searches the class itself, then its @ISA parents depth first and in order, then UNIVERSAL. An
// inherited hit is cached in the glob of each class on the path back up.
GV *gv_find_method(HV *stash, const char *name, STRLEN len, I32 level) {
    if (!stash) return nullptr;
    if (level > 100) croak("Recursive inheritance detected");
    GV *gv = class_glob(stash, name, len);
    if (!gv) return nullptr;
    if (GvCV(gv)) {
        // Generation 0 marks a real definition, which never expires. An entry cached at generation
        // 7 is used while the counter is 7 and dropped once it reaches 8.
        if (GvCVGEN(gv) == 0 || GvCVGEN(gv) >= method_generation) return gv;
        GvCV(gv) = nullptr;  // a stale cache entry holds no count
        GvCVGEN(gv) = 0;
    }
    if (AV *isa = isa_array(stash)) {
        xpvav *body = SvAV(isa);
        for (IV i = 0; i <= body->fill; ++i) {
            SV *parent_name = body->array[i];
            HV *parent = gv_stashsv(parent_name, false);
            if (!parent) {
                if (dowarn) warn("Can't locate package %s for @%s::ISA", SvPV_nolen(parent_name), stash_name(stash));
                continue;
            }
            if (GV *found = gv_find_method(parent, name, len, level + 1)) {
                cache_in(gv, found);
                return found;
            }
        }
    }
    // Only the outermost call tries UNIVERSAL; otherwise the first parent's search would reach it
    // before the second parent was examined. Passing level 1 keeps the nested search from coming
    // back here.
    if (level == 0) {
        if (HV *universal = gv_stashpv("UNIVERSAL", false)) {
            if (GV *found = gv_find_method(universal, name, len, 1)) {
                cache_in(gv, found);
                return found;
            }
        }
    }
    return nullptr;
}

SV *gv_resolve_method(HV *stash, const char *name) { return gv_fetchmethod_autoload(stash, name, 1); }

SV *gv_fetchmethod_autoload(HV *stash, const char *name, int autoload) {
    const char *method = name;
    for (const char *p = name; *p; ++p) {
        if (*p == '\'') method = p + 1;
        else if (p[0] == ':' && p[1] == ':') method = p + 2;
    }
    if (method != name) {
        // For "A::B::foo" the method starts at offset 6, and 6 - 2 leaves "A::B"; for "A'foo" it
        // is 2 - 1, leaving "A".
        size_t package_len = method - name - (method[-1] == ':' ? 2 : 1);
        // SUPER is relative to the package of the running statement, not the object's class: in
        // package Foo, "SUPER::bar" is looked up in "Foo::SUPER".
        if (package_len == 5 && strncmp(name, "SUPER", 5) == 0) {
            const char *current = cur_statement && cur_statement->st_stash ? stash_name(cur_statement->st_stash) : "main";
            SV *super = newSVpv(current, 0);
            sv_catpv(super, "::SUPER");
            stash = gv_stashpv(SvPVX(super), true);
            sv_free(super);
        } else {
            stash = gv_stashpvn(name, package_len, true);
        }
    }
    STRLEN len = strlen(method);
    if (GV *gv = gv_find_method(stash, method, len, 0)) return gv;
    // "Foo::SUPER" starts without an @ISA, so it is given the array of Foo (10 - 7 = 3
    // characters). The repeated search then begins at Foo's parents and skips Foo's own methods.
    if (stash && ends_with_super(stash_name(stash)) && !isa_array(stash)) {
        const char *full = stash_name(stash);
        HV *base = gv_stashpvn(full, strlen(full) - 7, true);
        if (AV *isa = isa_array(base)) {
            SV *isa_name = newSVpv(full, 0);
            sv_catpv(isa_name, "::ISA");
            GV *own = gv_fetch_name(SvPVX(isa_name), GVL_MULTI, SVt_ARRAY);
            if (!own) croak("Cannot create %s::ISA", full);
            sv_free(isa_name);
            sv_free(GvAV(own));
            // Two globs now hold the same array, so the second one needs its own count.
            GvAV(own) = sv_refcnt_inc(isa);
            if (GV *gv = gv_find_method(stash, method, len, 0)) return gv;
        }
    }
    // A missing import or unimport is not an error; the result here is not a glob, so callers must
    // test for it before using glob accessors.
    if (strcmp(method, "import") == 0 || strcmp(method, "unimport") == 0) return &sv_yes;
    if (strcmp(method, "AUTOLOAD") == 0 || !autoload) return nullptr;
    GV *autoload_glob = gv_find_method(stash, "AUTOLOAD", 8, 0);
    if (!autoload_glob || !GvCV(autoload_glob)) return nullptr;
    // The name goes into the scalar of the glob the code value belongs to, since the glob found
    // may be a subclass's cache entry.
    GV *named = SvCV(GvCV(autoload_glob))->cv_gv;
    if (named) {
        SV *target = GvSV(named);
        sv_setpv(target, stash_name(stash));
        sv_catpv(target, "::");
        sv_catpv(target, method);
        if (tainting) sv_unmagic(target, 't');
    }
    return autoload_glob;
}

// ---------------------------------------------------------------- code values

CV *declare_stub_sub(GV *gv) {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    SvCV(cv)->cv_stash = cur_package;
    // the code value holds a count on its glob, as a compiled definition does
    SvCV(cv)->cv_gv = sv_refcnt_inc(gv);
    SvCV(cv)->cv_filegv = cur_statement ? cur_statement->st_file : nullptr;
    GvCV(gv) = cv;
    GvCVGEN(gv) = 0;
    // Subclasses may have cached a method that this stub now hides.
    ++method_generation;
    return cv;
}

// ---------------------------------------------------------------- destructors

void call_destructor(SV *object) {
    HV *stash = SvSTASH(object);
    if (!stash) return;
    SV *found = gv_resolve_method(stash, "DESTROY");
    if (!found || found == &sv_yes || SvTYPE(found) != SVt_GLOB || !GvCV(found)) return;
    scope_enter();
    // a reference that lives only for this call and holds no count of its own
    SV *ref = new_sv(0);
    sv_upgrade(ref, SVt_REF);
    SvRV(ref) = object;
    ref->flags |= SVf_REF;
    {
        implicit_call_stack own_stack;
        push_mark();
        extend_stack(1);
        *++stack_sp = ref;
        call_value(GvCV(found), CALL_DISCARD | CALL_EVAL | CALL_KEEP_ERROR);
    }
    // Detached before the free, so that releasing the reference does not drop a count on the
    // object that it never took.
    SvRV(ref) = nullptr;
    ref->flags &= ~SVf_REF;
    sv_free(ref);
    scope_leave();
}
