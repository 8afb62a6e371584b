// Scalar and list assignment.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "ops/numeric.h"
#include "magic/predefined_vars.h"
#include "runtime/pp.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

// While a list assignment runs, the setters of $<, $>, $( and $) only record
// which ids changed (bits 1, 2, 0x10, 0x20), so that `($<, $>) = ($>, $<)`
// is carried out at once at its end; this bit says the assignment runs.
constexpr I32 identity_changes_delayed = 0x100;
constexpr I32 uid_changed = 0x01 | 0x02;
constexpr I32 gid_changed = 0x10 | 0x20;

bool carries_taint(SV *sv) {
    if (!sv_magic_chain(sv)) return false;
    MG *mg = mg_find(sv, 't');
    return mg && (mg->len & 1);
}

bool compiling() { return cur_statement == &compiling_statement; }


}  // namespace

bool copy_plain_string(SV *dst, SV *src) {
    constexpr U32 looked_at = SVf_OK_OFF_MASK | SVf_MAGIC_MASK | SVf_MORTAL;
    if ((src->flags & looked_at) != (SVf_STR | SVf_STR_PRIV) || SvTYPE(src) > SVt_STRNUM || !is_plain_store_target(dst))
        return false;
    const U32 type = SvTYPE(dst);
    const STRLEN n = SvCUR(src);
    if (type < SVt_STR || type > SVt_STRNUM || SvLEN(dst) <= n) return false;
    char *buf = SvPVX(dst);
    std::memmove(buf, SvPVX(src), n);
    buf[n] = '\0';
    SvCUR(dst) = n;
    dst->flags = (dst->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    return true;
}

namespace {

// Strings at least this long move from the operator's target into the
// variable instead of being copied (the target makes a new buffer the
// next time its operator runs; below this size copying costs less).
constexpr STRLEN buffer_worth_taking = 16 * 1024;

// The value is a long plain string in the pad target of the operator that
// computed the assigned side (`$text = $block x 1000`): the result went
// nowhere but here, and the target is written afresh each time that
// operator runs, so the variable may take its buffer.
bool value_is_own_operand_target(SV *target, SV *value) {
    constexpr U32 refused = SVf_PAD_MY | SVf_MAGIC_MASK | SVf_FROZEN | SVf_OFFSET | SVf_REF;
    if (!(value->flags & SVf_PAD_TEMP) || (value->flags & refused) || value->refcnt != 1 ||
        SvTYPE(value) < SVt_STR || SvTYPE(value) > SVt_STRNUM || SvLEN(value) < buffer_worth_taking ||
        !is_plain_store_target(target) || SvTYPE(target) > SVt_STRNUM)
        return false;
    // the value's op is the first child both of `$x = VALUE` and of the
    // one-child assignment of `$x ||= VALUE` (whose target comes first)
    OP *computed = reinterpret_cast<op_unary *>(op)->o_first;
    return computed && computed->o_target && curpad[computed->o_target] == value;
}

// A scalar assignment past the copy of a plain number: taint checks, plain
// strings, the general copy.  Out of line, so that the number case saves
// no registers.
[[gnu::noinline]] OP *assign_scalar(SV *target, SV *value) {
    // the value decides whether the target is tainted, not the expression
    if (tainting && tainted && !carries_taint(value)) tainted = false;
    if (value != target && value_is_own_operand_target(target, value)) {
        sv_setsv_taking(target, value);
        run_set_magic(target);
    } else if (value == target || (!copy_plain_number(target, value) && !copy_plain_string(target, value))) {
        if (value != target) sv_setsv(target, value);
        run_set_magic(target);
    }
    *--stack_sp = target;
    return op->o_next;
}

}  // namespace

OP *pp_sassign() {
    SV *target = stack_sp[0];
    SV *value = stack_sp[-1];
    if (op->o_private & OPP_TARGET_FIRST) std::swap(target, value);
    // (a plain number target means no taint checks are on)
    if (value == target || !copy_plain_number(target, value)) return assign_scalar(target, value);
    *--stack_sp = target;
    return op->o_next;
}

namespace {

// Flags a value may carry and still have its value moved or overwritten in
// place: no magic, no class, not read-only, not a glob copy.
constexpr U32 value_flags = SVf_TYPE_MASK | SVf_OK_OFF_MASK | SVf_OFFSET;
constexpr U32 movable_flags = value_flags | SVf_MORTAL | SVf_PAD_INUSE | SVf_PAD_TEMP | SVf_PAD_MY;

// A scalar holding nothing but its own value: overwriting it (or swapping
// its value with another's) runs no code and frees nothing that could.
inline bool is_plain_scalar(const SV *sv) {
    return !(sv->flags & ~movable_flags) && SvTYPE(sv) <= SVt_STRNUM && !sv_is_immortal(sv);
}

// An element that only its array holds and that holds no reference: the
// array may overwrite it instead of making a new one, and no one sees.
inline bool is_reusable_element(const SV *sv) { return sv->refcnt == 1 && is_plain_scalar(sv) && !SvROK(sv); }

// Before a copy or a store that may run code (a tied value's FETCH, a tied
// target's STORE), which could empty an array whose values are still to be
// copied: the values from `right` on get a count for the statement, once
// per assignment (`held`).  Checked as each value is copied, so a plain
// assignment makes no extra pass over its values.
inline void hold_rest_if(bool runs_code, SV **right, SV **last_right, bool &held) {
    if (runs_code && !held) {
        hold_list_for_statement(right, last_right);
        held = true;
    }
}

// The array takes copies of the right-hand values from `index` on, after
// the elements it already has; each copy replaces its value on the stack.
void append_copies(AV *av, I32 index, SV **right, SV **last_right, bool &held) {
    const bool magical = SvMAGICAL(av);
    hold_rest_if(magical, right, last_right, held);
    if (right <= last_right) av_extend(av, static_cast<I32>(index + (last_right - right)));
    constexpr I32 prefetch_distance = 8;
    for (; right <= last_right; ++right, ++index) {
        // values to copy (a sorted list, say) lie scattered in memory: ask
        // for the heads and bodies a few places ahead
        if (last_right - right > 2 * prefetch_distance) {
            __builtin_prefetch(right[2 * prefetch_distance]);
            __builtin_prefetch(right[prefetch_distance]->body);
        }
        hold_rest_if((*right)->flags & SVf_MAGIC_MASK, right, last_right, held);
        SV *copy;
        if (is_lone_temp(*right, magical)) {
            copy = keep_lone_temp(*right);
        } else if ((copy = new_plain_number_copy(*right))) {
            *right = copy;
        } else {
            // the copy may take over a temporary's buffer: it dies with the statement
            copy = new_sv(0);
            sv_setsv(copy, *right);
            *right = copy;
        }
        if (!av_store(av, index, copy)) sv_2mortal(copy);  // a tied array stores through the copy's magic
        if (magical) run_set_magic(copy);
    }
}

// `@a = LIST` where every element @a has is plain and its own: the first
// elements take the new values in place and the rest go, as clearing the
// array and making new elements would leave it.  False when that is not so.
bool reuse_elements(AV *av, SV **right, SV **last_right, bool &held) {
    xpvav *body = SvAV(av);
    if (SvMAGICAL(av) || !(av->flags & AVf_OWNS) || body->fill < 0 || tainting) return false;
    for (IV i = 0; i <= body->fill; ++i)
        if (!is_reusable_element(body->array[i])) return false;
    const IV count = last_right - right + 1;
    const IV reused = std::min<IV>(count, body->fill + 1);
    for (IV i = 0; i < reused; ++i, ++right) {
        hold_rest_if((*right)->flags & SVf_MAGIC_MASK, right, last_right, held);
        SV *element = body->array[i];
        if (!copy_plain_number(element, *right)) sv_setsv(element, *right);
        *right = element;
    }
    while (body->fill >= reused) {
        SV *dropped = body->array[body->fill];
        body->array[body->fill--] = &sv_undef;
        sv_free(dropped);
    }
    append_copies(av, static_cast<I32>(reused), right, last_right, held);
    return true;
}

void assign_array(AV *av, SV **right, SV **last_right, bool &held) {
    if (reuse_elements(av, right, last_right, held)) return;
    av_clear(av);
    append_copies(av, 0, right, last_right, held);
}

// `(LIST) = reverse LIST` of the same plain scalars (`($a, $b) = ($b, $a)`,
// a slice assigned its own reversal): the values are swapped in place,
// which is what copying them out and back in would leave.  False (nothing
// done) unless every target is a distinct plain scalar and the values are
// the targets in reverse order.
bool swap_reversed_in_place(SV **first_left, SV **last_left, SV **first_right, SV **last_right) {
    const IV count = last_left - first_left + 1;
    if (count < 2 || last_right - first_right + 1 != count || tainting) return false;
    constexpr U32 seen = SVf_BM_VALID;  // unused by plain scalars: marks a target met once
    IV marked = 0;
    bool fits = true;
    for (; marked < count; ++marked) {
        SV *target = first_left[marked];
        if (first_right[count - 1 - marked] != target || !is_plain_scalar(target)) {
            fits = false;
            break;
        }
        target->flags |= seen;
    }
    for (IV i = 0; i < marked; ++i) first_left[i]->flags &= ~seen;
    if (!fits) return false;
    for (IV i = 0, j = count - 1; i < j; ++i, --j) {
        SV *a = first_left[i], *b = first_left[j];
        std::swap(a->body, b->body);
        const U32 a_value = a->flags & value_flags;
        a->flags = (a->flags & ~value_flags) | (b->flags & value_flags);
        b->flags = (b->flags & ~value_flags) | a_value;
    }
    for (IV i = 0; i < count; ++i) first_right[i] = first_left[i];
    return true;
}

// The hash takes the remaining values as key/value pairs; a last key
// without a value is dropped.
void assign_hash(HV *hv, SV **right, SV **last_right, bool &held) {
    hv_clear(hv);
    const bool magical = SvMAGICAL(hv);
    hold_rest_if(magical, right, last_right, held);
    for (; right < last_right; right += 2) {
        hold_rest_if(((right[0] ? right[0]->flags : 0) | right[1]->flags) & SVf_MAGIC_MASK, right, last_right, held);
        STRLEN klen = 0;
        const char *key = right[0] ? SvPV(right[0], &klen) : "";
        SV *copy = newSVsv(right[1]);
        right[1] = copy;
        if (!hv_store(hv, key, static_cast<I32>(klen), copy, 0)) sv_2mortal(copy);
        if (magical) run_set_magic(copy);
    }
}

// Carries out the id changes recorded during the assignment.  Only a change
// that leaves the real and effective ids equal can be made here.
OP *apply_delayed_ids() {
    const I32 changes = delayed_identity_changes;
    delayed_identity_changes = 0;
    if (changes & uid_changed) {
        if (real_uid != effective_uid) return die_op("No setreuid available");
        [[maybe_unused]] int status = setuid(static_cast<uid_t>(real_uid));
        real_uid = static_cast<int>(getuid());
        effective_uid = static_cast<int>(geteuid());
    }
    if (changes & gid_changed) {
        if (real_gid != effective_gid) return die_op("No setregid available");
        [[maybe_unused]] int status = setgid(static_cast<gid_t>(real_gid));
        real_gid = static_cast<int>(getgid());
        effective_gid = static_cast<int>(getegid());
    }
    if (real_uid != 0 && (real_uid != effective_uid || real_gid != effective_gid)) tainting = true;
    return nullptr;
}

// The list assignment's result: in list context the assigned values (or one
// entry per target), otherwise the number of right-hand values; nothing
// when a statement boundary comes next (it cuts the stack back anyway).
// `right` is the first value no target took.
[[gnu::always_inline]] inline OP *list_assignment_result(SV **first_left, SV **last_left, SV **first_right,
                                                         SV **last_right, SV **right, bool took_aggregate) {
    OP *next = op->o_next;
    if (next && (next->o_type == OP_NEXTSTATE || next->o_type == OP_UNSTACK)) return next;
    if (op_in_list_context()) {
        SV **end = took_aggregate ? last_right : first_right + (last_left - first_left);
        SV **left = first_left + (right - first_right);
        for (SV **slot = right; slot <= end; ++slot) *slot = left <= last_left ? *left++ : &sv_undef;
        stack_sp = end;
    } else {
        SV *count = op_target();
        set_integer_value(count, last_right - first_right + 1);
        stack_sp = first_right;
        *stack_sp = count;
    }
    return op->o_next;
}

}  // namespace

OP *pp_aassign() {
    extend_stack(1);  // the scalar result may sit one past an empty list
    SV **last_left = stack_sp;
    SV **first_left = stack_base + pop_mark() + 1;
    SV **last_right = first_left - 1;
    SV **first_right = stack_base + pop_mark() + 1;
    if ((op->o_private & OPP_OVERLAP) && swap_reversed_in_place(first_left, last_left, first_right, last_right))
        return list_assignment_result(first_left, last_left, first_right, last_right, last_right + 1, false);

    delayed_identity_changes = identity_changes_delayed;
    // A temporary that only the stack holds cannot be one of the variables
    // being assigned, so it needs no protective copy, unless it is magical:
    // a tied element's stand-in fetches when read, after the stores.
    bool held = false;
    if (op->o_private & OPP_OVERLAP)
        for (SV **r = first_right; r <= last_right; ++r) {
            const bool magical = ((*r)->flags & SVf_MAGIC_MASK) != 0;
            hold_rest_if(magical, r, last_right, held);
            if (magical || !(SvTEMP(*r) && (*r)->refcnt == 1)) *r = temp_copy(*r);
        }

    SV **right = first_right;
    bool took_aggregate = false;
    for (SV **left = first_left; left <= last_left; ++left) {
        SV *target = *left;
        tainted = false;
        const U32 type = SvTYPE(target);
        if (type == SVt_ARRAY || type == SVt_HASH) {
            if (type == SVt_ARRAY)
                assign_array(target, right, last_right, held);
            else
                assign_hash(target, right, last_right, held);
            right = last_right + 1;
            took_aggregate = true;
            continue;
        }
        if (sv_is_immortal(target)) {
            // (undef, $x) = ...: the placeholder skips a value
            if (right <= last_right) ++right;
            continue;
        }
        if (SvREADONLY(target) && !compiling()) {
            delayed_identity_changes = 0;
            return die_op("Modification of a read-only value attempted");
        }
        if (right <= last_right) {
            hold_rest_if(((*right)->flags | target->flags) & SVf_MAGIC_MASK, right, last_right, held);
            if (!copy_plain_number(target, *right)) sv_setsv(target, *right);
            *right++ = target;
        } else {
            sv_setsv(target, &sv_undef);
        }
        run_set_magic(target);
    }

    if (delayed_identity_changes & ~identity_changes_delayed) {
        if (OP *died = apply_delayed_ids()) return died;
    }
    delayed_identity_changes = 0;
    return list_assignment_result(first_left, last_left, first_right, last_right, right, took_aggregate);
}
