// Globs, package tables and symbol lookup.
//
// A package variable lives in a glob: one glob per name per package, whose
// slot record (GSLOT) holds up to one scalar, array, hash, handle, code value
// and format of that name.  Globs aliased to each other (glob assignment,
// `*a = *b`, `*a = "b"`) share one slot record.  Package tables are hashes
// whose values are globs; the table of `A::B` is the hash of the glob "B::"
// in the table of `A`, and every table hangs off `main_package`.
#pragma once

#include "values/sv.h"

// ---------------------------------------------------------------- slot record

struct GSLOT {
    SV *gs_scalar;      // always present: created with the record
    U32 gs_refcnt;      // globs sharing the record
    IO *gs_io;
    CV *gs_format;
    AV *gs_array;
    HV *gs_hash;        // for a glob named "X::", the package table of X
    GV *gs_effective;   // the glob that created the record (used for naming)
    CV *gs_code;
    U32 gs_code_gen;    // 0: a real definition; else the method-cache
                        // generation at which gs_code was cached
    U16 gs_line;        // line of the statement that created the record
    GV *gs_file;        // glob of the source file it was created in
};

// ---------------------------------------------------------------- accessors
// Slot accessors assume a real glob with a slot record.

inline GSLOT *&GvGP(GV *gv) { return SvGV(gv)->slot_rec; }
inline SV *&GvSV(GV *gv) { return GvGP(gv)->gs_scalar; }
inline AV *&GvAV(GV *gv) { return GvGP(gv)->gs_array; }
inline HV *&GvHV(GV *gv) { return GvGP(gv)->gs_hash; }
inline IO *&GvIO(GV *gv) { return GvGP(gv)->gs_io; }
inline CV *&GvCV(GV *gv) { return GvGP(gv)->gs_code; }
inline CV *&GvFORM(GV *gv) { return GvGP(gv)->gs_format; }
inline U32 &GvCVGEN(GV *gv) { return GvGP(gv)->gs_code_gen; }
inline GV *&GvEGV(GV *gv) { return GvGP(gv)->gs_effective; }
inline U16 &GvLINE(GV *gv) { return GvGP(gv)->gs_line; }
inline GV *&GvFILEGV(GV *gv) { return GvGP(gv)->gs_file; }
inline char *&GvNAME(GV *gv) { return SvGV(gv)->name; }
inline STRLEN &GvNAMELEN(GV *gv) { return SvGV(gv)->namelen; }
inline HV *&GvSTASH(GV *gv) { return SvGV(gv)->gv_stash; }
inline U8 &GvFLAGS(GV *gv) { return SvGV(gv)->gv_flags; }

// ---------------------------------------------------------------- lookup flags
// Any non-zero flag word creates missing entries.
enum : I32 {
    GVL_CREATE = 1,       // plain create request
    GVL_MULTI = 2,        // also mark a created glob as seen more than once
    GVL_WARN_CREATE = 4,  // also warn "Had to create %s unexpectedly"
};

// Compile-hint bit that turns on the strict-variables check of name lookup.
constexpr int HINTS_STRICT_VARS = 0x400;

// ---------------------------------------------------------------- state
// Method-cache generation: bumped whenever what a method lookup could find
// changes (code slots replaced, globs aliased, @ISA set).
extern U32 method_generation VESK_LINK(method_generation);
// The globs of $&, $` and $' once a program mentions them; null before.
extern GV *match_glob VESK_LINK(match_glob);
extern GV *prematch_glob VESK_LINK(prematch_glob);
extern GV *postmatch_glob VESK_LINK(postmatch_glob);

// State read or set by name lookup whose meaning belongs to the compiler,
// the pattern operators, formats, signals and the switches; it is defined
// with the symbol code because glob creation is where it is first touched.
extern int compile_hints VESK_LINK(compile_hints);
extern int syntax_errors VESK_LINK(syntax_errors);
extern bool saw_match_vars VESK_LINK(saw_match_vars);
extern SV *form_feed_value VESK_LINK(form_feed_value);  // the scalar $^L
extern GV *signal_glob VESK_LINK(signal_glob);          // *SIG
extern AV *signal_stack VESK_LINK(signal_stack);        // stack for signal handlers
extern int debugger_on VESK_LINK(debugger_on);          // -d, $^P

// ---------------------------------------------------------------- operations

// Fills in the callbacks of the glob and @ISA magic tables; called once at
// interpreter construction, before the first glob is made.
void gv_init_symbols() VESK_LINK(gv_init_symbols);

// The glob of a possibly qualified name ("x", "A::B::x", "A'x", "::x"),
// created when `flags` is non-zero; `sv_type` is the kind the caller wants
// (SVt_STR, SVt_ARRAY, SVt_HASH, SVt_CODE, SVt_GLOB, SVt_FORMAT, SVt_PVIO).
GV *gv_fetch_name(const char *name, I32 flags, U32 sv_type) VESK_LINK(gv_fetch_name);
// Points an interpreter-wide glob variable at `gv`, holding a count on it:
// a program that empties its package tables cannot free the globs the
// interpreter itself uses.
void remember_glob(GV *&slot, GV *gv) VESK_LINK(remember_glob);
// The same for a name given by its bytes (which may include NUL).
GV *gv_fetch_namen(const char *name, STRLEN len, I32 flags, U32 sv_type) VESK_LINK(gv_fetch_namen);
// The same for the string of a value.
GV *gv_fetch_sv(SV *name, I32 flags, U32 sv_type) VESK_LINK(gv_fetch_sv);

// Turns `gv` into a glob of `stash` named `name` with a fresh slot record.
void gv_init(GV *gv, HV *stash, const char *name, STRLEN len, bool multi) VESK_LINK(gv_init);

// Create the array / hash / handle slot when empty; a non-glob is fatal.
GV *gv_AVadd(GV *gv) VESK_LINK(gv_AVadd);
GV *gv_HVadd(GV *gv) VESK_LINK(gv_HVadd);
GV *gv_IOadd(GV *gv) VESK_LINK(gv_IOadd);

// The table of a package, created when `create` is set; null when missing.
HV *gv_stashpv(const char *name, bool create) VESK_LINK(gv_stashpv);
HV *gv_stashpvn(const char *name, STRLEN len, bool create) VESK_LINK(gv_stashpvn);
HV *gv_stashsv(SV *name, bool create) VESK_LINK(gv_stashsv);

// The glob "_<filename" of main, whose scalar holds the file name.
GV *gv_file_glob(const char *filename) VESK_LINK(gv_file_glob);

// Sets `sv` to the qualified name of the glob ("main::foo"), or of the glob
// that created its slot record; with `sv` the glob itself the name gets a
// leading "*" (a glob stringifying itself).
void gv_fullname(SV *sv, GV *gv) VESK_LINK(gv_fullname);
void gv_effective_fullname(SV *sv, GV *gv) VESK_LINK(gv_effective_fullname);

// Warns about identifiers of a package tree that were seen only once.
void gv_check(HV *stash) VESK_LINK(gv_check);

// A glob named `name` of `stash` that no table holds: it lives as long as
// references to it (the handles of `open(my $fh, ...)`).  One count.
GV *gv_new_anonymous(HV *stash, const char *name) VESK_LINK(gv_new_anonymous);
// A fresh glob "<package>::_GEN_<n>".
GV *newGVgen(const char *package) VESK_LINK(newGVgen);

// A new slot record for `gv`: count 1, an empty scalar, the current line and
// file, `gv` as its effective glob.
GSLOT *gslot_new(GV *gv) VESK_LINK(gslot_new);
// Shares / releases a slot record.
GSLOT *gslot_ref(GSLOT *gp) VESK_LINK(gslot_ref);
void gslot_free(GV *gv) VESK_LINK(gslot_free);
// Installs `gp` as the glob's record, then releases the one it had, so that
// code run by the release never finds the glob without a record.
void gslot_replace(GV *gv, GSLOT *gp) VESK_LINK(gslot_replace);

// A new handle value, blessed into FileHandle.
IO *newIO() VESK_LINK(newIO);


// Glob assignment (`*dst = *src`, `$x = *src`): `dst` shares the slot
// record of `src`; a non-glob `dst` becomes a glob copy.
void gv_assign_glob(SV *dst, GV *src) VESK_LINK(gv_assign_glob);
// A reference stored into a real glob (`*name = \thing`): the referent
// fills the slot of its kind (a glob referent aliases the whole glob).
void gv_assign_reference(GV *dst, SV *referent) VESK_LINK(gv_assign_reference);
