// The calling convention shared by the compiled-in extension functions:
// arguments above the popped mark, results stored from the mark upward.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "base/link.h"
#include "runtime/stack.h"
#include "values/sv.h"

// Arguments of a native call: the values above the mark it pops.
struct native_args {
    SV **mark;
    I32 count;
    native_args() : mark(stack_base + pop_mark()), count(static_cast<I32>(stack_sp - mark)) {}
    SV *operator[](I32 n) const { return mark[1 + n]; }
    // Argument n, or null when fewer were passed.
    SV *optional(I32 n) const { return n < count ? mark[1 + n] : nullptr; }
    bool fits(I32 least, I32 most) const { return count >= least && count <= most; }
    void return_nothing() const { stack_sp = mark; }
    void return_one(SV *sv) const {
        stack_sp = mark + 1;
        *stack_sp = sv;
    }
    // Growing the stack re-points stack_sp; the arguments are not read
    // afterwards (the mark would point into the old stack).
    void return_list(std::initializer_list<SV *> results) const {
        stack_sp = mark;
        extend_stack(static_cast<IV>(results.size()));
        for (SV *sv : results) *++stack_sp = sv;
    }
};

// The version check every bootstrap entry makes first: the version passed
// (or $<module>::VERSION) must be the compiled-in "1.00".
void extension_check_version(const native_args &args) VESK_LINK(extension_check_version);

// A native call's integer result: -1 becomes the undefined value, 0 the
// string "0 but true", anything else the number (a new temporary).
SV *extension_status(IV result) VESK_LINK(extension_status);

// A named integer of a module's table of constants.
struct named_constant {
    const char *name;
    IV value;
};

// Registers each constant as a native sub "<package>::<name>" (recorded
// with the file name `file`, with an empty prototype) taking no arguments
// and returning the value;
// or, with `function`, as that native function, which finds its entry as
// the code value's native data.
void register_constant_subs(const char *package, const named_constant *table, size_t count, const char *file,
                            void (*function)(CV *) = nullptr) VESK_LINK(register_constant_subs);
