// The POSIX package: operating-system and C-library services (descriptors,
// signal sets and actions, math, character classes, time, locale, system
// queries, the terminal interface and the named system constants),
// registered by its bootstrap entry.
#pragma once

#include <cstddef>
#include <ctime>

#include "base/link.h"
#include "ext/native_call.h"

// One native function of the package and its full name.
struct posix_entry {
    const char *name;
    void (*function)(CV *);
};
// Registers the functions with the file name "POSIX".
void posix_register(const posix_entry *entries, size_t count) VESK_LINK(posix_register);
// Registers one function that finds its table entry through the code
// value it is called with (the value's native data).
void posix_register_entry(const char *name, void (*function)(CV *), const void *entry) VESK_LINK(posix_register_entry);

// The bootstrap entry: checks the version and registers every function and
// the POSIX::SigSet and POSIX::Termios classes.
void boot_POSIX(CV *cv) VESK_LINK(boot_POSIX);

// Registration of each area's native functions (called by boot_POSIX).
void posix_register_constants() VESK_LINK(posix_register_constants);
void posix_register_signals() VESK_LINK(posix_register_signals);
void posix_register_libc() VESK_LINK(posix_register_libc);
void posix_register_system() VESK_LINK(posix_register_system);

// Fails with `usage` unless the argument count fits it: one argument per
// parameter in its parentheses, those written "name = default" optional.
void posix_check_usage(const native_args &args, const char *usage) VESK_LINK(posix_check_usage);

// A broken-down time from (sec, min, hour, mday, mon, year[, wday, yday,
// isdst]) starting at argument `first`; missing fields are 0.
struct tm posix_broken_down_time(const native_args &args, I32 first) VESK_LINK(posix_broken_down_time);

// Whether sv is a reference to an object of class_name or of a class that
// inherits from it through @ISA.
bool posix_derived_from(SV *sv, const char *class_name) VESK_LINK(posix_derived_from);
