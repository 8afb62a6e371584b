// Check routines: every constructor hands its new op to the routine the op
// table names, which validates the operands against the op's operand
// classes, supplies defaults, turns barewords into the globs they name,
// imposes context and may replace the op.  This file holds the generic
// argument checker, the reports shared by all routines, and the routines
// that reshape an op's operands; handles and files are in check_io.cpp,
// sub calls, eval and the block operators in check_calls.cpp.
#include "compiler/check.h"

#include <cstdarg>
#include <cstdio>

#include "compiler/context.h"
#include "compiler/pad.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "regex/fbm.h"
#include "symbols/gv.h"
#include "values/sv.h"

// ---------------------------------------------------------------- reports

namespace {

// Formats a report into a temporary value (names may be long) and raises it.
__attribute__((format(printf, 1, 2))) void report_f(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    SV *text = sv_newmortal();
    char *buffer = sv_grow(text, static_cast<STRLEN>(length) + 1);
    std::vsnprintf(buffer, static_cast<size_t>(length) + 1, pattern, again);
    va_end(again);
    SvCUR(text) = static_cast<STRLEN>(length);
    SvPOK_on(text);
    yyerror(SvPVX(text));
}

}  // namespace

void report_bad_arg_type(int arg_number, const char *expected, const char *name, const OP *child) {
    report_f("Type of arg %d to %s must be %s (not %s)", arg_number, name, expected, op_descs[child->o_type]);
}

OP *report_too_many(OP *o, const char *name) {
    report_f("Too many arguments for %s", name);
    return o;
}

OP *report_too_few(OP *o, const char *name) {
    report_f("Not enough arguments for %s", name);
    return o;
}

OP *report_missing_comma(OP *o) {
    report_f("Missing comma after first argument to %s function", op_descs[o->o_type]);
    return o;
}

// ---------------------------------------------------------------- records

OP *op_new_topic() { return deref_sv(op_new_gv(OP_GV, 0, underscore_glob)); }

OP *op_force_operand_list(OP *o) {
    unsigned type = o->o_type;
    OP *list = op_new_list(OP_LIST, 0, nullptr, nullptr);
    if (!op_has_kind(type, OPK_MARK)) op_nullify(op_first_kid(list));
    op_retype_masked(list, type);
    list->o_flags |= o->o_flags;
    list->o_private = o->o_private;
    list->o_target = o->o_target;
    o->o_target = 0;
    op_destroy(o);
    return list;
}

// ---------------------------------------------------------------- the generic argument checker

namespace {

// The glob a bareword operand names, with the slot of kind `sv_type`.
GV *bareword_glob(OP *bareword, U32 sv_type) { return gv_fetch_name(op_const_text(bareword), GVL_CREATE, sv_type); }

// `push FOO, ...`: the bareword stands for the array (or hash) of that name.
OP *aggregate_of_bareword(OP *bareword, bool array, int arg_number, unsigned type) {
    GV *gv = bareword_glob(bareword, array ? SVt_ARRAY : SVt_HASH);
    if (dowarn) {
        const char *name = op_const_text(bareword);
        if (array) warn("Array @%s missing the @ in argument %d of %s()", name, arg_number, op_descs[type]);
        else warn("Hash %%%s missing the %% in argument %d of %s()", name, arg_number, op_descs[type]);
    }
    OP *gv_op = op_new_gv(OP_GV, 0, gv);
    op_destroy(bareword);
    return array ? deref_av(gv_op) : deref_hv(gv_op);
}

// A file-handle operand: a bareword names a handle glob, anything else is
// dereferenced as a glob at run time.
OP *handle_of(OP *operand) {
    if (op_is_bareword(operand)) {
        OP *gv_op = op_new_gv(OP_GV, 0, bareword_glob(operand, SVt_PVIO));
        op_destroy(operand);
        return gv_op;
    }
    return op_new_unary(OP_RV2GV, 0, ctx_scalar(operand));
}

bool is_array_operand(const OP *o) { return o->o_type == OP_RV2AV || o->o_type == OP_PADAV; }
bool is_hash_operand(const OP *o) { return o->o_type == OP_RV2HV || o->o_type == OP_PADHV; }

// Checks one operand against its class; returns the operand now in its place.
OP *check_operand(OP *o, OP **link, U32 operand_class, int arg_number) {
    unsigned type = o->o_type;
    OP *kid = *link;
    switch (operand_class) {
    case OPA_SCALAR:
        ctx_scalar(kid);
        break;
    case OPA_LIST:
        ctx_list(kid);
        break;
    case OPA_ARRAY:
    case OPA_HASH: {
        bool array = operand_class == OPA_ARRAY;
        if (op_is_bareword(kid))
            kid = op_rewrap_kid(link, [&](OP *k) { return aggregate_of_bareword(k, array, arg_number, type); });
        else if (!(array ? is_array_operand(kid) : is_hash_operand(kid)))
            report_bad_arg_type(arg_number, array ? "array" : "hash", op_descs[type], kid);
        ctx_lvalue(kid, type);
        break;
    }
    case OPA_CODE:
        // The code runs on its own chain, called by the op's run function.
        kid = op_rewrap_kid(link, [](OP *k) {
            OP *wrapper = op_new_unary(OP_NULL, 0, k);
            wrapper->o_next = wrapper;
            return wrapper;
        });
        break;
    case OPA_FILEHANDLE:
        if (kid->o_type != OP_GV) kid = op_rewrap_kid(link, handle_of);
        ctx_scalar(kid);
        break;
    case OPA_MODIFIED:
        ctx_lvalue(ctx_scalar(kid), type);
        break;
    }
    return kid;
}

}  // namespace

OP *ck_args(OP *o) {
    unsigned type = o->o_type;
    U32 classes = op_flags[type] >> OPA_FIRST_SHIFT;
    const U32 group_mask = (1u << OPA_GROUP_BITS) - 1;

    // `op HANDLE LIST` without a comma: only where an optional first operand
    // precedes a required one.
    if (o->o_flags & OPF_EXTRA_OPERAND) {
        U32 second = classes >> OPA_GROUP_BITS;
        if (!(classes & OPA_OPTIONAL) || !second || (second & OPA_OPTIONAL)) return report_missing_comma(o);
        classes &= ~static_cast<U32>(OPA_OPTIONAL);
    }

    if (op_has_kids(o)) {
        OP **link = &unop(o)->o_first;
        bool after_mark = op_is_mark(*link);
        if (after_mark) link = &(*link)->o_sibling;
        if (!*link && op_has_kind(type, OPK_DEFAULT_TOPIC)) {
            *link = op_new_topic();
            // A mark as first child means a list-kind record.
            if (after_mark) listop(o)->o_last = *link;
        }
        int examined = 0;
        while (classes && *link) {
            ++examined;
            U32 operand_class = classes & OPA_CLASS_MASK;
            // A final list class takes every remaining operand.
            if (operand_class == OPA_LIST && classes <= group_mask) {
                link = nullptr;
                break;
            }
            OP *kid = check_operand(o, link, operand_class, examined);
            classes >>= OPA_GROUP_BITS;
            link = &kid->o_sibling;
        }
        o->o_private |= static_cast<U8>(examined);
        if (link && *link) return report_too_many(o, op_descs[type]);
        for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_list(kid);
    } else if (op_has_kind(type, OPK_DEFAULT_TOPIC)) {
        op_destroy(o);
        return op_new_unary(type, 0, op_new_topic());
    }

    while (classes & OPA_OPTIONAL) classes >>= OPA_GROUP_BITS;
    if (classes && classes != OPA_LIST) return report_too_few(o, op_descs[type]);
    return o;
}

OP *ck_none(OP *o) { return o; }
OP *ck_length(OP *o) { return ck_args(o); }
OP *ck_formline(OP *o) { return ck_args(o); }

OP *ck_const(OP *o) {
    if (SV *sv = svop(o)->o_sv) SvREADONLY_on(sv);
    return o;
}

// ---------------------------------------------------------------- operand shapes

OP *ck_lvalargs(OP *o) {
    OP *checked = ck_args(o);
    if (checked != o) return checked;  // rebuilt (and checked) with a default operand
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_lvalue(kid, o->o_type);
    return o;
}

OP *ck_defined(OP *o) {
    OP *checked = ck_args(o);
    if (checked != o) return checked;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_ref(kid, o->o_type);
    return o;
}

namespace {

bool is_aggregate(const OP *o) { return is_array_operand(o) || is_hash_operand(o); }

// The op whose children are the operand list: the op itself when it starts
// with a mark (a list-kind record), else the wrapped list of a unary op.
OP *operand_list_holder(OP *o) {
    OP *first = op_first_kid(o);
    if (op_is_mark(first)) return o;
    if (first && op_is_mark(op_first_kid(first))) return first;
    return nullptr;
}

}  // namespace

// `\`, `chop`, `chomp`: one scalar operand makes the op its single-operand
// variant (the next op number), which needs neither a mark nor a list.
OP *ck_listpair(OP *o) {
    unsigned type = o->o_type;
    if (!op_has_kids(o)) {
        if (type == OP_REFGEN) return ck_args(o);
        // `chop` and `chomp` alone work on $_.
        op_retype_masked(o, type + 1);
        return ck_args(o);
    }
    OP *checked = ck_args(o);
    if (checked != o || syntax_errors) return checked;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_lvalue(kid, type);

    OP *holder = operand_list_holder(o);
    if (!holder) return o;
    OP *mark = op_first_kid(holder);
    OP *operand = mark->o_sibling;
    if (operand &&
        (operand->o_sibling || !op_has_kind(operand->o_type, OPK_SCALAR) || is_aggregate(operand)))
        return o;
    if (!operand) {
        // `\()` is an empty list of references; `chop()` works on $_.
        if (type == OP_REFGEN) return o;
        operand = ctx_lvalue(op_new_topic(), type);
    }
    mark->o_sibling = nullptr;
    op_destroy(mark);
    unop(holder)->o_first = operand;
    listop(holder)->o_last = operand;
    op_retype_masked(o, type + 1);
    return ck_args(o);
}

// `delete`, `exists`: the op reaches into the hash itself.
OP *ck_elemarg(OP *o) {
    OP *checked = ck_args(o);
    if (checked != o) return checked;
    if (OP *kid = op_first_kid(o)) {
        if (kid->o_type == OP_HSLICE && o->o_type == OP_DELETE) {
            // `delete @h{LIST}` removes every key named and gives their values
            o->o_private |= OPP_DELETE_SLICE;
        } else if (kid->o_type != OP_HELEM && !(kid->o_type == OP_AELEM && o->o_type == OP_EXISTS)) {
            // (`exists $a[N]` asks whether the element was ever stored)
            unsigned type = o->o_type;
            op_destroy(o);  // nothing else holds the op yet
            croak("%s argument is not a HASH element", op_descs[type]);
        }
        op_nullify(kid);
    }
    return o;
}

// `$a . $b . $c`: the outer concatenation appends to the inner one's result.
OP *ck_concat(OP *o) {
    OP *kid = op_first_kid(o);
    if (kid && kid->o_type == OP_CONCAT) o->o_flags |= OPF_EXTRA_OPERAND;
    return o;
}

// `(LIST) x N` repeats a list; anything else repeats a string.
OP *ck_repeat(OP *o) {
    OP *left = op_first_kid(o);
    if (left && (left->o_flags & OPF_PARENTHESISED)) {
        o->o_private |= OPP_LIST_REPEAT;
        op_rewrap_kid(&unop(o)->o_first, list_wrap);
    } else {
        ctx_scalar(o);
    }
    return o;
}

OP *ck_match(OP *o) {
    pmop(o)->pm_flags |= PM_DYNAMIC;
    pmop(o)->pm_source_flags |= PM_DYNAMIC;
    return o;
}

// A dereference of a constant name refers to the named glob directly.
OP *ck_deref(OP *o) {
    if (compile_hints & HINTS_STRICT_REFS) o->o_private |= OPP_STRICT_REFS;
    OP *kid = op_first_kid(o);
    if (!kid || kid->o_type != OP_CONST || !svop(kid)->o_sv) return o;
    unsigned type = o->o_type;
    U32 kind = type == OP_RV2CV   ? SVt_CODE
               : type == OP_RV2SV ? SVt_STR
               : type == OP_RV2AV ? SVt_ARRAY
               : type == OP_RV2HV ? SVt_HASH
                                  : SVt_GLOB;
    // Look a name the lexer already entered up without creating it first;
    // a sub name is marked as seen more than once.
    I32 flags = (type == OP_RV2CV ? GVL_MULTI : 0) + ((kid->o_private & OPP_NAME_ENTERED) ? 0 : GVL_CREATE);
    const char *name = op_const_text(kid);
    GV *gv = gv_fetch_name(name, flags, kind);
    while (!gv && flags < (GVL_MULTI | GVL_CREATE)) gv = gv_fetch_name(name, ++flags, kind);
    if (!gv) return o;  // no table takes the name: looked up at run time
    SV *name_sv = svop(kid)->o_sv;
    op_retype_masked(kid, OP_GV);
    gvop(kid)->o_gv = sv_refcnt_inc(gv);
    sv_free(name_sv);
    return o;
}

// `shift` / `pop` alone take @_ in a sub body and @ARGV elsewhere.
OP *ck_shift(OP *o) {
    unsigned type = o->o_type;
    if (!op_has_kids(o)) {
        op_destroy(o);
        GV *gv = gv_fetch_name(sub_start_line ? "_" : "ARGV", GVL_CREATE, SVt_ARRAY);
        OP *array = ctx_scalar(op_new_unary(OP_RV2AV, 0, ctx_scalar(op_new_gv(OP_GV, 0, gv))));
        return op_new_unary(type, 0, array);
    }
    OP *checked = ck_args(o);
    if (checked != o) return checked;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_lvalue(kid, type);
    return ctx_scalar(o);
}

// A constant string searched for gets its skip table once, at compile time.
OP *ck_index(OP *o) {
    OP *subject = op_first_operand(o);
    OP *wanted = subject ? subject->o_sibling : nullptr;
    if (wanted && wanted->o_type == OP_CONST && svop(wanted)->o_sv) bm_compile(svop(wanted)->o_sv, false);
    return ck_args(o);
}

// ---------------------------------------------------------------- split

OP *ck_split(OP *o) {
    if (o->o_flags & OPF_EXTRA_OPERAND) return report_missing_comma(o);
    OP *mark = op_first_kid(o);
    if (!mark || mark->o_type != OP_NULL) croak("panic: ck_split");
    op_list *l = listop(o);
    OP *pattern = mark->o_sibling;
    mark->o_sibling = nullptr;
    op_destroy(mark);
    l->o_first = pattern;
    if (!pattern) {
        pattern = op_new_sv(OP_CONST, 0, newSVpv(" ", 1));
        l->o_first = l->o_last = pattern;
    }
    if (pattern->o_type != OP_MATCH) {
        bool was_last = l->o_last == pattern;
        // A single-blank string given as pattern means white space.
        pattern = op_rewrap_kid(&l->o_first, [](OP *expr) {
            return pattern_runtime(op_new_pattern(OP_MATCH, OPF_VARIANT), expr, nullptr);
        });
        if (was_last) l->o_last = pattern;
    }
    // split finds every separator itself: a fixed substring does not help.
    op_pattern *pm = pmop(pattern);
    if (pm->pm_fixed) sv_free(pm->pm_fixed);
    pm->pm_fixed = nullptr;
    pm->pm_fixed_len = 0;
    pm->pm_flags &= ~PM_FIND_FIXED;
    op_retype_masked(pattern, OP_PUSHRE);
    ctx_scalar(pattern);

    if (!pattern->o_sibling) list_append(OP_SPLIT, o, op_new_topic());
    OP *subject = ctx_scalar(pattern->o_sibling);
    if (!subject->o_sibling) list_append(OP_SPLIT, o, op_new_sv(OP_CONST, 0, newSViv(0)));
    OP *limit = ctx_scalar(subject->o_sibling);
    if (limit->o_sibling) return report_too_many(o, op_descs[o->o_type]);
    return o;
}
