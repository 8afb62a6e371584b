// Globs, package tables and symbol lookup.
#include "symbols/gv.h"
#include "symbols/method.h"

#include <cstdio>
#include <cstring>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/args_on_stack.h"
#include "runtime/save.h"
#include "values/av.h"
#include "values/hv.h"

// Turns names into globs: walks a possibly qualified name through nested package tables, creates
// the glob on request and gives certain names their built-in behaviour at creation. A glob points
// to a counted slot record holding its scalar, array, hash, code, handle and format, and aliasing
// makes globs share one record, so records are shared and given up through the gslot functions
// that keep the count. Aliasing, code assignment and changes to @ISA raise method_generation,
// which makes cached methods stale. gv_init_symbols must run before glob and @ISA magic can act.
U32 method_generation = 0;
GV *match_glob = nullptr;
GV *prematch_glob = nullptr;
GV *postmatch_glob = nullptr;

int compile_hints = 0;
int syntax_errors = 0;
bool saw_match_vars = false;
SV *form_feed_value = nullptr;
GV *signal_glob = nullptr;
AV *signal_stack = nullptr;
int debugger_on = 0;

void remember_glob(GV *&slot, GV *gv) {
    if (slot == gv) return;
    GV *old = slot;
    // The new glob is counted and stored before the old one is released, so code run by that
    // release already finds the new one.
    slot = static_cast<GV *>(sv_refcnt_inc(gv));
    sv_free(old);
}

namespace {

// Counter of newGVgen names.
long generated_names = 0;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_glob(const SV *sv) { return sv && SvTYPE(sv) == SVt_GLOB; }
// `name` may be a piece of a longer text with no NUL after it, so the lengths are compared before
// the bytes.
bool same_name(const char *name, STRLEN len, const char *word) {
    return std::strlen(word) == len && std::memcmp(name, word, len) == 0;
}

// Scratch text for building keys and names: short ones live on the stack,
// longer ones on the heap, freed also when a croak passes through.
class scratch_text {
public:
    explicit scratch_text(size_t n) : bytes(n <= sizeof local ? local : alloc_array<char>(n)) {}
    ~scratch_text() {
        if (bytes != local) free_bytes(bytes);
    }
    // `bytes` may point into the object's own `local`, or own a heap block; a copy would point
    // into the original or free the block twice.
    scratch_text(const scratch_text &) = delete;
    scratch_text &operator=(const scratch_text &) = delete;
    char *const bytes;

private:
    char local[128];
};

// "<text>::" with a NUL after it.
void put_with_separator(char *to, const char *text, STRLEN len) {
    // `to` needs len + 3 bytes, for the two colons and the NUL.
    std::memcpy(to, text, len);
    to[len] = ':';
    to[len + 1] = ':';
    to[len + 2] = '\0';
}

HV *statement_package() { return cur_statement ? cur_statement->st_stash : nullptr; }

// ---------------------------------------------------------------- slot records

// Drops the counts a record holds on its slots and frees it.  Each slot is
// emptied before its value goes, so a destructor run by the release finds
// no half-freed value there.
void release_slots(GSLOT *gp) {
    auto drop = [](SV *&slot) {
        SV *value = slot;
        slot = nullptr;
        sv_free(value);
    };
    drop(gp->gs_scalar);
    drop(gp->gs_array);
    drop(gp->gs_hash);
    drop(gp->gs_io);
    if (gp->gs_code_gen == 0)
        drop(gp->gs_code);
    else
        gp->gs_code = nullptr;  // a cached method is not owned
    drop(gp->gs_format);
    free_bytes(gp);
}

// Gives up `gv`'s share of `gp` (already detached from `gv`).
void release_record(GSLOT *gp, GV *gv) {
    if (--gp->gs_refcnt > 0) {
        // gs_effective holds no count, so a record that lives on under other globs must forget the
        // one leaving it, which may be about to be freed.
        if (gp->gs_effective == gv) gp->gs_effective = nullptr;
        return;
    }
    release_slots(gp);
}

// ---------------------------------------------------------------- names

// Stores "*<package>::<name>" into the glob's own string field.  Written
// directly rather than through the string setters, which would turn a glob
// copy back into a plain scalar.
void set_own_glob_string(GV *gv, const char *pkg, STRLEN pkglen, const char *name, STRLEN namelen) {
    // For package main and name foo this is 1 + 4 + 2 + 3 = 10 characters; the buffer needs one
    // more for the NUL.
    const STRLEN total = 1 + pkglen + 2 + namelen;
    // The buffer may be freed or overwritten from its start below, so an offset into it has to be
    // undone first.
    if (SvFLAGS(gv) & SVf_OFFSET) sv_undo_offset(gv);
    if (SvLEN(gv) < total + 1) {
        char *buffer = alloc_array<char>(total + 1);
        if (SvLEN(gv)) free_bytes(SvPVX(gv));
        SvPVX(gv) = buffer;
        SvLEN(gv) = total + 1;
    }
    char *p = SvPVX(gv);
    *p++ = '*';
    std::memcpy(p, pkg, pkglen);
    p += pkglen;
    *p++ = ':';
    *p++ = ':';
    std::memcpy(p, name, namelen);
    p[namelen] = '\0';
    SvCUR(gv) = total;
    SvFLAGS(gv) &= ~SVf_OK_OFF_MASK;
    // a magical glob keeps only the private flag outside its callbacks
    SvFLAGS(gv) |= SvGMAGICAL(gv) ? SVf_STR_PRIV : SVf_STR | SVf_STR_PRIV;
}

void put_full_name(SV *sv, GV *self, GV *named) {
    HV *stash = GvSTASH(named);
    // A glob with no package leaves `sv` as it was.
    if (!stash) return;
    const char *pkg = SvHV(stash)->name ? SvHV(stash)->name : "";
    const STRLEN pkglen = std::strlen(pkg);
    if (sv == self && SvTYPE(sv) == SVt_GLOB) {
        set_own_glob_string(sv, pkg, pkglen, GvNAME(named), GvNAMELEN(named));
        return;
    }
    // The star appears only when a value names itself; any other target gets plain `main::foo`.
    sv_setpvn(sv, sv == self ? "*" : "", sv == self ? 1 : 0);
    sv_catpvn(sv, pkg, pkglen);
    sv_catpvn(sv, "::", 2);
    sv_catpvn(sv, GvNAME(named), GvNAMELEN(named));
}

// ---------------------------------------------------------------- lookup

// Length of the package separator at p: "::", or a "'" that is not last.
STRLEN separator_at(const char *p, const char *end) {
    // A single colon yields 0 and stays part of the name, as does an apostrophe at the very end.
    if (p[0] == ':' && p + 1 < end && p[1] == ':') return 2;
    if (p[0] == '\'' && p + 1 < end) return 1;
    return 0;
}

// Finds the glob "<component>::" in `stash` and returns it with its table
// made and named; `prefix` is the whole name up to this separator.
GV *fetch_package_glob(HV *stash, const char *component, STRLEN complen, const char *prefix,
                       STRLEN prefixlen, I32 flags) {
    scratch_text key(complen + 3);
    put_with_separator(key.bytes, component, complen);
    // The length passed leaves out the NUL. Any nonzero flag makes the lookup create a missing
    // entry.
    SV **entry = hv_fetch(stash, key.bytes, static_cast<I32>(complen + 2), flags != 0);
    if (!entry || *entry == &sv_undef) return nullptr;
    GV *gv = *entry;
    // A live glob is only marked as seen again. An entry that is not yet a glob fails a plain
    // lookup, and is otherwise made one named by the whole prefix: for `A::B::x` the entry `B::`
    // gets the name `A::B`.
    if (is_glob(gv) && GvGP(gv))
        GvFLAGS(gv) |= GVf_SEEN_TWICE;
    else if (!flags)
        return nullptr;
    else
        gv_init(gv, stash, prefix, prefixlen, flags & GVL_MULTI);
    // Done for plain lookups too: an existing package glob may have had no hash so far, and the
    // caller goes on to search this table.
    if (!GvHV(gv)) GvHV(gv) = newHV();
    xpvhv *table = SvHV(GvHV(gv));
    // Named only once, so a table reached later by another path keeps its first name.
    if (!table->name) table->name = dup_string_n(prefix, prefixlen);
    return gv;
}

// Names that always live in main, whatever package is current.
bool forced_into_main(const char *name, STRLEN len) {
    // Needs at least one byte; gv_fetch_namen replaces an empty name before it gets here.
    const char c = name[0];
    if (!is_letter(c) && c != '_') return true;  // punctuation, digits, control and non-ASCII
    if (len == 1 && c == '_') return true;
    switch (c) {
    case 'A': return same_name(name, len, "ARGV") || same_name(name, len, "ARGVOUT");
    case 'E': return same_name(name, len, "ENV");
    case 'I': return same_name(name, len, "INC");
    case 'S':
        return same_name(name, len, "SIG") || same_name(name, len, "STDIN") ||
               same_name(name, len, "STDOUT") || same_name(name, len, "STDERR");
    default: return false;
    }
}

bool strict_vars_apply(const char *name, STRLEN len, U32 sv_type) {
    // Subs, globs, formats and handles are not variables, so they need no declaration.
    if (sv_type == SVt_CODE || sv_type == SVt_GLOB || sv_type == SVt_FORMAT || sv_type == SVt_PVIO)
        return false;
    // the sort variables are always allowed
    return !(len == 1 && sv_type == SVt_STR && (name[0] == 'a' || name[0] == 'b'));
}

// Under strict variables an unqualified name must have been imported into
// the package being compiled.
bool strict_vars_allow(HV *stash, const char *name, STRLEN len, U32 sv_type) {
    // Looked up without creating, so a refused name leaves no entry behind from this check.
    SV **entry = hv_fetch(stash, name, static_cast<I32>(len), false);
    if (!entry || *entry == &sv_undef || !is_glob(*entry)) return false;
    GV *gv = *entry;
    // The glob's existence is not enough: the import flag of the requested kind must be set, so
    // importing $x does not permit @x. gv_assign_glob and gv_assign_reference set these flags when
    // code of another package makes the assignment.
    U8 needed = 0;
    char sigil = 0;
    if (sv_type == SVt_STR) needed = GVf_IMP_SCALAR, sigil = '$';
    else if (sv_type == SVt_ARRAY) needed = GVf_IMP_ARRAY, sigil = '@';
    else if (sv_type == SVt_HASH) needed = GVf_IMP_HASH, sigil = '%';
    if (!needed || (GvFLAGS(gv) & needed)) return true;
    warn("Variable \"%c%.*s\" is not imported", sigil, static_cast<int>(len), name);
    if (GvCV(gv)) warn("(Did you mean &%.*s instead?)\n", static_cast<int>(len), name);
    return false;
}

// The table an unqualified name is looked up in, or null (only with zero
// flags: with creation requested a refused name still gets a table).
HV *table_for_unqualified(const char *name, STRLEN len, I32 flags, U32 sv_type) {
    if (forced_into_main(name, len)) return main_package;
    HV *stash;
    // During compilation the package is the one being compiled and strict variables apply; at run
    // time it is the running statement's package, with no strict check.
    if (cur_statement == &compiling_statement) {
        stash = cur_package;
        if (stash && flags && (compile_hints & HINTS_STRICT_VARS) && strict_vars_apply(name, len, sv_type) &&
            !strict_vars_allow(stash, name, len, sv_type))
            stash = nullptr;
    } else {
        stash = statement_package();
    }
    if (stash) return stash;
    if (!flags) return nullptr;
    // a compile error: a string eval being compiled reports it in $@
    const char *text = form_message_f("Global symbol \"%.*s\" requires explicit package name", static_cast<int>(len), name);
    if (eval_mode && !(eval_mode & 2))
        append_eval_error(text, message_length);
    else
        warn("%s", text);
    // The count records the failure, while returning a table lets the lookup finish and create the
    // name, so the caller still gets a glob.
    ++syntax_errors;
    return cur_package ? cur_package : main_package;
}

// A scalar request needs no case, because gslot_new puts a scalar in every new record.
void add_requested_slot(GV *gv, U32 sv_type) {
    switch (sv_type) {
    case SVt_ARRAY: gv_AVadd(gv); break;
    case SVt_HASH: gv_HVadd(gv); break;
    case SVt_PVIO: gv_IOadd(gv); break;
    default: break;
    }
}

void give_special_magic(GV *gv, const char *name, STRLEN len) {
    sv_magic(GvSV(gv), gv, 0, name, static_cast<I32>(len));
}

// Magic first: attaching it to a frozen value at run time would be refused.
void make_frozen_special(GV *gv, const char *name, STRLEN len) {
    give_special_magic(gv, name, len);
    SvREADONLY_on(GvSV(gv));
}

void setup_isa(GV *gv, const char *whole, STRLEN whole_len, I32 flags) {
    gv_AVadd(gv);
    AV *isa = GvAV(gv);
    sv_magic(isa, gv, 'I', nullptr, 0);
    GvFLAGS(gv) |= GVf_SEEN_TWICE;
    // The default classes are added only for @AnyDBM_File::ISA, only when the creating lookup
    // asked for GVL_MULTI, and only while the array has no elements. Their packages are created
    // along with them.
    if (!(flags & GVL_MULTI) || !same_name(whole, whole_len, "AnyDBM_File::ISA") || SvAV(isa)->fill >= 0)
        return;
    static const char *const dbm_classes[] = {"NDBM_File", "DB_File", "GDBM_File", "SDBM_File", "ODBM_File"};
    for (const char *cls : dbm_classes) {
        av_push(isa, newSVpv(cls, 0));
        gv_stashpv(cls, true);
    }
}

void setup_signal_glob(GV *gv) {
    remember_glob(signal_glob, gv);
    GvFLAGS(gv) |= GVf_SEEN_TWICE;
    gv_HVadd(gv);
    sv_magic(GvHV(gv), gv, 'S', nullptr, 0);
    // Set up like new_argument_stack: no counts held and slot 0 taken as filled. The former stack
    // is released only after signal_stack names the new one.
    AV *stack = newAV();
    stack->flags &= ~AVf_OWNS;  // the handler's arguments are not owned
    av_extend(stack, 30);
    av_fill(stack, 0);
    AV *old = signal_stack;
    signal_stack = stack;
    sv_free(old);
}

// Behaviour that a name has from its creation on.
void apply_special_name(GV *gv, const char *name, STRLEN len, const char *whole, STRLEN whole_len, I32 flags,
                        U32 sv_type) {
    // Called for newly made globs only, so the glob already has a record with a scalar. `name` is
    // the last component and `whole` the qualified name. The first switch deals with longer names
    // by their first byte; whatever falls out of it matters only if it is one byte long.
    const bool single = len == 1;
    const char c = name[0];
    switch (c) {
    case 'A':
        if (same_name(name, len, "ARGV")) {
            gv_IOadd(gv);
            SvIO(GvIO(gv))->handle_flags |= IOf_ARGV | IOf_START;
        }
        return;
    case 'E':
        // A prefix test, so EXPORT_OK and the like are exempt from the used-once check as well as
        // EXPORT.
        if (len >= 6 && std::memcmp(name, "EXPORT", 6) == 0) GvFLAGS(gv) |= GVf_SEEN_TWICE;
        return;
    case 'I':
        if (same_name(name, len, "ISA")) setup_isa(gv, whole, whole_len, flags);
        return;
    case 'O':
        if (same_name(name, len, "OVERLOAD")) {
            gv_HVadd(gv);
            sv_magic(GvHV(gv), gv, 'A', nullptr, 0);
            GvFLAGS(gv) |= GVf_SEEN_TWICE;
        }
        return;
    case 'S':
        if (same_name(name, len, "SIG")) setup_signal_glob(gv);
        return;
    case 'a':
    case 'b':
        if (single) GvFLAGS(gv) |= GVf_SEEN_TWICE;
        return;
    case '+':
    // Only the first byte is tested, so $12 is made read-only and magical just like $1.
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        make_frozen_special(gv, name, len);
        return;
    default: break;
    }
    if (!single) return;
    switch (c) {
    case '\f':
        sv_setpvn(GvSV(gv), "\f", 1);
        {
            SV *old = form_feed_value;
            form_feed_value = sv_refcnt_inc(GvSV(gv));
            sv_free(old);
        }
        return;
    case '#':
    case '*':
        if (dowarn && sv_type == SVt_STR) warn("Use of $%s is deprecated", c == '#' ? "#" : "*");
        give_special_magic(gv, name, len);
        return;
    case '&':
    case '`':
    case '\'':
        // Creating any one of the three globs is enough to set saw_match_vars, whether or not the
        // variable is ever read.
        remember_glob(c == '&' ? match_glob : c == '`' ? prematch_glob : postmatch_glob, gv);
        saw_match_vars = true;
        make_frozen_special(gv, name, len);
        return;
    case ':':
        sv_setpv(GvSV(gv), " \n-");
        give_special_magic(gv, name, len);
        return;
    case ';':
        sv_setpvn(GvSV(gv), "\034", 1);
        return;
    case ']':
        sv_upgrade(GvSV(gv), SVt_STRNUM);
        sv_setpv(GvSV(gv), version_string);
        return;
    // Control variables are stored under the control byte itself: $^D is the name '\004'.
    case '\001': case '\004': case '\005': case '\006': case '\010': case '\011':
    case '\017': case '\020': case '\024': case '\027':
    case '!': case '%': case '(': case ')': case ',': case '-': case '.': case '/':
    case '<': case '=': case '>': case '?': case '[': case '\\': case '^': case '|': case '~':
        give_special_magic(gv, name, len);
        return;
    default: return;
    }
}

// ---------------------------------------------------------------- glob magic

int glob_magic_get(SV *sv, MG *mg) {
    // The string is rebuilt at each read from the effective glob, so an alias reports the name its
    // record was first made for.
    GV *gv = mg->obj ? mg->obj : sv;
    gv_effective_fullname(sv, gv);
    return 0;
}

// Storing a name into a glob makes it an alias of the glob of that name.
int glob_magic_set(SV *sv, MG *) {
    // An undefined value leaves the glob and its record alone.
    if (!SvOK(sv)) return 0;
    STRLEN len;
    const char *name;
    // Inside a magic callback the string may be marked only by its private flag, the one
    // set_own_glob_string leaves on a magical glob.
    if (SvPOKp(sv)) {
        name = SvPVX(sv);
        len = SvCUR(sv);
    } else {
        name = sv_2pv(sv, &len);
    }
    // `*foo` and `foo` name the same glob, but a lone `*` is kept because it is a name of its own.
    if (len > 1 && name[0] == '*') ++name, --len;
    GV *target = gv_fetch_namen(name, len, GVL_CREATE, SVt_GLOB);
    if (target == sv || !target || !GvGP(target)) return 0;
    // The target's record is counted before the old one is given up. If both globs already share a
    // record, the reverse order could free it in between.
    gslot_replace(sv, gslot_ref(GvGP(target)));
    // These fill slots of the shared record, so the target glob gains the array, hash and handle
    // too.
    gv_AVadd(sv);
    gv_HVadd(sv);
    gv_IOadd(sv);
    ++method_generation;
    return 0;
}

// '@ISA' and its elements: a change of inheritance invalidates method caches.
int isa_magic_set(SV *, MG *) {
    // One counter serves all classes, so a change to any @ISA makes every method cached under an
    // earlier number stale.
    ++method_generation;
    return 0;
}

// ---------------------------------------------------------------- used once

struct package_path {
    // One link for each check_package call in progress. The links live in those calls' own frames,
    // so nothing needs freeing.
    HV *stash;
    const package_path *outer;
};

bool on_path(const package_path *path, HV *stash) {
    for (; path; path = path->outer)
        if (path->stash == stash) return true;
    return false;
}

void check_package(HV *stash, const package_path *outer) {
    const package_path here{stash, outer};
    hv_iterinit(stash);
    while (HENT *entry = hv_iternext(stash)) {
        I32 klen = 0;
        const char *key = hv_iterkey(entry, &klen);
        SV *value = hv_iterval(stash, entry);
        if (klen <= 0 || !is_glob(value) || !GvGP(value)) continue;
        HV *nested = GvHV(value);
        // A key ending in a colon, such as `Foo::`, with a named hash is a nested package: it is
        // walked and never reported itself. main is left out because it contains an entry for
        // itself.
        if (key[klen - 1] == ':' && nested && SvTYPE(nested) == SVt_HASH && SvHV(nested)->name) {
            // aliased tables can form a cycle; each is checked once per path
            if (nested != main_package && !on_path(&here, nested)) check_package(nested, &here);
            continue;
        }
        if (!is_letter(key[0]) || (GvFLAGS(value) & GVf_SEEN_TWICE)) continue;
        GV *file = GvFILEGV(value);
        // warn reports the running statement's position, so that is overwritten with the place
        // where the glob was created.
        if (cur_statement) {
            cur_statement->st_line = GvLINE(value);
            cur_statement->st_file = file;
        }
        // A file glob marked as seen twice stands for a library file (see gv_file_glob), whose
        // names are not reported.
        if (file && SvTYPE(file) == SVt_GLOB && (GvFLAGS(file) & GVf_SEEN_TWICE)) continue;
        warn("Identifier \"%s::%s\" used only once: possible typo", SvHV(stash)->name ? SvHV(stash)->name : "",
             GvNAME(value));
    }
}

}  // namespace

// ---------------------------------------------------------------- set-up

void gv_init_symbols() {
    // The glob callbacks are all assigned, the unused ones to null, while the two @ISA tables have
    // only their `set` replaced.
    vtbl_glob.get = glob_magic_get;
    vtbl_glob.set = glob_magic_set;
    vtbl_glob.len = nullptr;
    vtbl_glob.clear = nullptr;
    vtbl_glob.free = nullptr;
    vtbl_isa.set = isa_magic_set;
    vtbl_isaelem.set = isa_magic_set;
}

// ---------------------------------------------------------------- records

GSLOT *gslot_new(GV *gv) {
    GSLOT *gp = alloc_zeroed<GSLOT>();
    gp->gs_refcnt = 1;
    // The other slots start null, but the scalar is made at once, which is why code here uses GvSV
    // on a glob with a record without testing it.
    gp->gs_scalar = new_sv(0);
    gp->gs_effective = gv;
    // This position is what check_package later reports for a name used only once.
    if (cur_statement) {
        gp->gs_line = cur_statement->st_line;
        gp->gs_file = cur_statement->st_file;
    }
    return gp;
}

GSLOT *gslot_ref(GSLOT *gp) {
    // Null passes through uncounted, so a caller may hand on a glob's record without testing it.
    if (!gp) return gp;
    ++gp->gs_refcnt;
    // another name for *_ reaches @_: calls that left their arguments on
    // the stack must have it
    if (underscore_glob && gp == GvGP(underscore_glob)) give_args_to_waiting_calls();
    return gp;
}

void gslot_free(GV *gv) {
    GSLOT *gp = GvGP(gv);
    if (!gp) return;
    if (gp->gs_refcnt == 0) {
        warn("Attempt to free unreferenced glob pointers");
        return;
    }
    // Detached first, so a destructor run while the slots are released finds the glob without a
    // record instead of one being freed.
    GvGP(gv) = nullptr;
    release_record(gp, gv);
}

// Takes over the count the caller holds on `gp` and adds none; pass the result of gslot_ref or
// gslot_new. The new record is in place before the old one is given up, and a glob that had none
// is accepted.
void gslot_replace(GV *gv, GSLOT *gp) {
    GSLOT *old = GvGP(gv);
    GvGP(gv) = gp;
    if (!old) return;
    if (old->gs_refcnt == 0) {
        warn("Attempt to free unreferenced glob pointers");
        return;
    }
    release_record(old, gv);
}

// ---------------------------------------------------------------- globs

void gv_init(GV *gv, HV *stash, const char *name, STRLEN len, bool multi) {
    if (SvFLAGS(gv) & SVf_OFFSET) sv_undo_offset(gv);
    // A value that is already a glob first gives back its record and name, which would otherwise
    // leak when they are overwritten below.
    if (SvTYPE(gv) == SVt_GLOB) {
        gslot_free(gv);
        free_bytes(GvNAME(gv));
        GvNAME(gv) = nullptr;
    }
    sv_upgrade(gv, SVt_GLOB);
    if (SvROK(gv)) {
        // a reference keeps its referent where the string pointer goes
        SV *referent = reinterpret_cast<SV *>(SvPVX(gv));
        SvFLAGS(gv) &= ~SVf_REF;
        sv_free(referent);
    } else if (SvLEN(gv)) {
        free_bytes(SvPVX(gv));
    }
    SvPVX(gv) = nullptr;
    SvCUR(gv) = 0;
    SvLEN(gv) = 0;
    SvFLAGS(gv) &= ~SVf_OK_OFF_MASK;
    GvGP(gv) = gslot_new(gv);
    sv_magic(gv, gv, '*', name, static_cast<I32>(len));
    // The package is stored without taking a count on it, while the name is copied, so the
    // caller's buffer may go after the call.
    GvSTASH(gv) = stash;
    GvNAME(gv) = dup_string_n(name, len);
    GvNAMELEN(gv) = len;
    // Assigned rather than or-ed in, so import and other marks from an earlier life of the glob
    // are cleared.
    GvFLAGS(gv) = multi ? GVf_SEEN_TWICE : 0;
}

GV *gv_AVadd(GV *gv) {
    // Croaks instead of returning null, so callers use the slot right afterwards. An array that is
    // already there is kept.
    if (!is_glob(gv) || !GvGP(gv)) croak("Bad symbol for array");
    if (!GvAV(gv)) GvAV(gv) = newAV();
    return gv;
}

GV *gv_HVadd(GV *gv) {
    if (!is_glob(gv) || !GvGP(gv)) croak("Bad symbol for hash");
    if (!GvHV(gv)) GvHV(gv) = newHV();
    return gv;
}

GV *gv_IOadd(GV *gv) {
    if (!is_glob(gv) || !GvGP(gv)) croak("Bad symbol for filehandle");
    if (!GvIO(gv)) GvIO(gv) = newIO();
    return gv;
}

GV *gv_fetch_name(const char *name, I32 flags, U32 sv_type) {
    return gv_fetch_namen(name, std::strlen(name), flags, sv_type);
}

GV *gv_fetch_sv(SV *name, I32 flags, U32 sv_type) {
    STRLEN len;
    const char *s = sv_2pv(name, &len);
    return gv_fetch_namen(s, len, flags, sv_type);
}

// Walks the components from left to right: `Foo::Bar::x` goes from main to `Foo::`, on to `Bar::`,
// and looks up `x` there. With zero flags a missing package or symbol gives null; any flag creates
// what is missing, then fills the slot sv_type asks for.
GV *gv_fetch_namen(const char *const whole, const STRLEN whole_len, I32 flags, U32 sv_type) {
    const char *name = whole;
    STRLEN len = whole_len;
    // The star is dropped only before a letter, so names such as `*` itself are left whole.
    if (len >= 2 && name[0] == '*' && is_letter(name[1])) ++name, --len;
    const char *const end = name + len;

    // Walk the package components.
    HV *stash = nullptr;
    GV *package_glob = nullptr;
    bool qualified = false;
    const char *component = name;
    for (const char *p = name; p < end;) {
        const STRLEN seplen = separator_at(p, end);
        if (!seplen) {
            ++p;
            continue;
        }
        qualified = true;
        if (!stash) stash = main_package;
        // A table whose count has reached zero is being torn down and must not be searched or
        // added to.
        if (!stash || SvREFCNT(stash) == 0) return nullptr;
        // An empty component is passed over, so `::x` means x in main.
        if (p > component) {
            package_glob = fetch_package_glob(stash, component, p - component, name, p - name, flags);
            if (!package_glob) return nullptr;
            stash = GvHV(package_glob);
        }
        p += seplen;
        component = p;
    }
    // A name ending in a separator stands for the package itself: `Foo::` yields the glob that
    // holds Foo's table. A bare `::` has fetched no package glob and yields main's own entry,
    // created if needed even with zero flags.
    if (qualified && component == end) {
        if (package_glob) return package_glob;
        if (!main_package) return nullptr;
        SV **entry = hv_fetch(main_package, "main::", 6, true);
        if (!entry || *entry == &sv_undef) return nullptr;
        if (!is_glob(*entry)) gv_init(*entry, main_package, "main", 4, true);
        return *entry;
    }

    const char *sym = component;
    STRLEN symlen = end - component;
    if (symlen == 0) {
        // an empty name is the one-byte name NUL
        static const char empty_name[1] = {'\0'};
        sym = empty_name;
        symlen = 1;
    }
    // Qualified names skip both the names forced into main and the strict check, so `Foo::STDIN`
    // is searched for in Foo.
    if (!qualified) stash = table_for_unqualified(sym, symlen, flags, sv_type);
    if (!stash || SvREFCNT(stash) == 0) return nullptr;

    SV **entry = hv_fetch(stash, sym, static_cast<I32>(symlen), flags != 0);
    if (!entry || *entry == &sv_undef) return nullptr;
    GV *gv = *entry;
    if (is_glob(gv) && GvGP(gv)) {
        // A second lookup with flags counts as a second use and keeps gv_check from reporting the
        // name; a plain lookup changes nothing.
        if (flags) {
            GvFLAGS(gv) |= GVf_SEEN_TWICE;
            add_requested_slot(gv, sv_type);
        }
        return gv;
    }

    if (flags & GVL_WARN_CREATE) warn("Had to create %.*s unexpectedly", static_cast<int>(whole_len), whole);
    gv_init(gv, stash, sym, symlen, flags & GVL_MULTI);
    add_requested_slot(gv, sv_type);
    // Comes after gv_init and the requested slot, since the special cases work on the glob's
    // record and scalar.
    apply_special_name(gv, sym, symlen, name, end - name, flags, sv_type);
    return gv;
}

// ---------------------------------------------------------------- packages

HV *gv_stashpvn(const char *name, STRLEN len, bool create) {
    constexpr STRLEN longest = 1200;
    // Longer names are cut, so two that share their first 1200 bytes reach the same package.
    if (len > longest) len = longest;
    scratch_text key(len + 3);
    put_with_separator(key.bytes, name, len);
    // The added `::` makes gv_fetch_namen return the package's glob instead of a symbol of that
    // name.
    GV *gv = gv_fetch_namen(key.bytes, len + 2, create ? GVL_CREATE : 0, SVt_HASH);
    if (!gv) return nullptr;
    // Covers main's own glob, which a bare `::` returns without giving it a table.
    if (!GvHV(gv)) GvHV(gv) = newHV();
    xpvhv *table = SvHV(GvHV(gv));
    if (!table->name) table->name = dup_string_n(name, len);
    return GvHV(gv);
}

HV *gv_stashpv(const char *name, bool create) { return gv_stashpvn(name, std::strlen(name), create); }

HV *gv_stashsv(SV *name, bool create) {
    STRLEN len;
    const char *s = sv_2pv(name, &len);
    return gv_stashpvn(s, len, create);
}

GV *gv_file_glob(const char *filename) {
    const STRLEN flen = std::strlen(filename);
    scratch_text key(flen + 5);
    // The leading `::` makes the name qualified, so the lookup starts in main whatever package is
    // current.
    std::memcpy(key.bytes, "::_<", 4);
    // Copies the NUL as well, hence the 5 spare bytes: four for the prefix and one for it.
    std::memcpy(key.bytes + 4, filename, flen + 1);
    // Naming a file again is no second use of its glob: only the library
    // rule below exempts a file's identifiers from the used-once check.
    GV *gv = gv_fetch_namen(key.bytes, flen + 4, 0, SVt_GLOB);
    if (!gv) gv = gv_fetch_namen(key.bytes, flen + 4, GVL_CREATE, SVt_GLOB);
    if (!gv) return nullptr;
    sv_setpvn(GvSV(gv), filename, flen);
    // identifiers first seen in library files are never reported as used once
    if (filename[0] == '/' && (std::strstr(filename, "/lib/") || std::strstr(filename, ".vm")))
        GvFLAGS(gv) |= GVf_SEEN_TWICE;
    if (debugger_on) {
        gv_HVadd(gv);
        sv_magic(GvHV(gv), gv, 'L', nullptr, 0);
    }
    return gv;
}

GV *gv_new_anonymous(HV *stash, const char *name) {
    // Not entered in the package's table, so no lookup or gv_check finds it; the package is
    // recorded only for its full name.
    GV *gv = new_sv(0);
    gv_init(gv, stash, name, std::strlen(name), true);
    return gv;
}

GV *newGVgen(const char *package) {
    // The additions fit in 32 bytes: 7 for `::_GEN_`, at most 20 for a 64-bit number and 1 for the
    // NUL.
    const size_t size = std::strlen(package) + 32;
    scratch_text name(size);
    std::snprintf(name.bytes, size, "%s::_GEN_%ld", package, generated_names++);
    return gv_fetch_name(name.bytes, GVL_CREATE, SVt_GLOB);
}

void gv_fullname(SV *sv, GV *gv) { put_full_name(sv, gv, gv); }

void gv_effective_fullname(SV *sv, GV *gv) {
    // The effective glob is absent when there is no record, or when the glob it pointed to has
    // left a shared one; the glob's own name is used then.
    GV *effective = GvGP(gv) ? GvEGV(gv) : nullptr;
    put_full_name(sv, gv, effective ? effective : gv);
}

void gv_check(HV *stash) {
    if (stash && SvTYPE(stash) == SVt_HASH) check_package(stash, nullptr);
}

IO *newIO() {
    IO *io = new_sv(0);
    sv_upgrade(io, SVt_PVIO);
    // Every handle is blessed into FileHandle, creating that package if need be, and holds a count
    // on it.
    if (HV *stash = gv_stashpv("FileHandle", true)) {
        SvFLAGS(io) |= SVf_BLESSED;
        SvSTASH(io) = sv_refcnt_inc(stash);
    }
    return io;
}





// ---------------------------------------------------------------- assignment

void gv_assign_glob(SV *dst, GV *src) {
    // Sets up the same fields as gv_init but makes no record of its own: the source's is shared
    // further down.
    if (SvTYPE(dst) != SVt_GLOB) {
        // a scalar given a glob becomes a copy of it
        if (SvFLAGS(dst) & SVf_OFFSET) sv_undo_offset(dst);
        sv_upgrade(dst, SVt_GLOB);
        sv_magic(dst, dst, '*', GvNAME(src), static_cast<I32>(GvNAMELEN(src)));
        GvNAME(dst) = dup_string_n(GvNAME(src), GvNAMELEN(src));
        GvNAMELEN(dst) = GvNAMELEN(src);
        GvSTASH(dst) = GvSTASH(src);
        SvFLAGS(dst) |= SVf_COPY;
    }
    SvFLAGS(dst) &= ~SVf_OK_OFF_MASK;
    GvFLAGS(dst) &= ~GVf_LOCALIZING;
    // When both already share a record nothing changes, so method caches are left valid.
    if (GvGP(src) && GvGP(dst) != GvGP(src)) {
        gslot_replace(dst, gslot_ref(GvGP(src)));
        ++method_generation;  // the alias may bring other subroutines
    }
    GvFLAGS(dst) |= GVf_SEEN_TWICE;
    // Assigned by code of another package, which counts as importing every kind; strict_vars_allow
    // tests these flags.
    if (GvSTASH(dst) != statement_package())
        GvFLAGS(dst) |= GVf_IMP_SCALAR | GVf_IMP_ARRAY | GVf_IMP_HASH | GVf_IMP_CODE;
}

namespace {

void warn_if_redefined(GV *gv, CV *old, CV *replacement) {
    if (!old || old == replacement || !dowarn || GvCVGEN(gv) != 0) return;
    // A sub that was only declared, with neither a body nor an external function, may be defined
    // without a warning.
    if (!SvCV(old)->root && !SvCV(old)->xsub) return;
    SV *name = sv_newmortal();
    gv_effective_fullname(name, gv);
    STRLEN len;
    const char *s = sv_2pv(name, &len);
    warn("Subroutine %.*s redefined", static_cast<int>(len), s);
}

}  // namespace

void gv_assign_reference(GV *dst, SV *referent) {
    if (!referent) return;
    if (SvTYPE(referent) == SVt_GLOB) {
        gv_assign_glob(dst, referent);
        return;
    }
    // This count is the one the slot will own. It is taken before anything is released, so the
    // referent cannot die if the slot already held its last count.
    sv_refcnt_inc(referent);
    const bool localizing = GvFLAGS(dst) & GVf_LOCALIZING;
    if (localizing) {
        // the save stack holds the old record and puts it back at scope exit
        GvFLAGS(dst) &= ~GVf_LOCALIZING;
        // After `local`, the assignment must go into a fresh record, or it would change the one
        // waiting to be restored.
        GSLOT *old = GvGP(dst);
        GvGP(dst) = gslot_new(dst);
        if (old && --old->gs_refcnt == 0) release_slots(old);
    }
    GvFLAGS(dst) |= GVf_SEEN_TWICE;
    const bool foreign = GvSTASH(dst) != statement_package();
    GSLOT *gp = GvGP(dst);
    SV **slot;
    U8 imported = 0;
    // The referent's type alone picks the slot. Numbers, strings and references all go to the
    // scalar slot, while handles and formats have no import flag.
    switch (SvTYPE(referent)) {
    case SVt_ARRAY: slot = &gp->gs_array; imported = GVf_IMP_ARRAY; break;
    case SVt_HASH: slot = &gp->gs_hash; imported = GVf_IMP_HASH; break;
    case SVt_PVIO: slot = &gp->gs_io; break;
    case SVt_FORMAT: slot = &gp->gs_format; break;
    case SVt_CODE: slot = &gp->gs_code; imported = GVf_IMP_CODE; break;
    default: slot = &gp->gs_scalar; imported = GVf_IMP_SCALAR; break;
    }
    if (foreign) GvFLAGS(dst) |= imported;

    SV *old = *slot;
    const bool code = slot == &gp->gs_code;
    // Worked out before gs_code_gen is reset below, because the final release needs to know
    // whether the slot owned its old value.
    const bool cached_method = code && gp->gs_code_gen != 0;
    if (code) {
        if (!localizing && old && old != referent) {
            warn_if_redefined(dst, old, referent);
            SvFLAGS(old) |= SVf_COPY;  // displaced from its glob
        }
        // Assigning the same sub again leaves method caches valid.
        if (old != referent) {
            GvFLAGS(dst) |= GVf_CODE_SET;
            ++method_generation;
        }
        gp->gs_code_gen = 0;  // a real definition now
    }
    if (localizing) {
        // released in this order at scope exit: the slot first, then the referent
        save_free_value(referent);
        save_sv_slot(slot);
        *slot = referent;
        // The old value is not freed on this path, because the save entry puts it back in the
        // slot.
        return;
    }
    *slot = referent;
    // A cached method was never counted by the slot, so freeing it would take someone else's
    // count. The slot already holds the new value when a destructor runs here.
    if (!cached_method) sv_free(old);
}
