// The symbols every program starts with: package main and its core globs,
// $0, $^T, $^X, @ARGV, %ENV and $$ (the standard handles are made by the
// I/O layer).
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "magic/mg.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

// Builds the symbol table a program finds when it starts, in two stages around command-line
// parsing. create_main_package has to run before the switches are read, because -I appends to the
// array of inc_glob. init_program_symbols belongs after them: it reads switches_in_args and
// program_file_name, which the parser sets, and turns the remaining arguments and the environment
// into variables.
IV start_time = 0;

void create_main_package() {
    main_package = newHV();
    cur_package = main_package;
    SvHV(main_package)->name = dup_string("main");
    GV *self = gv_fetch_name("main::", GVL_MULTI, SVt_HASH);
    // The "main::" entry must lead back to main_package itself, so a different hash found there is
    // released and main_package put in its place. The extra reference pays for this second owner.
    if (GvHV(self) != main_package) {
        sv_free(GvHV(self));
        GvHV(self) = sv_refcnt_inc(main_package);
    }
    SvREADONLY_on(self);
    remember_glob(inc_glob, gv_fetch_name("INC", GVL_MULTI, SVt_ARRAY));
    gv_AVadd(inc_glob);
    gv_HVadd(inc_glob);
    remember_glob(underscore_glob, gv_fetch_name("_", GVL_MULTI, SVt_ARRAY));
    remember_glob(error_glob, gv_fetch_name("@", GVL_MULTI, SVt_STR));
    gv_HVadd(error_glob);
    compiling_statement.st_stash = main_package;
    debugger_package = GvHV(gv_HVadd(gv_fetch_name("DB::", GVL_MULTI, SVt_HASH)));
    sv_setpvn(GvSV(gv_fetch_name("/", GVL_MULTI, SVt_STR)), "\n", 1);
}

namespace {

// -s: leading "-name" arguments set $main::name to 1, "-name=value" to the
// value; "--" ends them and is consumed.  Returns how many were used.
int take_switch_arguments(int argc, char **argv) {
    int used = 0;
    for (; used < argc; ++used) {
        const char *arg = argv[used];
        // A plain word or a lone "-" ends the switches and stays in @ARGV.
        if (arg[0] != '-' || !arg[1]) break;
        if (arg[1] == '-' && !arg[2]) {
            ++used;
            break;
        }
        const char *equals = strchr(arg + 1, '=');
        std::string name = "main::";
        // For "-x=3" the length is equals - arg - 1 = 2 - 0 - 1 = 1, so the name is "main::x" and
        // the value "3".
        name.append(arg + 1, equals ? static_cast<size_t>(equals - arg - 1) : strlen(arg + 1));
        SV *sv = GvSV(gv_fetch_name(name.c_str(), GVL_CREATE | GVL_MULTI, SVt_STR));
        if (equals) sv_setpv(sv, equals + 1);
        else sv_setiv(sv, 1);
    }
    return used;
}

}  // namespace

void init_program_symbols(int argc, char **argv, char **env) {
    --argc;
    ++argv;  // the program's own name
    if (switches_in_args) {
        int used = take_switch_arguments(argc, argv);
        argc -= used;
        argv += used;
    }
    // Stays raised while $0, @ARGV and %ENV are filled with data from outside the program, and is
    // lowered again before $$ is set.
    tainted = true;
    GV *zero = gv_fetch_name("0", GVL_MULTI, SVt_STR);
    sv_setpv(GvSV(zero), program_file_name ? program_file_name : "");
    sv_magic(GvSV(zero), zero, 0, "0", 1);
    start_time = static_cast<IV>(time(nullptr));
    sv_setpv(GvSV(gv_fetch_name("\030", GVL_MULTI, SVt_STR)), process_argv ? process_argv[0] : "");

    remember_glob(argv_glob, gv_fetch_name("ARGV", GVL_MULTI, SVt_ARRAY));
    gv_AVadd(argv_glob);
    AV *args = GvAV(argv_glob);
    av_clear(args);
    for (int i = 0; i < argc; ++i) av_push(args, newSVpv(argv[i], 0));

    remember_glob(env_glob, gv_fetch_name("ENV", GVL_MULTI, SVt_HASH));
    gv_HVadd(env_glob);
    HV *hash = GvHV(env_glob);
    hv_clear(hash);
    char **entries = env ? env : environ;
    if (env && env != environ) {
        // an embedder's own environment replaces the process one
        if (environ) environ[0] = nullptr;
        sv_magic(hash, nullptr, 'E', nullptr, 0);
    }
    for (char **entry = entries; entry && *entry; ++entry) {
        // The first '=' splits the entry: "A=b=c" gives name A and value "b=c". An entry without
        // one is skipped.
        const char *equals = strchr(*entry, '=');
        if (!equals) continue;
        I32 name_len = static_cast<I32>(equals - *entry);
        SV *value = newSVpv(equals + 1, 0);
        sv_magic(value, nullptr, 'e', *entry, name_len);
        hv_store(hash, *entry, name_len, value, 0);
    }
    // The embedder branch above has already attached 'E', so this test avoids adding it twice.
    if (!mg_find(hash, 'E')) sv_magic(hash, nullptr, 'E', nullptr, 0);
    tainted = false;
    sv_setiv(GvSV(gv_fetch_name("$", GVL_MULTI, SVt_STR)), static_cast<IV>(getpid()));
}
