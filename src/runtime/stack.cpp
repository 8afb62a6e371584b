// The runtime stacks and the context record.
#include "runtime/stack.h"
#include "runtime/context_pop.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "io/handles.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

// Owns the interpreter's global stacks and moves them to larger blocks as they grow. The argument
// stack is an array value whose base, limit and top are cached in three globals, so the array's
// own fill is stale until grow_stack or switch_stack writes it back. Context records keep offsets
// into the argument and mark stacks rather than addresses, which lets those stacks move under live
// records. init_stacks must run before anything is pushed: the other stacks grow by half their
// current size, and zero would stay zero.
SV **stack_sp = nullptr;
SV **stack_base = nullptr;
SV **stack_limit = nullptr;
AV *active_stack = nullptr;
AV *primary_stack = nullptr;
AV *sorting_stack = nullptr;

I32 *mark_stack = nullptr;
I32 *markstack_ptr = nullptr;
I32 *mark_stack_max = nullptr;

I32 *scope_stack = nullptr;
I32 scope_index = 0;
I32 scope_max = 0;

SV **temps_stack = nullptr;
I32 temps_top = -1;
I32 temps_boundary = -1;
I32 temps_max = 0;

OP **return_stack = nullptr;
I32 return_index = 0;
I32 return_max = 0;

CONTEXT *context_stack = nullptr;
I32 context_index = -1;
I32 context_max = 0;

namespace {

constexpr I32 ARGUMENT_STACK_SLOTS = 128;
constexpr I32 MARK_STACK_SLOTS = 64;
constexpr I32 SCOPE_STACK_SLOTS = 32;
constexpr I32 SAVE_STACK_CELLS = 128;
constexpr I32 TEMPS_STACK_SLOTS = 128;
constexpr I32 RETURN_STACK_SLOTS = 16;
constexpr I32 CONTEXT_STACK_MAX_INDEX = 62;

// Widened to 64 bits so that the multiplication by 3 cannot overflow; 64 gives 96.
inline I32 three_halves(I32 n) { return static_cast<I32>(static_cast<int64_t>(n) * 3 / 2); }

// Loads base, limit and top from the array that is the argument stack.
void load_stack_pointers() {
    xpvav *body = SvAV(active_stack);
    stack_base = body->array;
    stack_limit = stack_base + body->max;
    stack_sp = stack_base + body->fill;
}

}  // namespace

// ---------------------------------------------------------------- argument stack

SV **grow_stack(SV **sp, IV n) {
    // Kept as an offset because av_extend may move the storage that `sp` points into.
    IV top = sp - stack_base;
    if (n < 0 || n > INT32_MAX - ARGUMENT_STACK_SLOTS - top) out_of_memory();
    SvAV(active_stack)->fill = top;  // the extension keeps slots 0..fill
    // The headroom is 128 slots until top / 2 exceeds it: top 1000 and n 10 ask for 1000 + 10 +
    // 500 = 1510.
    av_extend(active_stack, static_cast<I32>(top + n + std::max<IV>(ARGUMENT_STACK_SLOTS, top / 2)));
    load_stack_pointers();
    return stack_base + top;
}

void switch_stack(AV *array) {
    // Pushes move only the cached stack_sp, so the array left behind must be told its fill here;
    // switching back reloads it and resumes at the same top.
    if (active_stack) SvAV(active_stack)->fill = stack_sp - stack_base;
    active_stack = array;
    load_stack_pointers();
}

AV *new_argument_stack(I32 slots) {
    AV *stack = newAV();
    av_set_ownership(stack, 0);  // holds no counts
    av_extend(stack, slots);
    // Slot 0 counts as filled from the start, so a top equal to the base means an empty stack and
    // the first push lands in slot 1.
    SvAV(stack)->fill = 0;
    return stack;
}

// ---------------------------------------------------------------- implicit calls

namespace {

// What one implicit call has to put back. Records above context_floor belong to the call, those at
// or below it to its caller.
struct implicit_frame {
    AV *caller_stack;
    I32 context_floor;
};
std::vector<implicit_frame> implicit_frames;
std::vector<AV *> implicit_stacks;  // one per nesting level, kept for reuse

void leave_innermost_implicit_call() {
    AV *caller = implicit_frames.back().caller_stack;
    implicit_frames.pop_back();
    switch_stack(caller);
}

}  // namespace

// The depth before this call's frame is pushed doubles as its index in the pool: an outermost call
// uses implicit_stacks[0], one nested in it implicit_stacks[1].
implicit_call_stack::implicit_call_stack() : level_(implicit_frames.size()) {
    if (implicit_stacks.size() <= level_) implicit_stacks.push_back(new_argument_stack(ARGUMENT_STACK_SLOTS));
    implicit_frames.push_back({active_stack, context_index});
    AV *own = implicit_stacks[level_];
    // A reused stack still has the fill its last call ended with, which switch_stack would load as
    // the top.
    SvAV(own)->fill = 0;
    switch_stack(own);
}

implicit_call_stack::~implicit_call_stack() {
    // leave_implicit_calls_for may already have removed this frame after a die; popping again
    // would take a frame belonging to an outer call.
    if (implicit_frames.size() > level_) leave_innermost_implicit_call();
}

I32 implicit_call_floor() { return implicit_frames.empty() ? -1 : implicit_frames.back().context_floor; }

// A context at or below a frame's floor existed before that call began, so resuming there ends the
// call. With floors 2 and 5, index 4 leaves only the inner call and index 1 leaves both.
void leave_implicit_calls_for(I32 index) {
    while (!implicit_frames.empty() && index <= implicit_frames.back().context_floor) leave_innermost_implicit_call();
}

// ---------------------------------------------------------------- mark and scope stacks

void grow_mark_stack() {
    // push_mark has already stepped markstack_ptr onto the end of the block and stores through it
    // on return, so the pointer is rebuilt from its offset in the moved block.
    IV at = markstack_ptr - mark_stack;
    I32 size = static_cast<I32>(mark_stack_max - mark_stack);
    I32 new_size = three_halves(size);
    mark_stack = realloc_array<I32>(mark_stack, new_size);
    markstack_ptr = mark_stack + at;
    mark_stack_max = mark_stack + new_size;
}

void scope_enter() { open_scope(save_index); }

void grow_scope_stack() {
    scope_max = three_halves(scope_max);
    scope_stack = realloc_array<I32>(scope_stack, scope_max);
}


// ---------------------------------------------------------------- temporaries

void temps_push(SV *sv) {
    if (++temps_top >= temps_max) {
        // geometric growth: a statement may make millions of temporaries
        temps_max = three_halves(temps_max);
        temps_stack = realloc_array<SV *>(temps_stack, temps_max);
    }
    temps_stack[temps_top] = sv;
}

namespace {

// A statement that left more temporaries than this gives the pages of the
// temporaries stack past this many slots above the remaining ones back:
// the rest of the program need not carry one statement's high water.
constexpr I32 temps_slots_kept_warm = 64 * 1024;

}  // namespace

void temps_free() {
    const I32 high_water = temps_top;
    // temps_top is re-read on every pass: a destructor may push or free more
    while (temps_top > temps_boundary) {
        SV *sv = temps_stack[temps_top];
        // The slot is emptied and the top lowered before the release, so a destructor that pushes
        // temporaries or gets back into temps_free cannot meet this value again.
        temps_stack[temps_top] = nullptr;
        --temps_top;
        if (sv) {
            sv->flags &= ~SVf_MORTAL;
            sv_free(sv);
        }
    }
    // Takes a drop of more than 131072 slots; the lowest 65536 above the remaining top stay as
    // they are.
    if (high_water - temps_top > 2 * temps_slots_kept_warm)
        give_back_pages(temps_stack + temps_top + 1 + temps_slots_kept_warm, temps_stack + high_water + 1);
}

namespace {

// Whether dropping one count of `sv` frees nothing that could run code:
// others still hold it, or it is a plain scalar (one referring only to
// something others hold too).
inline bool drops_quietly(SV *sv) {
    if (sv->refcnt > 1) return true;
    // Compares type codes by order: a type above SVt_STRNUM counts as more than a plain scalar, so
    // the enumeration's order matters here.
    if ((sv->flags & (SVf_MAGIC_MASK | SVf_BLESSED)) || SvTYPE(sv) > SVt_STRNUM) return false;
    // Freeing a reference also drops a count of its referent, which must therefore have another
    // holder.
    return !SvROK(sv) || SvRV(sv)->refcnt > 1;
}

// Each temporary is compared with every kept value, so this bounds the work per temporary.
constexpr IV most_kept_values = 4;

inline bool is_kept(const SV *sv, SV *const *kept, IV count) {
    for (IV i = 0; i < count; ++i)
        if (kept[i] == sv) return true;
    return false;
}

}  // namespace

void release_quiet_temps(I32 floor, SV *const *kept, IV count) {
    if (temps_top <= floor || count > most_kept_values) return;
    // Compacts in place, with `out` trailing `i`. With floor 9 and temporaries in 10, 11 and 12 of
    // which only 11 is released, 12 moves down to slot 11 and the top becomes 11.
    I32 out = floor;
    for (I32 i = floor + 1; i <= temps_top; ++i) {
        SV *sv = temps_stack[i];
        if (!sv) continue;
        if (is_kept(sv, kept, count) || !drops_quietly(sv)) {
            temps_stack[++out] = sv;
            continue;
        }
        sv->flags &= ~SVf_MORTAL;
        // The loop depends on no code running here: temporaries pushed by a destructor would land
        // above temps_top and be lost when the top is set below.
        sv_free(sv);
    }
    temps_top = out;
}

void save_temps() {
    save_int_var(&temps_boundary);
    temps_boundary = temps_top;
}

// ---------------------------------------------------------------- return stack

void push_return(OP *o) { push_return_op(o); }

void grow_return_stack() {
    return_max = three_halves(return_max);
    return_stack = realloc_array<OP *>(return_stack, return_max);
}

OP *pop_return() { return pop_return_op(); }

// ---------------------------------------------------------------- contexts

void grow_context_stack() {
    context_max = three_halves(context_max);
    // context_max is the highest index, hence the extra record: 62 becomes 93, with room for 94.
    // The block may move, so a CONTEXT pointer must not be held across a push.
    context_stack = realloc_array<CONTEXT>(context_stack, context_max + 1);
}

CONTEXT *push_context(U32 type, SV **sp, U8 call_want) {
    CONTEXT *cx = push_context_record(type, sp, call_want);
    // Records are reused without being cleared, so the fields set here would otherwise keep values
    // from an earlier context.
    if (type == CXt_SUB) {
        cx->sub.call_op = nullptr;
        cx->sub.args_below = 0;
        cx->sub.framed = false;
    }
    if (type == CXt_LOOP) {
        cx->loop.label = cur_statement ? cur_statement->st_label : nullptr;
        cx->loop.iteration_sp = cx->base_sp;
        cx->loop.redo_op = cx->loop.next_op = cx->loop.last_op = nullptr;
        cx->loop.loop_var_slot = nullptr;
        cx->loop.loop_var_saved = nullptr;
        cx->loop.loop_list = nullptr;
        cx->loop.loop_index = 0;
        cx->loop.passed_over = false;
    }
    return cx;
}

// push_context does not fill the eval fields, so whoever pushes an eval record must have stored
// both values before it can be popped.
static void restore_eval_context(CONTEXT *cx) {
    eval_mode = cx->eval.saved_eval_mode;
    eval_tree = cx->eval.saved_eval_tree;
}

// Gives back what a popped record of each kind holds.
[[gnu::always_inline]] static inline void release_context(CONTEXT *cx) {
    switch (cx->type) {
    case CXt_SUB: restore_sub_context(cx); break;
    case CXt_EVAL: restore_eval_context(cx); break;
    }
}

CONTEXT *pop_context() {
    CONTEXT *cx = take_context_record();
    release_context(cx);
    return cx;
}

// An eval record ends the search as well as a sub, so callers have to check the type of what they
// get.
I32 find_sub_context(I32 start) {
    for (I32 i = start; i >= 0; --i)
        if (context_stack[i].type == CXt_SUB || context_stack[i].type == CXt_EVAL) return i;
    return -1;
}

I32 find_eval_context(I32 start) {
    for (I32 i = start; i >= 0; --i)
        if (context_stack[i].type == CXt_EVAL) return i;
    return -1;
}

// Warns, under -w, about a non-loop context a loop jump leaves.
static void warn_exiting(const CONTEXT &cx, const char *substitution_word) {
    if (!dowarn) return;
    const char *name = op ? op_names[op->o_type] : "";
    switch (cx.type) {
    case CXt_SUB: warn("Exiting subroutine via %s", name); break;
    case CXt_EVAL: warn("Exiting eval via %s", name); break;
    case CXt_SUBST: warn("Exiting %s via %s", substitution_word, name); break;
    }
}

I32 find_loop(I32 start) {
    // Records at or below the floor belong to the code an implicit call interrupted, and a loop
    // jump must not reach them. Warnings are given during the walk, so they appear even if no loop
    // is found.
    for (I32 i = start; i > implicit_call_floor(); --i) {
        if (context_stack[i].type == CXt_LOOP) {
            if (context_stack[i].loop.passed_over) continue;
            return i;
        }
        warn_exiting(context_stack[i], "substitition");
    }
    return -1;
}

I32 find_loop_by_label(const char *label) {
    for (I32 i = context_index; i > implicit_call_floor(); --i) {
        const CONTEXT &cx = context_stack[i];
        if (cx.type == CXt_LOOP) {
            if (!cx.loop.passed_over && cx.loop.label && strcmp(cx.loop.label, label) == 0) return i;
            continue;
        }
        warn_exiting(cx, "substitution");
    }
    return -1;
}

void unwind_contexts(I32 index) {
    while (context_index > index) {
        // The index drops before the release, so the record is already off the stack while its
        // state is restored.
        release_context(&context_stack[context_index--]);
    }
}

U8 context_want() {
    return context_index >= 0 ? context_stack[context_index].sub_want : static_cast<U8>(G_SCALAR);
}

// ---------------------------------------------------------------- creation

void init_stacks() {
    primary_stack = new_argument_stack(ARGUMENT_STACK_SLOTS);
    active_stack = primary_stack;
    load_stack_pointers();

    mark_stack = alloc_array<I32>(MARK_STACK_SLOTS);
    // push_mark steps before it stores, so the first mark goes into slot 1.
    markstack_ptr = mark_stack;
    mark_stack_max = mark_stack + MARK_STACK_SLOTS;

    scope_max = SCOPE_STACK_SLOTS;
    scope_stack = alloc_array<I32>(scope_max);
    scope_index = 0;

    save_max = SAVE_STACK_CELLS;
    save_stack = alloc_array<save_cell>(save_max);
    save_index = 0;

    return_max = RETURN_STACK_SLOTS;
    return_stack = alloc_array<OP *>(return_max);
    return_index = 0;

    context_max = CONTEXT_STACK_MAX_INDEX;
    context_stack = alloc_array<CONTEXT>(context_max + 1);
    context_index = -1;

    temps_max = TEMPS_STACK_SLOTS;
    temps_stack = alloc_array<SV *>(temps_max);
    temps_top = -1;
    temps_boundary = -1;
}
