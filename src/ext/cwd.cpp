// The native part of the library module Cwd: the current directory and the
// resolved form of a path, which the language itself can reach only by
// walking parent directories or running a command.
#include "ext/cwd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "compiler/pad.h"
#include "base/diag.h"
#include "ext/native_call.h"
#include "driver/interp.h"
#include "values/sv_store.h"
#include "values/sv.h"

namespace {

// A path from the system as a new temporary, tainted like other outside
// data; the undefined value (with $! set by the call) when there is none.
SV *system_path(const char *path) {
    if (!path) return &sv_undef;
    SV *result = sv_2mortal(newSVpv(path, 0));
    if (tainting) {
        tainted = true;
        sv_taint_mark(result);
    }
    return result;
}

void cwd_getcwd(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: Cwd::getcwd()");
    char buf[PATH_MAX];
    args.return_one(system_path(getcwd(buf, sizeof buf)));
}

void cwd_abs_path(CV *) {
    native_args args;
    if (!args.fits(0, 1)) croak("Usage: Cwd::abs_path(path = \".\")");
    const char *path = args.count ? SvPV_nolen(args[0]) : ".";
    char buf[PATH_MAX];
    args.return_one(system_path(realpath(path, buf)));
}

void boot_cwd(CV *) {
    native_args args;
    newXS("Cwd::getcwd", cwd_getcwd, "Cwd");
    newXS("Cwd::abs_path", cwd_abs_path, "Cwd");
    args.return_one(&sv_yes);
}

}  // namespace

void register_cwd() { newXS("Cwd::bootstrap", boot_cwd, "veskmain"); }
