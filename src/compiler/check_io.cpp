// Check routines of the operators on handles, files and processes: file
// tests, the default handles of `getc`/`eof`/`print`, `select`, `glob`,
// `system`/`exec` with a program block, `truncate` of a bareword handle.
#include "compiler/check.h"
#include "compiler/context.h"
#include "compiler/fold.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "values/sv.h"

// `-X FH`, `stat FH`: a bareword is a handle; `-t` alone tests STDIN and
// the other tests alone test $_.
OP *ck_filetest(OP *o) {
    unsigned type = o->o_type;
    if (o->o_flags & OPF_CONTAINER) return o;  // already bound to a handle
    if (op_has_kids(o)) {
        OP *kid = op_first_kid(o);
        if (!op_is_bareword(kid)) return o;
        GV *gv = gv_fetch_name(op_const_text(kid), GVL_CREATE, SVt_PVIO);
        op_destroy(o);
        return op_new_gv(type, OPF_CONTAINER, gv);
    }
    op_destroy(o);
    if (type == OP_FTTTY) return op_new_gv(type, OPF_CONTAINER, gv_fetch_name("main'STDIN", GVL_CREATE, SVt_PVIO));
    return op_new_unary(type, 0, op_new_topic());
}

// `getc()`, `eof()`: empty parentheses mean the files of @ARGV.
OP *ck_argvdefault(OP *o) {
    if (!op_has_kids(o)) return o;
    if (op_first_kid(o)->o_type != OP_STUB) return ck_args(o);
    unsigned type = o->o_type;
    op_destroy(o);
    // The constructor checks the new op.
    return op_new_unary(type, OPF_VARIANT, op_new_gv(OP_GV, 0, gv_fetch_name("main'ARGV", GVL_CREATE, SVt_ARRAY)));
}

// `print`, `printf`: `print HANDLE;` names a handle; nothing to print
// prints $_.
OP *ck_print(OP *o) {
    if (!op_has_kids(o)) o = op_force_operand_list(o);
    OP **link = &unop(o)->o_first;
    bool after_mark = op_is_mark(*link);
    if (after_mark) link = &(*link)->o_sibling;
    OP *kid = *link;
    if (kid && (o->o_flags & OPF_EXTRA_OPERAND)) {
        kid = kid->o_sibling;  // the handle
    } else if (after_mark && op_is_bareword(kid) && !kid->o_sibling) {
        o->o_flags |= OPF_EXTRA_OPERAND;
        listop(o)->o_last = op_rewrap_kid(link, [](OP *name) {
            return op_new_unary(OP_RV2GV, OPF_CONTAINER, ctx_scalar(name));
        });
        kid = nullptr;
    }
    if (!kid) list_append(o->o_type, o, op_new_topic());
    for (kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_list(kid);
    return o;
}

// `select(R, W, E, T)` is the four-operand system call; `select(FH)` may
// name its handle symbolically even under strict refs.
OP *ck_select(OP *o) {
    if (op_has_kids(o)) {
        OP *kid = op_first_operand(o);
        if (kid && kid->o_sibling) {
            op_retype_masked(o, OP_SSELECT);
            OP *checked = ck_args(o);
            return checked == o ? op_fold(o) : checked;
        }
    }
    OP *checked = ck_args(o);
    if (checked != o) return checked;
    OP *kid = op_has_kids(o) ? op_first_operand(o) : nullptr;
    if (kid && kid->o_type == OP_RV2GV) kid->o_private &= ~OPP_STRICT_REFS;
    return o;
}

// Every `glob` op iterates its own hidden handle.
OP *ck_glob(OP *o) {
    if (!op_has_kids(o)) o = op_force_operand_list(o);
    GV *gv = newGVgen("main");
    gv_IOadd(gv);
    list_append(o->o_type, o, op_new_gv(OP_GV, 0, gv));
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_scalar(kid);
    return ck_args(o);
}

// `system {PROGRAM} LIST`: the block yields a program name, not a handle.
OP *ck_spawn(OP *o) {
    if (o->o_flags & OPF_EXTRA_OPERAND) {
        OP *checked = ck_args(o);
        if (checked != o) return checked;
        OP *program = op_first_operand(o);
        if (program && program->o_type == OP_RV2GV) op_nullify(program);
        return o;
    }
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_list(kid);
    return o;
}

// `truncate FH, LENGTH`: a bareword first operand is a handle.
OP *ck_truncate(OP *o) {
    if (op_has_kids(o) && op_is_bareword(op_first_operand(o))) o->o_flags |= OPF_VARIANT;
    return ck_args(o);
}
