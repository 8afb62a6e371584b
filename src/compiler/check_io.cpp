// Check routines of the operators on handles, files and processes: file
// tests, the default handles of `getc`/`eof`/`print`, `select`, `glob`,
// `system`/`exec` with a program block, `truncate` of a bareword handle.
#include "compiler/check.h"
#include "compiler/context.h"
#include "compiler/fold.h"
#include "compiler/pad.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "values/av.h"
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

namespace {

// The handle of `open(my $fh, ...)`, `opendir($dh, ...)`: an undefined
// scalar is given a new glob when the op runs.  The glob is named after
// the variable, a name kept in a pad slot of the rv2gv.
void handle_may_be_new(OP *handle, unsigned type) {
    if (!handle || handle->o_type != OP_RV2GV) return;
    handle->o_private |= OPP_NEW_HANDLE;
    OP *variable = op_first_kid(handle);
    // an element is fetched to be stored into
    if (variable && (variable->o_type == OP_HELEM || variable->o_type == OP_AELEM)) ctx_lvalue(variable, type);
    if (!variable || variable->o_type != OP_PADSV || !compile_pad_names) return;
    SV **name = av_fetch(compile_pad_names, static_cast<I32>(variable->o_target), 0);
    if (!name || !SvPOK(*name)) return;
    handle->o_target = static_cast<U32>(pad_alloc(OP_RV2GV, SVf_PAD_MY));
    sv_setpv(pad_sv(static_cast<I32>(handle->o_target)), SvPVX(*name));
}

// Every handle operand of the op may be new (an existing handle given as
// one, such as accept's listening socket, is left as it is).
void mark_new_handles(OP *o) {
    U32 classes = op_flags[o->o_type] >> OPA_FIRST_SHIFT;
    for (OP *kid = op_first_operand(o); kid && classes; kid = kid->o_sibling, classes >>= OPA_GROUP_BITS)
        if ((classes & OPA_CLASS_MASK) == OPA_FILEHANDLE) handle_may_be_new(kid, o->o_type);
}

int operand_count(OP *o) {
    int n = 0;
    for (OP *kid = op_first_operand(o); kid; kid = kid->o_sibling) ++n;
    return n;
}

}  // namespace

// open and opendir: a handle operand that is an undefined scalar gets a
// new glob.  `open HANDLE, MODE, NAME, ARGS...` is checked as `open HANDLE,
// MODE` with the rest a list (the name, or a command and its arguments); a
// live mark before the operands tells the run function where they start.
OP *ck_open(OP *o) {
    OP *rest = nullptr, *second = nullptr;
    if (o->o_type == OP_OPEN && operand_count(o) > 2) {
        second = op_first_operand(o)->o_sibling;
        rest = second->o_sibling;
        second->o_sibling = nullptr;
        listop(o)->o_last = second;
    }
    OP *checked = ck_args(o);
    if (checked != o || syntax_errors) {
        if (rest) op_destroy(rest);
        return checked;
    }
    mark_new_handles(o);
    if (!rest) return o;
    for (OP *kid = rest; kid; kid = kid->o_sibling) ctx_list(kid);
    second->o_sibling = rest;
    listop(o)->o_last = op_last_kid(o);
    OP *mark = op_first_kid(o);
    if (!op_is_mark(mark)) {
        list_prepend(OP_OPEN, op_new(OP_PUSHMARK, 0), o);
    } else if (mark->o_type == OP_NULL) {
        mark->o_target = 0;
        op_retype_masked(mark, OP_PUSHMARK);
    }
    o->o_private |= OPP_OPEN_LIST;
    return o;
}

// `sysopen(my $fh, ...)`, `pipe(my $r, my $w)`, `socket(my $s, ...)`,
// `socketpair(my $a, my $b, ...)`, `accept(my $c, SERVER)`: the handles
// these open may be new, as open's may.
OP *ck_new_handles(OP *o) {
    OP *checked = ck_args(o);
    if (checked != o || syntax_errors) return checked;
    mark_new_handles(o);
    return o;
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
