// Op tree construction.  The grammar actions never allocate ops: they call
// these constructors, which fill the record, impose the context the op's
// kind asks for, refuse ops the operation mask forbids, run the check
// routine and hand operators to folding.  Control structures link their
// execution order themselves; everything else is linked by op_thread when
// the enclosing code is finished.
#include "compiler/construct.h"

#include <cstdio>
#include <cstring>

#include "compiler/context.h"
#include "compiler/fold.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "runtime/save.h"
#include "values/av.h"

U16 pending_line = LINE_UNSET;
U32 stmt_seq_next = 0;
int lvalue_count = 0;
OP *assign_rhs_pending = nullptr;
SV *cur_package_name = nullptr;
bool declaring_my = false;
U8 *op_mask = nullptr;

namespace {

bool kind_has(unsigned type, U32 flag) { return (op_flags[type] & flag) != 0; }
bool has_kids(const OP *o) { return (o->o_flags & OPF_CHILDREN) != 0; }
OP *first_kid(OP *o) { return has_kids(o) ? unop(o)->o_first : nullptr; }

// A zero-filled record of kind R for `type`, past the mask test; flags:
// o_flags in the low byte, o_private in the second.
template <class R>
R *new_record(unsigned type, I32 flags) {
    R *o = op_alloc_record<R>(type);
    o->o_flags = static_cast<U8>(flags);
    o->o_private = static_cast<U8>(flags >> 8);
    return o;
}

void retype(OP *o, unsigned type) { op_retype_masked(o, type); }

OP *last_kid(OP *o) {
    OP *kid = first_kid(o);
    if (kid)
        while (kid->o_sibling) kid = kid->o_sibling;
    return kid;
}

// Frees an op record without its children (they moved elsewhere).
void free_record_only(OP *o) {
    o->o_flags &= ~OPF_CHILDREN;
    op_destroy(o);
}

// Truth of a constant, as the run time would judge it.
bool const_truth(OP *o) {
    SV *sv = svop(o)->o_sv;
    if (!sv) return false;
    if (SvPOK(sv)) return SvCUR(sv) > 1 || (SvCUR(sv) == 1 && SvPVX(sv)[0] != '0');
    if (SvIOK(sv)) return SvIVX(sv) != 0;
    if (SvNOK(sv)) return SvNVX(sv) != 0.0;
    return sv_2bool(sv);
}

bool is_const(const OP *o) { return o && o->o_type == OP_CONST; }

// `$_`, the scalar of the glob `_`.
OP *topic_scalar() { return deref_sv(op_new_gv(OP_GV, 0, underscore_glob)); }

// The logical-op builder; `*other_kept` tells whether `other` is part of
// the result (a constant condition may have freed it).
OP *build_logical(I32 type, I32 flags, OP *first, OP *other, bool *other_kept) {
    *other_kept = true;
    if (type == OP_XOR) return op_new_binary(OP_XOR, flags, ctx_scalar(first), ctx_scalar(other));
    const bool defined_test = type == DEFINED_OR || type == DEFINED_OR_ASSIGN;
    if (defined_test) {
        type = type == DEFINED_OR ? OP_OR : OP_ORASSIGN;
        ctx_scalar(first);
    } else {
        ctx_boolean(first);
    }
    if (!first) return other;

    // `unless`/`until` negate their condition with a marked `not`: drop it
    // and swap the operator instead.
    if (!defined_test && first->o_type == OP_NOT && (first->o_flags & OPF_VARIANT) &&
        (type == OP_AND || type == OP_OR)) {
        OP *kid = first_kid(first);
        if (kid) {
            kid->o_next = first->o_next;
            kid->o_sibling = nullptr;
            free_record_only(first);
            first = kid;
            type = type == OP_AND ? OP_OR : OP_AND;
        }
    }

    if (is_const(first)) {
        if (dowarn && (first->o_private & OPP_BAREWORD))
            warn("Probable precedence problem on %s", op_descs[type]);
        // a constant is always defined
        if (!defined_test && (type == OP_AND) == const_truth(first)) {
            op_destroy(first);
            return other;
        }
        op_destroy(other);
        *other_kept = false;
        return first;
    }
    if (first->o_type == OP_WANTARRAY) {
        if (type == OP_AND) ctx_list(other);
        else ctx_scalar(other);
    }
    if (!other) {
        *other_kept = false;
        return first;
    }
    if (type == OP_ANDASSIGN || type == OP_ORASSIGN) other->o_private |= OPP_TARGET_FIRST;

    op_logical *logical = new_record<op_logical>(type, flags);
    if (defined_test) logical->o_run = type == OP_OR ? pp_defined_or : pp_defined_or_assign;
    logical->o_flags |= OPF_CHILDREN;
    logical->o_private |= 1;
    logical->o_first = first;
    logical->o_other = op_thread(other);
    logical->o_next = op_thread(first);
    first->o_next = logical;
    first->o_sibling = other;
    OP *result = op_new_unary(OP_NULL, 0, logical);
    other->o_next = result;
    return result;
}

bool is_readline_or_glob(const OP *o) { return o && (o->o_type == OP_READLINE || o->o_type == OP_GLOB); }

void or_flags(OP *o, I32 flags) {
    o->o_flags |= static_cast<U8>(flags);
    o->o_private |= static_cast<U8>(flags >> 8);
}

// ---------------------------------------------------------------- list assignment analysis

// Globs and pad slots met while walking an assignment's execution chain.
class seen_names {
public:
    ~seen_names() { free_bytes(items_); }
    // False when the item was already seen.
    bool add(const void *item) {
        for (size_t i = 0; i < count_; ++i)
            if (items_[i] == item) return false;
        if (count_ == capacity_) {
            capacity_ = capacity_ ? 2 * capacity_ : 16;
            items_ = realloc_array(items_, capacity_);
        }
        items_[count_++] = item;
        return true;
    }

private:
    const void **items_ = nullptr;
    size_t count_ = 0, capacity_ = 0;
};

bool is_pad_op(unsigned type) {
    return type == OP_PADSV || type == OP_PADAV || type == OP_PADHV || type == OP_PADANY;
}

// True when a variable may appear on both sides of a list assignment, so
// the right side must be copied before assigning.
bool assignment_overlaps(OP *aassign) {
    seen_names seen;
    OP *prev = nullptr;
    for (OP *o = op_thread(aassign); o && o != aassign; prev = o, o = o->o_next) {
        if (!kind_has(o->o_type, OPK_NAMED_DATA)) continue;
        if (o->o_type == OP_GV) {
            GV *gv = gvop(o)->o_gv;
            if (gv == underscore_glob || !seen.add(gv)) return true;
        } else if (is_pad_op(o->o_type)) {
            // a `my` variable is known by the value in its slot
            if (!curpad || !seen.add(curpad[o->o_target])) return true;
        } else if ((o->o_type == OP_RV2SV || o->o_type == OP_RV2AV || o->o_type == OP_RV2HV ||
                    o->o_type == OP_RV2GV) &&
                   prev && prev->o_type == OP_GV) {
            continue;
        } else {
            return true;
        }
    }
    return false;
}

// `... = split ...`: a plain package array receives the fields directly
// (split evaluates all its operands and copies its subject before it
// touches the array, so the two sides may share variables); a fixed
// number of scalars limits the split to one field more.
OP *finish_split_assignment(OP *aassign, OP *left, OP *right) {
    OP *pushre = first_kid(right);
    if (!pushre || pushre->o_type != OP_PUSHRE) return aassign;
    op_pattern *pm = pmop(pushre);
    bool plain_array = left->o_type == OP_RV2AV && !(left->o_private & OPP_LOCALIZE) && first_kid(left) &&
                       first_kid(left)->o_type == OP_GV;
    if (plain_array && !pm->pm_repl_root) {
        pm->pm_repl_root = reinterpret_cast<OP *>(gvop(first_kid(left))->o_gv);
        pm->pm_flags |= PM_ONE_SHOT;
        // Detach the split from the wrapped right side (its pushmark, then
        // the split), then free the rest.  The overlap check threaded the
        // assignment: the split starts where the pushmark led.
        OP *mark = first_kid(first_kid(aassign));
        if (!mark || mark->o_sibling != right) return aassign;
        mark->o_sibling = nullptr;
        right->o_next = mark->o_next != right ? mark->o_next : nullptr;
        op_destroy(aassign);
        right->o_flags &= ~(OPF_CTX_LIST | OPF_CTX_KNOWN);
        return right;
    }
    if (lvalue_count < LVALUE_COUNT_UNBOUNDED) {
        OP *limit = pushre->o_sibling ? pushre->o_sibling->o_sibling : nullptr;
        if (is_const(limit)) {
            SV *sv = svop(limit)->o_sv;
            if (SvIOK(sv) && SvIVX(sv) == 0) {
                bool frozen = SvREADONLY(sv);
                SvREADONLY_off(sv);
                sv_setiv(sv, lvalue_count + 1);
                if (frozen) SvREADONLY_on(sv);
            }
        }
    }
    return aassign;
}

// Formats "text %s" with an op description for a syntax error.
void syntax_error_desc(const char *pattern, const char *desc) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, desc);
    yyerror(buf);
}

}  // namespace

void check_op_mask(unsigned type) {
    if (!op_masked(type)) return;
    // what the failed compilation built goes while its pads are current
    masked_build_release();
    croak("%s trapped by operation mask", op_descs[type]);
}

void op_retype_masked(OP *o, unsigned type) {
    check_op_mask(type);
    op_retype(o, static_cast<U16>(type));
}

const char *op_const_text(OP *o) {
    SV *sv = svop(o)->o_sv;
    if (!sv) return "";
    if (SvPOK(sv)) return SvPVX(sv);
    return sv_2pv(sv, nullptr);
}

// ---------------------------------------------------------------- plain constructors

// Leaf steps shared by op_new, op_new_sv, op_new_gv and op_new_pv.
static OP *finish_leaf(OP *o) {
    o->o_next = o;
    unsigned type = o->o_type;
    if (kind_has(type, OPK_SCALAR)) ctx_scalar(o);
    if (kind_has(type, OPK_TARGET)) o->o_target = pad_alloc(type, SVf_PAD_TEMP);
    return op_check[type](o);
}

// Ops whose records carry more than the base fields are freed and listed
// by their type, so even a plain op of such a type gets the full record
// (zero-filled: no label, no value).
static OP *new_plain_record(I32 type, I32 flags) {
    switch (type) {
    case OP_CONST: case OP_ANONCODE:
        return new_record<op_sv>(type, flags);
    case OP_GV: case OP_GVSV:
        return new_record<op_gv>(type, flags);
    case OP_LAST: case OP_NEXT: case OP_REDO: case OP_DUMP: case OP_GOTO: case OP_TRANS:
        return new_record<op_pv>(type, flags);
    case OP_NEXTSTATE: case OP_DBSTATE:
        return new_record<op_stmt>(type, flags);
    case OP_MATCH: case OP_SUBST: case OP_PUSHRE:
        return new_record<op_pattern>(type, flags);
    case OP_ENTERLOOP: case OP_ENTERITER:
        return new_record<op_loop>(type, flags);
    case OP_AND: case OP_OR: case OP_ANDASSIGN: case OP_ORASSIGN: case OP_GREPWHILE: case OP_MAPWHILE:
    case OP_SUBSTCONT: case OP_REGCOMP: case OP_ENTERTRY:
        return new_record<op_logical>(type, flags);
    case OP_COND_EXPR: case OP_RANGE:
        return new_record<op_cond>(type, flags);
    }
    return new_record<op_base>(type, flags);
}

OP *op_new(I32 type, I32 flags) { return finish_leaf(new_plain_record(type, flags)); }

// A refused constructor drops the value or bytes it was given to own.
OP *op_new_sv(I32 type, I32 flags, SV *sv) {
    if (op_masked(type) && sv) sv_free(sv);
    op_sv *o = new_record<op_sv>(type, flags);
    o->o_sv = sv;
    return finish_leaf(o);
}

OP *op_new_gv(I32 type, I32 flags, GV *gv) {
    op_gv *o = new_record<op_gv>(type, flags);
    o->o_gv = sv_refcnt_inc(gv);
    return finish_leaf(o);
}

OP *op_new_pv(I32 type, I32 flags, char *pv) {
    if (op_masked(type)) free_bytes(pv);
    op_pv *o = new_record<op_pv>(type, flags);
    o->o_pv = pv;
    return finish_leaf(o);
}

OP *op_new_unary(I32 type, I32 flags, OP *first) {
    if (!first) first = op_new(OP_STUB, 0);
    if (kind_has(type, OPK_MARK)) first = list_wrap(first);
    op_unary *o = new_record<op_unary>(type, flags);
    o->o_first = first;
    o->o_flags |= OPF_CHILDREN;
    o->o_private |= 1;
    OP *checked = op_check[type](o);
    if (checked->o_next) return checked;
    return op_fold(checked);
}

OP *op_new_binary(I32 type, I32 flags, OP *first, OP *last) {
    if (!first) first = op_new(OP_NULL, 0);
    op_binary *o = new_record<op_binary>(type, flags);
    o->o_first = first;
    o->o_flags |= OPF_CHILDREN;
    if (last) {
        o->o_private |= 2;
        first->o_sibling = last;
    } else {
        o->o_private |= 1;
    }
    o->o_last = last;
    OP *checked = op_check[type](o);
    if (checked->o_next) return checked;
    // The check routine may have replaced the second operand.
    if (checked == o) o->o_last = o->o_first->o_sibling;
    return op_fold(checked);
}

OP *op_new_list(I32 type, I32 flags, OP *first, OP *last) {
    op_list *o = new_record<op_list>(type, flags);
    if (!first) first = last;
    else if (!last) last = first;
    else first->o_sibling = last;
    o->o_nkids = first ? (first == last ? 1 : 2) : 0;
    o->o_first = first;
    o->o_last = last;
    if (type == OP_LIST) {
        OP *mark = op_new(OP_PUSHMARK, 0);
        mark->o_sibling = first;
        o->o_first = mark;
        if (!last) o->o_last = mark;
        o->o_flags |= OPF_CHILDREN;
    } else if (first) {
        o->o_flags |= OPF_CHILDREN;
    }
    return o;
}

OP *op_new_listop(I32 type, I32 flags, OP *operands) {
    const bool say = type == SAY;
    if (say) type = OP_PRINT;
    OP *o = operands;
    if (!o || o->o_type != OP_LIST) o = op_new_list(OP_LIST, 0, o, nullptr);
    else o->o_flags &= ~(OPF_CTX_LIST | OPF_CTX_KNOWN);
    if (!kind_has(type, OPK_MARK)) {
        OP *mark = first_kid(o);
        if (mark && mark->o_type == OP_PUSHMARK) op_nullify(mark);
    }
    retype(o, type);
    or_flags(o, flags);
    OP *checked = op_check[type](o);
    if (checked->o_type != type) return checked;
    if (say) checked->o_private |= OPP_SAY;
    if (has_kids(checked)) listop(checked)->o_last = last_kid(checked);
    return op_fold(checked);
}

OP *op_new_pattern(I32 type, I32 flags) { return new_record<op_pattern>(type, flags); }

// ---------------------------------------------------------------- lists

OP *list_append(I32 type, OP *list, OP *o) {
    if (!list) return o;
    if (!o) return list;
    if (list->o_type != type || (type == OP_LIST && (list->o_flags & OPF_PARENTHESISED)))
        return op_new_list(type, 0, list, o);
    op_list *l = listop(list);
    if (has_kids(list)) {
        l->o_last->o_sibling = o;
    } else {
        l->o_first = o;
        list->o_flags |= OPF_CHILDREN;
    }
    l->o_last = o;
    ++l->o_nkids;
    return list;
}

OP *list_prepend(I32 type, OP *o, OP *list) {
    if (!o) return list;
    if (!list) return o;
    if (list->o_type != type) return op_new_list(type, 0, o, list);
    op_list *l = listop(list);
    if (type == OP_LIST && has_kids(list)) {
        OP *mark = l->o_first;
        o->o_sibling = mark->o_sibling;
        mark->o_sibling = o;
        if (l->o_last == mark) l->o_last = o;
    } else {
        if (!has_kids(list)) {
            l->o_last = o;
            list->o_flags |= OPF_CHILDREN;
            o->o_sibling = nullptr;
        } else {
            o->o_sibling = l->o_first;
        }
        l->o_first = o;
    }
    ++l->o_nkids;
    return list;
}

OP *list_concat(I32 type, OP *first, OP *last) {
    if (!first) return last;
    if (!last) return first;
    if (first->o_type != type) return list_prepend(type, first, last);
    if (last->o_type != first->o_type) return list_append(first->o_type, first, last);
    op_list *f = listop(first), *l = listop(last);
    if (has_kids(last)) {
        if (has_kids(first)) f->o_last->o_sibling = l->o_first;
        else f->o_first = l->o_first;
        f->o_last = l->o_last;
    }
    f->o_nkids += l->o_nkids;
    if (f->o_nkids) first->o_flags |= OPF_CHILDREN;
    free_record_only(last);
    return first;
}

OP *list_wrap(OP *o) {
    if (!o || o->o_type != OP_LIST) o = op_new_list(OP_LIST, 0, o, nullptr);
    op_nullify(o);
    return o;
}

// ---------------------------------------------------------------- threading

namespace {

// One op being linked: the child whose start is wanted, and the child
// before it (whose o_next receives that start).
struct thread_frame {
    OP *op, *kid, *prev;
};

class thread_stack {
public:
    ~thread_stack() {
        if (frames_ != inline_) free_bytes(frames_);
    }
    bool empty() const { return count_ == 0; }
    thread_frame &top() { return frames_[count_ - 1]; }
    void pop() { --count_; }
    void push(const thread_frame &frame) {
        if (count_ == capacity_) grow();
        frames_[count_++] = frame;
    }

private:
    void grow() {
        thread_frame *bigger = alloc_array<thread_frame>(2 * capacity_);
        for (size_t i = 0; i < count_; ++i) bigger[i] = frames_[i];
        if (frames_ != inline_) free_bytes(frames_);
        frames_ = bigger;
        capacity_ *= 2;
    }
    thread_frame inline_[32];
    thread_frame *frames_ = inline_;
    size_t count_ = 0, capacity_ = 32;
};

}  // namespace

// Links each op's children left to right, each child's subtree in postfix
// order, then the op itself.  Kept iterative: expression trees may nest as
// deep as a program's longest chain of operators.
OP *op_thread(OP *root) {
    if (!root) return nullptr;
    if (root->o_next) return root->o_next;
    thread_stack stack;
    OP *target = root;  // the subtree whose start is wanted next
    for (;;) {
        OP *start;
        if (target->o_next) {
            start = target->o_next;
        } else if (OP *first = first_kid(target)) {
            stack.push({target, first, nullptr});
            target = first;
            continue;
        } else {
            target->o_next = target;
            start = target;
        }
        // Hand the start to the op waiting for it, moving on to its next
        // child or finishing it.
        for (;;) {
            if (stack.empty()) return start;
            thread_frame &frame = stack.top();
            if (frame.prev) frame.prev->o_next = start;
            else frame.op->o_next = start;
            frame.prev = frame.kid;
            frame.kid = frame.kid->o_sibling;
            if (frame.kid) {
                target = frame.kid;
                break;
            }
            frame.prev->o_next = frame.op;
            start = frame.op->o_next;
            stack.pop();
        }
    }
}

// ---------------------------------------------------------------- compound forms

OP *op_new_logical(I32 type, I32 flags, OP *first, OP *other) {
    bool other_kept;
    return build_logical(type, flags, first, other, &other_kept);
}

OP *op_new_cond(I32 flags, OP *cond, OP *on_true, OP *on_false) {
    if (!on_false) return op_new_logical(OP_AND, 0, cond, on_true);
    if (!on_true) return op_new_logical(OP_OR, 0, cond, on_false);
    ctx_boolean(cond);
    if (is_const(cond)) {
        bool truth = const_truth(cond);
        op_destroy(cond);
        op_destroy(truth ? on_false : on_true);
        return truth ? on_true : on_false;
    }
    if (cond->o_type == OP_WANTARRAY) {
        ctx_list(on_true);
        ctx_scalar(on_false);
    }
    op_cond *c = new_record<op_cond>(OP_COND_EXPR, flags);
    c->o_flags |= OPF_CHILDREN;
    c->o_private |= 1;
    c->o_first = cond;
    cond->o_sibling = on_true;
    on_true->o_sibling = on_false;
    c->o_true = op_thread(on_true);
    c->o_false = op_thread(on_false);
    c->o_next = op_thread(cond);
    cond->o_next = c;
    OP *result = op_new_unary(OP_NULL, 0, c);
    on_true->o_next = result;
    on_false->o_next = result;
    return result;
}

// A flip-flop state slot: a `my`-kind slot holding a number-capable value.
static U32 range_state_slot() {
    U32 slot = pad_alloc(OP_RANGE, SVf_PAD_MY);
    sv_upgrade(pad_sv(slot), SVt_STRNUM);
    return slot;
}

OP *op_new_range(I32 flags, OP *left, OP *right) {
    op_cond *range = new_record<op_cond>(OP_RANGE, 0);
    range->o_flags |= OPF_CHILDREN;
    range->o_private = static_cast<U8>((flags >> 8) | 1);
    range->o_first = left;
    left->o_sibling = right;
    range->o_true = op_thread(left);
    range->o_false = op_thread(right);
    range->o_next = range;

    OP *flip = op_new_unary(OP_FLIP, flags, range);
    OP *flop = op_new_unary(OP_FLOP, 0, flip);
    OP *result = op_new_unary(OP_NULL, 0, flop);
    op_thread(flop);
    left->o_next = flip;
    right->o_next = flop;

    range->o_target = range_state_slot();
    flip->o_target = range_state_slot();
    flip->o_private = is_const(left) ? OPP_FLIP_LINE : 0;
    flop->o_private = is_const(right) ? OPP_FLOP_LINE : 0;
    flip->o_next = result;
    if (!(is_const(left) && is_const(right))) op_thread(result);
    return result;
}

// `do BLOCK` / `do SUB(...)`: the body of a statement-modifier loop that
// runs before the first test.
static bool runs_once(const OP *body) {
    return body && (body->o_type == OP_ENTERSUB || body->o_type == OP_NULL) && (body->o_flags & OPF_VARIANT);
}

// Whether a tree declares a lexical or localizes anything (the localizing
// bit, which `my` shares, set on any op): what a scope would undo.
static bool declares_or_localizes(OP *o) {
    if (!o) return false;
    if (o->o_private & OPP_LOCALIZE) return true;
    for (OP *kid = first_kid(o); kid; kid = kid->o_sibling)
        if (declares_or_localizes(kid)) return true;
    return false;
}

OP *op_new_modifier_loop(I32 flags, I32 debuggable, OP *cond, OP *body) {
    (void)debuggable;
    bool once = runs_once(body);
    // A loop that declares and localizes nothing needs no scope of its own:
    // each turn only frees its temporaries.
    const bool scoped = once || debugger_on || tainting || declares_or_localizes(cond) || declares_or_localizes(body);
    if (!scoped) flags &= ~OPF_PARENTHESISED;
    if (once && is_const(cond) && !const_truth(cond)) {
        op_destroy(cond);
        return body;
    }
    if (is_readline_or_glob(cond)) cond = op_new_assign(0, topic_scalar(), 0, cond);

    OP *unstack = op_new(OP_UNSTACK, 0);
    if (!scoped) unstack->o_private |= OPP_NO_SCOPE;
    OP *listop = list_append(OP_LINESEQ, body, unstack);
    bool body_kept;
    OP *o = build_logical(OP_AND, 0, cond, listop, &body_kept);
    if (body_kept) {
        OP *start = op_thread(o);
        last_kid(listop)->o_next = start;
        if (once && o != listop) o->o_next = logop(first_kid(o))->o_other;
    }
    if (o == listop) o = op_new_unary(OP_NULL, 0, o);
    or_flags(o, flags);
    o = block_scope(o);
    o->o_flags |= OPF_VARIANT;
    return o;
}

// `my $line = <FH>` (also from `readdir` or a glob): a record read into a
// variable the loop head declares.  Such a loop runs while the record is
// defined, so a last line "0" is read like any other.
static bool reads_into_new_lexical(OP *cond) {
    if (!cond || !has_kids(cond)) return false;
    OP *first = first_kid(cond), *second = first->o_sibling;
    if (!second) return false;
    OP *target = cond->o_type == OP_NULL ? first : second;
    OP *source = cond->o_type == OP_NULL ? second : first;
    if (cond->o_type != OP_NULL && cond->o_type != OP_SASSIGN) return false;
    return target->o_type == OP_PADSV && (target->o_private & OPP_LOCALIZE) &&
           (is_readline_or_glob(source) || source->o_type == OP_READDIR);
}

OP *op_new_while(I32 flags, I32 debuggable, OP *loop, OP *cond, OP *body, OP *cont) {
    (void)debuggable;
    if (is_readline_or_glob(cond)) cond = op_new_unary(OP_DEFINED, 0, op_new_assign(0, topic_scalar(), 0, cond));
    else if (reads_into_new_lexical(cond)) cond = op_new_unary(OP_DEFINED, 0, cond);
    if (!body) body = op_new(OP_NULL, 0);
    // A bare statement sequence would be merged into the body below while
    // its links, made by threading it here, still pointed at its record.
    if (cont && cont->o_type == OP_LINESEQ) cont = op_new_list(OP_SCOPE, 0, cont, nullptr);
    OP *next = cont ? op_thread(cont) : nullptr;

    OP *o, *redo;
    if (cond) {
        body = list_concat(OP_LINESEQ, body, list_append(OP_LINESEQ, cont, op_new(OP_UNSTACK, 0)));
        redo = op_thread(body);
        bool body_kept;
        o = build_logical(OP_AND, 0, cond, ctx_scalar(body), &body_kept);
        if (!body_kept) {
            // The condition decided at compile time that the body never runs.
            op_destroy(o);
            op_destroy(loop);
            return nullptr;
        }
        last_kid(body)->o_next = o == body ? redo : op_thread(o);
    } else {
        body = list_concat(OP_LINESEQ, body, cont);
        redo = op_thread(body);
        o = body;
    }

    if (!loop) {
        loop = new_record<op_loop>(OP_ENTERLOOP, 0);
        loop->o_next = loop;
    }
    OP *result = op_new_binary(OP_LEAVELOOP, 0, loop, o);
    op_loop *lp = loopop(loop);
    lp->lp_redo = redo;
    lp->lp_last = result;
    if (cont) lp->lp_next = next;
    else if (cond) lp->lp_next = op_thread(o);
    else lp->lp_next = result;
    or_flags(result, flags);
    return result;
}

// A foreach over one range counts through it instead of building the list:
// a list of the range's two operands replaces it.  Null, leaving the list
// alone, for anything else.
static OP *take_range_operands(OP *&list) {
    OP *flop = list && list->o_type == OP_NULL && has_kids(list) ? unop(list)->o_first : nullptr;
    if (!flop || flop->o_type != OP_FLOP || flop->o_sibling) return nullptr;
    op_cond *range = condop(unop(unop(flop)->o_first)->o_first);
    OP *left = range->o_first;
    OP *right = left->o_sibling;
    // each operand is again a subtree whose root leads to its first op
    left->o_next = range->o_true;
    right->o_next = range->o_false;
    left->o_sibling = nullptr;
    range->o_first = nullptr;
    range->o_flags &= ~OPF_CHILDREN;
    op_destroy(list);
    list = nullptr;
    return op_new_list(OP_LIST, 0, left, right);
}

OP *op_new_foreach(I32 flags, char *label, I32 line, OP *var, OP *list, OP *body, OP *cont) {
    pending_line = static_cast<U16>(line);
    U32 padslot = 0;
    if (var) {
        if (var->o_type == OP_RV2SV) {
            retype(var, OP_RV2GV);
        } else if (var->o_type == OP_PADSV) {
            padslot = var->o_target;
            var->o_target = 0;
            op_destroy(var);
            var = nullptr;
        } else {
            croak("Can't use %s for loop variable", op_descs[var->o_type]);
        }
    } else {
        var = op_new_gv(OP_GV, 0, underscore_glob);
    }

    I32 entry_flags = 0;
    // a named array is iterated in place (its elements are not copied to
    // the stack, where clearing the array would leave them dangling)
    if (list && (list->o_type == OP_RV2AV || list->o_type == OP_PADAV)) {
        ctx_scalar(ctx_ref(list, OP_ITER));
        entry_flags = OPF_EXTRA_OPERAND;
    } else if (OP *bounds = take_range_operands(list)) {
        list = bounds;
        entry_flags = OPF_VARIANT;
    }
    list = list_wrap(list);
    if (!(entry_flags & OPF_VARIANT)) ctx_lvalue(list, OP_GREPSTART);

    OP *entry = op_new_listop(OP_ENTERITER, entry_flags, list_append(OP_LIST, list, ctx_scalar(var)));
    // The loop-entry op carries the loop links too; the record moves.
    if (masked_builds) masked_build_forget(entry);
    entry = static_cast<OP *>(realloc_bytes(entry, sizeof(op_loop)));
    if (masked_builds) masked_build_note(entry);
    op_loop *lp = loopop(entry);
    lp->lp_redo = lp->lp_next = lp->lp_last = nullptr;
    ctx_list(entry);
    entry->o_target = padslot;
    return op_new_statement(0, label, op_new_while(flags, 1, entry, op_new(OP_ITER, 0), body, cont));
}

OP *op_new_foreach_modifier(I32 line, OP *list, OP *body) {
    OP *statement = op_new_foreach(0, nullptr, line, nullptr, list, body, nullptr);
    // statement: lineseq(nextstate, leaveloop(enteriter, ...))
    OP *leave = first_kid(statement)->o_sibling;
    first_kid(leave)->o_private |= OPP_ITER_MODIFIER;
    return statement;
}

OP *op_new_loopexit(I32 type, OP *label) {
    OP *o;
    if (!label) {  // a term that compiled to nothing, such as an assignment to $[
        o = op_new(type, OPF_VARIANT);
    } else if (type != OP_GOTO || is_const(label)) {
        o = op_new_pv(type, 0, dup_string(is_const(label) ? op_const_text(label) : ""));
        op_destroy(label);
    } else {
        if (label->o_type == OP_ENTERSUB) label = op_new_unary(OP_REFGEN, 0, ctx_lvalue(label, OP_REFGEN));
        o = op_new_unary(OP_GOTO, OPF_EXTRA_OPERAND, label);
    }
    compile_hints |= HINTS_NEEDS_SCOPE;
    return o;
}

bool assign_is_list(OP *o) {
    if (!o) return true;
    if (o->o_type == OP_NULL) {
        if (has_kids(o)) return assign_is_list(unop(o)->o_first);
        return (o->o_flags & OPF_PARENTHESISED) != 0;
    }
    if (o->o_type == OP_COND_EXPR) {
        OP *on_true = unop(o)->o_first->o_sibling;
        bool t = assign_is_list(on_true), f = assign_is_list(on_true->o_sibling);
        if (t && f) return true;
        if (t || f) yyerror("Assignment to both a list and a scalar");
        return false;
    }
    switch (o->o_type) {
    case OP_LIST:
    case OP_RV2AV:
    case OP_RV2HV:
    case OP_PADAV:
    case OP_PADHV:
    case OP_ASLICE:
    case OP_HSLICE:
        return true;
    }
    return (o->o_flags & OPF_PARENTHESISED) != 0;
}

OP *op_new_assign(I32 flags, OP *left, I32 optype, OP *right) {
    if (optype == OP_ANDASSIGN || optype == OP_ORASSIGN || optype == DEFINED_OR_ASSIGN) {
        I32 lvalue_type = optype == DEFINED_OR_ASSIGN ? OP_ORASSIGN : optype;
        return op_new_logical(optype, 0, ctx_lvalue(ctx_scalar(left), lvalue_type),
                              op_new_unary(OP_SASSIGN, 0, ctx_scalar(right)));
    }
    if (optype)
        return op_new_binary(optype, OPF_EXTRA_OPERAND, ctx_lvalue(ctx_scalar(left), optype), ctx_scalar(right));

    if (assign_is_list(left)) {
        lvalue_count = 0;
        assign_rhs_pending = right;
        ctx_lvalue(left, OP_AASSIGN);
        if (!assign_rhs_pending && right) {
            op_destroy(left);
            op_destroy(right);
            return nullptr;
        }
        assign_rhs_pending = nullptr;
        OP *o = op_new_binary(OP_AASSIGN, flags, ctx_list(list_wrap(right)), ctx_list(list_wrap(left)));
        o->o_private = static_cast<U8>(flags >> 8);
        if (!(left->o_private & OPP_LOCALIZE) && assignment_overlaps(o)) o->o_private |= OPP_OVERLAP;
        if (right && right->o_type == OP_SPLIT) return finish_split_assignment(o, left, right);
        return o;
    }

    if (!right) right = op_new(OP_UNDEF, 0);
    if (right->o_type == OP_READLINE) {
        right->o_flags |= OPF_EXTRA_OPERAND;
        return op_new_binary(OP_NULL, flags, ctx_lvalue(ctx_scalar(left), OP_SASSIGN), ctx_scalar(right));
    }
    assign_rhs_pending = right;
    OP *value = ctx_scalar(right);
    OP *target = ctx_lvalue(ctx_scalar(left), OP_SASSIGN);
    OP *o = op_new_binary(OP_SASSIGN, flags, value, target);
    if (!assign_rhs_pending) {
        op_destroy(o);
        return nullptr;
    }
    assign_rhs_pending = nullptr;
    return o;
}

OP *op_new_listslice(I32 flags, OP *subscripts, OP *list) {
    return op_new_binary(OP_LSLICE, flags, ctx_list(list_wrap(subscripts)), ctx_list(list_wrap(list)));
}

OP *op_new_anonlist(OP *list) {
    return op_new_unary(OP_REFGEN, 0, ctx_lvalue(ctx_list(op_new_listop(OP_ANONLIST, 0, list)), OP_REFGEN));
}

OP *op_new_anonhash(OP *list) {
    return op_new_unary(OP_REFGEN, 0, ctx_lvalue(ctx_list(op_new_listop(OP_ANONHASH, 0, list)), OP_REFGEN));
}

// ---------------------------------------------------------------- statements

// Opens the visibility of the `my` variables declared in the statement
// just finished.
static void introduce_pending_my() {
    if (!pending_my_first || !compile_pad_names) return;
    SV **names = SvAV(compile_pad_names)->array;
    I32 fill = av_len(compile_pad_names);
    for (I32 i = pending_my_first; i <= pending_my_last && i <= fill; ++i) {
        SV *name = names[i];
        if (name && name != &sv_undef && SvIVX(name) == 0) {
            SvIVX(name) = PAD_SEQ_OPEN;
            SvNVX(name) = static_cast<NV>(stmt_seq_next);
        }
    }
    pad_name_fill = pending_my_last;
    pending_my_first = pending_my_last = 0;
}

I32 head_lexicals_intro() {
    if (!pending_my_first) return -1;
    I32 fill = pending_my_first - 1;
    introduce_pending_my();
    // visible to the code compiled from here on, whose lookups use this number
    ++stmt_seq_next;
    return fill;
}

void head_lexicals_close(I32 fill) {
    if (fill < 0) return;
    pad_close_scope(fill);
    lex_relookup_ended_lexicals(fill);
}

// Under the debugger a source line that starts a statement is marked
// breakable: its element in the file's line array gets a valid integer
// holding the statement record.
static void mark_breakable_line(op_stmt *cop) {
    GV *file = cop->st_file;
    if (!file || !GvGP(file) || !GvAV(file)) return;
    SV **line = av_fetch(GvAV(file), cop->st_line, 0);
    if (!line || *line == &sv_undef || !SvOK(*line) || SvIOK(*line)) return;
    if (SvTYPE(*line) < SVt_STRINT) sv_upgrade(*line, SVt_STRINT);
    SvIVX(*line) = reinterpret_cast<IV>(cop);
    SvIOK_on(*line);
}

OP *op_new_statement(I32 flags, char *label, OP *o) {
    introduce_pending_my();
    bool debugging = debugger_on && compiling_statement.st_line != 0 && cur_package != debugger_package;
    op_stmt *cop = new_record<op_stmt>(debugging ? OP_DBSTATE : OP_NEXTSTATE, flags);
    cop->o_next = cop;
    if (label) {
        compile_hints |= HINTS_NEEDS_SCOPE;
        cop->st_label = label;
        masked_build_label_taken(label);
    }
    cop->st_seq = stmt_seq_next++;
    cop->st_index_base = compiling_statement.st_index_base;
    cop->st_line = pending_line != LINE_UNSET ? pending_line : compiling_statement.st_line;
    pending_line = LINE_UNSET;
    cop->st_file = sv_refcnt_inc(compiling_statement.st_file);
    cop->st_stash = cur_package;
    if (debugging) mark_breakable_line(cop);
    return list_prepend(OP_LINESEQ, cop, o);
}

// ---------------------------------------------------------------- blocks

I32 compile_block_enter() {
    I32 floor = save_index;
    save_I32(&pending_my_first);
    save_I32(&pending_my_last);
    // Names declared so far (introduced or pending) belong to enclosing
    // code; the block's own start above this fill.
    pad_name_fill = compile_pad_names ? av_len(compile_pad_names) : 0;
    if (pad_name_fill < 0) pad_name_fill = 0;
    save_I32(&pad_name_fill);
    save_I32(&pad_index_floor);
    save_int_var(&compile_hints);
    pending_my_first = pending_my_last = 0;
    pad_index_floor = pad_index;
    compile_hints &= ~HINTS_NEEDS_SCOPE;
    return floor;
}

OP *compile_block_leave(I32 line, I32 floor, OP *seq) {
    bool needs_scope = (compile_hints & HINTS_NEEDS_SCOPE) != 0;
    OP *result = block_seq_finish(seq);
    if (line >= 0 && line < pending_line) pending_line = static_cast<U16>(line);
    leave_scope(floor);
    pad_reuse_pending = false;
    if (needs_scope) compile_hints |= HINTS_NEEDS_SCOPE;
    pad_close_scope(pad_name_fill);
    return result;
}

OP *block_seq_finish(OP *seq) {
    if (!seq) return op_new(OP_STUB, 0);
    switch (seq->o_type) {
    case OP_LINESEQ:
    case OP_LEAVE:
    case OP_SCOPE:
    case OP_LEAVETRY:
        for (OP *kid = first_kid(seq); kid; kid = kid->o_sibling)
            if (kid->o_sibling) ctx_void(kid);
        cur_statement = &compiling_statement;
        break;
    }
    // On a statement sequence the parenthesised flag means "needs a real
    // scope at run time".
    seq->o_flags &= ~OPF_PARENTHESISED;
    if (compile_hints & HINTS_NEEDS_SCOPE) seq->o_flags |= OPF_PARENTHESISED;
    return seq;
}

OP *block_scope(OP *o) {
    if (!o) return o;
    if ((o->o_flags & OPF_PARENTHESISED) || debugger_on || tainting) {
        o = list_prepend(OP_LINESEQ, op_new(OP_ENTER, 0), o);
        retype(o, OP_LEAVE);
        return o;
    }
    if (o->o_type != OP_LINESEQ) return op_new_list(OP_SCOPE, 0, o, nullptr);
    retype(o, OP_SCOPE);
    OP *kid = first_kid(o);
    if (kid && (kid->o_type == OP_NEXTSTATE || kid->o_type == OP_DBSTATE)) {
        op_nullify(kid);
        if (stmtop(kid)->st_file) sv_free(stmtop(kid)->st_file);
        stmtop(kid)->st_file = nullptr;
    }
    return o;
}

void op_finish_main(OP *seq) {
    if (eval_mode) {
        eval_tree = op_new_unary(OP_LEAVEEVAL, 0, seq);
        assign_rhs_pending = op_thread(eval_tree);
        eval_tree->o_next = nullptr;
        op_peephole(assign_rhs_pending);
        return;
    }
    main_tree = block_scope(op_mark_parens(syntax_errors ? seq : ctx_void(seq)));
    cur_statement = &compiling_statement;
    main_entry = nullptr;
    if (main_tree) {
        main_entry = op_thread(main_tree);
        main_tree->o_next = nullptr;
        op_peephole(main_entry);
    }
    main_cv = compile_cv;
    compile_cv = nullptr;
}

// ---------------------------------------------------------------- variables

OP *deref_sv(OP *o) {
    if (o && o->o_type == OP_PADANY) {
        retype(o, OP_PADSV);
        return o;
    }
    return op_new_unary(OP_RV2SV, 0, ctx_scalar(o));
}

OP *deref_av(OP *o) {
    if (o && o->o_type == OP_PADANY) {
        retype(o, OP_PADAV);
        return o;
    }
    return op_new_unary(OP_RV2AV, 0, ctx_scalar(o));
}

OP *deref_hv(OP *o) {
    if (o && o->o_type == OP_PADANY) {
        retype(o, OP_PADHV);
        return o;
    }
    return op_new_unary(OP_RV2HV, 0, ctx_scalar(o));
}

OP *deref_cv(I32 flags, OP *o) { return op_new_unary(OP_RV2CV, flags, ctx_scalar(o)); }

OP *op_new_call_through(OP *code, OP *args) {
    OP *target = ctx_scalar(deref_cv(OPP_AMPERSAND << 8, code));
    return op_new_unary(OP_ENTERSUB, OPF_EXTRA_OPERAND, list_append(OP_LIST, args, target));
}

OP *deref_gv(I32 type, OP *o) {
    if (type == OP_MAPSTART) return op_new_unary(OP_NULL, 0, o);
    if (type == SAY) type = OP_PRINT;
    return ctx_ref(op_new_unary(OP_RV2GV, OPF_CONTAINER, o), type);
}

OP *oopsAV(OP *o) {
    switch (o->o_type) {
    case OP_PADSV:
        retype(o, OP_PADAV);
        return ctx_ref(op_new_unary(OP_RV2AV, 0, ctx_scalar(o)), OP_RV2AV);
    case OP_RV2SV:
        retype(o, OP_RV2AV);
        ctx_ref(o, OP_RV2AV);
        break;
    default:
        warn("oops: oopsAV");
        break;
    }
    return o;
}

OP *oopsHV(OP *o) {
    switch (o->o_type) {
    case OP_PADSV:
    case OP_PADAV:
        retype(o, OP_PADHV);
        return ctx_ref(op_new_unary(OP_RV2HV, 0, ctx_scalar(o)), OP_RV2HV);
    case OP_RV2SV:
    case OP_RV2AV:
        retype(o, OP_RV2HV);
        ctx_ref(o, OP_RV2HV);
        break;
    default:
        warn("oops: oopsHV");
        break;
    }
    return o;
}

OP *op_bind_pattern(I32 type, OP *target, OP *pattern) {
    if (pattern->o_type != OP_MATCH && pattern->o_type != OP_SUBST && pattern->o_type != OP_TRANS) {
        pattern = pattern_runtime(op_new_pattern(OP_MATCH, 0), pattern, nullptr);
    }
    pattern->o_flags |= OPF_EXTRA_OPERAND;
    unsigned kind = pattern->o_type;
    if (kind == OP_SUBST || kind == OP_TRANS) target = ctx_lvalue(target, kind);
    OP *o = kind == OP_TRANS ? op_new_binary(OP_NULL, OPF_EXTRA_OPERAND, ctx_scalar(target), pattern)
                             : list_prepend(kind, ctx_scalar(target), pattern);
    if (type == OP_NOT) return op_new_unary(OP_NOT, 0, ctx_scalar(o));
    return o;
}

OP *op_multikey(OP *subscript) {
    if (!subscript || subscript->o_type != OP_LIST) return subscript;
    GV *separator = gv_fetch_name(";", GVL_CREATE, SVt_STR);
    return op_new_listop(OP_JOIN, 0, list_prepend(OP_LIST, deref_sv(op_new_gv(OP_GV, 0, separator)), subscript));
}

OP *op_subscript_check(OP *term) {
    if (!term || term->o_type == OP_AELEM || term->o_type == OP_HELEM) return term;
    syntax_error_desc("Can't use subscript on %s", op_descs[term->o_type]);
    if (dowarn) {
        if (term->o_type == OP_RV2HV) warn("(Did you mean $ or @ instead of %c?)\n", '%');
        else if (term->o_type == OP_ENTERSUB) warn("(Did you mean $ or @ instead of %c?)\n", '&');
    }
    return term;
}

void op_set_package(OP *name) {
    if (!cur_package_name) cur_package_name = newSVpv("main", 4);
    save_hv_slot(&cur_package);
    save_value_copy(cur_package_name);
    if (name) {
        const char *text = op_const_text(name);
        cur_package = gv_stashpv(text, true);
        sv_setpv(cur_package_name, text);
        op_destroy(name);
    } else {
        sv_setpv(cur_package_name, "<none>");
        cur_package = nullptr;
    }
    lex.expect = EXPECT_STATEMENT;
    pending_line = LINE_UNSET;
}
