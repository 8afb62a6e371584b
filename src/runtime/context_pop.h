// Popping a context record and undoing what a call saved, in line, for the
// paths every call takes.
#pragma once

#include "io/handles.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

// Undoes a sub frame entry whose cells start at `cells`.
inline void restore_sub_frame(const save_cell *cells) {
    curpad = static_cast<SV **>(cells[1].ptr);
    temps_boundary = cells[0].i32;
}
// The usual undo of a clearing entry: a plain scalar nothing else holds
// loses its value in place, as does a plain reference to a value others
// hold too (which loses a count, as sv_unref gives it).  False for any
// other value.
inline bool clear_plain_pad_scalar(SV *sv) {
    constexpr U32 not_plain = SVf_FROZEN | SVf_REF | SVf_OFFSET | SVf_MAGIC_MASK;
    const U32 type = SvTYPE(sv);
    if (sv->refcnt > 1) return false;
    if (!(sv->flags & not_plain) && type != SVt_EMPTY && type < SVt_MAGICAL) {
        sv->flags &= ~(SVf_PUBLIC_OK | SVf_PRIVATE_OK);
        return true;
    }
    if ((sv->flags & (not_plain | SVf_OVERLOADED | SVf_PRIVATE_OK)) != SVf_REF || type != SVt_REF) return false;
    SV *referent = SvRV(sv);
    if (!referent || referent->refcnt <= 1 || sv_is_immortal(referent)) return false;
    --referent->refcnt;
    SvRV(sv) = nullptr;
    sv->flags &= ~(SVf_PUBLIC_OK | SVf_REF);
    return true;
}
// Leaves the save entries above `base` that a sub call leaves (its frame,
// the clearing of plain lexicals) in line and the rest through leave_scope.
inline void leave_call_entries(I32 base) {
    while (save_index > base) {
        const save_cell *top = &save_stack[save_index - 1];
        if (top->i32 == SAVEt_CLEAR_PAD && clear_plain_pad_scalar(curpad[top[-1].iv])) {
            save_index -= 2;
        } else if (top->i32 == SAVEt_SUB_FRAME) {
            save_index -= 3;
            restore_sub_frame(top - 2);
        } else {
            leave_scope(base);
            return;
        }
    }
}

// Pushes a sub frame entry in line.
inline void push_sub_frame() {
    if (save_index + 3 > save_max) save_reserve(3);
    save_cell *cells = save_stack + save_index;
    cells[0].i32 = temps_boundary;
    cells[1].ptr = curpad;
    cells[2].i32 = SAVEt_SUB_FRAME;
    save_index += 3;
    temps_boundary = temps_top;
}

// Leaves what a popped sub record's call saved (its own scope, or for a
// framed call the entries above its floor) and gives the op to go on with.
// The record is read first: a destructor run meanwhile may reuse it.
inline OP *leave_call(const CONTEXT *cx) {
    if (cx->sub.framed) {
        OP *next = cx->sub.return_op;
        leave_call_entries(cx->sub.save_floor);
        return next;
    }
    leave_call_entries(scope_stack[--scope_index]);
    return pop_return_op();
}

// Pops the innermost record and restores what every kind saved.
[[gnu::always_inline]] inline CONTEXT *take_context_record() {
    CONTEXT *cx = &context_stack[context_index--];
    cur_statement = cx->saved_statement;
    markstack_ptr = mark_stack + cx->saved_mark_offset;
    scope_index = cx->saved_scope_index;
    return_index = cx->saved_return_index;
    return cx;
}

// A sub call ends: the sub's depth goes back to `saved_depth`, and the
// outermost call gives back the count it took on the sub.
inline void leave_depth(CV *cv, IV saved_depth) {
    SvCV(cv)->depth = saved_depth;
    if (saved_depth != 0) return;
    // The scope of the call, left after its context, still clears lexicals
    // in this sub's pads: a sub redefined while it ran must outlive that.
    if (cv->refcnt > 1)
        --cv->refcnt;
    else
        sv_2mortal(cv);
}

// What popping a sub context restores beyond the common part.
[[gnu::always_inline]] inline void restore_sub_context(CONTEXT *cx) {
    if (cx->sub.built_args == 1) {
        AV *&args = GvAV(underscore_glob);
        AV *own = args;
        args = cx->sub.saved_args_array;
        // the pad still holds the call's own @_: usually only a count goes
        if (own && own->refcnt > 1 && (own == cx->sub.args_array || !sv_is_immortal(own)))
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

// Where a popped sub record's results go: its base, or below the arguments
// the call left on the stack.
inline I32 sub_results_base(const CONTEXT *cx) { return cx->base_sp - cx->sub.args_below; }
// The same for a sub's or an eval's record.
inline I32 results_base(const CONTEXT *cx) { return cx->type == CXt_SUB ? sub_results_base(cx) : cx->base_sp; }

// pop_context for a record known to be a sub's.
[[gnu::always_inline]] inline CONTEXT *pop_sub_context() {
    CONTEXT *cx = take_context_record();
    restore_sub_context(cx);
    return cx;
}
