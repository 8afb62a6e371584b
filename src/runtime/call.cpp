// Subroutine and method calls: entersub, leavesub, return, method,
// wantarray, and the per-depth pads that make recursion work.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "magic/signals_env.h"
#include "runtime/args_on_stack.h"
#include "runtime/bind_args.h"
#include "runtime/call.h"
#include "runtime/context_pop.h"
#include "runtime/eval.h"
#include "runtime/pp.h"
#include "runtime/quicken.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "symbols/method.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

inline bool is_undefined_sub(CV *cv) { return !SvCV(cv)->root && !SvCV(cv)->xsub; }

// A new @_ for a pad: storage for one element, not owning, may own.
AV *new_args_array() {
    AV *args = newAV();
    av_extend(args, 0);
    av_set_ownership(args, AVf_CAN_OWN);
    return args;
}

// The pad of a new recursion depth, built from the names and the pad of
// the depth below.
void add_depth_pad(CV *cv, IV depth) {
    AV *padlist = SvCV(cv)->padlist;
    xpvav *list = SvAV(padlist);
    AV *names = list->array[0];
    AV *first = list->array[1];
    AV *previous = list->array[depth - 1];
    AV *pad = newAV();
    IV fill = SvAV(first)->fill;
    for (IV i = fill; i >= 1; --i) {
        SV *name = i <= SvAV(names)->fill ? SvAV(names)->array[i] : nullptr;
        SV *value;
        if (!name || name == &sv_undef || !SvPOK(name)) {
            value = new_sv(0);
            value->flags |= SVf_PAD_INUSE | SVf_PAD_TEMP;
        } else if (name->flags & SVf_COPY) {
            value = sv_refcnt_inc(SvAV(previous)->array[i]);
        } else {
            char sigil = SvPVX(name)[0];
            value = sigil == '@' ? newAV() : sigil == '%' ? newHV() : new_sv(0);
            value->flags |= SVf_PAD_INUSE | SVf_PAD_MY;
        }
        av_store(pad, static_cast<I32>(i), value);
    }
    av_store(pad, 0, new_args_array());
    av_store(padlist, static_cast<I32>(depth), pad);
}

const char *glob_name_of(CV *cv) {
    GV *gv = SvCV(cv)->cv_gv;
    if (!gv) return "";
    if (GvGP(gv) && GvEGV(gv)) gv = GvEGV(gv);
    return GvNAME(gv);
}

// Enters the pad of the next depth; the caller has pushed the context and
// saved the pad in use.
[[gnu::always_inline]] inline void enter_depth_pad(CV *cv) {
    xpvcv *code = SvCV(cv);
    IV depth = ++code->depth;
    if (depth == 1) {
        sv_refcnt_inc(cv);
    } else {
        if (depth == 100 && dowarn) warn("Deep recursion on subroutine \"%s\"", glob_name_of(cv));
        if (depth > SvAV(code->padlist)->fill) add_depth_pad(cv, depth);
    }
    curpad = SvAV(SvAV(code->padlist)->array[depth])->array;
}

// The same, saving the pad in use first.
void enter_depth(CV *cv) {
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    enter_depth_pad(cv);
}

// The arguments between `first` and `last` are aliases from now on, not
// temporaries a copy may take the string of.
[[gnu::always_inline]] inline void mark_as_arguments(SV **first, SV **last) {
    for (SV **arg = first; arg <= last; ++arg) (*arg)->flags &= ~SVf_MORTAL;
}

// Makes the values between `first` and `last` the elements of the call's
// own @_ array `args` (aliases).
[[gnu::always_inline]] inline void fill_args(AV *args, SV **first, SV **last) {
    xpvav *body = SvAV(args);
    if (args->flags & AVf_OWNS) {
        av_clear(args);
        args->flags &= ~AVf_OWNS;
    }
    const IV count = last - first + 1;
    SV **slots = body->alloc;  // a pad's @_ never keeps its slots inline
    if (body->array != slots) {
        // undo a shift of its start before reusing the storage
        body->max += body->array - slots;
        body->array = slots;
    }
    if (count > body->max + 1) {
        av_extend(args, static_cast<I32>(count - 1));
        body = SvAV(args);
        slots = body->array;
    }
    for (IV i = 0; i < count; ++i) {
        SV *value = first[i];
        value->flags &= ~SVf_MORTAL;  // an alias now, as mark_as_arguments makes it
        slots[i] = value;
    }
    body->fill = count - 1;
}

// Makes the values between `first` and `last` the call's @_: its pad's
// array gets them and becomes the array of *_ while the call runs.
[[gnu::always_inline]] inline void install_args(CONTEXT *cx, SV **first, SV **last) {
    AV *args = curpad[0];
    fill_args(args, first, last);
    AV *&underscore = GvAV(underscore_glob);
    cx->sub.saved_args_array = underscore;
    cx->sub.args_array = args;
    underscore = args;
    ++args->refcnt;
}

// Whether a call of `cv` leaves its arguments on the stack (args_on_stack.h).
// Taint checks bind by the ops, which read @_, and a waiting signal runs
// first, before the binding; a glob sharing the record of *_ would see @_.
// A leading `my $x = shift;` is bound so once quickening has checked its
// shape; until then it runs as it stands, on @_.
[[gnu::always_inline]] inline bool leaves_args_on_stack(CV *cv) {
    const U8 flags = SvCV(cv)->cv_flags;
    if (!(flags & CVF_ARGS_UNREAD) || tainting || signals_pending) return false;
    if ((flags & CVF_SHIFTS_ARG) && !runs_shift_into_new_scalar(SvCV(cv)->start->o_next)) return false;
    const GSLOT *record = GvGP(underscore_glob);
    return record && record->gs_refcnt == 1;
}

// Pushes the elements of an argument array (a missing one as undef).  With
// `owned_become_temps`, elements the array owns are handed to the
// temporaries stack, so they outlive the array's emptying.
static void push_argument_elements(AV *args, bool owned_become_temps) {
    const xpvav *body = SvAV(args);
    const bool owned = owned_become_temps && (args->flags & AVf_OWNS);
    extend_stack(body->fill + 1);
    for (IV i = 0; i <= body->fill; ++i) {
        SV *arg = body->array[i] ? body->array[i] : &sv_undef;
        if (owned && body->array[i]) sv_2mortal(arg);
        *++stack_sp = arg;
    }
}

// `&name;` shares the caller's @_: a native sub, which reads its
// arguments from the stack, gets them pushed there.
static void push_current_args() {
    if (AV *args = GvAV(underscore_glob)) push_argument_elements(args, false);
}

OP *call_native(CV *cv, U8 want) {
    I32 mark = top_mark();
    SvCV(cv)->xsub(cv);
    if (want == G_SCALAR) {
        SV **base = stack_base + mark;
        if (stack_sp - base != 1) {
            SV *last = stack_sp > base ? *stack_sp : &sv_undef;
            stack_sp = base + 1;
            *stack_sp = last;
        }
    }
    scope_leave();
    return op->o_next;
}

// An undefined sub: a displaced code value's glob, AUTOLOAD, or the error.
CV *resolve_undefined(CV *cv, SV *item) {
    GV *gv = SvCV(cv)->cv_gv;
    if (!gv) return nullptr;
    if ((cv->flags & SVf_COPY) && GvCV(gv) && GvCV(gv) != cv) {
        CV *current = GvCV(gv);
        if (SvTYPE(item) == SVt_GLOB && GvCV(item) != current) {
            CV *old = GvCV(item);
            GvCV(item) = sv_refcnt_inc(current);
            sv_free(old);
        }
        return current;
    }
    SV *name = sv_newmortal();
    gv_effective_fullname(name, gv);
    GV *owner = GvGP(gv) && GvEGV(gv) ? GvEGV(gv) : gv;
    GV *autoload = gv_find_method(GvSTASH(owner), "AUTOLOAD", 8, 0);
    if (autoload && autoload != gv && GvCV(autoload)) {
        GV *named = SvCV(GvCV(autoload))->cv_gv;
        if (named) {
            sv_setsv(GvSV(named), name);
            if (tainting) sv_unmagic(GvSV(named), 't');
        }
        return GvCV(autoload);
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- entersub

// The op a call starts its body with.  The body's first statement boundary
// is done here at once: the call has just started an empty floor of
// temporaries, so the boundary only names its statement and cuts the stack
// back to the call's base; when it is `my (...) = @_;` the binding runs too.
// With a signal waiting the boundary runs as it stands, handling it first,
// as does one that does more than the boundary.
// A call that left its arguments on the stack always binds here, from
// there; its base is above them.
[[gnu::always_inline]] static inline OP *first_statement_at_entry(CV *cv, SV **mark, SV **base, bool has_args,
                                                                  bool args_left) {
    OP *start = SvCV(cv)->start;
    if (start->o_type != OP_NEXTSTATE) return start;
    if (args_left) {
        const U8 flags = SvCV(cv)->cv_flags;
        if (flags & CVF_BINDS_ARGS) {
            start->o_next->o_run = run_bind_arguments;  // what quickening the mark would choose
            return bind_at_entry(start, mark + 1, base - mark, base);
        }
        if (flags & CVF_SHIFTS_ARG) return bind_shift_at_entry(start, mark + 1, base - mark, base);
    } else {
        if (signals_pending) return start;
        if (has_args && starts_with_binding(start) && binding_may_run_at_entry())
            return bind_at_entry(start, mark + 1, stack_sp - mark, base);
    }
    // a boundary carrying a whole statement, or one that has not yet run to
    // choose its form, runs as it stands
    if (start->o_form || start->o_run == op_run[OP_NEXTSTATE]) return start;
    cur_statement = stmtop(start);
    tainted = false;
    stack_sp = base;
    return start->o_next;
}

// How a call of a sub with a body is entered: with a scope and return entry
// of its own (other calls), framed (named calls), or framed and leaving its
// arguments on the stack.
enum class entry { scoped, framed, args_left };
template <entry Kind>
[[gnu::always_inline]] static inline OP *enter_sub_body(CV *cv);

CV *resolve_call_item(SV *item, OP **skip) {
    *skip = nullptr;
    if (!item) return nullptr;
    switch (SvTYPE(item)) {
    case SVt_ARRAY:
    case SVt_HASH:
        return nullptr;
    case SVt_CODE:
        return item;
    case SVt_GLOB: {
        if (GvCV(item)) return GvCV(item);
        HV *stash;
        GV *gv;
        return sv_2cv(item, &stash, &gv, true);
    }
    default:
        break;
    }
    if (SvGMAGICAL(item)) mg_get(item);
    if (SvROK(item)) {
        SV *referent = SvRV(item);
        return SvTYPE(referent) == SVt_CODE ? referent : nullptr;
    }
    if (item == &sv_yes) {
        *skip = op->o_next;
        return nullptr;
    }
    if (!SvOK(item)) {
        *skip = die_op("Can't use an undefined value as %s reference", "a subroutine");
        return nullptr;
    }
    STRLEN len;
    const char *name = SvPV(item, &len);
    if (op->o_private & OPP_STRICT_REFS) {
        *skip = die_op("Can't use string (\"%.32s\") as %s ref while \"strict refs\" in use", name, "a subroutine");
        return nullptr;
    }
    GV *gv = gv_fetch_namen(name, len, GVL_CREATE, SVt_CODE);
    if (!gv) return nullptr;
    return GvCV(gv) ? GvCV(gv) : declare_stub_sub(gv);
}

// The sub a call names through a glob, when it has a body and the call
// needs no debugger hook; null otherwise.
static inline CV *plain_named_sub(SV *item) {
    if (!item || SvTYPE(item) != SVt_GLOB || (op->o_private & OPP_DEBUG_CALL)) return nullptr;
    CV *cv = GvCV(item);
    return cv && SvCV(cv)->root && !SvCV(cv)->xsub ? cv : nullptr;
}

OP *pp_entersub() {
    SV *item = stack_sp >= stack_base + top_mark() + 1 ? *stack_sp-- : nullptr;
    if (CV *cv = plain_named_sub(item)) {
        if ((op->o_flags & OPF_EXTRA_OPERAND) && leaves_args_on_stack(cv)) return enter_sub_body<entry::args_left>(cv);
        return enter_sub_body<entry::framed>(cv);
    }
    OP *skip;
    CV *cv = resolve_call_item(item, &skip);
    if (skip) return skip;
    if (!cv) return die_op("Not a CODE reference");
    scope_enter();
    save_temps();
    while (is_undefined_sub(cv)) {
        CV *next = resolve_undefined(cv, item);
        if (!next) {
            if (!SvCV(cv)->cv_gv) return die_op("Undefined subroutine called");
            SV *name = sv_newmortal();
            gv_effective_fullname(name, SvCV(cv)->cv_gv);
            return die_op("Undefined subroutine &%s called", SvPVX(name));
        }
        cv = next;
    }
    U8 want = op_call_want(op);
    if ((op->o_private & OPP_DEBUG_CALL) && !SvCV(cv)->xsub) {
        GV *db_sub = gv_fetch_name("DB::sub", GVL_MULTI, SVt_STR);
        save_value_copy(GvSV(db_sub));
        if (SvCV(cv)->cv_flags & (CVF_ANONYMOUS | CVF_IS_CLONE))
            sv_setsv(GvSV(db_sub), sv_2mortal(newRV(cv)));
        else
            gv_effective_fullname(GvSV(db_sub), SvCV(cv)->cv_gv);
        cv = GvCV(db_sub);
        if (!cv || is_undefined_sub(cv)) return die_op("No DBsub routine");
    }
    if (SvCV(cv)->xsub) {
        if (!(op->o_flags & OPF_EXTRA_OPERAND)) push_current_args();
        return call_native(cv, want);
    }
    return enter_sub_body<entry::scoped>(cv);
}

// Enters a sub that has a body: the context, the pad of the next depth and
// @_.  A framed call saves the pad in use and starts the temporaries' floor
// itself; otherwise the scope and the floor are already set.
template <entry Kind>
[[gnu::always_inline]] static inline OP *enter_sub_body(CV *cv) {
    constexpr bool framed = Kind != entry::scoped;
    constexpr bool args_left = Kind == entry::args_left;
    U8 want = op_call_want(op);
    SV **mark = stack_base + pop_mark();
    bool has_args = args_left || (op->o_flags & OPF_EXTRA_OPERAND);
    SV **base = args_left ? stack_sp : mark;
    if (!framed) push_return_op(op->o_next);
    CONTEXT *cx = push_context_record(CXt_SUB, base, want);
    cx->sub.framed = framed;
    if (framed) {
        cx->sub.save_floor = save_index;
        cx->sub.return_op = op->o_next;
        push_sub_frame();
    }
    cx->sub.cv = cv;
    cx->sub.gv = nullptr;
    cx->sub.saved_default_output = nullptr;
    cx->sub.saved_args_array = nullptr;
    cx->sub.args_array = nullptr;
    cx->sub.temps_floor = temps_boundary;
    cx->sub.saved_depth = SvCV(cv)->depth;
    cx->sub.built_args = args_left ? 2 : has_args;
    cx->sub.args_below = static_cast<I32>(base - mark);
    if (args_left) cx->sub.args_stack = active_stack;
    cx->sub.call_op = op->o_type == OP_ENTERSUB && op->o_target ? op : nullptr;
    if (framed)
        enter_depth_pad(cv);
    else
        enter_depth(cv);
    if (args_left)
        mark_as_arguments(mark + 1, stack_sp);
    else if (has_args)
        install_args(cx, mark + 1, stack_sp);
    return first_statement_at_entry(cv, mark, base, has_args, args_left);
}

void give_args_to_waiting_calls() {
    // From the innermost call out: `above` is the nearest call above whose
    // @_ was in force, whose saved array (or *_ itself, with none) becomes
    // the @_ made here; `in_force` is the array in force below that call.
    CONTEXT *above = nullptr;
    AV *in_force = GvAV(underscore_glob);
    for (I32 i = context_index; i >= 0; --i) {
        CONTEXT *cx = &context_stack[i];
        if (cx->type != CXt_SUB) continue;
        if (cx->sub.built_args == 2) {
            SV **pad = SvAV(SvAV(SvCV(cx->sub.cv)->padlist)->array[cx->sub.saved_depth + 1])->array;
            if (!pad[0]) pad[0] = new_args_array();
            AV *args = pad[0];
            SV **first = SvAV(cx->sub.args_stack)->array + cx->base_sp - cx->sub.args_below + 1;
            fill_args(args, first, first + cx->sub.args_below - 1);
            cx->sub.saved_args_array = in_force;
            cx->sub.args_array = args;
            cx->sub.built_args = 1;
            ++args->refcnt;
            if (above)
                above->sub.saved_args_array = args;
            else
                GvAV(underscore_glob) = args;
        } else if (cx->sub.built_args != 1) {
            continue;
        }
        above = cx;
        in_force = cx->sub.saved_args_array;
    }
}

// ---------------------------------------------------------------- leaving

// Empties the call's own @_ after it returned.
static void release_args(CONTEXT *cx) {
    if (!cx->sub.built_args || !cx->sub.args_array) return;
    SvAV(cx->sub.args_array)->fill = -1;
    cx->sub.args_array->flags &= ~AVf_OWNS;
}

// ---------------------------------------------------------------- a returned number
// A sub that returns one value that is only a float or only an integer
// hands the caller a temporary holding that number.  The number is read
// before the sub's scope is left (which clears the `my` variable that may
// hold it); once the scope is gone, one of the last few temporaries the sub
// made serves as the copy when nothing can reach it any more: it holds only
// a number of the same kind, no magic, and only the temporaries' stack
// counts it.  Everything the sub made lies above the floor of temporaries
// it started with, and all its aliases and local values are undone by then,
// so that temporary is one the sub used and dropped (typically the number a
// call it made returned).  This spares making and later freeing a new value
// for every call; without such a temporary a new one is made.

namespace {

struct returned_number {
    U32 flags;  // the type and value flags a new copy of it has
    union {
        NV nv;
        IV iv;
    };
};

constexpr U32 float_only = U32{SVt_NUM} | SVf_NUM | SVf_NUM_PRIV;
constexpr U32 integer_only = U32{SVt_INT} | SVf_INT | SVf_INT_PRIV;

// The number `sv` holds, when that is all it holds (in a body of its own
// kind or in a larger one that also has room for a string).
[[gnu::always_inline]] inline bool read_returned_number(SV *sv, returned_number *number) {
    if (tainting) return false;
    const U32 kind = sv->flags & (SVf_TYPE_MASK | SVf_OK_OFF_MASK | SVf_MAGIC_MASK);
    if (kind == float_only || kind == integer_only) {
        if (kind == float_only)
            number->nv = SvNVX(sv);
        else
            number->iv = SvIVX(sv);
        number->flags = kind;
        return true;
    }
    const U32 held = kind & ~SVf_TYPE_MASK;
    const U32 type = SvTYPE(sv);
    if (held == (SVf_NUM | SVf_NUM_PRIV) && (type == SVt_NUM || type == SVt_STRNUM)) {
        number->nv = SvNVX(sv);
        number->flags = float_only;
    } else if (held == (SVf_INT | SVf_INT_PRIV) && (type == SVt_INT || type == SVt_STRINT || type == SVt_STRNUM)) {
        number->iv = SvIVX(sv);
        number->flags = integer_only;
    } else {
        return false;
    }
    return true;
}

// How many of the last temporaries are looked at for one to reuse.
constexpr I32 reuse_window = 4;

[[gnu::always_inline]] inline SV *dropped_number_temp(U32 flags, I32 floor) {
    const I32 lowest = std::max(floor + 1, temps_top - (reuse_window - 1));
    for (I32 i = temps_top; i >= lowest; --i) {
        SV *sv = temps_stack[i];
        if (sv && sv->refcnt == 1 && (sv->flags & ~SVf_MORTAL) == flags) return sv;
    }
    return nullptr;
}

[[gnu::always_inline]] inline SV *number_temp(const returned_number &number, I32 floor) {
    const bool is_float = number.flags == float_only;
    if (SV *spare = dropped_number_temp(number.flags, floor)) {
        if (is_float)
            SvNVX(spare) = number.nv;
        else
            SvIVX(spare) = number.iv;
        spare->flags = number.flags | SVf_MORTAL;
        return spare;
    }
    return new_temp(is_float ? newSVnv(number.nv) : newSViv(number.iv));
}

// Ends a sub call in scalar context whose value is `number`; the result's
// slot is at the top of the stack.  The calling op's target takes the
// number, as an operator's result goes into its target; without one (a
// call made from native code) a temporary holds it.
[[gnu::always_inline]] inline OP *finish_number_return(CONTEXT *cx, const returned_number &number) {
    *stack_sp = &sv_undef;
    release_args(cx);
    cur_match = cx->saved_match;
    const I32 floor = temps_boundary;
    const OP *call = cx->sub.call_op;
    OP *next = leave_call(cx);
    if (call) {
        SV *target = curpad[call->o_target];
        if (number.flags == float_only)
            set_number_value(target, number.nv);
        else
            set_integer_value(target, number.iv);
        *stack_sp = target;
    } else {
        *stack_sp = number_temp(number, floor);
    }
    temps_release_quiet(floor, stack_sp, 1);
    return next;
}

// Copying a result with get-magic runs code (a tied FETCH) that pushes
// contexts over the popped record, or moves the context stack: before such a
// copy the record is saved and read from `saved` from then on.
inline CONTEXT *record_kept_for(CONTEXT *cx, CONTEXT &saved, const SV *result) {
    if (cx == &saved || !(result->flags & SVf_GET_MAGIC)) return cx;
    saved = *cx;
    return &saved;
}

// A result of `return` from a sub that only the temporaries stack holds (a
// value the sub made: `return [...]`, `return $a . $b`) is its own copy,
// as leaving a sub by its end already takes it.
inline bool returns_itself(const CONTEXT *cx, SV *result) {
    return cx->type == CXt_SUB && is_lone_temp(result, false);
}

// Leaves the scope of a sub whose results are on the stack where its
// results go, then frees what the call made that nothing needs; gives the
// op after the call.
inline OP *leave_sub_scope(CONTEXT *cx) {
    release_args(cx);
    cur_match = cx->saved_match;
    const I32 floor = cx->sub.temps_floor;
    const IV results = stack_sp - (stack_base + sub_results_base(cx));
    OP *next = leave_call(cx);
    temps_release_quiet(floor, stack_sp - results + 1, results);
    return next;
}

}  // namespace

// Pops the innermost record, in line when it is a sub's (the usual case).
inline CONTEXT *pop_call_context() {
    return context_stack[context_index].type == CXt_SUB ? pop_sub_context() : pop_context();
}

OP *pp_leavesub() {
    CONTEXT *cx = pop_call_context();
    CONTEXT saved;
    SV **base = stack_base + cx->base_sp;
    if (const I32 below = cx->type == CXt_SUB ? cx->sub.args_below : 0) {
        // the results go where the arguments left on the stack begin
        const IV count = stack_sp - base;
        std::memmove(base + 1 - below, base + 1, count * sizeof *base);
        base -= below;
        stack_sp = base + count;
    }
    if (cx->call_want == G_ARRAY) {
        hold_if_reading_calls_back(base + 1, stack_sp);  // a copy may run code emptying an array
        for (SV **item = base + 1; item <= stack_sp; ++item) {
            if (SvTEMP(*item)) continue;
            cx = record_kept_for(cx, saved, *item);
            *item = sv_temp_copy(*item);
        }
    } else if (stack_sp == base) {
        extend_stack(1);
        *++stack_sp = &sv_undef;
    } else {
        SV *result = *stack_sp;
        stack_sp = base + 1;
        returned_number number;
        if (!SvTEMP(result) && read_returned_number(result, &number)) return finish_number_return(cx, number);
        if (!SvTEMP(result)) {
            cx = record_kept_for(cx, saved, result);
            result = temp_copy(result);
        }
        *stack_sp = result;
    }
    return leave_sub_scope(cx);
}

// `return` from anything but a sub's own innermost context returning one
// number in scalar context.
[[gnu::noinline]] static OP *general_return(SV **mark) {
    if (active_stack == sorting_stack && return_from_sort_block(mark)) return nullptr;
    // usually the sub's own context is the innermost one
    if (context_index < 0 || context_stack[context_index].type != CXt_SUB) {
        I32 index = find_sub_context(context_index);
        if (index < 0) return die_op("Can't return outside a subroutine");
        unwind_contexts(index);
    }
    // the results are above the mark: copy them before the scope goes
    I32 count = static_cast<I32>(stack_sp - mark);
    CONTEXT *cx = pop_call_context();
    CONTEXT saved;
    SV **base = stack_base + results_base(cx);
    if (cx->type == CXt_EVAL && cx->eval.entry_op_type == OP_REQUIRE) {
        bool failed = count == 0 || (cx->call_want == G_SCALAR && !SvTRUE(*stack_sp));
        if (failed) {
            SV *name = cx->eval.required_name;
            if (name) hv_delete(GvHV(inc_glob), SvPVX(name), static_cast<I32>(SvCUR(name)), HV_DISCARD);
            return die_op("%s did not return a true value", name ? SvPVX(name) : "");
        }
    } else if (cx->type != CXt_SUB && cx->type != CXt_EVAL) {
        return die_op("panic: return");
    }
    if (cx->call_want == G_SCALAR) {
        returned_number number;
        if (cx->type == CXt_SUB && count && read_returned_number(*stack_sp, &number)) {
            stack_sp = base + 1;
            return finish_number_return(cx, number);
        }
        SV *result = &sv_undef;
        if (count && returns_itself(cx, *stack_sp)) {
            result = *stack_sp;
        } else if (count) {
            cx = record_kept_for(cx, saved, *stack_sp);
            result = temp_copy(*stack_sp);
        }
        stack_sp = base + 1;
        *stack_sp = result;
    } else {
        hold_if_reading_calls_back(mark + 1, mark + count);
        for (I32 i = 0; i < count; ++i) {
            SV *item = mark[1 + i];
            if (returns_itself(cx, item)) {
                base[1 + i] = item;
                continue;
            }
            cx = record_kept_for(cx, saved, item);
            base[1 + i] = sv_temp_copy(item);
        }
        stack_sp = base + count;
    }
    if (cx->type == CXt_SUB) return leave_sub_scope(cx);
    cur_match = cx->saved_match;
    scope_leave();
    return pop_return_op();
}

OP *pp_return() {
    SV **mark = stack_base + pop_mark();
    if (context_index >= 0 && active_stack != sorting_stack && stack_sp > mark) {
        const CONTEXT &top = context_stack[context_index];
        returned_number number;
        if (top.type == CXt_SUB && top.call_want == G_SCALAR && read_returned_number(*stack_sp, &number)) {
            CONTEXT *cx = pop_sub_context();
            stack_sp = stack_base + sub_results_base(cx) + 1;
            return finish_number_return(cx, number);
        }
    }
    return general_return(mark);
}

// ---------------------------------------------------------------- method and wantarray

static OP *find_object_method(SV *object, const char *name, GV **found) {
    if (!SvOBJECT(object)) return die_op("Can't call method \"%s\" on unblessed reference", name);
    HV *stash = SvSTASH(object);
    SV *gv = gv_resolve_method(stash, name);
    if (!gv) return die_op("Can't locate object method \"%s\" via package \"%s\"", name, SvHV(stash)->name);
    *found = gv;
    return nullptr;
}

OP *pp_method() {
    SV *method_name = *stack_sp;
    // `$obj->$code(ARGS)` with a code reference calls that code with the
    // invocant first, without any lookup.
    if (SvROK(method_name) && SvTYPE(SvRV(method_name)) == SVt_CODE) return op->o_next;
    const char *name = SvPV_nolen(method_name);
    SV **invocant_slot = stack_base + top_mark() + 1;
    if (invocant_slot > stack_sp - 1) return die_op("Can't call method \"%s\" without a package or object reference", name);
    SV *invocant = *invocant_slot;
    if (SvGMAGICAL(invocant)) mg_get(invocant);
    GV *found = nullptr;
    if (SvROK(invocant)) {
        SV *referent = SvRV(invocant);
        // a lexical handle (`$fh->autoflush(1)`): an unblessed glob answers
        // through the class of its I/O value, as a handle's name does
        if (!SvOBJECT(referent) && SvTYPE(referent) == SVt_GLOB && GvGP(referent) && GvIO(referent))
            referent = GvIO(referent);
        if (OP *failure = find_object_method(referent, name, &found)) return failure;
    } else {
        STRLEN len = 0;
        const char *class_name = SvOK(invocant) ? SvPV(invocant, &len) : "";
        GV *handle = len ? gv_fetch_namen(class_name, len, 0, SVt_PVIO) : nullptr;
        if (handle && GvGP(handle) && GvIO(handle)) {
            *invocant_slot = sv_2mortal(newRV(handle));
            if (OP *failure = find_object_method(GvIO(handle), name, &found)) return failure;
        } else if (len && isalpha(static_cast<unsigned char>(class_name[0]))) {
            HV *stash = gv_stashpvn(class_name, len, false);
            if (!stash) {
                if (!gv_stashpv("UNIVERSAL", false))
                    return die_op("Can't call method \"%s\" in empty package \"%s\"", name, class_name);
                stash = gv_stashpvn(class_name, len, true);
            }
            SV *gv = gv_resolve_method(stash, name);
            if (!gv) return die_op("Can't locate object method \"%s\" via package \"%s\"", name, class_name);
            found = gv;
        } else {
            return die_op("Can't call method \"%s\" without a package or object reference", name);
        }
    }
    *stack_sp = found;
    return op->o_next;
}

OP *pp_wantarray() {
    I32 index = find_sub_context(context_index);
    extend_stack(1);
    *++stack_sp = index < 0 ? &sv_undef : context_stack[index].call_want == G_ARRAY ? &sv_yes : &sv_no;
    return op->o_next;
}

// ---------------------------------------------------------------- return inside sort

I32 sort_context_index = -1;
I32 sort_stack_floor = 0;

bool return_from_sort_block(SV **mark) {
    if (sort_context_index < 0) return false;
    I32 sub = find_sub_context(context_index);
    if (context_index != sort_context_index && sub > sort_context_index) return false;
    SV *result = stack_sp > mark ? *stack_sp : &sv_undef;
    unwind_contexts(sort_context_index);
    stack_sp = stack_base + sort_stack_floor + 1;
    *stack_sp = result;
    return true;
}

// ---------------------------------------------------------------- goto &sub

// The temporaries made since the call began (by the sub left by goto and
// any it replaced the same way) are freed before the next sub takes its
// place, so that a loop of gotos runs in constant memory.  The arguments
// handed on are held meanwhile; one that only a temporary kept alive goes
// back onto the temporaries stack below the new sub's floor, to die when
// the call's statement ends or at the next goto that no longer passes it.
static void free_temps_of_left_sub(I32 call_floor, SV **first_arg, SV **last_arg) {
    if (temps_top <= call_floor) return;
    for (SV **arg = first_arg; arg <= last_arg; ++arg) sv_refcnt_inc(*arg);
    const I32 floor = temps_boundary;
    temps_boundary = call_floor;
    temps_free();
    temps_boundary = floor;
    for (SV **arg = first_arg; arg <= last_arg; ++arg) {
        if ((*arg)->refcnt == 1)
            sv_2mortal(*arg);
        else
            --(*arg)->refcnt;
    }
}

OP *goto_sub() {
    CV *cv = SvRV(pop_value());
    if (is_undefined_sub(cv)) {
        GV *gv = SvCV(cv)->cv_gv;
        if (!gv) return die_op("Goto undefined subroutine");
        SV *name = sv_newmortal();
        gv_effective_fullname(name, gv);
        return die_op("Goto undefined subroutine &%s", SvPVX(name));
    }
    I32 index = find_sub_context(context_index);
    if (index < 0) return die_op("Can't goto subroutine outside a subroutine");
    if (index < sort_context_index) return die_op("Can't \"goto\" outside a loop block");
    if (index < context_index) unwind_contexts(index);
    CONTEXT *cx = &context_stack[context_index];
    if (cx->type != CXt_SUB) {
        cx->sub.call_op = nullptr;
        cx->sub.args_below = 0;
        cx->sub.framed = false;
    } else {
        // the old arguments go by @_, which a call that left them on the
        // stack makes first; the stack of the next call starts where they did
        if (cx->sub.built_args == 2) give_args_to_waiting_calls();
        cx->base_sp -= cx->sub.args_below;
        cx->sub.args_below = 0;
    }
    stack_sp = stack_base + cx->base_sp;
    markstack_ptr = mark_stack + cx->saved_mark_offset;
    scope_index = cx->saved_scope_index;
    return_index = cx->saved_return_index;
    bool has_args = cx->type == CXt_SUB && cx->sub.built_args;
    const I32 call_temps_floor = cx->type == CXt_SUB ? cx->sub.temps_floor : temps_boundary;
    SV **args_from = stack_sp;
    if (has_args) {
        // the old @_ becomes the new call's argument list; elements it owned
        // become temporaries, living as long as the call's other arguments
        AV *old_args = cx->sub.args_array;
        xpvav *body = SvAV(old_args);
        push_argument_elements(old_args, true);
        AV *current = GvAV(underscore_glob);
        GvAV(underscore_glob) = cx->sub.saved_args_array;
        sv_free(current);
        body->fill = -1;
        old_args->flags &= ~AVf_OWNS;
    }
    if (cx->type == CXt_SUB && cx->sub.cv) leave_depth(cx->sub.cv, cx->sub.saved_depth);
    // undo what the sub did since its own scope opened (its frame's floor)
    I32 floor = cx->sub.framed ? cx->sub.save_floor : scope_stack[scope_index - 1];
    if (save_index > floor) leave_scope(floor);
    free_temps_of_left_sub(call_temps_floor, args_from + 1, stack_sp);
    save_temps();
    if (SvCV(cv)->xsub) {
        // A native sub runs in the left sub's place and its results end the
        // call as a return would.  The left sub's count and @_ are already
        // given back, so popping the context must not give them back again.
        cx->sub.cv = nullptr;
        cx->sub.built_args = 0;
        push_mark();
        *markstack_ptr = static_cast<I32>(args_from - stack_base);
        SvCV(cv)->xsub(cv);
        return pp_leavesub();
    }
    cx->type = CXt_SUB;
    cx->sub.cv = cv;
    cx->sub.saved_depth = SvCV(cv)->depth;
    cx->sub.built_args = has_args;
    enter_depth(cv);
    if (has_args) {
        if (!curpad[0]) curpad[0] = new_args_array();
        install_args(cx, args_from + 1, stack_sp);
    }
    return SvCV(cv)->start;
}
