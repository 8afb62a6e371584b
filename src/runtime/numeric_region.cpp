// Whole arithmetic expressions run as one step (see numeric_region.h).
//
// The program is read off the execution chain from the first op: each leaf
// pushes a subtree, each operator whose children are exactly the two (or
// one) subtrees on top of the list replaces them.  Checking the children
// on the tree makes the ops read a whole subtree that nothing can enter
// but at its first op (an op reached by a branch starts a branching op's
// operand, and no branching op is part of the program), so running the
// program in place of the ops is safe.  The program stands for the bottom
// subtree; an operator that is not numeric ends it.
#include "runtime/numeric_region.h"

#include <cmath>

#include "ops/numeric.h"
#include "runtime/pp.h"
#include "runtime/quicken.h"
#include "runtime/statement_boundary.h"
#include "symbols/gv.h"

namespace {

enum class step_kind : U8 {
    // leaves
    pad,
    constant,
    package,
    element_pad_index,
    element_constant_index,
    ref_element_pad_index,       // $r->[$i], $$r[$i]
    ref_element_constant_index,
    stacked,  // a value an operand outside the program left on the stack
    assigned_element,  // `($k = $a[C])`: the element copied into a pad scalar, then its number
    // operators
    add,
    subtract,
    multiply,
    divide,
    modulo,
    negate,
    square_root,
    lt,
    gt,
    le,
    ge,
    eq,
    ne,
    keep_first,  // after the first leaf of an `op=`: its value takes the result
    drop_stacked,  // before the last step: the stacked operands leave the stack
    increment_pad,  // ++ on a pad scalar holding a plain integer or float
    decrement_pad,
    // the last step of every program: where the result goes
    done_target,         // the root's target (the lexical it was made to store into)
    done_target_unread,  // the same, not pushed: a statement boundary is next
    done_target_integer,  // an integer into the root's target (the root is %)
    done_target_integer_unread,
    done_left,           // the left operand of `op=`, the program's first leaf
    done_left_unread,
    done_truth,          // a comparison's true or false on the stack
    done_and,            // the same, tested at once by the `and` after it
    done_or,             // the same, tested by an `or`
    done_stepped,        // the value ++ or -- stepped
    done_stepped_unread,
    // a statement copying one value (`$a[$i] = $a[$i + 1]`, `my $x = $a[0]`):
    // the value, then where it goes
    source_pad,
    source_element_pad_index,
    source_element_constant_index,
    source_element_computed,  // the index is the float on the stack
    copy_to_pad,
    copy_to_new_pad,  // `my $x = ...`
    copy_to_element_pad_index,
    copy_to_element_constant_index,
};

struct region_step {
    step_kind kind;
    U32 slot;        // pad slot of a scalar or an array; a stacked value's depth
    U32 index_slot;  // pad slot of an element's index
    union {
        NV number;  // a constant's number
        SV *index;  // an element's constant index
        GV *gv;     // a package scalar's glob
    };
};

struct numeric_region {
    run_fn fallback;  // the first op's run function without the program
    OP *root;         // the last op the program stands for
    U32 count;
    bool unread;      // a statement boundary is next: a copy's result is not pushed
    region_step *steps;  // in the same allocation, after the record
};

constexpr unsigned max_steps = 32;
constexpr unsigned max_depth = 12;

// The programs, by o_form (place 0 stays empty); freed places are reused.
// Plain blocks that live as long as the process, so that programs of ops
// still live at exit stay reachable.
numeric_region **regions = nullptr;
U32 regions_used = 1, regions_room = 0;
U32 *free_places = nullptr;
U32 free_count = 0, free_room = 0;

template <class T>
void make_room(T *&block, U32 used, U32 &room) {
    if (used < room) return;
    room = room ? 2 * room : 64;
    block = realloc_array(block, room);
}

U32 keep(numeric_region *r) {
    if (free_count) {
        const U32 place = free_places[--free_count];
        regions[place] = r;
        return place;
    }
    make_room(regions, regions_used, regions_room);
    regions[regions_used] = r;
    return regions_used++;
}

// ---------------------------------------------------------------- running

OP *run_numeric_region();

// `($k = $a[C])` in a program: copies the element into the pad scalar as the
// assignment would and puts the number the scalar then has at `number`;
// the scalar, or null (nothing changed) when the element is missing or no
// plain number, or the scalar takes none.  Out of line, so that the
// arithmetic steps keep their registers.
[[gnu::noinline]] SV *copy_element_to_pad(SV **pad_values, const region_step &s, NV *number) {
    SV **slot = plain_element_slot(pad_values[s.slot], s.index);
    SV *target = pad_values[s.index_slot];
    if (!slot || *slot == target || !copy_plain_number(target, *slot)) return nullptr;
    *number = (target->flags & SVf_NUM) ? SvNVX(target) : static_cast<NV>(SvIVX(target));
    return target;
}

// A statement boundary carrying the program of its statement's expression.
inline bool carries_statement_program(const OP *o) {
    return o->o_type == OP_NEXTSTATE && o->o_run == run_numeric_region;
}

// Runs the program of the running op.  Each step jumps straight to the
// next one's code (the last step is `done`).  Any step finding what it
// cannot compute, before anything was changed, hands the op to its
// fallback, which runs the ops one by one.  A statement boundary carrying
// a program enters its statement first, and when the statement is followed
// by another such boundary, that one runs here too.
OP *run_numeric_region() {
    static const void *const code[] = {
        &&pad, &&constant, &&package, &&element_pad_index, &&element_constant_index, &&ref_element_pad_index,
        &&ref_element_constant_index, &&stacked, &&assigned_element, &&add, &&subtract, &&multiply, &&divide, &&modulo, &&negate,
        &&square_root, &&lt, &&gt, &&le, &&ge, &&eq, &&ne, &&keep_first, &&drop_stacked, &&increment_pad,
        &&decrement_pad, &&done_target, &&done_target_unread, &&done_target_integer, &&done_target_integer_unread,
        &&done_left, &&done_left_unread, &&done_truth, &&done_and, &&done_or, &&done_stepped, &&done_stepped_unread,
        &&source_pad, &&source_element_pad_index, &&source_element_constant_index, &&source_element_computed,
        &&copy_to_pad, &&copy_to_new_pad, &&copy_to_element_pad_index, &&copy_to_element_constant_index,
    };
    static_assert(sizeof code / sizeof *code == static_cast<size_t>(step_kind::copy_to_element_constant_index) + 1);
    NV stack[max_depth];
    OP *statement = op->o_type == OP_NEXTSTATE ? op : nullptr;
next_statement:
    if (statement) begin_statement(statement);
    const numeric_region &r = *regions[op->o_form];
    const region_step *s = r.steps;
    SV **const pad_values = curpad;
    NV *top = stack - 1;
    SV *sv = nullptr, **slot, *first = nullptr, *kept;
    NV index;
    OP *next;
    bool take_other;
#define NEXT_STEP goto *code[static_cast<U8>((++s)->kind)]
    goto *code[static_cast<U8>(s->kind)];
pad:
    sv = pad_values[s->slot];
    if (__builtin_expect((sv->flags & SVf_NUM) != 0, 1)) {
        *++top = SvNVX(sv);
        NEXT_STEP;
    }
    goto leaf;
package:
    sv = GvSV(s->gv);
    goto leaf;
stacked:
    sv = stack_sp[-static_cast<I32>(s->slot)];
    goto leaf;
element_pad_index:
    slot = plain_element_slot(pad_values[s->slot], pad_values[s->index_slot]);
    goto element;
element_constant_index:
    slot = plain_element_slot(pad_values[s->slot], s->index);
    goto element;
ref_element_pad_index:
    slot = plain_ref_element_slot(pad_values[s->slot], pad_values[s->index_slot]);
    goto element;
ref_element_constant_index:
    slot = plain_ref_element_slot(pad_values[s->slot], s->index);
element:
    if (!slot) goto fall_back;
    sv = *slot;
leaf:
    if (!number_if_ready(sv, ++top)) goto fall_back;
    NEXT_STEP;
keep_first:
    first = sv;
    NEXT_STEP;
drop_stacked:
    stack_sp -= s->slot;
    NEXT_STEP;
increment_pad:
    // as ++ steps such a value in place; anything else (a string, magic,
    // the last integer) takes the operator
    first = pad_values[s->slot];
    if ((first->flags & SVf_MAGIC_MASK) || !step_in_place<true>(first)) goto fall_back;
    NEXT_STEP;
decrement_pad:
    first = pad_values[s->slot];
    if ((first->flags & SVf_MAGIC_MASK) || !step_in_place<false>(first)) goto fall_back;
    NEXT_STEP;
constant:
    *++top = s->number;
    NEXT_STEP;
add:
    top[-1] += top[0], --top;
    NEXT_STEP;
subtract:
    top[-1] -= top[0], --top;
    NEXT_STEP;
multiply:
    top[-1] *= top[0], --top;
    NEXT_STEP;
divide:
    if (top[0] == 0.0) goto fall_back;  // the operator reports it
    top[-1] /= top[0], --top;
    NEXT_STEP;
modulo:
    // both operands are taken as integers; within the floats that are exact
    // integers, with a positive divisor and a left operand from 0 up, that
    // is the remainder of their integer parts (the operator does the rest)
    if (!(top[0] >= 1.0 && top[0] < 9007199254740992.0 && top[-1] >= 0.0 && top[-1] < 9007199254740992.0))
        goto fall_back;
    top[-1] = static_cast<NV>(static_cast<UV>(top[-1]) % static_cast<UV>(top[0])), --top;
    NEXT_STEP;
negate:
    *top = -*top;
    NEXT_STEP;
square_root:
    if (*top < 0.0) goto fall_back;  // the operator reports it
    *top = std::sqrt(*top);
    NEXT_STEP;
lt:
    top[-1] = top[-1] < top[0], --top;
    NEXT_STEP;
gt:
    top[-1] = top[-1] > top[0], --top;
    NEXT_STEP;
le:
    top[-1] = top[-1] <= top[0], --top;
    NEXT_STEP;
ge:
    top[-1] = top[-1] >= top[0], --top;
    NEXT_STEP;
eq:
    top[-1] = top[-1] == top[0], --top;
    NEXT_STEP;
ne:
    top[-1] = !(top[-1] == top[0]), --top;  // NaN equals nothing
    NEXT_STEP;
assigned_element:
    // the assignment's result is its target, holding only the element's
    // integer or float; a value that is not a plain number, or a target
    // that does not take one, runs the ops
    if (!(sv = copy_element_to_pad(pad_values, *s, ++top))) goto fall_back;
    NEXT_STEP;
source_pad:
    first = pad_values[s->slot];
    NEXT_STEP;
source_element_pad_index:
    slot = plain_element_slot(pad_values[s->slot], pad_values[s->index_slot]);
    goto source_element;
source_element_constant_index:
    slot = plain_element_slot(pad_values[s->slot], s->index);
    goto source_element;
source_element_computed:
    // an index the element op would take from a float: its integer part
    index = *top--;
    if (!(index >= 0 && index < 2147483648.0) ||
        (pad_values[s->slot]->flags & (SVf_TYPE_MASK | SVf_OTHER_MAGIC)) != SVt_ARRAY)
        goto fall_back;
    slot = existing_element_slot(pad_values[s->slot], static_cast<IV>(index));
source_element:
    if (!slot) goto fall_back;
    first = *slot;
    NEXT_STEP;
#undef NEXT_STEP
copy_to_element_pad_index:
    slot = plain_element_slot(pad_values[s->slot], pad_values[s->index_slot]);
    goto copy_to_element;
copy_to_element_constant_index:
    slot = plain_element_slot(pad_values[s->slot], s->index);
copy_to_element:
    if (!slot) goto fall_back;
    sv = *slot;
    goto copy;
copy_to_new_pad:
    save_clear_pad(static_cast<I32>(s->slot));
copy_to_pad:
    sv = pad_values[s->slot];
copy:
    // as the assignment copies a plain number; anything else goes to it
    if (first == sv || !copy_plain_number(sv, first)) return push_pair_and_run(first, sv, r.root);
    op = r.root;
    if (!r.unread) push_with_room(sv);
    next = r.root->o_next;
    goto finished;
done_target:
done_target_unread:
    sv = pad_values[r.root->o_target];
    goto store;
done_target_integer:
done_target_integer_unread:
    sv = pad_values[r.root->o_target];
    op = r.root;
    set_integer_value(sv, static_cast<IV>(*top));
    if (s->kind == step_kind::done_target_integer) push_with_room(sv);
    next = r.root->o_next;
    goto finished;
done_left:
done_left_unread:
    sv = first;
store:
    op = r.root;
    set_number_value(sv, *top);
    if (s->kind == step_kind::done_target || s->kind == step_kind::done_left) push_with_room(sv);
    next = r.root->o_next;
    goto finished;
done_stepped:
done_stepped_unread:
    op = r.root;
    if (s->kind == step_kind::done_stepped) push_with_room(first);
    next = r.root->o_next;
    goto finished;
done_truth:
    op = r.root;
    push_with_room(*top != 0.0 ? &sv_yes : &sv_no);
    next = r.root->o_next;
    goto finished;
done_and:
    kept = &sv_no;
    take_other = *top != 0.0;
    goto tested;
done_or:
    kept = &sv_yes;
    take_other = *top == 0.0;
tested:
    // the and (or) leaves a false (true) value for its own next op and drops
    // the other to run its other branch
    op = r.root;
    next = r.root->o_next;
    if (take_other) {
        next = logop(next)->o_other;
    } else {
        push_with_room(kept);
        next = next->o_next;
    }
finished:
    if (!statement || !carries_statement_program(next)) return next;
    op = statement = next;
    goto next_statement;
fall_back:
    if (statement) {
        // the statement has begun; its ops run one by one
        op = statement->o_next;
        return op->o_run();
    }
    return r.fallback();
}

// ---------------------------------------------------------------- reading the program

struct subtree {
    const OP *root;
    const OP *entry;  // the first op it runs
    unsigned end;     // steps up to here are its own
    bool leaf;
};

step_kind operator_step(const OP *o) {
    switch (o->o_type) {
    case OP_ADD: return step_kind::add;
    case OP_SUBTRACT: return step_kind::subtract;
    case OP_MULTIPLY: return step_kind::multiply;
    case OP_DIVIDE: return step_kind::divide;
    case OP_MODULO: return step_kind::modulo;
    case OP_NEGATE: return step_kind::negate;
    case OP_SQRT: return step_kind::square_root;
    case OP_LT: return step_kind::lt;
    case OP_GT: return step_kind::gt;
    case OP_LE: return step_kind::le;
    case OP_GE: return step_kind::ge;
    case OP_EQ: return step_kind::eq;
    case OP_NE: return step_kind::ne;
    default: return step_kind::pad;  // not an operator of a program
    }
}

step_kind stepping(const OP *o) {
    switch (o->o_type) {
    case OP_PREINC:
    case OP_I_PREINC: return step_kind::increment_pad;
    case OP_PREDEC:
    case OP_I_PREDEC: return step_kind::decrement_pad;
    default: return step_kind::pad;  // no stepping op
    }
}

bool is_unary(step_kind k) { return k == step_kind::negate || k == step_kind::square_root; }
bool is_comparison(step_kind k) { return k >= step_kind::lt && k <= step_kind::ne; }

class region_reader {
public:
    region_reader(OP *first, bool whole_statement) : first_(first), whole_statement_(whole_statement) {}

    // The program starting at the first op, or null.
    numeric_region *read(run_fn fallback) {
        if (whole_statement_)
            if (const OP *assign = read_copy()) return make_region(fallback, assign);
        count_ = subtrees_ = 0;  // what a partly read copy left
        const OP *o = first_;
        step_kind end = step_kind::done_target;
        const OP *root = nullptr;
        while (o && count_ < max_steps) {
            if (const OP *next = leaf(o)) {
                o = next;
                continue;
            }
            if (const step_kind step = stepping(o); step != step_kind::pad) {
                // ++ or -- of a pad scalar, as a whole statement (elsewhere
                // the ops cost less than a program)
                if (!whole_statement_ || subtrees_ != 1 || count_ != 1 || steps_[0].kind != step_kind::pad ||
                    !takes_top_subtrees(o, 1))
                    break;
                steps_[0].kind = step;
                root = o;
                end = step_kind::done_stepped;
                break;
            }
            const step_kind kind = operator_step(o);
            if (kind == step_kind::pad) break;
            const unsigned operands = is_unary(kind) ? 1 : 2;
            if (!takes_top_subtrees(o, operands) && !(takes_stacked_operand(o, operands) && takes_top_subtrees(o, operands)))
                break;
            const bool assigns = (o->o_flags & OPF_EXTRA_OPERAND) != 0;
            if (assigns && kind == step_kind::modulo) break;  // `%=` stores an integer into its left operand
            if (is_comparison(kind) || assigns) {
                // ends the program, and only as the whole of it
                if (subtrees_ != 2 || (assigns && !(subtree_[0].leaf && subtree_[0].end == 1 &&
                                                    steps_[0].kind != step_kind::constant)))
                    break;
                add_step({kind, 0, 0, {}});
                root = o;
                end = assigns ? step_kind::done_left : truth_end(o->o_next);
                if (assigns) keep_first_leaf();
                break;
            }
            if (!o->o_target) break;
            add_step({kind, 0, 0, {}});
            subtrees_ -= operands;
            subtree_[subtrees_] = {o, subtree_[subtrees_].entry, count_, false};
            ++subtrees_;
            o = o->o_next;
        }
        if (!root) {
            // the bottom subtree, when it computes something
            if (!subtrees_ || subtree_[0].leaf) return nullptr;
            root = subtree_[0].root;
            count_ = subtree_[0].end;
            if (root->o_type == OP_MODULO) end = step_kind::done_target_integer;
        }
        if (!whole_statement_ && !worth_a_program()) return nullptr;
        if (depth_needed() > max_depth) return nullptr;
        if (stacked_) add_step({step_kind::drop_stacked, stacked_, 0, {}});
        steps_[count_] = {unread_if_boundary_next(end, root), 0, 0, {}};
        return make_region(fallback, root);
    }

private:
    // The program of steps_ up to steps_[count_], its last.
    numeric_region *make_region(run_fn fallback, const OP *root) const {
        auto *r = static_cast<numeric_region *>(
            alloc_bytes(sizeof(numeric_region) + (count_ + 1) * sizeof(region_step)));
        r->fallback = fallback;
        r->root = const_cast<OP *>(root);
        r->count = count_;
        r->unread = is_boundary(root->o_next);
        r->steps = reinterpret_cast<region_step *>(r + 1);
        for (unsigned i = 0; i <= count_; ++i) r->steps[i] = steps_[i];
        return r;
    }

    static bool is_boundary(const OP *o) { return o && (o->o_type == OP_NEXTSTATE || o->o_type == OP_UNSTACK); }

    // ------------------------------------------------ a statement copying one value
    // `TARGET = SOURCE;` where the source is a pad scalar or an element of a
    // pad array (with a pad scalar, a constant or `$i + C` / `$i - C` as its
    // index) and the target a pad scalar, a new one, or an element of a pad
    // array with a pad scalar or a constant index.  The assignment op, or
    // null.

    const OP *read_copy() {
        const OP *source = nullptr, *target = nullptr;
        const OP *after = read_copy_source(first_, source);
        if (!after) return nullptr;
        region_step done{step_kind::copy_to_pad, 0, 0, {}};
        const OP *assign = read_copy_target(after, done, target);
        if (!assign || assign->o_type != OP_SASSIGN || (assign->o_private & OPP_TARGET_FIRST) ||
            first_child(assign) != source || source->o_sibling != target || target->o_sibling)
            return nullptr;
        // two pad scalars are what the operand pairs of quicken.cpp copy
        if (steps_[0].kind == step_kind::source_pad && done.kind == step_kind::copy_to_pad) return nullptr;
        steps_[count_] = done;
        return assign;
    }

    // An element fetch's index op as a step field: a pad scalar that only
    // pushes, or a constant.  False for any other.
    static bool index_field(const OP *index_op, region_step &s, step_kind by_pad, step_kind by_constant) {
        if (index_op->o_type == OP_PADSV && pad_scalar_only_pushes(index_op)) {
            s.kind = by_pad;
            s.index_slot = index_op->o_target;
        } else if (index_op->o_type == OP_CONST && static_cast<const op_sv *>(index_op)->o_sv) {
            s.kind = by_constant;
            s.index = static_cast<const op_sv *>(index_op)->o_sv;
        } else {
            return false;
        }
        return true;
    }

    const OP *read_copy_source(const OP *o, const OP *&root) {
        if (o->o_type == OP_PADSV && pad_scalar_only_pushes(o)) {
            add_step({step_kind::source_pad, o->o_target, 0, {}});
            root = o;
            return o->o_next;
        }
        if (o->o_type != OP_PADAV) return nullptr;
        region_step s{step_kind::source_pad, o->o_target, 0, {}};
        if (const OP *index_op = pad_element_index(o)) {
            const OP *element = index_op->o_next;
            if (!element_needs_no_preparation(element) ||
                !index_field(index_op, s, step_kind::source_element_pad_index, step_kind::source_element_constant_index))
                return nullptr;
            add_step(s);
            root = element;
            return element->o_next;
        }
        // `$a[$i + C]`, `$a[$i - C]`: the index computed in floats
        if (!(o->o_flags & OPF_CONTAINER) || (o->o_private & OPP_LOCALIZE)) return nullptr;
        const OP *container = container_op(o);
        const OP *pad = container->o_next;
        const OP *constant = pad ? pad->o_next : nullptr;
        const OP *offset = constant ? constant->o_next : nullptr;
        const OP *element = offset ? offset->o_next : nullptr;
        if (!element || element->o_type != OP_AELEM || !element_needs_no_preparation(element) ||
            (offset->o_type != OP_ADD && offset->o_type != OP_SUBTRACT) || (offset->o_flags & OPF_EXTRA_OPERAND) ||
            first_child(element) != container || container->o_sibling != offset || offset->o_sibling ||
            first_child(offset) != pad || pad->o_sibling != constant || constant->o_sibling)
            return nullptr;
        if (!leaf(pad) || steps_[0].kind != step_kind::pad || !leaf(constant) ||
            steps_[1].kind != step_kind::constant)
            return nullptr;
        subtrees_ = 0;
        add_step({offset->o_type == OP_ADD ? step_kind::add : step_kind::subtract, 0, 0, {}});
        s.kind = step_kind::source_element_computed;
        add_step(s);
        root = element;
        return element->o_next;
    }

    // The target at `o`: its step in `done`, its root op in `root`; the op
    // after it.
    static const OP *read_copy_target(const OP *o, region_step &done, const OP *&root) {
        if (o->o_type == OP_PADSV && (o->o_flags & OPF_LVALUE) &&
            !(o->o_private & (OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH))) {
            done = {(o->o_private & OPP_LOCALIZE) ? step_kind::copy_to_new_pad : step_kind::copy_to_pad, o->o_target,
                    0, {}};
            root = o;
            return o->o_next;
        }
        const OP *index_op = o->o_type == OP_PADAV ? pad_element_index(o) : nullptr;
        if (!index_op) return nullptr;
        const OP *element = index_op->o_next;
        done.slot = o->o_target;
        if (!(element->o_flags & OPF_LVALUE) || !element_needs_no_preparation(element) ||
            !index_field(index_op, done, step_kind::copy_to_element_pad_index, step_kind::copy_to_element_constant_index))
            return nullptr;
        root = element;
        return element->o_next;
    }

    static step_kind truth_end(const OP *test) {
        if (test && test->o_type == OP_AND) return step_kind::done_and;
        if (test && test->o_type == OP_OR) return step_kind::done_or;
        return step_kind::done_truth;
    }

    // A stored result is not pushed when a statement boundary comes next:
    // the boundary would drop it from the stack unread.
    static step_kind unread_if_boundary_next(step_kind end, const OP *root) {
        const OP *next = root->o_next;
        if (!next || (next->o_type != OP_NEXTSTATE && next->o_type != OP_UNSTACK)) return end;
        if (end == step_kind::done_target) return step_kind::done_target_unread;
        if (end == step_kind::done_target_integer) return step_kind::done_target_integer_unread;
        if (end == step_kind::done_left) return step_kind::done_left_unread;
        if (end == step_kind::done_stepped) return step_kind::done_stepped_unread;
        return end;
    }

    // Two plain leaves and one operator are what the operand pairs of
    // quicken.cpp compute directly, at less cost than a program; with a
    // stacked operand (`++$n == 8`) the operator alone costs less.
    bool worth_a_program() const {
        if (count_ != 3) return true;
        auto plain = [](step_kind k) {
            return k == step_kind::pad || k == step_kind::constant || k == step_kind::package || k == step_kind::stacked;
        };
        return !(plain(steps_[0].kind) && plain(steps_[1].kind));
    }

    unsigned depth_needed() const {
        unsigned depth = 0, most = 0;
        for (unsigned i = 0; i < count_; ++i) {
            const step_kind k = steps_[i].kind;
            if (k < step_kind::add) most = std::max(most, ++depth);
            else if (!is_unary(k) && k != step_kind::keep_first) --depth;
        }
        return most;
    }

    // The operator's children are exactly the top `n` subtrees, in order.
    bool takes_top_subtrees(const OP *o, unsigned n) const {
        if (subtrees_ < n) return false;
        const OP *child = first_child(o);
        for (unsigned i = subtrees_ - n; i < subtrees_; ++i, child = child->o_sibling)
            if (child != subtree_[i].root) return false;
        return !child;
    }

    void add_step(region_step s) { steps_[count_++] = s; }

    // The step after the first leaf notes its value (the left operand of
    // `op=`, which the result goes into).
    void keep_first_leaf() {
        for (unsigned i = count_; i > 1; --i) steps_[i] = steps_[i - 1];
        steps_[1] = {step_kind::keep_first, 0, 0, {}};
        ++count_;
    }

    void add_leaf(region_step s, const OP *root, const OP *entry) {
        add_step(s);
        subtree_[subtrees_++] = {root, entry, count_, true};
    }

    // The first op a subtree runs: its leftmost leaf.
    static const OP *entry_of(const OP *o) {
        while (const OP *child = first_child(o)) o = child;
        return o;
    }

    // An operator whose first operand ran before the program, leaving its
    // value on the stack, and whose other operand is the whole program so
    // far (`f($x) * $v->[$i]`, and the `$sum` of `$sum += f($x) * $y`): the
    // value becomes the program's first leaf, read from the stack.
    bool takes_stacked_operand(const OP *o, unsigned operands) {
        if (whole_statement_ || operands != 2 || subtrees_ != 1 || stacked_ == max_stacked) return false;
        const OP *operand = first_child(o);
        if (!operand || operand->o_sibling != subtree_[0].root || operand->o_next != subtree_[0].entry) return false;
        for (unsigned i = count_; i > 0; --i) steps_[i] = steps_[i - 1];
        steps_[0] = {step_kind::stacked, stacked_++, 0, {}};
        ++count_;
        subtree_[0].end += 1;
        subtree_[1] = subtree_[0];
        subtree_[0] = {operand, entry_of(operand), 1, true};
        subtrees_ = 2;
        return true;
    }

    // Reads a leaf at `o`: the op after it, or null when `o` is no leaf.
    const OP *leaf(const OP *o) {
        if (subtrees_ == max_steps) return nullptr;
        switch (o->o_type) {
        case OP_PADSV:
            if (!pad_scalar_only_pushes(o)) return element_leaf(o, ref_element_index(o));
            add_leaf({step_kind::pad, o->o_target, 0, {}}, o, o);
            return o->o_next;
        case OP_CONST: {
            SV *sv = static_cast<const op_sv *>(o)->o_sv;
            region_step s{step_kind::constant, 0, 0, {}};
            if (!sv || !number_if_ready(sv, &s.number)) return nullptr;
            add_leaf(s, o, o);
            return o->o_next;
        }
        case OP_GVSV: {
            if (o->o_private & OPP_LOCALIZE) return nullptr;
            region_step s{step_kind::package, 0, 0, {}};
            s.gv = static_cast<const op_gv *>(o)->o_gv;
            add_leaf(s, o, o);
            return o->o_next;
        }
        case OP_PADAV: return element_leaf(o, pad_element_index(o));
        default: return nullptr;
        }
    }

    // An element of a pad array (`container` is its pad array op) or of
    // the array a pad scalar refers to (its pad scalar op), with a pad
    // scalar or a constant index op.
    const OP *element_leaf(const OP *container, const OP *index_op) {
        if (!index_op) return nullptr;
        const OP *element = index_op->o_next;
        if (!element_needs_no_preparation(element)) return nullptr;
        const bool through_ref = container->o_type == OP_PADSV;
        region_step s{step_kind::element_pad_index, container->o_target, 0, {}};
        if (!index_field(index_op, s, through_ref ? step_kind::ref_element_pad_index : step_kind::element_pad_index,
                         through_ref ? step_kind::ref_element_constant_index : step_kind::element_constant_index))
            return nullptr;
        if (const OP *assign = assigned_to_pad_scalar(element); assign && s.kind == step_kind::element_constant_index) {
            s.kind = step_kind::assigned_element;
            s.index_slot = element->o_next->o_target;
            add_leaf(s, assign, container);
            return assign->o_next;
        }
        add_leaf(s, element, container);
        return element->o_next;
    }

    // The assignment when `element` is the value of `$x = ELEMENT` into a
    // pad scalar that is not introduced there, else null.
    static const OP *assigned_to_pad_scalar(const OP *element) {
        const OP *target = element->o_next;
        if (!target || target->o_type != OP_PADSV || !(target->o_flags & OPF_LVALUE) ||
            (target->o_private & (OPP_LOCALIZE | OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH)))
            return nullptr;
        const OP *assign = target->o_next;
        if (!assign || assign->o_type != OP_SASSIGN || (assign->o_private & OPP_TARGET_FIRST) ||
            first_child(assign) != element || element->o_sibling != target || target->o_sibling)
            return nullptr;
        return assign;
    }

    OP *first_;
    bool whole_statement_;  // the program also stands for the statement boundary before it
    region_step steps_[max_steps + 6];  // room for stacked operands, keep_first, drop_stacked and done
    unsigned count_ = 0;
    subtree subtree_[max_steps];
    unsigned subtrees_ = 0;
    unsigned stacked_ = 0;
    static constexpr unsigned max_stacked = 2;
};

}  // namespace

run_fn numeric_region_form(OP *first, run_fn fallback) {
    if (tainting) return nullptr;  // the operators check their operands' taint
    numeric_region *r = region_reader(first, false).read(fallback);
    if (!r) return nullptr;
    first->o_form = keep(r);
    return run_numeric_region;
}

run_fn statement_region_form(OP *nextstate) {
    OP *first = nextstate->o_next;
    if (tainting || !first) return nullptr;
    numeric_region *r = region_reader(first, true).read(nullptr);
    if (!r) return nullptr;
    nextstate->o_form = keep(r);
    return run_numeric_region;
}

void release_op_form(OP *o) {
    const U32 place = o->o_form;
    o->o_form = 0;
    if (place >= regions_used || !regions[place]) return;
    free_bytes(regions[place]);
    regions[place] = nullptr;
    make_room(free_places, free_count, free_room);
    free_places[free_count++] = place;
}
