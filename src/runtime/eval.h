// Exceptions at run time: finding the innermost eval and the eval forms.
#pragma once

#include "base/link.h"

// Stores the message in $@ (or appends it in the append-errors mode used
// while destructors run), unwinds to the innermost eval and returns the op
// to resume at.  With no eval active the program ends through
// exit_by_error.
OP *unwind_to_eval(const char *message, size_t len) VESK_LINK(unwind_to_eval);

// The number of string evals so far, naming their sources "(eval N)".
extern I32 eval_sequence VESK_LINK(eval_sequence);

// Copies the results of a block that is being left into temporaries where
// they are not temporaries already (list), or leaves one value (scalar).
void copy_results_out(I32 base_sp, U8 call_want, U32 keep_flags, bool void_context)
    VESK_LINK(copy_results_out);

// Removes a required file's %INC entry (its require failed).
void forget_required_file(SV *name) VESK_LINK(forget_required_file);
