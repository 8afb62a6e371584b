// The native parts of library modules written in the language: the
// process's clocks for Benchmark and the host name for Sys::Hostname,
// which the language's own operators do not reach in this build.
#include "ext/library_support.h"

#include <climits>
#include <ctime>
#include <sys/times.h>
#include <unistd.h>

#include "ext/native_call.h"
#include "compiler/pad.h"
#include "driver/diag.h"

namespace {

// (wall-clock seconds, user, system, children's user, children's system),
// the first with its fraction, the others in seconds.
void benchmark_process_times(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: Benchmark::process_times()");
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tms spent;
    times(&spent);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    args.return_list({
        sv_2mortal(newSVnv(static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9)),
        sv_2mortal(newSVnv(spent.tms_utime / tick)),
        sv_2mortal(newSVnv(spent.tms_stime / tick)),
        sv_2mortal(newSVnv(spent.tms_cutime / tick)),
        sv_2mortal(newSVnv(spent.tms_cstime / tick)),
    });
}

void hostname_system_hostname(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: Sys::Hostname::system_hostname()");
    char name[HOST_NAME_MAX + 1];
    if (gethostname(name, sizeof name) != 0) {
        args.return_one(&sv_undef);
        return;
    }
    name[HOST_NAME_MAX] = '\0';
    args.return_one(sv_2mortal(newSVpv(name, 0)));
}

void boot_benchmark(CV *) {
    native_args args;
    newXS("Benchmark::process_times", benchmark_process_times, "Benchmark");
    args.return_one(&sv_yes);
}

void boot_hostname(CV *) {
    native_args args;
    newXS("Sys::Hostname::system_hostname", hostname_system_hostname, "Sys::Hostname");
    args.return_one(&sv_yes);
}

}  // namespace

void register_library_support() {
    newXS("Benchmark::bootstrap", boot_benchmark, "veskmain");
    newXS("Sys::Hostname::bootstrap", boot_hostname, "veskmain");
}
