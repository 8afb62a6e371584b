// %ENV and %SIG: environment elements mirror the process environment;
// %SIG elements install the die/warn/parse hooks and signal handlers.
//
// A signal only marks itself pending in the process signal handler; the
// language handler runs at the next statement boundary, where calling into
// the interpreter is safe (never from inside the asynchronous handler).
#include "magic/signals_env.h"

#include <csignal>
#include <cstring>

#include "driver/callback.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

// Carries stores to %ENV and %SIG elements out to the process, and brings signals back to language
// code. A store to a %SIG element sets a hook slot or changes the disposition of a signal. For a
// language handler, the process-level handler is note_signal, which sets flags;
// dispatch_pending_signals later clears them and calls run_signal_handler for each marked number.
// The pending array and signals_pending are the state shared between the two sides.
SV *parse_hook = nullptr;
volatile sig_atomic_t signals_pending = 0;

namespace {

// Slots for signal numbers up to 64; note_signal leaves slot 0 alone.
constexpr int SIGNAL_COUNT = 65;
volatile sig_atomic_t pending[SIGNAL_COUNT];

// Entry 0 is ZERO; the rest are the platform's names by number.
const char *const signal_names[] = {
    "ZERO", "HUP",  "INT",    "QUIT", "ILL",    "TRAP", "ABRT", "BUS",   "FPE",  "KILL",  "USR1",
    "SEGV", "USR2", "PIPE",   "ALRM", "TERM",   "STKFLT", "CHLD", "CONT", "STOP", "TSTP", "TTIN",
    "TTOU", "URG",  "XCPU",   "XFSZ", "VTALRM", "PROF", "WINCH", "IO",   "PWR",  "SYS",
};
constexpr int NAMED_SIGNALS = sizeof signal_names / sizeof signal_names[0];

// Runs asynchronously, so it does nothing but store into sig_atomic_t flags. The slot is marked
// before signals_pending, so whoever sees the flag also finds the slot. Repeated arrivals before a
// dispatch merge into one.
void note_signal(int number) {
    if (number > 0 && number < SIGNAL_COUNT) pending[number] = 1;
    signals_pending = 1;
}

// ---------------------------------------------------------------- %ENV

int env_element_set(SV *sv, MG *mg) {
    STRLEN len = 0;
    // An undefined value is exported as an empty string; env_element_clear passes null instead.
    const char *value = SvOK(sv) ? SvPV(sv, &len) : "";
    env_set(mg->ptr, value);
    if (tainting && mg->ptr && std::strcmp(mg->ptr, "PATH") == 0) note_insecure_path(mg, value);
    return 0;
}

int env_element_clear(SV *, MG *mg) {
    env_set(mg->ptr, nullptr);
    return 0;
}

// ---------------------------------------------------------------- %SIG

SV **hook_for(const char *key) {
    if (strcmp(key, "__DIE__") == 0) return &die_hook;
    if (strcmp(key, "__WARN__") == 0) return &warn_hook;
    if (strcmp(key, "__PARSE__") == 0) return &parse_hook;
    return nullptr;
}

bool clears_handler(const char *text) {
    return strcmp(text, "IGNORE") == 0 || strcmp(text, "DEFAULT") == 0 || !*text;
}

// A sub name without a package is qualified with main:: in the element.
void qualify_in_main(SV *sv, const char *text) {
    // A name with a package separator, either :: or the older ', stays as it is; "cleanup" becomes
    // "main::cleanup". The new name is built in a temporary because text may point into sv itself.
    if (strchr(text, ':') || strchr(text, '\'')) return;
    SV *qualified = sv_2mortal(newSVpv("main::", 0));
    sv_catpv(qualified, text);
    sv_setsv(sv, qualified);
}

int sig_element_set(SV *sv, MG *mg) {
    const char *key = mg->ptr ? mg->ptr : "";
    bool is_code = SvTYPE(sv) == SVt_GLOB || SvROK(sv);
    const char *text = is_code ? "" : (SvOK(sv) ? SvPV_nolen(sv) : "");
    if (key[0] == '_') {
        SV **hook = hook_for(key);
        if (!hook) croak("No such hook: %s", key);
        // The slot is emptied before the old value is released, so nothing run by that release can
        // find a dying hook. The new hook is the element's own value with one more count, not a
        // copy.
        SV *old = *hook;
        *hook = nullptr;
        sv_free(old);
        if (is_code) {
            *hook = sv_refcnt_inc(sv);
        } else if (!clears_handler(text)) {
            qualify_in_main(sv, text);
            *hook = sv_refcnt_inc(sv);
        }
        return 0;
    }
    int number = signal_number(key);
    if (!number) {
        if (dowarn || strcmp(key, "ALARM") == 0) warn("No such signal: SIG%s", key);
        return 0;
    }
    if (!is_code && strcmp(text, "IGNORE") == 0) {
        signal(number, SIG_IGN);
    } else if (!is_code && (strcmp(text, "DEFAULT") == 0 || !*text)) {
        signal(number, SIG_DFL);
    } else {
        if (!is_code) qualify_in_main(sv, text);
        // With sa_flags zero, the handler stays installed after a delivery and a blocking system
        // call is interrupted rather than restarted.
        struct sigaction action = {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    return 0;
}

// Runs the language handler of one signal (steps of the signal handler).
void run_signal_handler(int number) {
    // Numbers past the table, such as 40, are looked up as "ZERO".
    const char *name = number < NAMED_SIGNALS ? signal_names[number] : "ZERO";
    HV *sig = signal_glob ? GvHV(signal_glob) : nullptr;
    if (!sig) return;
    // The handler is looked up in %SIG at delivery time, so the element's current value decides. A
    // sub counts if it has a body, either compiled or native.
    auto resolve = [&](const char *signal_name, GV **gv) -> CV * {
        SV **element = hv_fetch(sig, signal_name, static_cast<I32>(strlen(signal_name)), true);
        HV *stash;
        CV *cv = element ? sv_2cv(*element, &stash, gv, true) : nullptr;
        return cv && (SvCV(cv)->start || SvCV(cv)->xsub) ? cv : nullptr;
    };
    GV *gv = nullptr;
    CV *cv = resolve(name, &gv);
    // The child signal has two names; the handler may be stored under the other one.
    if (!cv && number == SIGCHLD) cv = resolve(strcmp(name, "CHLD") == 0 ? "CLD" : "CHLD", &gv);
    if (!cv) {
        if (dowarn) {
            SV *glob_name = sv_newmortal();
            if (gv) gv_fullname(glob_name, gv);
            warn("SIG%s handler \"%s\" not defined.\n", name, SvPOK(glob_name) ? SvPVX(glob_name) : "");
        }
        return;
    }
    // The handler runs on its own stack if there is one, so the interrupted expression's values
    // stay put; that stack is made active again afterwards.
    AV *interrupted = active_stack;
    if (signal_stack && active_stack != signal_stack) switch_stack(signal_stack);
    push_mark();
    extend_stack(1);
    *++stack_sp = sv_2mortal(newSVpv(name, 0));
    call_value(cv, CALL_DISCARD);
    if (active_stack != interrupted) switch_stack(interrupted);
}

}  // namespace

int signal_number(const char *name) {
    for (int i = 1; i < NAMED_SIGNALS; ++i)
        if (strcmp(signal_names[i], name) == 0) return i;
    if (strcmp(name, "CHLD") == 0 || strcmp(name, "CLD") == 0) return 17;
    return 0;
}

void dispatch_pending_signals() {
    // Cleared before the scan: a signal arriving meanwhile raises the flag again and is picked up
    // by the next dispatch.
    signals_pending = 0;
    for (int number = 1; number < SIGNAL_COUNT; ++number) {
        if (!pending[number]) continue;
        // Cleared before the handler runs, so the same signal arriving during it is kept for
        // another run.
        pending[number] = 0;
        run_signal_handler(number);
    }
}

void forget_pending_signals() {
    for (int number = 0; number < SIGNAL_COUNT; ++number) pending[number] = 0;
    signals_pending = 0;
}

void signals_env_init() {
    vtbl_envelem.set = env_element_set;
    vtbl_envelem.clear = env_element_clear;
    vtbl_sigelem.set = sig_element_set;
}
