// Globs, package tables and name lookup.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Package main and its core globs, as the interpreter makes them before
// compiling.
void make_main_package() {
    // The package and its globs outlive a single test. SetUp calls this before each one, so the
    // body must run just once per process.
    if (main_package) return;
    create_main_package();
    cur_statement = &compiling_statement;
}

std::string string_of(SV *sv) {
    STRLEN len;
    // The length comes from sv_2pv, so a value with a zero byte inside is compared whole.
    const char *s = sv_2pv(sv, &len);
    return std::string(s, len);
}

// A missing table and a table without a name both give "(none)", so a failed expectation prints
// text instead of crashing.
std::string package_name(HV *hv) { return hv && SvHV(hv)->name ? SvHV(hv)->name : "(none)"; }

// Name lookup depends on globals: the current package, the current statement, the hints and the
// error count. They are reset around each test, but the symbol tables are not, so a glob made in
// one test is still there in the next. New tests need names of their own.
class GlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        make_main_package();
        cur_package = main_package;
        cur_statement = &compiling_statement;
        compiling_statement.st_stash = main_package;
        compiling_statement.st_line = 0;
        compile_hints = 0;
        syntax_errors = 0;
        dowarn = false;
    }
    void TearDown() override {
        cur_package = main_package;
        // A test may have pointed cur_statement at a local record, which is gone by now.
        cur_statement = &compiling_statement;
        compile_hints = 0;
        dowarn = false;
    }
};

// ---------------------------------------------------------------- qualified names

TEST_F(GlobTest, QualifiedNamesBuildNestedTables) {
    // Creating one qualified name also creates the packages on the way. Each package is a hash
    // hanging off a glob in its parent's table, and the key of that glob keeps the trailing
    // colons, as in "Qa::".
    GV *x = gv_fetch_name("Qa::Qb::x", GVL_CREATE, SVt_STR);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::string(GvNAME(x), GvNAMELEN(x)), "x");
    EXPECT_EQ(package_name(GvSTASH(x)), "Qa::Qb");

    SV **qa = hv_fetch(main_package, "Qa::", 4, 0);
    ASSERT_TRUE(qa && SvTYPE(*qa) == SVt_GLOB);
    EXPECT_EQ(package_name(GvHV(*qa)), "Qa");
    SV **qb = hv_fetch(GvHV(*qa), "Qb::", 4, 0);
    ASSERT_TRUE(qb && SvTYPE(*qb) == SVt_GLOB);
    EXPECT_EQ(GvHV(*qb), GvSTASH(x));

    // the same glob by every spelling, and by lookup without creation
    EXPECT_EQ(gv_fetch_name("Qa'Qb'x", 0, SVt_STR), x);
    EXPECT_EQ(gv_fetch_name("Qa::Qb::x", 0, SVt_STR), x);
    EXPECT_EQ(gv_fetch_name("*Qa::Qb::x", 0, SVt_STR), x);
    // A name that ends in the separator means the glob holding the package table, not a variable
    // inside the package.
    EXPECT_EQ(gv_fetch_name("Qa::Qb::", 0, SVt_STR), *qb);
    EXPECT_EQ(gv_fetch_name("Qa::", 0, SVt_STR), *qa);
    EXPECT_EQ(gv_stashpv("Qa::Qb", false), GvSTASH(x));
}

TEST_F(GlobTest, SeparatorEdgeCases) {
    // The main package has an entry for itself, so "::" and "main::" both lead back to the same
    // glob.
    SV **main_glob = hv_fetch(main_package, "main::", 6, 0);
    EXPECT_EQ(gv_fetch_name("::", GVL_CREATE, SVt_STR), *main_glob);
    EXPECT_EQ(gv_fetch_name("main::", 0, SVt_HASH), *main_glob);

    GV *plain = gv_fetch_name("sepx", GVL_CREATE, SVt_STR);
    EXPECT_EQ(gv_fetch_name("main::sepx", 0, SVt_STR), plain);
    EXPECT_EQ(gv_fetch_name("::sepx", 0, SVt_STR), plain);
    EXPECT_EQ(gv_fetch_name("main'sepx", 0, SVt_STR), plain);

    // a quote at the end belongs to the name
    GV *quoted = gv_fetch_name("sepx'", GVL_CREATE, SVt_STR);
    ASSERT_NE(quoted, nullptr);
    EXPECT_NE(quoted, plain);
    // A quote separates package from name just when something follows it. In "sepx'" nothing does,
    // so the quote stays in the name and the glob is a different one from sepx.
    EXPECT_EQ(std::string(GvNAME(quoted)), "sepx'");
    EXPECT_EQ(GvSTASH(quoted), main_package);

    // without creation, nothing is made
    EXPECT_EQ(gv_fetch_name("NoSuchPkg::v", 0, SVt_STR), nullptr);
    EXPECT_EQ(gv_stashpv("NoSuchPkg", false), nullptr);
    // The failed lookup must not leave a half-built package behind either, so the table is
    // searched directly for the 11-character key.
    EXPECT_EQ(hv_fetch(main_package, "NoSuchPkg::", 11, 0), nullptr);
}

// ---------------------------------------------------------------- which table

TEST_F(GlobTest, SpecialNamesLandInMainWhileCompilingAnotherPackage) {
    // Both the current package and the statement's package are moved away from main, so a name can
    // land in main only because it is special.
    HV *other = gv_stashpv("Elsewhere", true);
    cur_package = other;
    compiling_statement.st_stash = other;
    struct Case {
        const char *name;
        bool in_main;
    };
    // Special names have to match as a whole: STDINX, envy and _x merely begin like one, so they
    // belong to the current package. A digit, punctuation, a control character and a name starting
    // with a byte above ASCII go to main.
    const Case cases[] = {
        {"STDIN", true}, {"STDOUT", true}, {"STDERR", true}, {"ENV", true},  {"INC", true},
        {"ARGV", true},  {"ARGVOUT", true}, {"SIG", true},   {"_", true},    {";", true},
        {"1", true},     {"\027", true},   {"\xe9t\xe9", true},
        {"STDINX", false}, {"_x", false},  {"envy", false},  {"x", false},
    };
    for (const Case &c : cases) {
        GV *gv = gv_fetch_name(c.name, GVL_CREATE, SVt_STR);
        ASSERT_NE(gv, nullptr) << c.name;
        EXPECT_EQ(GvSTASH(gv), c.in_main ? main_package : other) << c.name;
    }
}

TEST_F(GlobTest, RunTimeNamesUseTheStatementPackage) {
    HV *runtime_pkg = gv_stashpv("RunPkg", true);
    op_stmt statement{};
    statement.st_stash = runtime_pkg;
    // When cur_statement is not compiling_statement, the lookup takes the package from the running
    // statement and ignores cur_package, which is still main here.
    cur_statement = &statement;
    GV *gv = gv_fetch_name("rt_var", GVL_CREATE, SVt_STR);
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(GvSTASH(gv), runtime_pkg);
    // a statement without a package finds nothing, and creation is refused
    statement.st_stash = nullptr;
    EXPECT_EQ(gv_fetch_name("rt_var", 0, SVt_STR), nullptr);
    std::string warned = stderr_of([] { gv_fetch_name("rt_other", GVL_CREATE, SVt_STR); });
    EXPECT_THAT(warned, HasSubstr("Global symbol \"rt_other\" requires explicit package name"));
    // The record is local to this function, so the global must stop pointing at it before the
    // function returns.
    cur_statement = &compiling_statement;
}

// ---------------------------------------------------------------- strict vars

TEST_F(GlobTest, StrictVariablesRefuseUndeclaredNames) {
    HV *pkg = gv_stashpv("StrictPkg", true);
    cur_package = pkg;
    compile_hints = HINTS_STRICT_VARS;

    // The refused name still gets a glob, so the caller can carry on and find more errors. The
    // failure shows in the message and in syntax_errors.
    std::string warned = stderr_of([] { EXPECT_NE(gv_fetch_name("sx", GVL_CREATE, SVt_STR), nullptr); });
    EXPECT_THAT(warned, HasSubstr("Global symbol \"sx\" requires explicit package name"));
    EXPECT_EQ(syntax_errors, 1);

    // a lookup without creation finds nothing and says nothing
    warned = stderr_of([] { EXPECT_EQ(gv_fetch_name("sy", 0, SVt_STR), nullptr); });
    EXPECT_EQ(warned, "");

    // exempt: the sort variables as scalars, qualified names, subroutines,
    // globs, handles and formats
    warned = stderr_of([] {
        // Whether a name is exempt depends on the kind asked for as well as on the name. Here a
        // passes as a scalar, while the same name asked for as an array is refused at the end of
        // the test.
        gv_fetch_name("a", GVL_CREATE, SVt_STR);
        gv_fetch_name("b", GVL_CREATE, SVt_STR);
        gv_fetch_name("StrictPkg::qualified", GVL_CREATE, SVt_STR);
        gv_fetch_name("asub", GVL_CREATE, SVt_CODE);
        gv_fetch_name("aglob", GVL_CREATE, SVt_GLOB);
        gv_fetch_name("FH", GVL_CREATE, SVt_PVIO);
        gv_fetch_name("FMT", GVL_CREATE, SVt_FORMAT);
    });
    EXPECT_EQ(warned, "");
    EXPECT_EQ(syntax_errors, 1);

    // @a is not exempt
    warned = stderr_of([] { gv_fetch_name("a", GVL_CREATE, SVt_ARRAY); });
    EXPECT_THAT(warned, HasSubstr("Variable \"@a\" is not imported"));
    EXPECT_THAT(warned, HasSubstr("Global symbol \"a\" requires explicit package name"));
}

TEST_F(GlobTest, StrictVariablesAcceptOnlyImportedKinds) {
    HV *pkg = gv_stashpv("ImportPkg", true);
    cur_package = pkg;
    GV *gv = gv_fetch_name("imp", GVL_CREATE, SVt_STR);
    // The import mark is set by hand, for the scalar slot alone. The glob exists for all kinds,
    // but strict checking looks at the mark for the kind requested.
    GvFLAGS(gv) |= GVf_IMP_SCALAR;
    GvCV(gv) = newSVpv("stand-in code", 0);  // only its presence matters here
    compile_hints = HINTS_STRICT_VARS;

    std::string warned = stderr_of([&] { EXPECT_EQ(gv_fetch_name("imp", GVL_CREATE, SVt_STR), gv); });
    EXPECT_EQ(warned, "");

    warned = stderr_of([&] { gv_fetch_name("imp", GVL_CREATE, SVt_HASH); });
    EXPECT_THAT(warned, HasSubstr("Variable \"%imp\" is not imported"));
    // The hint appears because the code slot of the same glob is filled, which suggests the wrong
    // sigil was typed.
    EXPECT_THAT(warned, HasSubstr("(Did you mean &imp instead?)\n"));
    EXPECT_THAT(warned, HasSubstr("Global symbol \"imp\" requires explicit package name"));
    EXPECT_EQ(syntax_errors, 1);
    // The glob stays in its table after the test, so the slot must be cleared along with the
    // release or it would point at freed memory.
    sv_free(GvCV(gv));
    GvCV(gv) = nullptr;
}

// ---------------------------------------------------------------- special names

MG *special_magic(GV *gv) { return SvTYPE(GvSV(gv)) >= SVt_MAGICAL ? mg_find(GvSV(gv), 0) : nullptr; }

TEST_F(GlobTest, SpecialNamesGetTheirBehaviourOnCreation) {
    // A name made of digits refers to a match group: its scalar is read-only and its magic record
    // carries the digits and the glob, so a read can tell which group is meant.
    GV *ten = gv_fetch_name("10", GVL_CREATE, SVt_STR);
    EXPECT_TRUE(SvREADONLY(GvSV(ten)));
    ASSERT_NE(special_magic(ten), nullptr);
    EXPECT_EQ(std::string(special_magic(ten)->ptr), "10");
    EXPECT_EQ(special_magic(ten)->obj, ten);

    // An ordinary name is the counterexample: no magic, writable, and not yet counted as used
    // twice.
    GV *ab = gv_fetch_name("ab", GVL_CREATE, SVt_STR);
    EXPECT_FALSE(SvREADONLY(GvSV(ab)));
    EXPECT_FALSE(SvMAGICAL(GvSV(ab)));
    EXPECT_FALSE(GvFLAGS(ab) & GVf_SEEN_TWICE);

    GV *slash = gv_fetch_name("/", GVL_CREATE, SVt_STR);
    EXPECT_NE(special_magic(slash), nullptr);
    EXPECT_FALSE(SvREADONLY(GvSV(slash)));

    GV *semicolon = gv_fetch_name(";", GVL_CREATE, SVt_STR);
    EXPECT_EQ(string_of(GvSV(semicolon)), "\034");
    EXPECT_FALSE(SvMAGICAL(GvSV(semicolon)));

    GV *colon = gv_fetch_name(":", GVL_CREATE, SVt_STR);
    EXPECT_NE(special_magic(colon), nullptr);
    // The buffer is read directly through SvPVX and SvCUR, because string_of goes through sv_2pv
    // and might not show the stored default of a magical scalar.
    EXPECT_EQ(std::string(SvPVX(GvSV(colon)), SvCUR(GvSV(colon))), " \n-");

    GV *version = gv_fetch_name("]", GVL_CREATE, SVt_STR);
    EXPECT_EQ(string_of(GvSV(version)), std::string(version_string));
    // The version has to work both as text and as a number, hence a type that can hold both.
    EXPECT_GE(SvTYPE(GvSV(version)), static_cast<U32>(SVt_STRNUM));

    GV *form_feed = gv_fetch_name("\f", GVL_CREATE, SVt_STR);
    EXPECT_EQ(string_of(GvSV(form_feed)), "\f");
    EXPECT_EQ(form_feed_value, GvSV(form_feed));

    // The flag is cleared first so that the check proves this lookup set it. The match variables
    // are noted when they are first named.
    saw_match_vars = false;
    GV *amp = gv_fetch_name("&", GVL_CREATE, SVt_STR);
    EXPECT_TRUE(saw_match_vars);
    EXPECT_EQ(match_glob, amp);
    EXPECT_TRUE(SvREADONLY(GvSV(amp)));
    EXPECT_NE(special_magic(amp), nullptr);

    // These names are marked as used twice from the start, so a package that mentions one of them
    // once gets no typo warning.
    EXPECT_TRUE(GvFLAGS(gv_fetch_name("a", GVL_CREATE, SVt_STR)) & GVf_SEEN_TWICE);
    EXPECT_TRUE(GvFLAGS(gv_fetch_name("Exp::EXPORT_OK", GVL_CREATE, SVt_ARRAY)) & GVf_SEEN_TWICE);
}

TEST_F(GlobTest, DeprecatedVariablesWarnUnderWarnings) {
    dowarn = true;
    std::string warned = stderr_of([] { gv_fetch_name("*", GVL_CREATE, SVt_STR); });
    EXPECT_THAT(warned, HasSubstr("Use of $* is deprecated"));
    // The lookup has no create flag, so it shows that the glob and its magic survived the first
    // call.
    EXPECT_NE(special_magic(gv_fetch_name("*", 0, SVt_STR)), nullptr);
    // only once, when the glob is made
    warned = stderr_of([] { gv_fetch_name("*", GVL_CREATE, SVt_STR); });
    EXPECT_EQ(warned, "");
}

TEST_F(GlobTest, AggregateNamesGetTheirMagic) {
    // Asking for the array ARGV also creates a handle, with flags that mark it as the argument
    // reader and as not yet started.
    GV *argv = gv_fetch_name("ARGV", GVL_CREATE, SVt_ARRAY);
    ASSERT_NE(GvIO(argv), nullptr);
    EXPECT_EQ(SvIO(GvIO(argv))->handle_flags & (IOf_ARGV | IOf_START), IOf_ARGV | IOf_START);

    GV *isa = gv_fetch_name("IsaPkg::ISA", GVL_CREATE, SVt_ARRAY);
    ASSERT_NE(GvAV(isa), nullptr);
    EXPECT_NE(mg_find(GvAV(isa), 'I'), nullptr);
    EXPECT_TRUE(GvFLAGS(isa) & GVf_SEEN_TWICE);
    const U32 generation = method_generation;
    av_push(GvAV(isa), newSVpv("Base", 0));
    // Pushing onto @ISA does not run the array's set magic by itself here, so mg_set is called.
    // That raises method_generation, which makes methods cached under the old number stale.
    mg_set(GvAV(isa));
    EXPECT_GT(method_generation, generation);

    GV *overload = gv_fetch_name("OvPkg::OVERLOAD", GVL_CREATE, SVt_HASH);
    EXPECT_NE(mg_find(GvHV(overload), 'A'), nullptr);

    GV *sig = gv_fetch_name("SIG", GVL_CREATE, SVt_HASH);
    EXPECT_EQ(signal_glob, sig);
    EXPECT_NE(mg_find(GvHV(sig), 'S'), nullptr);
    ASSERT_NE(signal_stack, nullptr);
    // fill is the highest index in use, so 0 means one element. The room for 30 more is reserved
    // in advance, and the missing AVf_OWNS says that the array does not own its elements.
    EXPECT_EQ(SvAV(signal_stack)->fill, 0);
    EXPECT_GE(SvAV(signal_stack)->max, 30);
    EXPECT_FALSE(signal_stack->flags & AVf_OWNS);

    // Naming this one array with the multi flag fills it with the five classes, highest index 4,
    // and creates a package for each.
    GV *dbm = gv_fetch_name("AnyDBM_File::ISA", GVL_CREATE | GVL_MULTI, SVt_ARRAY);
    AV *classes = GvAV(dbm);
    ASSERT_EQ(SvAV(classes)->fill, 4);
    const char *expected[] = {"NDBM_File", "DB_File", "GDBM_File", "SDBM_File", "ODBM_File"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(string_of(SvAV(classes)->array[i]), expected[i]);
        EXPECT_NE(gv_stashpv(expected[i], false), nullptr);
    }
}

// A package table can hold plain values where a glob is expected. Lookup must turn the entry into
// a glob in place, because the table and any other holder keep the same pointer.
TEST_F(GlobTest, TableEntriesThatAreNotGlobsBecomeGlobs) {
    SV *referent = newSVpv("referent", 0);
    SV *entries[] = {newSVpv("a string entry", 0), newSViv(42), newRV(referent), new_sv(0)};
    const char *names[] = {"entry_string", "entry_number", "entry_reference", "entry_empty"};
    for (int i = 0; i < 4; ++i) hv_store(main_package, names[i], static_cast<I32>(std::strlen(names[i])), entries[i], 0);
    // One count is ours and the other belongs to the reference stored in the table. Converting
    // that entry has to release its count, which the check for 1 below confirms.
    EXPECT_EQ(SvREFCNT(referent), 2u);
    for (int i = 0; i < 4; ++i) {
        GV *gv = gv_fetch_name(names[i], GVL_CREATE, SVt_STR);
        ASSERT_EQ(gv, entries[i]) << names[i];
        EXPECT_EQ(SvTYPE(gv), static_cast<U32>(SVt_GLOB));
        EXPECT_FALSE(SvROK(gv));
        EXPECT_EQ(string_of(gv), std::string("*main::") + names[i]);
        // The old value of the entry is dropped and does not move into the new glob's scalar slot.
        EXPECT_FALSE(SvOK(GvSV(gv)));
    }
    EXPECT_EQ(SvREFCNT(referent), 1u);  // the entry let go of what it referred to
    sv_free(referent);
}

TEST_F(GlobTest, LookupFlagsAndRequestedSlots) {
    GV *gv = gv_fetch_name("flagged", GVL_CREATE | GVL_MULTI, SVt_HASH);
    EXPECT_TRUE(GvFLAGS(gv) & GVf_SEEN_TWICE);
    // The requested kind is filled in along with the scalar slot. The array was not asked for and
    // stays null, so code must not assume that a glob has all its slots.
    EXPECT_NE(GvHV(gv), nullptr);
    EXPECT_EQ(GvAV(gv), nullptr);
    EXPECT_NE(GvSV(gv), nullptr);

    GV *once = gv_fetch_name("seen_once", GVL_CREATE, SVt_STR);
    EXPECT_FALSE(GvFLAGS(once) & GVf_SEEN_TWICE);
    EXPECT_EQ(gv_fetch_name("seen_once", 0, SVt_ARRAY), once);
    EXPECT_FALSE(GvFLAGS(once) & GVf_SEEN_TWICE);  // a plain lookup is not a mention
    EXPECT_EQ(GvAV(once), nullptr);
    // A second lookup with the create flag counts as another mention. It sets the flag and also
    // adds the array slot that the plain lookup above left empty.
    gv_fetch_name("seen_once", GVL_CREATE, SVt_ARRAY);
    EXPECT_TRUE(GvFLAGS(once) & GVf_SEEN_TWICE);
    EXPECT_NE(GvAV(once), nullptr);

    // With the warn flag, having to create the glob is reported, yet the glob and its handle are
    // still made.
    std::string warned = stderr_of([] { gv_fetch_name("Surprise::v", GVL_CREATE | GVL_WARN_CREATE, SVt_PVIO); });
    EXPECT_THAT(warned, HasSubstr("Had to create Surprise::v unexpectedly"));
    EXPECT_NE(GvIO(gv_fetch_name("Surprise::v", 0, SVt_PVIO)), nullptr);
}

// ---------------------------------------------------------------- names

TEST_F(GlobTest, FullNames) {
    GV *gv = gv_fetch_name("named", GVL_CREATE, SVt_STR);
    SV *name = sv_newmortal();
    gv_fullname(name, gv);
    EXPECT_EQ(string_of(name), "main::named");
    // a glob stringifies itself with a star, through its magic
    EXPECT_EQ(string_of(gv), "*main::named");

    GV *nested = gv_fetch_name("Outer::Inner::deep", GVL_CREATE, SVt_STR);
    gv_fullname(name, nested);
    EXPECT_EQ(string_of(name), "Outer::Inner::deep");

    // an alias is named by the glob that created the shared record
    GV *alias = gv_fetch_name("alias_of_named", GVL_CREATE, SVt_GLOB);
    gv_assign_glob(alias, gv);
    gv_fullname(name, alias);
    EXPECT_EQ(string_of(name), "main::alias_of_named");
    // The two functions differ for aliases: gv_fullname uses the glob's own name, while this one
    // follows the shared record to the glob that made it.
    gv_effective_fullname(name, alias);
    EXPECT_EQ(string_of(name), "main::named");
}

TEST_F(GlobTest, PackageTables) {
    HV *made = gv_stashpv("Made::Here", true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(package_name(made), "Made::Here");
    EXPECT_EQ(gv_stashpv("Made::Here", false), made);
    SV *name = newSVpv("Made::Here", 0);
    EXPECT_EQ(gv_stashsv(name, false), made);
    sv_free(name);
    // The length of 10 covers "Made::Here" exactly, so the rest of the string must be ignored.
    EXPECT_EQ(gv_stashpvn("Made::Here::and::more", 10, false), made);
    EXPECT_EQ(gv_stashpv("main", false), main_package);
}

TEST_F(GlobTest, HandlesAreFileHandleObjects) {
    IO *io = newIO();
    EXPECT_EQ(SvTYPE(io), static_cast<U32>(SVt_PVIO));
    EXPECT_TRUE(SvOBJECT(io));
    EXPECT_EQ(package_name(SvSTASH(io)), "FileHandle");
    EXPECT_EQ(SvIO(io)->page_length, 60);
    EXPECT_EQ(SvREFCNT(io), 1u);
    // The count is read while the handle is alive and must be the same after it is freed. Handles
    // are objects, but their release must not lower live_objects.
    const I32 objects = live_objects;
    sv_free(io);
    EXPECT_EQ(live_objects, objects);
}

TEST_F(GlobTest, GeneratedAndFileGlobs) {
    GV *first = newGVgen("GenPkg");
    GV *second = newGVgen("GenPkg");
    ASSERT_TRUE(first && second);
    const std::string a = GvNAME(first), b = GvNAME(second);
    EXPECT_EQ(a.rfind("_GEN_", 0), 0u);
    EXPECT_NE(a, b);
    // The generated names are "_GEN_" and a number, so the number starts at index 5. Two calls in
    // a row must give consecutive numbers.
    EXPECT_EQ(std::stol(b.substr(5)), std::stol(a.substr(5)) + 1);
    EXPECT_EQ(package_name(GvSTASH(first)), "GenPkg");

    GV *file = gv_file_glob("prog.vs");
    EXPECT_EQ(GvSTASH(file), main_package);
    EXPECT_EQ(std::string(GvNAME(file)), "_<prog.vs");
    EXPECT_EQ(string_of(GvSV(file)), "prog.vs");
    EXPECT_FALSE(GvFLAGS(file) & GVf_SEEN_TWICE);
    // The two modules with absolute paths are marked as seen twice, while the relative lib/Mod.vm
    // and the program file are not. That mark is what keeps a glob out of the used-once report.
    EXPECT_TRUE(GvFLAGS(gv_file_glob("/usr/share/vesk/lib/Mod.vm")) & GVf_SEEN_TWICE);
    EXPECT_TRUE(GvFLAGS(gv_file_glob("/opt/x/Mod.vm")) & GVf_SEEN_TWICE);
    EXPECT_FALSE(GvFLAGS(gv_file_glob("lib/Mod.vm")) & GVf_SEEN_TWICE);
    EXPECT_EQ(GvHV(file), nullptr);

    // under the debugger a file's glob carries its line table
    debugger_on = 1;
    GV *debugged = gv_file_glob("debugged.vs");
    debugger_on = 0;
    ASSERT_NE(GvHV(debugged), nullptr);
    EXPECT_NE(mg_find(GvHV(debugged), 'L'), nullptr);
}

// ---------------------------------------------------------------- used once

TEST_F(GlobTest, UsedOnceCheck) {
    GV *prog = gv_file_glob("once.vs");
    compiling_statement.st_file = prog;
    compiling_statement.st_line = 7;
    gv_fetch_name("Once::typo", GVL_CREATE, SVt_STR);
    compiling_statement.st_line = 9;
    gv_fetch_name("Once::used", GVL_CREATE, SVt_STR);
    gv_fetch_name("Once::used", GVL_CREATE, SVt_STR);
    // One mention each, but no warning is wanted: a is a sort variable, and a leading underscore
    // exempts the other.
    gv_fetch_name("Once::a", GVL_CREATE, SVt_STR);
    gv_fetch_name("Once::_private", GVL_CREATE, SVt_STR);
    compiling_statement.st_file = gv_file_glob("/usr/lib/vesk/Lib.vm");
    gv_fetch_name("Once::from_library", GVL_CREATE, SVt_STR);
    // an alias cycle between tables must not loop
    GV *loop = gv_fetch_name("Once::Loop::", GVL_CREATE, SVt_HASH);
    GV *back = gv_fetch_name("Once::Loop::Back::", GVL_CREATE, SVt_HASH);
    // The child's own table is released and replaced by its parent's, with a count taken for the
    // new holder. Walking down from Once::Loop:: now leads back to the same table, so gv_check has
    // to notice tables it is already inside.
    sv_free(GvHV(back));
    GvHV(back) = sv_refcnt_inc(GvHV(loop));
    compiling_statement.st_file = nullptr;

    std::string warned = stderr_of([] { gv_check(gv_stashpv("Once", false)); });
    EXPECT_THAT(warned, HasSubstr("Identifier \"Once::typo\" used only once: possible typo at once.vs line 7"));
    EXPECT_THAT(warned, Not(HasSubstr("Once::used")));
    // The closing quote is part of the search text, so another name that starts with the same
    // letter cannot match.
    EXPECT_THAT(warned, Not(HasSubstr("Once::a\"")));
    EXPECT_THAT(warned, Not(HasSubstr("_private")));
    EXPECT_THAT(warned, Not(HasSubstr("from_library")));
    compiling_statement.st_line = 0;
}

// ---------------------------------------------------------------- records

TEST_F(GlobTest, SlotRecordsAreSharedAndReleased) {
    GV *a = gv_fetch_name("share_a", GVL_CREATE, SVt_STR);
    GV *b = gv_fetch_name("share_b", GVL_CREATE, SVt_ARRAY);
    SV *b_scalar = GvSV(b);
    // Aliasing makes both globs point at one slot record. Its count rises to 2, the record a had
    // before is let go, and a now sees b's scalar.
    gv_assign_glob(a, b);
    EXPECT_EQ(GvGP(a), GvGP(b));
    EXPECT_EQ(GvGP(b)->gs_refcnt, 2u);
    EXPECT_EQ(GvSV(a), b_scalar);
    EXPECT_TRUE(GvFLAGS(a) & GVf_SEEN_TWICE);
    EXPECT_FALSE(GvFLAGS(a) & GVf_IMP_SCALAR);  // same package as the statement

    // the creator leaving: the record stays, unnamed
    GSLOT *shared = GvGP(b);
    // The record names its creator in gs_effective. When the creator leaves, that pointer must be
    // cleared, because the other glob keeps the record alive.
    gslot_free(b);
    EXPECT_EQ(GvGP(b), nullptr);
    EXPECT_EQ(shared->gs_refcnt, 1u);
    EXPECT_EQ(shared->gs_effective, nullptr);
    // The glob b is still in its package table, so it is given a fresh record before anyone looks
    // it up again.
    GvGP(b) = gslot_new(b);

    // The zero count is forced to reach the warning for a release too many. The record is still
    // there afterwards, and its count is put back to 1.
    shared->gs_refcnt = 0;
    std::string warned = stderr_of([&] { gslot_free(a); });
    EXPECT_THAT(warned, HasSubstr("Attempt to free unreferenced glob pointers"));
    shared->gs_refcnt = 1;
}

TEST_F(GlobTest, GlobCopiesInScalars) {
    GV *gv = gv_fetch_name("copied", GVL_CREATE, SVt_STR);
    SV *holder = newSVpv("was a string", 0);
    // Assigning a glob to a scalar turns the scalar into a glob that shares the record and counts
    // as a user of it. SVf_COPY tells such a copy from a real symbol, which would not become a
    // plain scalar on the next assignment.
    sv_setsv(holder, gv);
    EXPECT_EQ(SvTYPE(holder), static_cast<U32>(SVt_GLOB));
    EXPECT_TRUE(SvFLAGS(holder) & SVf_COPY);
    EXPECT_EQ(GvGP(holder), GvGP(gv));
    EXPECT_EQ(GvGP(gv)->gs_refcnt, 2u);
    EXPECT_EQ(string_of(holder), "*main::copied");
    EXPECT_TRUE(SvFLAGS(holder) & SVf_COPY);  // reading it keeps it a glob

    // storing a plain value makes it a scalar again and lets go of the record
    SV *text = newSVpv("plain", 0);
    sv_setsv(holder, text);
    EXPECT_FALSE(SvFLAGS(holder) & SVf_COPY);
    EXPECT_EQ(string_of(holder), "plain");
    EXPECT_EQ(GvGP(gv)->gs_refcnt, 1u);

    sv_setsv(holder, gv);
    // Freeing the copy gives back its share of the record, just as overwriting it did above.
    sv_free(holder);
    EXPECT_EQ(GvGP(gv)->gs_refcnt, 1u);
    sv_free(text);
}

TEST_F(GlobTest, GlobMagicAliasesByName) {
    GV *target = gv_fetch_name("by_name_target", GVL_CREATE, SVt_STR);
    GV *gv = gv_fetch_name("by_name", GVL_CREATE, SVt_STR);
    // Setting the string alone does not alias anything; mg_set reads the name and does it. The
    // target also gets its array, hash and handle slots filled, so both names find the same ones
    // later.
    sv_setpv(gv, "*main::by_name_target");
    mg_set(gv);
    EXPECT_EQ(GvGP(gv), GvGP(target));
    EXPECT_NE(GvAV(target), nullptr);
    EXPECT_NE(GvHV(target), nullptr);
    EXPECT_NE(GvIO(target), nullptr);
}

TEST_F(GlobTest, ReferencesFillTheirSlot) {
    HV *other = gv_stashpv("Exporter_", true);
    // The assignment is compiled in a package other than the glob's own, and that is what makes it
    // count as an import and sets the GVf_IMP flags.
    cur_package = other;
    compiling_statement.st_stash = other;
    GV *gv = gv_fetch_name("main::imported", GVL_CREATE, SVt_STR);
    SV *scalar_before = GvSV(gv);
    AV *array = newAV();
    SV *ref = newRV(array);
    sv_setsv(gv, ref);  // *main::imported = \@array
    sv_free(ref);
    EXPECT_EQ(GvAV(gv), array);
    // One count belongs to this test and one to the glob. The temporary reference has already
    // given its own back.
    EXPECT_EQ(SvREFCNT(array), 2u);
    EXPECT_EQ(GvSV(gv), scalar_before);
    EXPECT_TRUE(GvFLAGS(gv) & GVf_IMP_ARRAY);
    EXPECT_FALSE(GvFLAGS(gv) & (GVf_IMP_SCALAR | GVf_IMP_HASH | GVf_IMP_CODE));
    sv_free(array);

    SV *value = newSVpv("v", 0);
    // This function takes the referent itself, where the assignment above went through a reference
    // value.
    gv_assign_reference(gv, value);
    EXPECT_EQ(GvSV(gv), value);
    EXPECT_TRUE(GvFLAGS(gv) & GVf_IMP_SCALAR);
    sv_free(value);

    // a glob referent aliases the whole glob
    GV *source = gv_fetch_name("main::ref_source", GVL_CREATE, SVt_STR);
    gv_assign_reference(gv, source);
    EXPECT_EQ(GvGP(gv), GvGP(source));
}

CV *new_code(bool with_body) {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    // A do-nothing native function is enough for the code value to count as defined, and a defined
    // body is what the redefinition warning looks for.
    if (with_body) SvCV(cv)->xsub = [](CV *) {};
    return cv;
}

TEST_F(GlobTest, CodeAssignmentWarnsOnRedefinition) {
    dowarn = true;
    GV *gv = gv_fetch_name("redefined", GVL_CREATE, SVt_CODE);
    CV *first = new_code(true);
    CV *second = new_code(true);
    const U32 generation = method_generation;
    std::string warned = stderr_of([&] { gv_assign_reference(gv, first); });
    EXPECT_EQ(warned, "");
    EXPECT_TRUE(GvFLAGS(gv) & GVf_CODE_SET);
    // A new sub can change which method a call finds, so storing it must raise the generation and
    // make cached methods stale.
    EXPECT_GT(method_generation, generation);
    warned = stderr_of([&] { gv_assign_reference(gv, second); });
    EXPECT_THAT(warned, HasSubstr("Subroutine main::redefined redefined"));
    EXPECT_TRUE(SvFLAGS(first) & SVf_COPY);
    EXPECT_EQ(SvREFCNT(first), 1u);  // the glob let go of it
    sv_free(first);

    // a cached method is replaced silently and was never owned
    GV *cache = gv_fetch_name("cached", GVL_CREATE, SVt_CODE);
    CV *inherited = new_code(true);
    // The pointer is stored without taking a count, and GvCVGEN set to the current generation
    // marks it as a cached method instead of a definition.
    GvCV(cache) = inherited;
    GvCVGEN(cache) = method_generation;
    warned = stderr_of([&] { gv_assign_reference(cache, second); });
    EXPECT_EQ(warned, "");
    // Zero means that the slot now holds a real definition. The inherited sub must keep its count
    // of 1, because releasing it here would drop a count the cache never took.
    EXPECT_EQ(GvCVGEN(cache), 0u);
    EXPECT_EQ(SvREFCNT(inherited), 1u);
    sv_free(inherited);
    sv_free(second);
}

TEST_F(GlobTest, LocalizedReferenceAssignmentIsUndone) {
    GV *gv = gv_fetch_name("localized", GVL_CREATE, SVt_ARRAY);
    GSLOT *original = GvGP(gv);
    SV *original_scalar = GvSV(gv);
    AV *original_array = GvAV(gv);
    SV *value = newSVpv("temporary", 0);
    // The current depth of the save stack is kept so that leave_scope can later undo just what was
    // saved after this point.
    const I32 floor = save_index;
    // `local *localized = \$value`: the glob keeps sharing its record until
    // the reference is stored, which gives it a fresh one
    save_glob_body(gv, true);
    gv_assign_reference(gv, value);
    EXPECT_FALSE(GvFLAGS(gv) & GVf_LOCALIZING);
    EXPECT_NE(GvGP(gv), original);
    EXPECT_EQ(GvSV(gv), value);
    // The fresh record holds the assigned scalar and nothing else. The old array is still in the
    // original record, which has to stay untouched so it can be put back.
    EXPECT_EQ(GvAV(gv), nullptr);
    EXPECT_EQ(SvREFCNT(value), 2u);
    EXPECT_EQ(original->gs_scalar, original_scalar);
    leave_scope(floor);
    EXPECT_EQ(GvGP(gv), original);
    EXPECT_EQ(original->gs_refcnt, 1u);
    EXPECT_EQ(GvSV(gv), original_scalar);
    EXPECT_EQ(GvAV(gv), original_array);
    // Restoring the original record frees the temporary one, and with it the glob's count on
    // value.
    EXPECT_EQ(SvREFCNT(value), 1u);
    sv_free(value);
}

TEST_F(GlobTest, HandleDesignations) {
    GV *fh = gv_fetch_name("DESIG_FH", GVL_CREATE, SVt_PVIO);
    IO *io = GvIO(fh);
    SV *by_name = newSVpv("DESIG_FH", 0);
    SV *by_ref = newRV(fh);
    SV *io_ref = newRV(io);
    // A handle can be given as itself, as its glob, by name, or as a reference to either. All five
    // forms must lead to the same IO.
    EXPECT_EQ(sv_2io(io), io);
    EXPECT_EQ(sv_2io(fh), io);
    EXPECT_EQ(sv_2io(by_name), io);
    EXPECT_EQ(sv_2io(by_ref), io);
    EXPECT_EQ(sv_2io(io_ref), io);

    GV *no_handle = gv_fetch_name("DESIG_NONE", GVL_CREATE, SVt_STR);
    SV *unknown = newSVpv("NoSuchHandle", 0);
    SV *undefined = new_sv(0);
    EXPECT_THAT(fatal_message_of([&] { sv_2io(no_handle); }), HasSubstr("Bad filehandle: DESIG_NONE"));
    EXPECT_THAT(fatal_message_of([&] { sv_2io(unknown); }), HasSubstr("Bad filehandle: NoSuchHandle"));
    EXPECT_EQ(gv_fetch_name("NoSuchHandle", 0, SVt_PVIO), nullptr);  // not created by asking
    EXPECT_THAT(fatal_message_of([&] { sv_2io(undefined); }),
                HasSubstr("Can't use an undefined value as filehandle reference"));
    // The handle and its glob belong to the symbol table and are not in this list; just the values
    // made here are freed.
    for (SV *sv : {by_name, by_ref, io_ref, unknown, undefined}) sv_free(sv);
}

TEST_F(GlobTest, CodeDesignations) {
    HV *pkg = gv_stashpv("CodePkg", true);
    GV *gv = gv_fetch_name("CodePkg::routine", GVL_CREATE, SVt_CODE);
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    SvCV(cv)->cv_stash = pkg;
    // The glob takes over the only count on the new sub, so the test must not free cv at the end.
    GvCV(gv) = cv;
    SV *by_name = newSVpv("CodePkg::routine", 0);
    SV *by_ref = newRV(cv);
    HV *stash;
    GV *found;
    EXPECT_EQ(sv_2cv(cv, &stash, &found, false), cv);
    // A code value passed directly has no name to look up, so its package comes from cv_stash.
    EXPECT_EQ(stash, pkg);
    EXPECT_EQ(sv_2cv(gv, &stash, &found, false), cv);
    EXPECT_EQ(found, gv);
    EXPECT_EQ(sv_2cv(by_name, &stash, &found, false), cv);
    EXPECT_EQ(found, gv);
    EXPECT_EQ(stash, pkg);
    EXPECT_EQ(sv_2cv(by_ref, &stash, &found, false), cv);
    SV *absent = newSVpv("CodePkg::absent", 0);
    // Without creation an unknown name is no error: the result is null, and found is cleared so
    // that no glob from an earlier call is left in it.
    EXPECT_EQ(sv_2cv(absent, &stash, &found, false), nullptr);
    EXPECT_EQ(found, nullptr);
    sv_free(absent);
    AV *array = newAV();
    // An array passed directly gives null even with creation on, whereas a reference to that array
    // is a fatal error in the next step.
    EXPECT_EQ(sv_2cv(array, &stash, &found, true), nullptr);

    SV *not_code = newRV(array);
    EXPECT_THAT(fatal_message_of([&] { sv_2cv(not_code, &stash, &found, false); }),
                HasSubstr("Not a subroutine reference"));
    // a missing sub named with creation is declared as a stub
    SV *missing = newSVpv("CodePkg::missing", 0);
    CV *stub = sv_2cv(missing, &stash, &found, true);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(GvCV(found), stub);
    // A null root means the sub is declared but has no body yet. cv_gv ties it to the glob it was
    // declared under.
    EXPECT_EQ(SvCV(stub)->root, nullptr);
    EXPECT_EQ(SvCV(stub)->cv_gv, found);
    for (SV *sv : {by_name, by_ref, not_code, missing}) sv_free(sv);
    sv_free(array);
}

// Each function that adds a slot must first check that it was given a glob. A plain string has no
// slot record, so going on would write through memory that is not one.
TEST_F(GlobTest, BadSymbolsAreFatal) {
    SV *plain = newSVpv("not a glob", 0);
    EXPECT_THAT(fatal_message_of([&] { gv_AVadd(plain); }), HasSubstr("Bad symbol for array"));
    EXPECT_THAT(fatal_message_of([&] { gv_HVadd(plain); }), HasSubstr("Bad symbol for hash"));
    EXPECT_THAT(fatal_message_of([&] { gv_IOadd(plain); }), HasSubstr("Bad symbol for filehandle"));
    sv_free(plain);
}

}  // namespace
