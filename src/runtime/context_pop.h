// Popping a context record in line, for the paths every call takes.
#pragma once

#include "io/handles.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

// Pops the innermost record and restores what every kind saved.
[[gnu::always_inline]] inline CONTEXT *take_context_record() {
    CONTEXT *cx = &context_stack[context_index--];
    cur_statement = cx->saved_statement;
    markstack_ptr = mark_stack + cx->saved_mark_offset;
    scope_index = cx->saved_scope_index;
    return_index = cx->saved_return_index;
    return cx;
}

// What popping a sub context restores beyond the common part.
[[gnu::always_inline]] inline void restore_sub_context(CONTEXT *cx) {
    if (cx->sub.built_args) {
        AV *&args = GvAV(underscore_glob);
        AV *own = args;
        args = cx->sub.saved_args_array;
        // the pad still holds the call's own @_: usually only a count goes
        if (own && own->refcnt > 1 && !sv_is_immortal(own))
            --own->refcnt;
        else
            sv_free(own);
    }
    if (GV *saved = cx->sub.saved_default_output) {
        // a format's context: the handle that was selected before it ran
        cx->sub.saved_default_output = nullptr;
        GV *current = default_output;
        default_output = saved;
        sv_free(current);
    }
    if (CV *cv = cx->sub.cv) leave_depth(cv, cx->sub.saved_depth);
}

// pop_context for a record known to be a sub's.
[[gnu::always_inline]] inline CONTEXT *pop_sub_context() {
    CONTEXT *cx = take_context_record();
    restore_sub_context(cx);
    return cx;
}
