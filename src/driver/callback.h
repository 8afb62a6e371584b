// Calls from native code into the language: variables and subs by name,
// calls by value, name or method, string evaluation and require.
#pragma once

#include "base/link.h"

enum : I32 {
    CALL_LIST = 1,        // list context (else scalar)
    CALL_DISCARD = 2,     // own scope and temporaries; results dropped
    CALL_EVAL = 4,        // trap fatal errors as eval BLOCK does
    CALL_NOARGS = 8,      // no new @_: the callee sees the current one
    CALL_KEEP_ERROR = 16, // with CALL_EVAL: append errors to $@, keep it
};

SV *get_scalar(const char *name, bool create) VESK_LINK(get_scalar);
AV *get_array(const char *name, bool create) VESK_LINK(get_array);
HV *get_hash(const char *name, bool create) VESK_LINK(get_hash);
CV *get_code(const char *name, bool create) VESK_LINK(get_code);

// Each returns the number of results left above the mark the caller pushed.
I32 call_value(SV *sv, I32 flags) VESK_LINK(call_value);
I32 call_name(const char *name, I32 flags) VESK_LINK(call_name);
I32 call_with_argv(const char *name, I32 flags, char **argv) VESK_LINK(call_with_argv);
I32 call_named_method(const char *name, I32 flags) VESK_LINK(call_named_method);
I32 eval_value(SV *sv, I32 flags) VESK_LINK(eval_value);
void require_name(const char *name) VESK_LINK(require_name);
void magic_name(const char *symbol, const char *name, I32 length) VESK_LINK(magic_name);

// Calls $SIG{__DIE__} or $SIG{__WARN__} with the message unless the hook is
// not a sub or is already running; true when it was called.
bool call_user_diag_hook(SV *hook, const char *message, size_t len) VESK_LINK(call_user_diag_hook);
