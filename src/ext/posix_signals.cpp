// Signal sets (POSIX::SigSet), signal actions and the signal mask.
//
// A POSIX::SigSet object is a blessed reference to a scalar holding the
// address of a native set.  The addresses handed out are kept in a sorted
// table, so that a scalar blessed into the class by hand, or a set already
// destroyed, is refused instead of being dereferenced.
//
// Actions installed by sigaction go through %SIG: the element's own magic
// installs the interpreter's handler (which only notes the signal; the
// language handler runs at the next statement), and the native action then
// gets the mask and flags asked for.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/diag.h"
#include "ext/native_call.h"
#include "ext/posix.h"
#include "magic/mg.h"
#include "magic/signals_env.h"
#include "symbols/gv.h"
#include "values/hv.h"

namespace {

const char SIGSET_CLASS[] = "POSIX::SigSet";
const char SIGACTION_CLASS[] = "POSIX::SigAction";

// ---------------------------------------------------------------- the table of live sets

struct live_sets {
    sigset_t **items = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    sigset_t **position(sigset_t *set) const { return std::lower_bound(items, items + count, set); }
    bool holds(sigset_t *set) const {
        sigset_t **at = position(set);
        return at != items + count && *at == set;
    }
    void add(sigset_t *set) {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 16;
            items = realloc_array(items, capacity);
        }
        sigset_t **at = position(set);
        bytes_move(at + 1, at, (items + count - at) * sizeof *at);
        *at = set;
        ++count;
    }
    void remove(sigset_t *set) {
        sigset_t **at = position(set);
        bytes_move(at, at + 1, (items + count - at - 1) * sizeof *at);
        if (--count == 0) {
            free_bytes(items);
            items = nullptr;
            capacity = 0;
        }
    }
};

live_sets sets;

sigset_t *address_in(SV *referent) {
    if (SvTYPE(referent) >= SVt_ARRAY || !SvOK(referent)) return nullptr;
    auto *set = reinterpret_cast<sigset_t *>(static_cast<uintptr_t>(SvIV(referent)));
    return sets.holds(set) ? set : nullptr;
}

// The native set of a POSIX::SigSet argument; fails naming the parameter.
sigset_t *set_argument(SV *sv, const char *parameter) {
    sigset_t *set = posix_derived_from(sv, SIGSET_CLASS) ? address_in(SvRV(sv)) : nullptr;
    if (!set) croak("%s is not of type %s", parameter, SIGSET_CLASS);
    return set;
}

// A new object holding a copy of `contents`.
SV *new_set_object(const sigset_t &contents) {
    auto *set = static_cast<sigset_t *>(alloc_bytes(sizeof(sigset_t)));
    *set = contents;
    sets.add(set);
    return sv_new_object_ptr(sv_newmortal(), SIGSET_CLASS, set);
}

int signal_argument(SV *sv) { return static_cast<int>(SvIV(sv)); }

// ---------------------------------------------------------------- POSIX::SigSet

void sigset_new(CV *) {
    native_args args;
    sigset_t contents;
    sigemptyset(&contents);
    for (I32 i = 1; i < args.count; ++i) sigaddset(&contents, signal_argument(args[i]));
    args.return_one(new_set_object(contents));
}

void sigset_destroy(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::SigSet::DESTROY(sigset)");
    if (!SvROK(args[0])) croak("sigset is not a reference");
    SV *referent = SvRV(args[0]);
    if (sigset_t *set = address_in(referent)) {
        sets.remove(set);
        free_bytes(set);
        sv_setiv(referent, 0);
    }
    args.return_nothing();
}

void sigset_addset(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::SigSet::addset(sigset, sig)");
    sigset_t *set = set_argument(args[0], "sigset");
    args.return_one(extension_status(sigaddset(set, signal_argument(args[1]))));
}

void sigset_delset(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::SigSet::delset(sigset, sig)");
    sigset_t *set = set_argument(args[0], "sigset");
    args.return_one(extension_status(sigdelset(set, signal_argument(args[1]))));
}

void sigset_emptyset(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::SigSet::emptyset(sigset)");
    args.return_one(extension_status(sigemptyset(set_argument(args[0], "sigset"))));
}

void sigset_fillset(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::SigSet::fillset(sigset)");
    args.return_one(extension_status(sigfillset(set_argument(args[0], "sigset"))));
}

void sigset_ismember(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: POSIX::SigSet::ismember(sigset, sig)");
    sigset_t *set = set_argument(args[0], "sigset");
    args.return_one(sv_2mortal(newSViv(sigismember(set, signal_argument(args[1])))));
}

// ---------------------------------------------------------------- the signal mask

// An optional set parameter: absent or undefined means none.
sigset_t *optional_set_argument(SV *sv, const char *parameter) {
    return sv && SvOK(sv) ? set_argument(sv, parameter) : nullptr;
}

void posix_sigprocmask(CV *) {
    native_args args;
    if (!args.fits(2, 3)) croak("Usage: POSIX::sigprocmask(how, sigset, oldsigset = 0)");
    int how = static_cast<int>(SvIV(args[0]));
    sigset_t *set = set_argument(args[1], "sigset");
    sigset_t *old = optional_set_argument(args.optional(2), "oldsigset");
    args.return_one(extension_status(sigprocmask(how, set, old)));
}

void posix_sigpending(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::sigpending(sigset)");
    args.return_one(extension_status(sigpending(set_argument(args[0], "sigset"))));
}

void posix_sigsuspend(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: POSIX::sigsuspend(signal_mask)");
    args.return_one(extension_status(sigsuspend(set_argument(args[0], "signal_mask"))));
}

// ---------------------------------------------------------------- sigaction

// The %SIG name of a signal number, or null when %SIG has none for it.
const char *signal_name_of(int number) {
    const char *name = sigabbrev_np(number);
    if (name && signal_number(name) == number) return name;
#ifdef SIGIO
    // the C library calls this one POLL
    if (number == SIGIO && signal_number("IO") == number) return "IO";
#endif
    return nullptr;
}

HV *action_hash(SV *action) {
    SV *referent = SvRV(action);
    return SvTYPE(referent) == SVt_HASH ? referent : nullptr;
}

SV *action_field(HV *hv, const char *key) {
    SV **field = hv ? hv_fetch(hv, key, static_cast<I32>(strlen(key)), false) : nullptr;
    return field ? *field : nullptr;
}

void store_field(HV *hv, const char *key, SV *value) {
    if (!hv_store(hv, key, static_cast<I32>(strlen(key)), value, 0)) sv_free(value);
}

// Runs the %SIG element's magic with the action's handler, then gives the
// handler that magic installed the action's mask and flags.
int install_action(int sig, SV *element, HV *action) {
    SV *handler = action_field(action, "HANDLER");
    if (!handler) croak("Can't supply an action without a HANDLER");
    sv_setsv(element, handler);
    mg_set(element);
    struct sigaction installed = {};
    if (sigaction(sig, nullptr, &installed) < 0) return -1;
    struct sigaction wanted = {};
    wanted.sa_handler = installed.sa_handler;
    SV *mask = action_field(action, "MASK");
    sigset_t *mask_set = mask && posix_derived_from(mask, SIGSET_CLASS) ? address_in(SvRV(mask)) : nullptr;
    if (mask_set) wanted.sa_mask = *mask_set;
    else sigemptyset(&wanted.sa_mask);
    SV *flags = action_field(action, "FLAGS");
    // the handler takes the signal number only
    wanted.sa_flags = flags ? static_cast<int>(SvIV(flags)) & ~SA_SIGINFO : 0;
    return sigaction(sig, &wanted, nullptr);
}

void report_old_action(HV *old_hv, const char *handler_text, const struct sigaction &old) {
    store_field(old_hv, "HANDLER", newSVpv(*handler_text ? handler_text : "DEFAULT", 0));
    SV *mask = action_field(old_hv, "MASK");
    sigset_t *mask_set = mask && posix_derived_from(mask, SIGSET_CLASS) ? address_in(SvRV(mask)) : nullptr;
    if (mask_set) *mask_set = old.sa_mask;
    else store_field(old_hv, "MASK", newSVsv(new_set_object(old.sa_mask)));
    store_field(old_hv, "FLAGS", newSViv(old.sa_flags));
}

void posix_sigaction(CV *) {
    native_args args;
    if (!args.fits(2, 3)) croak("Usage: POSIX::sigaction(sig, action, oldaction = 0)");
    int sig = signal_argument(args[0]);
    SV *action = SvOK(args[1]) ? args[1] : nullptr;
    SV *oldaction = args.optional(2);
    if (oldaction && !SvOK(oldaction)) oldaction = nullptr;
    if (action && !posix_derived_from(action, SIGACTION_CLASS)) croak("action is not of type %s", SIGACTION_CLASS);
    if (oldaction && !posix_derived_from(oldaction, SIGACTION_CLASS))
        croak("oldaction is not of type %s", SIGACTION_CLASS);
    const char *name = signal_name_of(sig);
    struct sigaction old = {};
    // %SIG is made here when the program has not mentioned it yet
    if (!signal_glob) gv_fetch_name("main::SIG", GVL_MULTI, SVt_HASH);
    if (!name || !signal_glob || sigaction(sig, nullptr, &old) < 0) {
        if (!name) errno = EINVAL;
        args.return_one(&sv_undef);
        return;
    }
    HV *sig_hash = GvHV(gv_HVadd(signal_glob));
    SV **element = hv_fetch(sig_hash, name, static_cast<I32>(strlen(name)), true);
    HV *old_hv = oldaction ? action_hash(oldaction) : nullptr;
    if (oldaction && !old_hv) croak("oldaction is not of type %s", SIGACTION_CLASS);
    // copied first: the old and the new action may be the same object
    SV *old_handler = sv_2mortal(newSVpv(SvOK(*element) ? SvPV_nolen(*element) : "", 0));
    int result = action ? install_action(sig, *element, action_hash(action)) : 0;
    if (old_hv) report_old_action(old_hv, SvPVX(old_handler), old);
    args.return_one(extension_status(result));
}

const posix_entry SIGNAL_FUNCTIONS[] = {
    {"POSIX::SigSet::new", sigset_new},         {"POSIX::SigSet::DESTROY", sigset_destroy},
    {"POSIX::SigSet::addset", sigset_addset},   {"POSIX::SigSet::delset", sigset_delset},
    {"POSIX::SigSet::emptyset", sigset_emptyset}, {"POSIX::SigSet::fillset", sigset_fillset},
    {"POSIX::SigSet::ismember", sigset_ismember}, {"POSIX::sigaction", posix_sigaction},
    {"POSIX::sigpending", posix_sigpending},     {"POSIX::sigprocmask", posix_sigprocmask},
    {"POSIX::sigsuspend", posix_sigsuspend},
};

}  // namespace

void posix_register_signals() {
    posix_register(SIGNAL_FUNCTIONS, sizeof SIGNAL_FUNCTIONS / sizeof SIGNAL_FUNCTIONS[0]);
}
