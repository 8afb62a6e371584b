// Blocks, loops and jumps: enter/leave, while and foreach loops, last, next,
// redo, goto LABEL and dump, the range operator, xor and &&= / ||=.
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "io/handle_access.h"
#include "magic/mg.h"
#include "runtime/call.h"
#include "runtime/eval.h"
#include "base/stack_room.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"

namespace {

// The context a block-like op runs in: its own, else the innermost one.
U8 block_want() {
    if (op->o_flags & OPF_CTX_KNOWN) return (op->o_flags & OPF_CTX_LIST) ? G_ARRAY : G_SCALAR;
    return context_index >= 0 ? context_stack[context_index].call_want : static_cast<U8>(G_SCALAR);
}

// Loop results go to the slots above iteration_sp, copied.
void place_loop_results(I32 iteration_sp, SV **values_from, U8 want, bool void_context) {
    SV **to = stack_base + iteration_sp;
    if (want == G_ARRAY) {
        for (SV **item = values_from + 1; item <= stack_sp; ++item) *++to = sv_temp_copy(*item);
    } else if (!void_context) {
        SV *result = stack_sp > values_from ? sv_temp_copy(*stack_sp) : &sv_undef;
        *++to = result;
    }
    stack_sp = to;
}

}  // namespace

// ---------------------------------------------------------------- bare blocks

OP *pp_enter() {
    U8 want = block_want();
    scope_enter();
    save_temps();
    push_context(CXt_BLOCK, stack_sp, want);
    return op->o_next;
}

OP *pp_leave() {
    if (op->o_flags & OPF_VARIANT) context_stack[context_index].saved_match = cur_match;
    CONTEXT *cx = pop_context();
    U8 want = block_want();
    OP *match = cx->saved_match;  // copying a tied result may reuse the record
    copy_results_out(cx->base_sp, want, SVf_MORTAL | SVf_PAD_TEMP, op->o_private & OPP_VOID);
    cur_match = match;
    scope_leave();
    return op->o_next;
}

OP *pp_lineseq() { return op->o_next; }
OP *pp_scope() { return op->o_next; }

// ---------------------------------------------------------------- loops

OP *pp_enterloop() {
    U8 want = op_call_want(op);
    scope_enter();
    save_temps();
    scope_enter();
    CONTEXT *cx = push_context(CXt_LOOP, stack_sp, want);
    op_loop *loop = loopop(op);
    cx->loop.redo_op = loop->lp_redo;
    cx->loop.next_op = loop->lp_next;
    cx->loop.last_op = loop->lp_last;
    return op->o_next;
}

// ---------------------------------------------------------------- ranges of values

namespace {

// A plain string (its only valid private form is the string) that does not
// read as a number, or that starts with "0": the list is built by magic
// string increment.
bool counts_as_string(SV *left) {
    U32 ok = left->flags & (SVf_INT_PRIV | SVf_NUM_PRIV | SVf_STR_PRIV);
    if (ok != SVf_STR_PRIV) return false;
    return !looks_numeric(left) || SvPVX(left)[0] == '0';
}

// The integers a numeric range runs through; false for a string range.
bool integer_range_of_values(SV *left, SV *right, IV *from, IV *to) {
    if (SvGMAGICAL(left)) mg_get(left);
    if (SvGMAGICAL(right)) mg_get(right);
    if (counts_as_string(left)) return false;
    *from = SvIV(left);
    *to = SvIV(right);
    return true;
}

// The same, in line when both are integers already with nothing to fetch
// (which is not a string range).
[[gnu::always_inline]] inline bool integer_range(SV *left, SV *right, IV *from, IV *to) {
    constexpr U32 plain_integer = SVf_INT | SVf_GET_MAGIC;
    if ((left->flags & plain_integer) == SVf_INT && (right->flags & plain_integer) == SVf_INT) {
        *from = SvIVX(left);
        *to = SvIVX(right);
        return true;
    }
    return integer_range_of_values(left, right, from, to);
}

void push_string_range(SV *left, SV *right) {
    STRLEN right_len;
    const char *right_text = SvPV(right, &right_len);
    SV *value = sv_2mortal(newSVsv(left));
    for (;;) {
        extend_stack(1);
        push_value(value);
        STRLEN len = SvCUR(value);
        if (len == right_len && memcmp(SvPVX(value), right_text, len) == 0) break;
        SV *next = sv_2mortal(newSVsv(value));
        sv_inc(next);
        U32 ok = next->flags & (SVf_INT_PRIV | SVf_NUM_PRIV | SVf_STR_PRIV);
        if (ok != SVf_STR_PRIV || SvCUR(next) > right_len) break;
        value = next;
    }
}

}  // namespace

// ---------------------------------------------------------------- foreach

namespace {

// A temporary or a constant lives as long as the op using it anyway.
inline bool outlives_op(const SV *sv) { return !sv || (sv->flags & (SVf_MORTAL | SVf_FROZEN)); }

}  // namespace

AV *hold_list_values(SV **first, SV **last) {
    SV **p = first;
    while (p <= last && outlives_op(*p)) ++p;
    if (p > last) return nullptr;
    AV *held = av_borrow_list(static_cast<I32>(last - first + 1), first);
    av_make_owning(held);
    return held;
}

bool list_may_call_back(SV **first, SV **last) {
    for (SV **p = first; p <= last; ++p) {
        if (*p && ((*p)->flags & (SVf_MAGIC_MASK | SVf_OVERLOADED))) return true;
    }
    return false;
}

void hold_list_for_statement(SV **first, SV **last) {
    // an entry on the temporaries stack without the temporary's mark: the
    // count goes when the statement's temporaries do, and nothing may take
    // the value's string as a temporary's
    for (SV **p = first; p <= last; ++p) {
        if (!outlives_op(*p)) push_temp(sv_refcnt_inc(*p));
    }
}

namespace {

// The loop variable's slot holds a count on the value it aliases, so an
// element the body frees (by emptying its array) lives while it is the
// variable.  The count goes when the slot takes the next value.
inline void drop_alias(SV *sv) {
    if (sv->refcnt > 1)
        --sv->refcnt;
    else
        sv_free(sv);
}

// At loop exit, before the slot gets its old value back.
void release_loop_alias(void *slot_address) {
    SV **slot = static_cast<SV **>(slot_address);
    SV *held = *slot;
    *slot = &sv_undef;
    drop_alias(held);
}

// The integer the loop variable takes from a range: the value of the last
// pass is set again when nothing else holds it, else a new value is made.
void set_range_value(SV **slot, IV value) {
    SV *current = *slot;
    if (current->refcnt == 1 && SvTYPE(current) < SVt_MAGICAL && !(current->flags & (SVf_REF | SVf_FROZEN))) {
        set_integer_value(current, value);
        return;
    }
    *slot = newSViv(value);
    drop_alias(current);
}

// A range loop's two operands, above the mark: integers to count through
// (true), or a string range, built on the stack as a list would be.
bool start_range_loop(CONTEXT *cx) {
    SV *right = pop_value();
    SV *left = pop_value();
    IV from, to;
    if (!integer_range(left, right, &from, &to)) {
        push_string_range(left, right);
        temps_boundary = temps_top;  // the list lives as long as the loop
        return false;
    }
    cx->loop.loop_list = nullptr;
    cx->loop.range_next = from;
    cx->loop.range_last = to;
    return true;
}

}  // namespace

OP *pp_enteriter() {
    SV **mark = pop_mark_slot();
    U8 want = op_call_want(op);
    scope_enter();
    save_temps();
    SV **slot;
    if (op->o_target) {
        slot = &curpad[op->o_target];
    } else {
        GV *gv = pop_value();
        slot = &GvSV(gv);
    }
    AV *array = nullptr;
    if (op->o_flags & OPF_EXTRA_OPERAND) {
        array = pop_value();
        save_free_value(sv_refcnt_inc(array));  // the body may free the array
    } else if (!(op->o_flags & OPF_VARIANT)) {
        // the body may free an element before the loop reaches it
        array = hold_list_values(mark + 1, stack_sp);
        if (array) save_free_value(array);
    }
    save_sv_slot(slot);
    save_call_at_exit(release_loop_alias, slot);
    *slot = sv_refcnt_inc(&sv_undef);
    scope_enter();
    CONTEXT *cx = push_context(CXt_LOOP, mark, want);
    op_loop *loop = loopop(op);
    cx->loop.redo_op = loop->lp_redo;
    cx->loop.next_op = loop->lp_next;
    cx->loop.last_op = loop->lp_last;
    cx->loop.iteration_sp = static_cast<I32>(mark - stack_base);
    cx->loop.loop_var_slot = slot;
    cx->loop.loop_var_saved = *slot;
    cx->loop.passed_over = (op->o_private & OPP_ITER_MODIFIER) != 0;
    if (array) {
        cx->loop.loop_list = array;
        cx->loop.loop_index = -1;
    } else if (!(op->o_flags & OPF_VARIANT) || !start_range_loop(cx)) {
        // a string range was built on the stack, which may have moved: the
        // list starts at the offset the mark had
        SvAV(active_stack)->fill = stack_sp - stack_base;
        cx->loop.loop_list = active_stack;
        cx->loop.loop_index = cx->loop.iteration_sp;
    }
    cx->base_sp = static_cast<I32>(stack_sp - stack_base);
    return op->o_next;
}

namespace {

// The end of a turn of pp_iter: true or false for the `and` after it, which
// keeps a false value for its next op (the end of the loop) and drops a
// true one to run its other branch (the body); that test is done here.
inline OP *iteration_result(bool more) {
    OP *test = op->o_next;
    if (!test || test->o_type != OP_AND) {
        push_value(more ? &sv_yes : &sv_no);
        return test;
    }
    if (more) return logop(test)->o_other;
    push_value(&sv_no);
    return test->o_next;
}

}  // namespace

OP *pp_iter() {
    if (context_index < 0 || context_stack[context_index].type != CXt_LOOP) return die_op("panic: pp_iter");
    CONTEXT *cx = &context_stack[context_index];
    extend_stack(1);
    AV *list = cx->loop.loop_list;
    if (!list) {
        IV value = cx->loop.range_next;
        if (value > cx->loop.range_last) return iteration_result(false);
        if (value == cx->loop.range_last) {
            cx->loop.range_next = INT64_MAX;  // done, without counting past the last
            cx->loop.range_last = INT64_MIN;
        } else {
            cx->loop.range_next = value + 1;
        }
        set_range_value(cx->loop.loop_var_slot, value);
        return iteration_result(true);
    }
    bool on_stack = list == active_stack;
    IV last = on_stack ? cx->base_sp : SvAV(list)->fill;
    if (cx->loop.loop_index >= last) return iteration_result(false);
    IV index = ++cx->loop.loop_index;
    SV *element = on_stack ? stack_base[index] : SvAV(list)->array[index];
    if (!element) element = &sv_undef;
    element->flags &= ~SVf_MORTAL;
    SV **slot = cx->loop.loop_var_slot;
    SV *old = *slot;
    *slot = sv_refcnt_inc(element);
    drop_alias(old);
    return iteration_result(true);
}

// Loop results that nobody takes need no copies: the loop is in void
// context, or the next op is a statement boundary (which cuts the stack
// back and frees the temporaries), and making the copies would not be
// seen (no value is magical, so none would be fetched, and none is a
// reference, which a copy would hold on to for a little longer).
static bool loop_results_unused(SV **values_from) {
    if (!(op->o_private & OPP_VOID)) {
        const U16 next = op->o_next ? op->o_next->o_type : U16{OP_NULL};
        if (next != OP_NEXTSTATE && next != OP_UNSTACK) return false;
    }
    for (SV **item = values_from + 1; item <= stack_sp; ++item)
        if ((*item)->flags & (SVf_REF | SVf_MAGIC_MASK)) return false;
    return true;
}

OP *pp_leaveloop() {
    CONTEXT *cx = pop_context();
    SV **values_from = stack_base + cx->base_sp;
    // read before any scope is left, or a copy runs code that reuses the record
    OP *match = cx->saved_match;
    if (loop_results_unused(values_from))
        stack_sp = stack_base + cx->loop.iteration_sp;
    else
        place_loop_results(cx->loop.iteration_sp, values_from, cx->call_want, op->o_private & OPP_VOID);
    cur_match = match;
    scope_leave();
    scope_leave();
    return op->o_next;
}

// ---------------------------------------------------------------- last, next, redo

namespace {

// Finds the loop a control op names; reports the failure through die_op.
I32 target_loop(const char *word, OP **failure) {
    *failure = nullptr;
    I32 index;
    if (op->o_flags & OPF_VARIANT) {
        index = find_loop(context_index);
        if (index < 0) *failure = die_op("Can't \"%s\" outside a block", word);
    } else {
        const char *label = pvop(op)->o_pv;
        index = find_loop_by_label(label);
        if (index < 0) *failure = die_op("Label not found for \"%s %s\"", word, label);
    }
    return index;
}

// next and redo: back to the start of the loop's iteration.
void restart_iteration(I32 index) {
    if (index < context_index) unwind_contexts(index);
    CONTEXT *cx = &context_stack[context_index];
    stack_sp = stack_base + cx->base_sp;
    markstack_ptr = mark_stack + cx->saved_mark_offset;
    scope_index = cx->saved_scope_index;
    return_index = cx->saved_return_index;
    I32 floor = scope_stack[scope_index - 1];
    if (save_index > floor) leave_scope(floor);
}

}  // namespace

OP *pp_last() {
    OP *failure;
    I32 index = target_loop("last", &failure);
    if (failure) return failure;
    SV **values_from = stack_base + (context_index >= 0 ? context_stack[context_index].base_sp : 0);
    if (index < context_index) unwind_contexts(index);
    CONTEXT *cx = &context_stack[context_index];
    if (cx->type != CXt_LOOP) return die_op("panic: last");
    // the loop-kind context of a sort comparison has nowhere to go
    if (!cx->loop.last_op) return die_op("Can't \"last\" outside a loop block");
    OP *next = cx->loop.last_op->o_next;
    // a destructor run by scope_leave may reuse the record: keep what is needed
    I32 iteration_sp = cx->loop.iteration_sp;
    U8 want = cx->call_want;
    OP *saved_match = cx->saved_match;
    pop_context();
    scope_leave();
    place_loop_results(iteration_sp, values_from, want, false);
    cur_match = saved_match;
    scope_leave();
    return next;
}

OP *pp_next() {
    OP *failure;
    I32 index = target_loop("next", &failure);
    if (failure) return failure;
    if (!context_stack[index].loop.next_op) return die_op("Can't \"next\" outside a loop block");
    restart_iteration(index);
    return context_stack[context_index].loop.next_op;
}

OP *pp_redo() {
    OP *failure;
    I32 index = target_loop("redo", &failure);
    if (failure) return failure;
    if (!context_stack[index].loop.redo_op) return die_op("Can't \"redo\" outside a loop block");
    restart_iteration(index);
    return context_stack[context_index].loop.redo_op;
}

// ---------------------------------------------------------------- goto LABEL and dump

namespace {

constexpr size_t MAX_ENTRY_OPS = 64;

bool is_statement(const OP *o) { return o->o_type == OP_NEXTSTATE || o->o_type == OP_DBSTATE; }
bool is_block_exit(const OP *o) {
    return o->o_type == OP_LEAVE || o->o_type == OP_SCOPE || o->o_type == OP_LEAVELOOP || o->o_type == OP_LEAVETRY;
}

// Depth-first search of one tree for a statement with `label`, collecting
// the entry ops of the blocks on the way down.
OP *find_label(OP *o, const char *label, std::vector<OP *> &entries, OP *skip) {
    if (!(o->o_flags & OPF_CHILDREN)) return nullptr;
    // an expression nested deeper than the machine stack allows to search
    if (machine_stack_low()) croak("Can't find label %s: program nested too deeply", label);
    if (is_block_exit(o)) {
        if (entries.size() >= MAX_ENTRY_OPS) croak("Can't find label %s: blocks nested too deeply", label);
        entries.push_back(unop(o)->o_first);
    }
    for (OP *kid = unop(o)->o_first; kid; kid = kid->o_sibling)
        if (is_statement(kid) && stmtop(kid)->st_label && strcmp(stmtop(kid)->st_label, label) == 0) return kid;
    size_t depth = entries.size();
    for (OP *kid = unop(o)->o_first; kid; kid = kid->o_sibling) {
        if (kid == skip) continue;
        if (is_statement(kid)) {
            if (entries.size() > depth && is_statement(entries.back())) entries.back() = kid;
            else {
                if (entries.size() >= MAX_ENTRY_OPS) croak("Can't find label %s: blocks nested too deeply", label);
                entries.push_back(kid);
            }
            continue;
        }
        if (OP *found = find_label(kid, label, entries, skip)) return found;
        entries.resize(depth);
    }
    return nullptr;
}

// The tree a context executes, for the label search.
OP *tree_of_context(I32 index, OP **failure) {
    *failure = nullptr;
    const CONTEXT &cx = context_stack[index];
    switch (cx.type) {
    case CXt_SUB: return cx.sub.cv ? SvCV(cx.sub.cv)->root : nullptr;
    case CXt_EVAL: return eval_tree;
    case CXt_SUBST: return nullptr;
    case CXt_LOOP:
    case CXt_BLOCK:
        if (index == 0 && cx.type == CXt_BLOCK) return main_tree;
        return cx.saved_statement ? cx.saved_statement->o_sibling : nullptr;
    default:
        if (index == 0) return main_tree;
        *failure = die_op("panic: goto");
        return nullptr;
    }
}

void dump_process() {
    fflush(nullptr);
    kill(getpid(), SIGABRT);
}

}  // namespace

static OP *goto_label(bool is_dump) {
    const char *label = nullptr;
    if (op->o_flags & OPF_EXTRA_OPERAND) label = SvPV_nolen(pop_value());
    else if (!(op->o_flags & OPF_VARIANT)) label = pvop(op)->o_pv;
    if (!label) {
        if (!is_dump) return die_op("goto must have label");
        dump_process();
        return nullptr;
    }
    if (!*label) return nullptr;
    std::vector<OP *> entries;
    OP *found = nullptr;
    I32 index = context_index;
    OP *searched = nullptr;
    // an implicit call (a tie method, a destructor) is not left by goto
    const I32 floor = implicit_call_floor();
    for (; index > floor && !found; --index) {
        OP *failure;
        OP *tree = tree_of_context(index, &failure);
        if (failure) return failure;
        if (!tree) continue;
        entries.clear();
        found = find_label(tree, label, entries, searched);
        searched = tree;
        if (found) break;
    }
    if (!found && context_index < 0 && main_tree) {
        entries.clear();
        found = find_label(main_tree, label, entries, nullptr);
        index = -1;
    }
    if (!found) return die_op("Can't find label %s", label);
    // a running sort's comparison cannot be left by a jump (as by last);
    // a label inside the comparison itself is reached without unwinding
    if (sort_context_index >= 0 && index <= sort_context_index) {
        entries.clear();
        found = sort_tree ? find_label(sort_tree, label, entries, nullptr) : nullptr;
        if (!found) return die_op("Can't \"goto\" outside a loop block");
        index = context_index;
    }
    if (index < context_index) {
        I32 target = index < 0 ? 0 : index;
        unwind_contexts(target);
        CONTEXT *cx = &context_stack[context_index];
        stack_sp = stack_base + cx->base_sp;
        markstack_ptr = mark_stack + cx->saved_mark_offset;
        // undo down to the first scope opened after the context was pushed
        bool inner_scope_opened = scope_index > cx->saved_scope_index;
        scope_index = cx->saved_scope_index;
        return_index = cx->saved_return_index;
        if (inner_scope_opened) {
            I32 floor = scope_stack[scope_index];
            if (save_index > floor) leave_scope(floor);
        }
    }
    // enter the blocks being jumped into; a foreach cannot be entered
    // without its list
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i]->o_type == OP_ENTERITER) return die_op("Can't \"goto\" into the middle of a foreach loop");
    OP *saved = op;
    for (size_t i = 1; i < entries.size(); ++i) {
        op = entries[i];
        op->o_run();
    }
    op = saved;
    if (is_dump) {
        restartop = found;
        dump_process();
        restartop = nullptr;
    }
    if (active_stack == signal_stack && signal_stack) {
        restartop = found;
        jump_to_top_env(3);
    }
    return found;
}

OP *pp_dump() { return goto_label(true); }

// goto &sub is handled with the calls; this is the label form.
OP *pp_goto() {
    if ((op->o_flags & OPF_EXTRA_OPERAND) && SvROK(*stack_sp) && SvTYPE(SvRV(*stack_sp)) == SVt_CODE)
        return goto_sub();
    return goto_label(false);
}

// ---------------------------------------------------------------- range

namespace {

op_cond *range_of(OP *o) { return condop(unop(o)->o_first); }

bool equals_last_read_line(SV *sv) {
    IO *io = last_read_handle();
    return io && SvIV(sv) == SvIO(io)->lines;
}

}  // namespace

OP *pp_range() {
    if (op_in_list_context()) return condop(op)->o_true;
    SV *state = op_target();
    return SvTRUE(state) ? condop(op)->o_false : condop(op)->o_true;
}

OP *pp_flip() {
    op_cond *range = range_of(op);
    if (op_in_list_context()) return range->o_false;
    SV *left = *stack_sp;
    SV *result = op_target();
    bool on = (op->o_private & OPP_FLIP_LINE) ? equals_last_read_line(left) : SvTRUE(left);
    if (!on) {
        sv_setpvn(result, "", 0);
        *stack_sp = result;
        return op->o_next;
    }
    sv_setiv(curpad[range->o_target], 1);
    if (op->o_flags & OPF_VARIANT) {
        sv_setiv(result, 1);
        *stack_sp = result;
        return op->o_next;
    }
    sv_setiv(result, 0);
    --stack_sp;
    return range->o_false;
}

namespace {

// Read-only integers standing for the indices of a range that is a whole
// array slice's subscript (`@a[0 .. $k]`): the slice only reads them, so the
// range need not make a new value for each.
constexpr IV shared_index_count = 1024;
IV shared_index_cells[shared_index_count];
SV shared_index_values[shared_index_count];

// The values, made the first time a range needs them.
SV *shared_indices() {
    if (!shared_index_values[0].body) {
        for (IV i = 0; i < shared_index_count; ++i) {
            SV *sv = &shared_index_values[i];
            shared_index_cells[i] = i;
            sv->body = reinterpret_cast<char *>(&shared_index_cells[i]) - SV_INT_BIAS;
            sv->refcnt = 1;  // never counted in or out: nothing but the slice sees it
            sv->flags = U32{SVt_INT} | SVf_INT | SVf_INT_PRIV | SVf_FROZEN;
        }
    }
    return shared_index_values;
}

// The op that runs after `o`, past any null ops.
const OP *next_live_op(const OP *o) {
    const OP *next = o->o_next;
    while (next && next->o_type == OP_NULL) next = next->o_next;
    return next;
}

// Whether the range's values go straight into an array slice as its whole
// subscript list (the array op comes next, then the slice).
bool feeds_array_slice(const OP *flop) {
    const OP *array = next_live_op(flop);
    if (!array) return false;
    if (array->o_type == OP_PADAV) return array->o_next && array->o_next->o_type == OP_ASLICE;
    if (array->o_type != OP_GV || !array->o_next || array->o_next->o_type != OP_RV2AV) return false;
    const OP *slice = array->o_next->o_next;
    return slice && slice->o_type == OP_ASLICE;
}

}  // namespace

OP *pp_flop() {
    if (op_in_list_context()) {
        SV *right = pop_value();
        SV *left = pop_value();
        IV from, to;
        if (!integer_range(left, right, &from, &to)) {
            push_string_range(left, right);
            return op->o_next;
        }
        if (from <= to) {
            // counted in unsigned arithmetic: the span of two integers may
            // not fit in one; more than the stack can address is more
            // than memory can hold
            UV span = static_cast<UV>(to) - static_cast<UV>(from);
            if (span >= static_cast<UV>(INT32_MAX)) out_of_memory();
            extend_stack(static_cast<IV>(span) + 1);
            if (from >= 0 && to < shared_index_count && feeds_array_slice(op)) {
                SV *const indices = shared_indices();
                SV **sp = stack_sp;
                for (IV i = from; i <= to; ++i) *++sp = &indices[i];
                stack_sp = sp;
                return op->o_next;
            }
            for (IV i = from;; ++i) {
                push_value(new_temp(newSViv(i)));
                if (i == to) break;
            }
        }
        return op->o_next;
    }
    SV *right = *stack_sp;
    // the flip's result value is the sequence counter
    OP *flip = unop(op)->o_first;
    SV *result = curpad[flip->o_target];
    sv_inc(result);
    bool off = (op->o_private & OPP_FLOP_LINE) ? equals_last_read_line(right) : SvTRUE(right);
    if (off) {
        sv_setiv(curpad[range_of(flip)->o_target], 0);
        sv_catpvn(result, "E0", 2);
    }
    *stack_sp = result;
    return op->o_next;
}

// ---------------------------------------------------------------- logical

OP *pp_xor() {
    SV *right = pop_value();
    SV *left = *stack_sp;
    *stack_sp = (SvTRUE(left) != SvTRUE(right)) ? &sv_yes : &sv_no;
    return op->o_next;
}

OP *pp_andassign() { return SvTRUE(*stack_sp) ? logop(op)->o_other : op->o_next; }
OP *pp_orassign() { return SvTRUE(*stack_sp) ? op->o_next : logop(op)->o_other; }
OP *pp_defined_or_assign() { return value_is_defined(*stack_sp) ? op->o_next : logop(op)->o_other; }
