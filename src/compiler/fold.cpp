// Compile-time evaluation.  An operator whose operands are all constants
// is run once through the real run loop while compiling and replaced by a
// constant holding its result; a constant range in list context becomes a
// precomputed array.  op_fold also gives every operator the scalar context
// and target its kind asks for, and picks integer variants.
#include "compiler/fold.h"

#include <vector>

#include "compiler/check.h"
#include "compiler/context.h"
#include "compiler/pad.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// Ops that only move constants along: a chain made of these (and the op
// folded) depends on nothing but its constants.
bool passes_constants(unsigned type) {
    return type == OP_NULL || type == OP_SCALAR || type == OP_PUSHMARK || type == OP_CONST || type == OP_LIST;
}

// Whether `test` holds for every op of o's subtree below o; iterative, as
// deep trees reach here.
template <class Test>
bool every_descendant(OP *o, Test test) {
    // the children first, without the list: most operands fail here
    bool grandchildren = false;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) {
        if (!test(kid)) return false;
        grandchildren |= op_first_kid(kid) != nullptr;
    }
    if (!grandchildren) return true;
    std::vector<OP *> pending;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling)
        for (OP *grandchild = op_first_kid(kid); grandchild; grandchild = grandchild->o_sibling)
            pending.push_back(grandchild);
    while (!pending.empty()) {
        OP *k = pending.back();
        pending.pop_back();
        if (!test(k)) return false;
        for (OP *kid = op_first_kid(k); kid; kid = kid->o_sibling) pending.push_back(kid);
    }
    return true;
}

bool moves_constants(OP *k) { return passes_constants(k->o_type) && op_runs_real_code(k); }

// The start of o's subtree in execution order when every op on the way to o
// only moves constants and every op involved runs real code; else null.
// The tree is checked first: a nested list's chain starts with all its
// marks, so walking the chain alone would cost the subtree's size at every
// level of nested anonymous lists and hashes.
OP *constant_chain_start(OP *o) {
    if (!op_runs_real_code(o) || !every_descendant(o, moves_constants)) return nullptr;
    OP *start = op_thread(o);
    for (OP *k = start; k != o; k = k->o_next) {
        if (!k || k->o_next == k || !moves_constants(k)) return nullptr;
    }
    return start;
}

// Every op of the subtree runs real code.
bool subtree_runs_real_code(OP *o) {
    return op_runs_real_code(o) && every_descendant(o, [](OP *k) { return op_runs_real_code(k); });
}

// Runs a detached chain at compile time and hands back the value it left on
// top of the stack, owned by the caller.  `target` is the folded op's own
// target slot (0 for none): a result living there is taken out of the pad.
// `finish`, when given, runs after the chain with the stack as it left it.
// A fatal error raised by the chain ends the compilation where it stands.
SV *run_at_compile_time(OP *start, U32 target, bool with_mark, OP *(*finish)()) {
    // Offsets, not pointers: the stacks may move as they grow.
    const ptrdiff_t base = stack_sp - stack_base;
    const ptrdiff_t marks = markstack_ptr - mark_stack;
    OP *saved_op = op;
    I32 floor = save_index;
    save_temps();
    if (with_mark) push_mark();
    op = start;
    runops();
    if (finish) {
        op = start;
        finish();
    }
    SV *result = stack_sp > stack_base + base ? *stack_sp : &sv_undef;
    stack_sp = stack_base + base;
    markstack_ptr = mark_stack + marks;

    if (target && result == curpad[target]) {
        pad_swipe(target);
    } else if (SvTEMP(result)) {
        // The temporaries freed below drop the count they hold.
        sv_refcnt_inc(result);
        result->flags &= ~SVf_MORTAL;
    } else {
        // Something else owns the value (an operand constant, an immortal).
        result = newSVsv(result);
    }
    temps_free();
    leave_scope(floor);
    op = saved_op;
    return result;
}

// A float that holds a whole number in the integer range becomes an
// integer constant.
SV *integral_constant(SV *result) {
    const U32 float_only = SVf_NUM | SVf_NUM_PRIV;
    if ((result->flags & SVf_ANY_VALUE) != float_only || SvMAGICAL(result)) return result;
    NV n = SvNVX(result);
    if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0)) return result;
    IV i = static_cast<IV>(n);
    if (static_cast<NV>(i) != n) return result;
    sv_free(result);
    return newSViv(i);
}

// Frees a tree that a fatal error leaves behind while it unwinds: the pad
// may be another one by now, so no slots are released.
void discard_tree(OP *o) {
    SV **pad = curpad;
    curpad = nullptr;
    op_destroy(o);
    curpad = pad;
}

OP *fold_constant_op(OP *o, OP *start) {
    unsigned type = o->o_type;
    o->o_next = nullptr;
    SV *result;
    try {
        result = run_at_compile_time(start, o->o_target, false, nullptr);
    } catch (const jump_signal &) {
        discard_tree(o);  // nobody else holds the op yet
        throw;
    }
    op_destroy(o);
    if (type == OP_RV2GV) {
        OP *glob = op_new_gv(OP_GV, 0, result);
        sv_free(result);
        return glob;
    }
    return op_new_sv(OP_CONST, 0, integral_constant(result));
}

// Operands that are integers for sure: integer constants (at most one of
// them negative) and ops whose result is always an integer.  hex and oct
// give floats above the integer range; a variable may hold anything.
bool operands_are_integers(OP *o) {
    bool negative_seen = false;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) {
        unsigned type = kid->o_type;
        if (type == OP_CONST) {
            SV *sv = svop(kid)->o_sv;
            if (!sv || !SvIOK(sv)) return false;
            if (SvIVX(sv) < 0) {
                if (negative_seen) return false;
                negative_seen = true;
            }
            continue;
        }
        if (op_has_kind(type, OPK_INTEGER) && type != OP_HEX && type != OP_OCT) continue;
        return false;
    }
    return true;
}

// Outside `use integer`, an operator whose operands are integers for sure
// computes the same with its integer variant.  Division is exact only as a
// float.
OP *select_integer_variant(OP *o) {
    unsigned type = o->o_type;
    if (!op_has_kind(type, OPK_INT_VARIANT) || (compile_hints & HINTS_USE_INTEGER) || type == OP_DIVIDE ||
        !op_has_kids(o) || !operands_are_integers(o))
        return o;
    op_retype_masked(o, type + 1);
    return o;
}

}  // namespace

OP *op_fold(OP *o) {
    unsigned type = o->o_type;
    // a delete of a slice gives a list, unlike a delete of one element
    bool slice_delete = type == OP_DELETE && (o->o_private & OPP_DELETE_SLICE);
    if (op_has_kind(type, OPK_SCALAR) && !slice_delete) ctx_scalar(o);
    // An op the check routine rebuilt through a constructor has its target.
    if (op_has_kind(type, OPK_TARGET) && !o->o_target) o->o_target = pad_alloc(type, SVf_PAD_TEMP);

    if (op_has_kind(type, OPK_INT_VARIANT) && (compile_hints & HINTS_USE_INTEGER)) {
        op_retype_masked(o, type + 1);
        type = o->o_type;
    }
    if (!op_has_kind(type, OPK_FOLDABLE)) return select_integer_variant(o);
    if (!syntax_errors) {
        if (OP *start = constant_chain_start(o)) return fold_constant_op(o, start);
    }
    return select_integer_variant(o);
}

// A constant range too long to build at compile time is left to run time,
// where one too large for memory fails only if it runs (and a foreach
// counts through it without building it).
static bool too_long_to_fold(OP *flop) {
    constexpr UV FOLD_LIMIT = UV(1) << 16;
    OP *range = unop(unop(flop)->o_first)->o_first;
    OP *left = unop(range)->o_first;
    OP *right = left ? left->o_sibling : nullptr;
    if (!left || !right || left->o_type != OP_CONST || right->o_type != OP_CONST) return false;
    SV *from = svop(left)->o_sv, *to = svop(right)->o_sv;
    if ((from->flags & (SVf_INT_PRIV | SVf_NUM_PRIV | SVf_STR_PRIV)) == SVf_STR_PRIV &&
        (!looks_numeric(from) || SvPVX(from)[0] == '0'))
        return SvCUR(to) > 4;  // a string range: at most 26**4 and a little more
    IV low = SvIV(from), high = SvIV(to);
    return low < high && static_cast<UV>(high) - static_cast<UV>(low) >= FOLD_LIMIT;
}

OP *op_fold_list(OP *o) {
    ctx_list(o);
    if (syntax_errors) return o;
    OP *range = op_first_kid(o);
    if (!range || !subtree_runs_real_code(o) || !op_run_is_built(OP_ANONLIST)) return o;
    if (range->o_type == OP_FLOP && too_long_to_fold(range)) return o;
    OP *start = op_thread(o);
    o->o_next = nullptr;
    // The range leaves its elements above a mark; the anonymous-list run
    // function makes them one array.
    SV *array_ref = run_at_compile_time(start, 0, true, op_run[OP_ANONLIST]);
    if (SvTYPE(array_ref) == SVt_ARRAY) {
        // The constant holds a reference, so the array itself stays writable.
        SV *array = array_ref;
        array_ref = newRV(array);
        sv_free(array);
    }

    if (o->o_type != OP_NULL) op_nullify(o);
    o->o_target = 0;
    op_retype_masked(o, OP_RV2AV);
    OP *elements = op_new_sv(OP_CONST, 0, array_ref);
    unop(o)->o_first = elements;
    range->o_sibling = nullptr;
    op_destroy(range);
    op_thread(o);
    return ctx_list(o);
}
