// The runtime stacks: argument, mark, scope, temporaries, return and context
// (the save stack is in save.h), and the context record.
#pragma once

#include "compiler/op.h"
#include "driver/interp.h"
#include "base/link.h"
#include "runtime/save.h"

// ---------------------------------------------------------------- argument stack

extern SV **stack_sp VESK_LINK(stack_sp);
extern SV **stack_base VESK_LINK(stack_base);
extern SV **stack_limit VESK_LINK(stack_limit);
extern AV *active_stack VESK_LINK(active_stack);
extern AV *primary_stack VESK_LINK(primary_stack);
extern AV *sorting_stack VESK_LINK(sorting_stack);

// Slow path of extend_stack: grows the active stack, re-pointing stack_sp.
// More room than 32-bit stack offsets can address is out of memory.
SV **grow_stack(SV **sp, IV n) VESK_LINK(grow_stack);
inline void extend_stack(IV n) {
    if (stack_limit - stack_sp < n) stack_sp = grow_stack(stack_sp, n);
}
// Makes `array` the argument stack, recording the fill of the one left.
void switch_stack(AV *array) VESK_LINK(switch_stack);
// An empty array to serve as an argument stack (it holds no counts).
AV *new_argument_stack(I32 slots) VESK_LINK(new_argument_stack);

// A call the running op did not make itself (a tie method, an overloaded
// operator, a destructor, a warning hook) runs on an argument stack of its
// own while this object lives: the op may hold pointers into its stack,
// which the call would move by growing it.  A die caught outside the call
// switches back first (leave_implicit_calls_for), and loop exits and labels
// are not looked for beyond it.
class implicit_call_stack {
  public:
    implicit_call_stack();
    ~implicit_call_stack();
    implicit_call_stack(const implicit_call_stack &) = delete;
    implicit_call_stack &operator=(const implicit_call_stack &) = delete;

  private:
    size_t level_;
};
// The highest context index that belongs to the innermost implicit call's
// caller, or -1 outside any implicit call.
I32 implicit_call_floor() VESK_LINK(implicit_call_floor);
// Before resuming at the context `index`: back to the argument stack of
// each implicit call's caller that context belongs to.
void leave_implicit_calls_for(I32 index) VESK_LINK(leave_implicit_calls_for);

// ---------------------------------------------------------------- mark stack

extern I32 *mark_stack VESK_LINK(mark_stack);
extern I32 *markstack_ptr VESK_LINK(markstack_ptr);
extern I32 *mark_stack_max VESK_LINK(mark_stack_max);
void grow_mark_stack() VESK_LINK(grow_mark_stack);
inline void push_mark() {
    if (++markstack_ptr == mark_stack_max) grow_mark_stack();
    *markstack_ptr = static_cast<I32>(stack_sp - stack_base);
}
inline I32 pop_mark() { return *markstack_ptr--; }
inline I32 top_mark() { return *markstack_ptr; }

// ---------------------------------------------------------------- scope stack

extern I32 *scope_stack VESK_LINK(scope_stack);
extern I32 scope_index VESK_LINK(scope_index);
extern I32 scope_max VESK_LINK(scope_max);
void scope_enter() VESK_LINK(scope_enter);
void grow_scope_stack() VESK_LINK(grow_scope_stack);
// scope_enter in line (the save index is the caller's to give).
inline void open_scope(I32 save_floor) {
    if (scope_index == scope_max) grow_scope_stack();
    scope_stack[scope_index++] = save_floor;
}
// Leaves the innermost scope, undoing what was saved since it opened.
inline void scope_leave() {
    const I32 base = scope_stack[--scope_index];
    if (save_index > base) leave_scope(base);
}

// ---------------------------------------------------------------- temporaries

extern SV **temps_stack VESK_LINK(temps_stack);
extern I32 temps_top VESK_LINK(temps_top);
extern I32 temps_boundary VESK_LINK(temps_boundary);
extern I32 temps_max VESK_LINK(temps_max);
void temps_push(SV *sv) VESK_LINK(temps_push);
// temps_push, in line while the stack has room.
inline void push_temp(SV *sv) {
    if (temps_top + 1 < temps_max)
        temps_stack[++temps_top] = sv;
    else
        temps_push(sv);
}
void temps_free() VESK_LINK(temps_free);
// Frees, of the temporaries above `floor`, those whose release can run no
// code (no destructor, no magic), keeping the others in their order and
// every value among the `count` at `kept`.  A returning sub calls it so
// that what it made dies at the return rather than at the end of the
// caller's statement; with many values to keep it does nothing.
void release_quiet_temps(I32 floor, SV *const *kept, IV count) VESK_LINK(release_quiet_temps);
inline void temps_release_quiet(I32 floor, SV *const *kept, IV count) {
    if (temps_top > floor) release_quiet_temps(floor, kept, count);
}
// Saves temps_boundary on the save stack and starts a new floor at the top.
void save_temps() VESK_LINK(save_temps);

// ---------------------------------------------------------------- return stack

extern OP **return_stack VESK_LINK(return_stack);
extern I32 return_index VESK_LINK(return_index);
extern I32 return_max VESK_LINK(return_max);
void push_return(OP *o) VESK_LINK(push_return);
void grow_return_stack() VESK_LINK(grow_return_stack);
// push_return in line.
inline void push_return_op(OP *o) {
    if (return_index == return_max) grow_return_stack();
    return_stack[return_index++] = o;
}
OP *pop_return() VESK_LINK(pop_return);
// pop_return in line.
inline OP *pop_return_op() { return return_index > 0 ? return_stack[--return_index] : nullptr; }

// ---------------------------------------------------------------- contexts

enum context_type : U32 {
    CXt_NULL = 0,
    CXt_SUB = 1,
    CXt_EVAL = 2,
    CXt_LOOP = 3,
    CXt_SUBST = 4,
    CXt_BLOCK = 5,
};

enum call_want_t : U8 {
    G_SCALAR = 0,
    G_ARRAY = 1,
};

struct context_sub {
    CV *cv;
    GV *gv;
    GV *saved_default_output;
    AV *saved_args_array;
    AV *args_array;
    I32 temps_floor;  // the temporaries floor the call started with
    // A framed call (a named call of a sub with a body) opens no scope and
    // pushes no return entry: the record holds where its save entries begin
    // and the op that follows the call.
    I32 save_floor;
    OP *return_op;
    // The entersub op that made the call, when its target may take a
    // returned number (null for other callers).
    OP *call_op;
    IV saved_depth;  // the code value's recursion depth before this call
    // Arguments a call left on the stack (args_on_stack.h) lie in the
    // `args_below` slots under the record's base, on `args_stack`; the
    // call's results go where they begin.
    AV *args_stack;
    I32 args_below;
    U8 built_args;  // 0: no arguments, 1: they are the call's @_, 2: left on the stack
    U8 framed;
};

struct context_eval {
    I32 saved_eval_mode;
    I32 entry_op_type;
    SV *required_name;
    OP *saved_eval_tree;
    SV *eval_text;
};

struct context_loop {
    char *label;
    I32 iteration_sp;
    OP *redo_op;
    OP *next_op;
    OP *last_op;
    SV **loop_var_slot;
    SV *loop_var_saved;
    AV *loop_list;   // null for a range of integers, which is never built
    I32 loop_index;
    IV range_next;   // a range: the next value and the last one; next > last
    IV range_last;   //   once the range is done
    bool passed_over;  // `EXPR for LIST`: loop exits act on the loops around it
};

// Fields of a running substitution, written and read by the substitution
// operator only.
struct context_subst {
    I32 iterations;
    I32 iteration_limit;
    bool safe_base;
    bool once;
    I32 save_index_at_entry;
    char *original_start;
    SV *destination;
    SV *target;
    char *position;
    char *match_start;
    char *string_end;
    compiled_pattern *pattern;
};

struct CONTEXT {
    U32 type;
    I32 base_sp;
    COP *saved_statement;
    I32 saved_return_index;
    I32 saved_mark_offset;
    I32 saved_scope_index;
    OP *saved_match;
    U8 call_want;
    // call_want of the innermost sub or eval record at or below this one
    // (G_SCALAR with none), so the running code's context needs no search
    U8 sub_want;
    union {
        context_sub sub;
        context_eval eval;
        context_loop loop;
        context_subst subst;
    };
};

extern CONTEXT *context_stack VESK_LINK(context_stack);
extern I32 context_index VESK_LINK(context_index);
extern I32 context_max VESK_LINK(context_max);

CONTEXT *push_context(U32 type, SV **sp, U8 call_want) VESK_LINK(push_context);
void grow_context_stack() VESK_LINK(grow_context_stack);
// What push_context records for every kind, in line: the kind's own
// fields are the caller's to fill.
inline CONTEXT *push_context_record(U32 type, SV **sp, U8 call_want) {
    if (context_index >= context_max) grow_context_stack();
    CONTEXT *cx = &context_stack[++context_index];
    cx->type = type;
    cx->base_sp = static_cast<I32>(sp - stack_base);
    cx->saved_statement = cur_statement;
    cx->saved_mark_offset = static_cast<I32>(markstack_ptr - mark_stack);
    cx->saved_scope_index = scope_index;
    cx->saved_return_index = return_index;
    cx->saved_match = cur_match;
    cx->call_want = call_want;
    cx->sub_want = type == CXt_SUB || type == CXt_EVAL ? call_want
                   : context_index > 0                 ? context_stack[context_index - 1].sub_want
                                                       : static_cast<U8>(G_SCALAR);
    return cx;
}
CONTEXT *pop_context() VESK_LINK(pop_context);
// leave_depth, which ends a sub call's depth, is in runtime/context_pop.h.
I32 find_sub_context(I32 start) VESK_LINK(find_sub_context);
I32 find_eval_context(I32 start) VESK_LINK(find_eval_context);
I32 find_loop(I32 start) VESK_LINK(find_loop);
I32 find_loop_by_label(const char *label) VESK_LINK(find_loop_by_label);
void unwind_contexts(I32 index) VESK_LINK(unwind_contexts);
U8 context_want() VESK_LINK(context_want);

// The context an op runs in: its own when known, else its caller's.
inline U8 op_call_want(const op_base *o) {
    if (o->o_flags & OPF_CTX_KNOWN) return (o->o_flags & OPF_CTX_LIST) ? G_ARRAY : G_SCALAR;
    return context_want();
}

// Creates every stack with its initial size (interpreter construction).
void init_stacks() VESK_LINK(init_stacks);
