// Operator overloading through per-package tables built from %OVERLOAD.
#include "symbols/overload.h"

#include <cstring>

#include "compiler/op.h"
#include "driver/callback.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/hv.h"

// Compiles a package's %OVERLOAD hash into a table of code values held in a magic record on the
// package hash, then picks and calls an entry when an operator meets an object of that package.
// The bless hook leads to overload_update, which builds or revalidates the table; operators arrive
// at overload_call, which tries the left operand, the right operand, substitutions, and then
// nomethod or an error. The generation counters link the two: overload_update compares them with
// the stamps in the table, while overload_call uses the table as it finds it. overload_init has to
// run first, because it installs both hooks and the callbacks that bump overload_generation.
U32 overload_generation = 0;

// Positions must match enum overload_method, since the build loop turns a slot number into a hash
// key through this array: slot 6 reads "+", slot 7 "+=". The same strings appear in error messages
// and are passed to a nomethod sub.
const char *const overload_names[OV_COUNT] = {
    "fallback", "abs", "bool", "nomethod", "\"\"", "0+", "+", "+=", "-", "-=", "*", "*=", "/", "/=",
    "%", "%=", "**", "**=", "<<", "<<=", ">>", ">>=", "&", "&=", "|", "|=", "^", "^=", "<", "<=",
    ">", ">=", "==", "!=", "<=>", "cmp", "lt", "le", "gt", "ge", "eq", "ne", "!", "~", "++", "--",
    "atan2", "cos", "sin", "exp", "log", "sqrt", "x", "x=", ".", ".=", "=", "neg",
};

namespace {

// The order matters, because dispatch allows substitutions by testing for a value above
// FALLBACK_NEVER. A missing or undefined "fallback" key gives 2, a true one 3, and a defined but
// false one 1.
enum : IV { FALLBACK_NEVER = 1, FALLBACK_UNDECIDED = 2, FALLBACK_YES = 3 };

// The table, held by a 'c' magic record on the package hash.
struct overload_table {
    IV was_ok_sub;  // method_generation when built
    IV was_ok_am;   // overload_generation when built
    // Each non-null slot owns one reference count, taken in overload_update and dropped in
    // release_table. Slot 0 stays null because "fallback" is a setting, kept in its own field.
    CV *table[OV_COUNT];
    IV fallback;
};

// Touches no table itself. Changing the counter makes the stamps in all existing tables stale at
// once, and each package is rebuilt at its next overload_update.
int bump_generation(SV *, MG *) {
    ++overload_generation;
    return 0;
}

overload_table *table_of_stash(HV *stash) {
    MG *mg = stash ? mg_find(stash, 'c') : nullptr;
    return mg ? reinterpret_cast<overload_table *>(mg->ptr) : nullptr;
}

// The table of the class of the value an operand refers to.
overload_table *table_of(SV *operand) {
    // The overloaded flag is tested on the reference, not on the object it points to, so the
    // common case of an ordinary operand ends before any magic lookup.
    if (!operand || !(operand->flags & SVf_OVERLOADED) || !SvROK(operand)) return nullptr;
    SV *object = SvRV(operand);
    return SvOBJECT(object) ? table_of_stash(SvSTASH(object)) : nullptr;
}

const char *class_name_of(SV *operand) {
    SV *object = SvRV(operand);
    return SvHV(SvSTASH(object))->name ? SvHV(SvSTASH(object))->name : "";
}

void release_table(overload_table *t) {
    for (CV *&cv : t->table) {
        sv_free(cv);
        cv = nullptr;
    }
}

[[noreturn]] void method_not_found(int method, HV *stash) {
    croak("Method for operation %s not found in package %.256s during blessing\n", overload_names[method],
          SvHV(stash)->name ? SvHV(stash)->name : "");
}

// The code value an entry of %OVERLOAD designates.
CV *code_for_entry(SV *entry, int method, HV *stash) {
    // Takes no reference count on what it returns; the caller must add one before storing it.
    switch (SvTYPE(entry)) {
    case SVt_CODE: return entry;
    case SVt_GLOB: {
        if (GvCV(entry)) return GvCV(entry);
        HV *found_stash;
        GV *found_gv;
        CV *cv = sv_2cv(entry, &found_stash, &found_gv, true);
        if (!cv) method_not_found(method, stash);
        return cv;
    }
    case SVt_ARRAY:
    case SVt_HASH: croak("Not a subroutine reference in %%OVERLOAD");
    default: break;
    }
    if (SvROK(entry)) {
        if (SvTYPE(SvRV(entry)) != SVt_CODE) croak("Not a subroutine reference in %%OVERLOAD");
        return SvRV(entry);
    }
    if (!SvOK(entry)) method_not_found(method, stash);
    // Any other defined value is a method name, looked up from this package so that an inherited
    // sub counts too. The glob test below is needed because gv_resolve_method may also return
    // sv_yes, which has no code slot.
    SV *gv = gv_resolve_method(stash, SvPV_nolen(entry));
    if (!gv || SvTYPE(gv) != SVt_GLOB || !GvCV(gv)) method_not_found(method, stash);
    return GvCV(gv);
}

// Calls the overloading sub: object, other operand, the swapped / assign
// flag, and for nomethod the operator's name.
SV *call_method(CV *cv, SV *left, SV *right, int lr, bool assign, const char *nomethod_name) {
    scope_enter();
    op_base scalar_op = {};
    scalar_op.o_flags = OPF_CTX_KNOWN;
    OP *saved_op = op;
    op = &scalar_op;
    implicit_call_stack own_stack;
    push_mark();
    // At most four values follow. With lr == 1 the object is the right operand and goes first, so
    // 5 - $obj calls the sub with ($obj, 5, yes). An assignment call passes undef as the third
    // value whatever lr is.
    extend_stack(5);
    *++stack_sp = lr == 1 ? right : left;
    *++stack_sp = lr == 1 ? left : right;
    *++stack_sp = assign ? &sv_undef : (lr == 1 ? &sv_yes : &sv_no);
    if (nomethod_name) *++stack_sp = sv_2mortal(newSVpv(nomethod_name, 0));
    call_value(cv, 0);
    SV *result = *stack_sp--;
    // leaving the scope undoes the call's own save of `op` (which holds
    // scalar_op), so the caller's op is put back after it
    scope_leave();
    op = saved_op;
    return result;
}

// The comparisons substituted through <=> and cmp.
bool comparison_result(int method, IV r) {
    // r is the sub's <=> or cmp result for the operands in their original order; a sub called with
    // swapped operands is expected to have honoured the swapped flag. For r = -1, OV_LT and OV_LE
    // give true and OV_GT gives false.
    switch (method) {
    case OV_LT: case OV_SLT: return r < 0;
    case OV_LE: case OV_SLE: return r <= 0;
    case OV_GT: case OV_SGT: return r > 0;
    case OV_GE: case OV_SGE: return r >= 0;
    case OV_EQ: case OV_SEQ: return r == 0;
    default: return r != 0;
    }
}

// Both range tests rely on the six comparisons of each kind being adjacent in the enum, with
// OV_NCMP and OV_SCMP outside the ranges.
bool is_numeric_comparison(int m) { return m >= OV_LT && m <= OV_NE; }
bool is_string_comparison(int m) { return m >= OV_SLT && m <= OV_SNE; }

SV *new_temporary_zero() { return sv_2mortal(newSViv(0)); }

}  // namespace

// ---------------------------------------------------------------- tables

bool overload_update(HV *stash) {
    if (overload_table *t = table_of_stash(stash)) {
        // Both stamps must match. method_generation matters as well as overload_generation,
        // because an entry given by name was resolved through method lookup and may now lead to
        // another sub.
        if (t->was_ok_sub == static_cast<IV>(method_generation) && t->was_ok_am == static_cast<IV>(overload_generation))
            return stash->flags & SVf_PKG_OVERLOADS;
        // The counts held by the table's slots have to be dropped before the magic record that
        // holds the table is removed.
        release_table(t);
    }
    sv_unmagic(stash, 'c');
    SV **glob = hv_fetch(stash, "OVERLOAD", 8, false);
    HV *hash = glob && SvTYPE(*glob) == SVt_GLOB && GvGP(*glob) ? GvHV(*glob) : nullptr;
    if (!hash) {
        stash->flags &= ~SVf_PKG_OVERLOADS;
        return false;
    }
    // Built in a local and attached only after the loop, so a croak from code_for_entry never
    // leaves a half-filled table on the package.
    overload_table t = {};
    t.was_ok_sub = method_generation;
    t.was_ok_am = overload_generation;
    t.fallback = FALLBACK_UNDECIDED;
    if (SV **fallback = hv_fetch(hash, "fallback", 8, false)) {
        if (SvTRUE(*fallback)) t.fallback = FALLBACK_YES;
        else if (SvOK(*fallback)) t.fallback = FALLBACK_NEVER;
    }
    bool any = false;
    for (int m = 1; m < OV_COUNT; ++m) {
        const char *name = overload_names[m];
        SV **entry = hv_fetch(hash, name, static_cast<I32>(strlen(name)), false);
        if (!entry || *entry == &sv_undef) continue;
        CV *cv = code_for_entry(*entry, m, stash);
        t.table[m] = sv_refcnt_inc(cv);
        any = true;
    }
    // Attached even when no entry was found, so the next check with unchanged generations can
    // answer false from the package flag without reading the hash again.
    sv_magic(stash, nullptr, 'c', reinterpret_cast<const char *>(&t), sizeof t);
    if (any) stash->flags |= SVf_PKG_OVERLOADS;
    else stash->flags &= ~SVf_PKG_OVERLOADS;
    return any;
}

// ---------------------------------------------------------------- dispatch

SV *overload_call(SV *left, SV *right, int method, int flags) {
    overload_table *lt = (flags & OVF_NO_LEFT) ? nullptr : table_of(left);
    overload_table *rt = (flags & OVF_NO_RIGHT) ? nullptr : table_of(right);
    // An assignment form sits one slot after its plain operator, so method + a selects + (6 + 0)
    // or += (6 + 1).
    int a = (flags & OVF_ASSIGN) ? 1 : 0;
    CV *cv = nullptr;
    // Remembers which slot cv came from. It can differ from the requested method after a
    // substitution, and step 6 uses it to tell a mutating sub from one that returns a new value.
    int off = method;
    int lr = -1;
    bool assign_call = false;
    bool postprocess_store = false;  // ++/-- through + or -: store into left
    bool substituted_comparison = false;

    // 1. the left operand's own entry, or a substitution it allows
    if (lt && (cv = lt->table[method + a])) {
        off = method + a;
        assign_call = a;
    } else if (lt && lt->fallback > FALLBACK_NEVER) {
        if (a && (cv = lt->table[method])) {
            // Here += runs through plain +. Leaving off at the plain slot keeps step 6 from
            // copying the referent.
            off = method;
            assign_call = true;  // an assignment form still passes undef as the third argument
        } else if (flags & OVF_UNARY) {
            switch (method) {
            case OV_BOOL:
                // Each conversion can stand in for the other two; for truth, the numeric
                // conversion is preferred to the string one.
                if ((cv = lt->table[OV_NUMBER])) off = OV_NUMBER;
                else if ((cv = lt->table[OV_STRING])) off = OV_STRING;
                break;
            case OV_STRING:
                if ((cv = lt->table[OV_NUMBER])) off = OV_NUMBER;
                else if ((cv = lt->table[OV_BOOL])) off = OV_BOOL;
                break;
            case OV_NUMBER:
                if ((cv = lt->table[OV_STRING])) off = OV_STRING;
                else if ((cv = lt->table[OV_BOOL])) off = OV_BOOL;
                break;
            case OV_INCREMENT:
            case OV_DECREMENT: {
                int plus = method == OV_INCREMENT ? OV_ADD : OV_SUBTRACT;
                // sv_yes serves as the number 1, so ++ becomes an addition of 1 and -- a
                // subtraction of 1.
                right = &sv_yes;
                if ((cv = lt->table[plus + 1])) {
                    off = plus + 1;
                    assign_call = true;
                } else if ((cv = lt->table[plus])) {
                    off = plus;
                    // Plain + or - returns a new value instead of changing the object, so the
                    // result has to be stored into left after the call.
                    postprocess_store = true;
                    assign_call = true;
                }
                break;
            }
            case OV_NEG:
                if ((cv = lt->table[OV_SUBTRACT])) {
                    off = OV_SUBTRACT;
                    // Negation becomes 0 - x. The object moves to the right side and lr = 1 still
                    // passes it first, so the sub receives (x, 0, yes).
                    right = left;
                    left = new_temporary_zero();
                    lr = 1;
                }
                break;
            case OV_ABS:
                // Needs a way to test the sign and a way to negate. For an object worth -3, the <
                // 0 test is true and neg, or else 0 - x, yields 3; an object that is not negative
                // is returned itself, without a further call.
                if ((lt->table[OV_LT] || lt->table[OV_NCMP]) && (lt->table[OV_NEG] || lt->table[OV_SUBTRACT])) {
                    SV *zero = new_temporary_zero();
                    bool negative;
                    if (lt->table[OV_LT]) negative = SvTRUE(overload_call(left, zero, OV_LT, OVF_NO_RIGHT));
                    else negative = SvIV(overload_call(left, zero, OV_NCMP, OVF_NO_RIGHT)) < 0;
                    if (!negative) return left;
                    if (lt->table[OV_NEG]) return call_method(lt->table[OV_NEG], left, &sv_undef, -1, false, nullptr);
                    return call_method(lt->table[OV_SUBTRACT], zero, left, 1, false, nullptr);
                }
                break;
            case OV_COPY: {
                SV *referent = SvRV(left);
                // Without a "=" entry, only a plain scalar referent can be duplicated here;
                // arrays, hashes and references to references go on to the later steps.
                if (!SvROK(referent) && SvTYPE(referent) <= SVt_MAGICAL) {
                    SV *copy = newSVsv(referent);
                    copy->flags |= SVf_BLESSED;
                    if (SvTYPE(copy) < SVt_MAGICAL) sv_upgrade(copy, SVt_MAGICAL);
                    // The copy is a second object of the same class, so it takes its own count on
                    // the package.
                    SvSTASH(copy) = sv_refcnt_inc(SvSTASH(referent));
                    return copy;
                }
                break;
            }
            default: break;
            }
        }
    }
    // 2. the right operand's entry (never the assignment form)
    if (!cv && rt && (cv = rt->table[method])) {
        // $n += $obj also lands here and uses the object's plain +, called with ($obj, $n, yes).
        off = method;
        lr = 1;
    }
    // 3. two-operand substitutions
    if (!cv && !(flags & OVF_UNARY)) {
        // The left table is preferred if it permits substitution, and side then records whose
        // object must be passed first. With 5 < $obj and only <=> defined, the sub gets ($obj, 5,
        // yes), and a result of -1 makes the comparison true.
        overload_table *t = (lt && lt->fallback > FALLBACK_NEVER) ? lt : (rt && rt->fallback > FALLBACK_NEVER) ? rt : nullptr;
        if (t) {
            int side = t == lt ? -1 : 1;
            // Concatenation and repetition go to the ordinary operation at once, ahead of the
            // nomethod and error checks.
            if (method == OV_CONCAT || method == OV_CONCAT_ASSIGN || method == OV_REPEAT || method == OV_REPEAT_ASSIGN)
                return nullptr;
            if (is_numeric_comparison(method) && (cv = t->table[OV_NCMP])) {
                off = OV_NCMP;
                lr = side;
                substituted_comparison = true;
            } else if (is_string_comparison(method) && (cv = t->table[OV_SCMP])) {
                off = OV_SCMP;
                lr = side;
                substituted_comparison = true;
            }
        }
    }
    // 5. no method: nomethod, fallback, or the error
    if (!cv) {
        if (lt && lt->table[OV_NOMETHOD]) {
            call_method(lt->table[OV_NOMETHOD], left, right, -1, false, overload_names[method + a]);
            return nullptr;
        }
        if (rt && rt->table[OV_NOMETHOD]) {
            call_method(rt->table[OV_NOMETHOD], left, right, 1, false, overload_names[method + a]);
            return nullptr;
        }
        overload_table *last = rt ? rt : lt;
        // Only an explicit true fallback permits the ordinary operation at this point; the
        // undecided setting allowed the substitutions above but still ends in the error.
        if (last && last->fallback == FALLBACK_YES) return nullptr;
        if (!lt && !rt) return nullptr;
        bool left_ov = left && (left->flags & SVf_OVERLOADED);
        bool right_ov = right && (right->flags & SVf_OVERLOADED);
        croak("Operation `%s': no method found,\n\tleft argument %s%.256s,\n\tright argument %s%.256s",
              overload_names[method + a], left_ov ? "in overloaded package " : "has no overloaded magic",
              left_ov ? class_name_of(left) : "", right_ov ? "in overloaded package " : "has no overloaded magic",
              right_ov ? class_name_of(right) : "");
    }
    // 6. copy before a mutating call when the referent is shared
    // (++ and -- through plain + or - make a new value and store it instead)
    const bool increment = method == OV_INCREMENT || method == OV_DECREMENT;
    bool mutating = (increment && !postprocess_store) || (a && off == method + a);
    // Other references share this object, so changing it in place would show through them too. In
    // $b = $a; $b += 1, the copy leaves $a's object as it was.
    if (mutating && lr == -1 && SvROK(left) && SvRV(left)->refcnt > 1) {
        SV *copy = overload_call(left, &sv_undef, OV_COPY, OVF_NO_RIGHT | OVF_UNARY);
        if (copy) {
            SV *old = SvRV(left);
            // The new referent arrives with a count that this reference takes over, and the old
            // one loses the count the reference held. A null copy leaves the shared referent in
            // place.
            SvRV(left) = copy;
            sv_free(old);
        }
    }
    // 7. the call, 8. its result
    SV *result = call_method(cv, left, right, lr, assign_call, nullptr);
    // The sub returned an ordering, not a truth value, so it is translated for the operator that
    // was asked for.
    if (substituted_comparison) return comparison_result(method, SvIV(result)) ? &sv_yes : &sv_no;
    if (postprocess_store) {
        if (result != left) sv_setsv(left, result);
        return left;
    }
    if (method == OV_COPY) {
        if (!SvROK(result)) croak("Copy method did not return a reference");
        // The sub hands back a reference, while the copy step needs the value behind it with a
        // count of its own, just as the built-in scalar copy supplies.
        return sv_refcnt_inc(SvRV(result));
    }
    return result;
}

// ---------------------------------------------------------------- start-up

static bool bless_overloads(HV *stash) { return overload_update(stash); }

void overload_init() {
    // Freeing is hooked as well as setting, so removing an entry also makes the tables stale.
    vtbl_amagic.set = bump_generation;
    vtbl_amagic.free = bump_generation;
    vtbl_amagicelem.set = bump_generation;
    vtbl_amagicelem.free = bump_generation;
    sv_overload_hook = overload_call;
    sv_bless_overload_hook = bless_overloads;
}
