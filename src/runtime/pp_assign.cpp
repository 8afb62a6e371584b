// Scalar and list assignment.
#include <unistd.h>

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
    if (SvTYPE(sv) < SVt_MAGICAL || !SvMAGIC(sv)) return false;
    MG *mg = mg_find(sv, 't');
    return mg && (mg->len & 1);
}

bool compiling() { return cur_statement == &compiling_statement; }


}  // namespace

OP *pp_sassign() {
    SV *target = stack_sp[0];
    SV *value = stack_sp[-1];
    if (op->o_private & OPP_TARGET_FIRST) std::swap(target, value);
    // the value decides whether the target is tainted, not the expression
    if (tainting && tainted && !carries_taint(value)) tainted = false;
    if (value == target || !copy_plain_number(target, value)) {
        if (value != target) sv_setsv(target, value);
        run_set_magic(target);
    }
    *--stack_sp = target;
    return op->o_next;
}

namespace {

// The array takes copies of all the remaining right-hand values; each copy
// replaces its value on the stack.
void assign_array(AV *av, SV **right, SV **last_right) {
    av_clear(av);
    const bool magical = SvMAGICAL(av);
    if (right <= last_right) av_extend(av, static_cast<I32>(last_right - right));
    constexpr I32 prefetch_distance = 8;
    for (I32 index = 0; right <= last_right; ++right, ++index) {
        // values to copy (a sorted list, say) lie scattered in memory: ask
        // for the heads and bodies a few places ahead
        if (last_right - right > 2 * prefetch_distance) {
            __builtin_prefetch(right[2 * prefetch_distance]);
            __builtin_prefetch(right[prefetch_distance]->body);
        }
        SV *copy;
        if (is_lone_temp(*right, magical)) {
            copy = keep_lone_temp(*right);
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

// The hash takes the remaining values as key/value pairs; a last key
// without a value is dropped.
void assign_hash(HV *hv, SV **right, SV **last_right) {
    hv_clear(hv);
    const bool magical = SvMAGICAL(hv);
    for (; right < last_right; right += 2) {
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

}  // namespace

OP *pp_aassign() {
    extend_stack(1);  // the scalar result may sit one past an empty list
    SV **last_left = stack_sp;
    SV **first_left = stack_base + pop_mark() + 1;
    SV **last_right = first_left - 1;
    SV **first_right = stack_base + pop_mark() + 1;

    delayed_identity_changes = identity_changes_delayed;
    // A temporary that only the stack holds cannot be one of the variables
    // being assigned, so it needs no protective copy.
    if (op->o_private & OPP_OVERLAP)
        for (SV **r = first_right; r <= last_right; ++r)
            if (!(SvTEMP(*r) && (*r)->refcnt == 1)) *r = sv_temp_copy(*r);

    SV **right = first_right;
    bool took_aggregate = false;
    for (SV **left = first_left; left <= last_left; ++left) {
        SV *target = *left;
        tainted = false;
        const U32 type = SvTYPE(target);
        if (type == SVt_ARRAY || type == SVt_HASH) {
            if (type == SVt_ARRAY)
                assign_array(target, right, last_right);
            else
                assign_hash(target, right, last_right);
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

    if (op_in_list_context()) {
        // the assigned values, or one entry per target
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
