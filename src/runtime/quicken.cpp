// Run-time specialisation of the ops that only push a value (see
// quicken.h).
//
// A combined form is chosen only where the tree guarantees that the ops it
// stands for run one after another with nothing else able to start in
// between: the operand ops are the consumer's direct children, leaves, in
// execution order, and the consumer is an operator that never branches
// into its operands.  Only the first op of such a run can be reached from
// elsewhere (a branch joining before it), and that is the op that carries
// the combined form.
#include "runtime/quicken.h"

#include <utility>

#include "ops/numeric.h"
#include "runtime/bind_args.h"
#include "runtime/numeric_region.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"

namespace {

// ---------------------------------------------------------------- operand ops

enum class operand_kind { none, pad, constant, package, glob };

operand_kind kind_of(const OP *o) {
    switch (o->o_type) {
    case OP_PADSV: return pad_scalar_only_pushes(o) ? operand_kind::pad : operand_kind::none;
    case OP_CONST: return operand_kind::constant;
    case OP_GVSV: return (o->o_private & OPP_LOCALIZE) ? operand_kind::none : operand_kind::package;
    case OP_GV: return operand_kind::glob;
    default: return operand_kind::none;
    }
}

// What the operand op would push.
template <operand_kind Kind>
inline SV *operand_value(const OP *o) {
    if constexpr (Kind == operand_kind::pad) return curpad[o->o_target];
    else if constexpr (Kind == operand_kind::constant) return static_cast<const op_sv *>(o)->o_sv;
    else if constexpr (Kind == operand_kind::package) return GvSV(static_cast<const op_gv *>(o)->o_gv);
    else return static_cast<const op_gv *>(o)->o_gv;
}

// ---------------------------------------------------------------- consumers

// Operators taking exactly two scalars that use their operands only as
// values on the stack: none of them starts a branch.
bool takes_two_scalars(U16 type) {
    switch (type) {
    case OP_SASSIGN:
    case OP_AELEM:
    case OP_HELEM:
    case OP_POW:
    case OP_CONCAT:
    case OP_LEFT_SHIFT:
    case OP_RIGHT_SHIFT:
    case OP_BIT_AND:
    case OP_BIT_XOR:
    case OP_BIT_OR:
        return true;
    default:
        // the arithmetic operators and the comparisons, with their integer twins
        return (type >= OP_MULTIPLY && type <= OP_I_MODULO) || (type >= OP_ADD && type <= OP_I_SUBTRACT) ||
               (type >= OP_LT && type <= OP_SCMP);
    }
}

using ::first_child;

// `consumer` has exactly the children `a` then `b`, run in that order just
// before it.
bool runs_pair(const OP *consumer, const OP *a, const OP *b) {
    return takes_two_scalars(consumer->o_type) && first_child(consumer) == a && a->o_sibling == b &&
           !b->o_sibling && a->o_next == b && b->o_next == consumer;
}

// The ops that get a combined form may chain into their next op; an op
// chains only into one that does not chain further (a statement boundary
// into one that chains at most once more), so the calls nest at most three
// deep where the compiler does not turn them into jumps.
bool may_chain(U16 type) {
    switch (type) {
    case OP_PADSV:
    case OP_PADAV:
    case OP_CONST:
    case OP_GVSV:
    case OP_GV:
    case OP_PUSHMARK:
    case OP_NEXTSTATE:
        return true;
    default:
        return false;
    }
}

bool chains_into(const OP *o, const OP *next) {
    if (!next || next->o_type == OP_NEXTSTATE) return false;
    return o->o_type == OP_NEXTSTATE || !may_chain(next->o_type);
}

// ---------------------------------------------------------------- combined forms

// The operand op, then the op after it.
template <operand_kind Kind>
OP *run_last_operand() {
    OP *consumer = op->o_next;
    SV *value = operand_value<Kind>(op);
    push_with_room(value);
    op = consumer;
    return consumer->o_run();
}

// Two operand ops, then their consumer.
template <operand_kind First, operand_kind Second>
OP *run_operand_pair() {
    const OP *second = op->o_next;
    OP *consumer = second->o_next;
    return push_pair_and_run(operand_value<First>(op), operand_value<Second>(second), consumer);
}

template <operand_kind First>
run_fn pair_form(operand_kind second) {
    switch (second) {
    case operand_kind::pad: return run_operand_pair<First, operand_kind::pad>;
    case operand_kind::constant: return run_operand_pair<First, operand_kind::constant>;
    case operand_kind::package: return run_operand_pair<First, operand_kind::package>;
    default: return nullptr;
    }
}

run_fn pair_form(operand_kind first, operand_kind second) {
    if (second == operand_kind::glob) return nullptr;
    switch (first) {
    case operand_kind::pad: return pair_form<operand_kind::pad>(second);
    case operand_kind::constant: return pair_form<operand_kind::constant>(second);
    case operand_kind::package: return pair_form<operand_kind::package>(second);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- numbers of two operands
// An arithmetic operator or a comparison whose two operands are
// operand ops computes at once when both values give their numbers without
// the general conversion: a float, the integer of a read-only value, or
// the integer of a variable whose body has room for the float it caches
// (none of them warns or can be overloaded).  Other values, and every
// value while taint checks are on, go through the operator as before.

enum class number_op { none, add, subtract, multiply, lt, gt, le, ge, eq, ne, i_lt, i_gt, i_le, i_ge, i_eq, i_ne };

constexpr bool compares_integers(number_op kind) { return kind >= number_op::i_lt; }

number_op number_op_of(const OP *consumer) {
    if (consumer->o_flags & OPF_EXTRA_OPERAND) return number_op::none;  // the `op=` forms
    switch (consumer->o_type) {
    case OP_ADD: return number_op::add;
    case OP_SUBTRACT: return number_op::subtract;
    case OP_MULTIPLY: return number_op::multiply;
    case OP_LT: return number_op::lt;
    case OP_GT: return number_op::gt;
    case OP_LE: return number_op::le;
    case OP_GE: return number_op::ge;
    case OP_EQ: return number_op::eq;
    case OP_NE: return number_op::ne;
    case OP_I_LT: return number_op::i_lt;
    case OP_I_GT: return number_op::i_gt;
    case OP_I_LE: return number_op::i_le;
    case OP_I_GE: return number_op::i_ge;
    case OP_I_EQ: return number_op::i_eq;
    case OP_I_NE: return number_op::i_ne;
    default: return number_op::none;
    }
}

// The integer of `sv` when it has one ready (what the integer operators read).
[[gnu::always_inline]] inline bool integer_as_is(SV *sv, IV *i) {
    if (!(sv->flags & SVf_INT)) return false;
    *i = SvIVX(sv);
    return true;
}

// Whether comparison `Kind` holds, on floats or on integers alike (NaN
// equals nothing).
template <number_op Kind, class T>
constexpr bool comparison_holds(T l, T r) {
    switch (Kind) {
    case number_op::lt:
    case number_op::i_lt: return l < r;
    case number_op::gt:
    case number_op::i_gt: return l > r;
    case number_op::le:
    case number_op::i_le: return l <= r;
    case number_op::ge:
    case number_op::i_ge: return l >= r;
    case number_op::eq:
    case number_op::i_eq: return l == r;
    default: return !(l == r);
    }
}

constexpr bool is_arithmetic(number_op kind) {
    return kind == number_op::add || kind == number_op::subtract || kind == number_op::multiply;
}

// Runs the consumer on the two numbers: an arithmetic result goes into its
// target, a comparison leaves true or false.  With `Tested`, the op after
// the comparison is an `and`, which keeps a false value for its next op and
// drops a true one to run its other branch: that is done here at once.
template <number_op Kind, bool Tested, class T>
inline OP *finish_number_op(T l, T r) {
    if constexpr (is_arithmetic(Kind)) {
        const NV result = Kind == number_op::add ? l + r : Kind == number_op::subtract ? l - r : l * r;
        SV *target = op_target();
        set_number_value(target, result);
        push_with_room(target);
    } else if constexpr (Tested) {
        OP *test = op->o_next;
        if (comparison_holds<Kind>(l, r)) return logop(test)->o_other;
        push_with_room(&sv_no);
        return test->o_next;
    } else {
        push_with_room(comparison_holds<Kind>(l, r) ? &sv_yes : &sv_no);
    }
    return op->o_next;
}

template <operand_kind First, operand_kind Second, number_op Kind, bool Tested = false>
OP *run_number_pair() {
    const OP *second = op->o_next;
    OP *consumer = second->o_next;
    SV *a = operand_value<First>(op);
    SV *b = operand_value<Second>(second);
    if constexpr (compares_integers(Kind)) {
        IV l, r;
        if (tainting || !integer_as_is(a, &l) || !integer_as_is(b, &r)) return push_pair_and_run(a, b, consumer);
        op = consumer;
        return finish_number_op<Kind, Tested>(l, r);
    } else {
        NV l, r;
        if (tainting || !number_if_ready(a, &l) || !number_if_ready(b, &r)) return push_pair_and_run(a, b, consumer);
        op = consumer;
        return finish_number_op<Kind, Tested>(l, r);
    }
}

// A comparison tested by the `and` after it.
template <operand_kind First, operand_kind Second, number_op Kind>
run_fn tested_or_not(bool tested) {
    return tested ? run_number_pair<First, Second, Kind, true> : run_number_pair<First, Second, Kind>;
}

template <operand_kind First, operand_kind Second>
run_fn number_pair_form(number_op kind, bool tested) {
    switch (kind) {
    case number_op::add: return run_number_pair<First, Second, number_op::add>;
    case number_op::subtract: return run_number_pair<First, Second, number_op::subtract>;
    case number_op::multiply: return run_number_pair<First, Second, number_op::multiply>;
    case number_op::lt: return tested_or_not<First, Second, number_op::lt>(tested);
    case number_op::gt: return tested_or_not<First, Second, number_op::gt>(tested);
    case number_op::le: return tested_or_not<First, Second, number_op::le>(tested);
    case number_op::ge: return tested_or_not<First, Second, number_op::ge>(tested);
    case number_op::eq: return tested_or_not<First, Second, number_op::eq>(tested);
    case number_op::ne: return tested_or_not<First, Second, number_op::ne>(tested);
    case number_op::i_lt: return tested_or_not<First, Second, number_op::i_lt>(tested);
    case number_op::i_gt: return tested_or_not<First, Second, number_op::i_gt>(tested);
    case number_op::i_le: return tested_or_not<First, Second, number_op::i_le>(tested);
    case number_op::i_ge: return tested_or_not<First, Second, number_op::i_ge>(tested);
    case number_op::i_eq: return tested_or_not<First, Second, number_op::i_eq>(tested);
    case number_op::i_ne: return tested_or_not<First, Second, number_op::i_ne>(tested);
    default: return nullptr;
    }
}

template <operand_kind First>
run_fn number_pair_form(operand_kind second, number_op kind, bool tested) {
    switch (second) {
    case operand_kind::pad: return number_pair_form<First, operand_kind::pad>(kind, tested);
    case operand_kind::constant: return number_pair_form<First, operand_kind::constant>(kind, tested);
    case operand_kind::package: return number_pair_form<First, operand_kind::package>(kind, tested);
    default: return nullptr;
    }
}

// Pad and package scalars and constants (two constants are folded when
// the program is compiled).
run_fn number_pair_form(operand_kind first, operand_kind second, const OP *consumer) {
    const number_op kind = number_op_of(consumer);
    if (kind == number_op::none || (first == operand_kind::constant && second == operand_kind::constant))
        return nullptr;
    const bool tested = !is_arithmetic(kind) && consumer->o_next && consumer->o_next->o_type == OP_AND;
    switch (first) {
    case operand_kind::pad: return number_pair_form<operand_kind::pad>(second, kind, tested);
    case operand_kind::constant: return number_pair_form<operand_kind::constant>(second, kind, tested);
    case operand_kind::package: return number_pair_form<operand_kind::package>(second, kind, tested);
    default: return nullptr;
    }
}

run_fn last_form(operand_kind kind) {
    switch (kind) {
    case operand_kind::pad: return run_last_operand<operand_kind::pad>;
    case operand_kind::constant: return run_last_operand<operand_kind::constant>;
    case operand_kind::package: return run_last_operand<operand_kind::package>;
    case operand_kind::glob: return run_last_operand<operand_kind::glob>;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- elements of pad arrays
// `$array[$i]` and `$array[3]` on a lexical array run as padav, a container
// rv2av over it (which passes an array through), the index op and aelem.

}  // namespace

// The op an element fetch starts with, the rv2av between it and the index,
// or the pad array op itself when there is none.
const OP *container_op(const OP *padav) {
    const OP *next = padav->o_next;
    if (next && next->o_type == OP_RV2AV && (next->o_flags & OPF_CONTAINER) && first_child(next) == padav &&
        !padav->o_sibling)
        return next;
    return padav;
}

namespace {

// The combined fetch: the shape was checked when the form was chosen, so
// the index op is the pad array op's next (after the rv2av when there is
// one) and the element op follows it.
template <operand_kind Index, bool ThroughRv2av>
OP *run_pad_element() {
    const OP *index_op = ThroughRv2av ? op->o_next->o_next : op->o_next;
    OP *element = index_op->o_next;
    SV *av = curpad[op->o_target];
    SV *index = operand_value<Index>(index_op);
    if (SV **slot = plain_element_slot(av, index); slot && element_needs_no_preparation(element)) {
        push_with_room(*slot);
        return element->o_next;
    }
    return push_pair_and_run(av, index, element);
}

template <operand_kind Index>
run_fn pad_element_form(bool through_rv2av) {
    return through_rv2av ? run_pad_element<Index, true> : run_pad_element<Index, false>;
}

run_fn pad_element_form(const OP *padav) {
    const OP *index_op = pad_element_index(padav);
    if (!index_op) return nullptr;
    const bool through_rv2av = container_op(padav) != padav;
    switch (kind_of(index_op)) {
    case operand_kind::pad: return pad_element_form<operand_kind::pad>(through_rv2av);
    case operand_kind::constant: return pad_element_form<operand_kind::constant>(through_rv2av);
    default: return nullptr;
    }
}

}  // namespace

const OP *pad_element_index(const OP *padav) {
    if (padav->o_type != OP_PADAV || !(padav->o_flags & OPF_CONTAINER) || (padav->o_private & OPP_LOCALIZE))
        return nullptr;
    const OP *container = container_op(padav);
    const OP *index_op = container->o_next;
    if (!index_op) return nullptr;
    const OP *element = index_op->o_next;
    if (!element || element->o_type != OP_AELEM || !runs_pair(element, container, index_op)) return nullptr;
    return index_op;
}

const OP *ref_element_index(const OP *padsv) {
    if (padsv->o_type != OP_PADSV || (padsv->o_private & OPP_LOCALIZE) || padsv->o_sibling) return nullptr;
    const OP *rv2av = padsv->o_next;
    if (!rv2av || rv2av->o_type != OP_RV2AV || !(rv2av->o_flags & OPF_CONTAINER) ||
        (rv2av->o_private & OPP_LOCALIZE) || first_child(rv2av) != padsv)
        return nullptr;
    const OP *index_op = rv2av->o_next;
    const OP *element = index_op ? index_op->o_next : nullptr;
    if (!element || element->o_type != OP_AELEM || !runs_pair(element, rv2av, index_op)) return nullptr;
    return index_op;
}

namespace {

// ---------------------------------------------------------------- my $x = shift
// `my $x = shift;` runs as gv, a container rv2av over it, shift, the pad
// scalar op that introduces the variable, and sassign over the shift and
// the pad scalar.  The combined form takes the glob's array as the rv2av
// would, shifts it as the shift op does and introduces the variable as the
// pad scalar op does; a plain number is then assigned as the assignment
// would, anything else goes to the assignment with both values on the
// stack.  An array with magic, one that owns its elements or a glob with no
// array yet goes through the ops one by one.

bool shifts_glob_array(const OP *gv) {
    const OP *rv2av = gv->o_next;
    if (!rv2av || rv2av->o_type != OP_RV2AV || !(rv2av->o_flags & OPF_CONTAINER) ||
        (rv2av->o_private & OPP_LOCALIZE) || first_child(rv2av) != gv || gv->o_sibling)
        return false;
    const OP *shift = rv2av->o_next;
    return shift && shift->o_type == OP_SHIFT && first_child(shift) == rv2av && !rv2av->o_sibling;
}

bool assigns_shift_to_new_scalar(const OP *gv) {
    if (gv->o_type != OP_GV || !shifts_glob_array(gv)) return false;
    const OP *shift = gv->o_next->o_next;
    const OP *padsv = shift->o_next;
    if (!padsv || !introduces_pad_scalar(padsv)) return false;
    const OP *assign = padsv->o_next;
    return assign && assign->o_type == OP_SASSIGN && !(assign->o_private & OPP_TARGET_FIRST) &&
           runs_pair(assign, shift, padsv);
}

OP *run_shift_into_new_scalar() {
    OP *shift = op->o_next->o_next;
    const OP *padsv = shift->o_next;
    OP *assign = padsv->o_next;
    GV *gv = static_cast<const op_gv *>(op)->o_gv;
    AV *av = GvGP(gv) ? GvAV(gv) : nullptr;
    if (!av || SvMAGICAL(av) || (av->flags & AVf_OWNS)) return run_last_operand<operand_kind::glob>();
    // the elements of an array that does not own them are handed out as they are
    SV *value = SvAV(av)->fill < 0 ? &sv_undef : shift_first_element(av);
    const I32 slot = static_cast<I32>(padsv->o_target);
    SV *target = curpad[slot];
    save_clear_pad(slot);
    if (value != target && !tainting && copy_plain_number(target, value)) {
        // a plain number, assigned as the assignment would; its result is the variable
        push_with_room(target);
        op = assign;
        return assign->o_next;
    }
    return push_pair_and_run(value, target, assign);
}

// ---------------------------------------------------------------- @a[L .. H] = reverse @a[L .. H]
// The statement runs as a mark, reverse's mark, the source slice (its mark,
// the range, the range's flip, the pad array, the slice), the reverse, a
// mark, the target slice built the same way and the list assignment, whose
// count the statement boundary after it drops.  The combined form, carried
// by the first mark, reverses the elements' places in the array: when
// every element in the range exists, is a plain scalar and is held by the
// array alone, that is what copying the values out and back leaves, and
// nothing can tell the two apart.  Any other array, bound or element takes
// the ops one by one.

const OP *nth_next(const OP *o, int n) {
    for (; o && n > 0; --n) o = o->o_next;
    return o;
}

// The range of `slice` when it is `@pad[A .. B]` without `local`, its pad
// array op in `padav`; null for any other slice.
const OP *slice_range(const OP *slice, const OP *&padav) {
    if (!slice || slice->o_type != OP_ASLICE || (slice->o_private & OPP_LOCALIZE)) return nullptr;
    const OP *mark = first_child(slice);
    if (!mark || mark->o_type != OP_PUSHMARK || !mark->o_sibling) return nullptr;
    const OP *subscript = mark->o_sibling;
    padav = subscript->o_sibling;
    if (!padav || padav->o_type != OP_PADAV || padav->o_sibling || (padav->o_private & OPP_LOCALIZE)) return nullptr;
    const OP *flop = first_child(subscript);
    const OP *flip = flop ? first_child(flop) : nullptr;
    const OP *range = flip ? first_child(flip) : nullptr;
    if (subscript->o_type != OP_NULL || !flop || flop->o_type != OP_FLOP || flop->o_sibling || !flip ||
        flip->o_type != OP_FLIP || !range || range->o_type != OP_RANGE)
        return nullptr;
    if (mark->o_next != range || range->o_next != flip || flip->o_next != padav || padav->o_next != slice)
        return nullptr;
    const OP *low = first_child(range);
    if (!low || !low->o_sibling || low->o_sibling->o_sibling) return nullptr;
    return range;
}

// A range bound's integer, when it is a plain integer (its float may be
// cached beside it) without a string.
bool plain_bound_value(const OP *o, IV *i) {
    SV *sv = o->o_type == OP_PADSV ? curpad[o->o_target] : static_cast<const op_sv *>(o)->o_sv;
    if ((sv->flags & (SVf_MAGIC_MASK | SVf_REF | SVf_INT | SVf_STR)) != SVf_INT) return false;
    *i = SvIVX(sv);
    return true;
}

// A bound the form reads itself: a constant or a pad scalar that only pushes.
bool is_plain_bound(const OP *o) {
    return o->o_type == OP_CONST || (o->o_type == OP_PADSV && pad_scalar_only_pushes(o));
}

// Two bounds that always have the same value: the same pad scalar, or
// constants holding the same plain integer.
bool same_bound(const OP *a, const OP *b) {
    if (!is_plain_bound(a) || a->o_type != b->o_type) return false;
    if (a->o_type == OP_PADSV) return a->o_target == b->o_target;
    IV x, y;
    return plain_bound_value(a, &x) && plain_bound_value(b, &y) && x == y;
}

// `list` (a list op) holds exactly `mark` then `item`, run in that order.
bool lists_mark_then(const OP *list, const OP *mark, const OP *item) {
    return list && first_child(list) == mark && mark->o_type == OP_PUSHMARK && mark->o_sibling == item &&
           !item->o_sibling && mark->o_next == first_child(item);
}

// Whether `mark` begins such a reversal; its two ranges are the same.
bool reverses_slice_in_place(const OP *mark) {
    if (mark->o_type != OP_PUSHMARK) return false;
    const OP *source = nth_next(mark, 6);
    const OP *reverse = source ? source->o_next : nullptr;
    const OP *target = nth_next(reverse, 6);
    const OP *assign = target ? target->o_next : nullptr;
    if (!reverse || reverse->o_type != OP_REVERSE || !assign || assign->o_type != OP_AASSIGN) return false;
    const OP *source_padav = nullptr, *target_padav = nullptr;
    const OP *source_range = slice_range(source, source_padav);
    const OP *target_range = slice_range(target, target_padav);
    if (!source_range || !target_range || source_padav->o_target != target_padav->o_target) return false;
    const OP *low = first_child(source_range), *other_low = first_child(target_range);
    if (!same_bound(low, other_low) || !same_bound(low->o_sibling, other_low->o_sibling)) return false;
    const OP *left = first_child(assign);
    const OP *right = left ? left->o_sibling : nullptr;
    if (!right || right->o_sibling || !lists_mark_then(left, mark, reverse) ||
        !lists_mark_then(reverse, mark->o_next, source) || !lists_mark_then(right, reverse->o_next, target))
        return false;
    const OP *after = assign->o_next;
    return after && (after->o_type == OP_NEXTSTATE || after->o_type == OP_UNSTACK);
}

// An element the reversal may move: a plain scalar only its array holds.
bool is_movable_element(const SV *sv) {
    constexpr U32 refused = SVf_MAGIC_MASK | SVf_BLESSED | SVf_FROZEN | SVf_COPY | SVf_TEARDOWN;
    return sv && !sv_is_immortal(sv) && sv->refcnt == 1 && !(sv->flags & refused) && SvTYPE(sv) <= SVt_STRNUM;
}

OP *run_reverse_slice_in_place() {
    // the shape was checked when the mark was quickened
    const OP *source_mark = op->o_next->o_next;
    const OP *range = source_mark->o_next;
    const OP *padav = range->o_next->o_next;
    const OP *assign = nth_next(padav, 9);
    SV *av = curpad[padav->o_target];
    IV low, high;
    if (tainting || (av->flags & (SVf_TYPE_MASK | SVf_MAGIC_MASK)) != SVt_ARRAY || !(av->flags & AVf_OWNS) ||
        !plain_bound_value(first_child(range), &low) || !plain_bound_value(first_child(range)->o_sibling, &high) ||
        low < 0 || low > high || high > SvAV(av)->fill || statement_index_base() != 0)
        return run_pushmark_plain();
    SV **slots = SvAV(av)->array;
    for (IV i = low; i <= high; ++i)
        if (!is_movable_element(slots[i])) return run_pushmark_plain();
    for (IV i = low, j = high; i < j; ++i, --j) std::swap(slots[i], slots[j]);
    op = const_cast<OP *>(assign);
    return assign->o_next;
}

// ---------------------------------------------------------------- ++$x, --$x
// A pad scalar op and the ++ or -- over it (`$k++ while ...`, where no
// statement boundary makes it a program): a plain integer or float is
// stepped in place as the operator steps it; anything else goes to it.

bool steps_pad_scalar(const OP *padsv, bool up) {
    const OP *step = padsv->o_next;
    if (padsv->o_type != OP_PADSV || !pad_scalar_only_pushes(padsv) || !step || first_child(step) != padsv ||
        padsv->o_sibling)
        return false;
    return up ? step->o_type == OP_PREINC || step->o_type == OP_I_PREINC
              : step->o_type == OP_PREDEC || step->o_type == OP_I_PREDEC;
}

template <bool Up>
OP *run_step_pad_scalar() {
    SV *sv = curpad[op->o_target];
    if ((sv->flags & SVf_MAGIC_MASK) || !step_in_place<Up>(sv)) return run_last_operand<operand_kind::pad>();
    push_with_room(sv);
    op = op->o_next;
    return op->o_next;
}

// The form an op takes when it starts no whole numeric expression.
run_fn operand_form(OP *o, run_fn plain, run_fn chained) {
    if (binds_arguments_to_new_scalars(o)) return run_bind_arguments;
    if (reverses_slice_in_place(o)) return run_reverse_slice_in_place;
    if (run_fn form = pad_element_form(o)) return form;
    if (assigns_shift_to_new_scalar(o)) return run_shift_into_new_scalar;
    if (steps_pad_scalar(o, true)) return run_step_pad_scalar<true>;
    if (steps_pad_scalar(o, false)) return run_step_pad_scalar<false>;
    const operand_kind kind = kind_of(o);
    const OP *next = o->o_next;
    if (kind != operand_kind::none && next)
        if (const OP *consumer = next->o_next; consumer && runs_pair(consumer, o, next)) {
            if (run_fn form = number_pair_form(kind, kind_of(next), consumer)) return form;
            if (run_fn form = pair_form(kind, kind_of(next))) return form;
        }
    if (!chains_into(o, next)) return plain;
    return kind != operand_kind::none ? last_form(kind) : chained;
}

}  // namespace

run_fn quickened_run(OP *o, run_fn plain, run_fn chained) {
    if (o->o_type == OP_NEXTSTATE)
        if (run_fn whole = statement_region_form(o)) return whole;
    const run_fn form = operand_form(o, plain, chained);
    if (run_fn whole = numeric_region_form(o, form)) return whole;
    return form;
}

bool runs_shift_into_new_scalar(const OP *o) { return o->o_run == run_shift_into_new_scalar; }
