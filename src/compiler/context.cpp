// Context propagation and lvalue marking.  The first context imposed on an
// op decides its context bits; a later ctx_void on a scalar op still runs
// its void-context checks (warnings, cheaper forms).
#include "compiler/context.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "compiler/construct.h"
#include "compiler/fold.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "base/stack_room.h"
#include "frontend/lexer.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// The other walks reach children through these helpers. The unop cast in first_kid is made only
// when OPF_CHILDREN is set, so a leaf yields null instead of a stray field.
bool has_kids(const OP *o) { return (o->o_flags & OPF_CHILDREN) != 0; }
OP *first_kid(OP *o) { return has_kids(o) ? unop(o)->o_first : nullptr; }
OP *last_kid(OP *o) {
    OP *kid = first_kid(o);
    if (kid)
        while (kid->o_sibling) kid = kid->o_sibling;
    return kid;
}
// Every walk here recurses into the children: a tree nested deeper than
// the machine stack allows is a compilation error, after which the walks
// return at once (the way out of the recursion).
bool inactive(const OP *o) {
    // A null op counts as inactive, so the context functions can be handed a missing child, such
    // as the result of first_kid on a leaf, without a test of their own.
    if (!o || syntax_errors) return true;
    if (!machine_stack_low()) return false;
    yyerror("Program nested too deeply to compile");
    return true;
}


template <class F>
void each_kid(OP *o, F f) {
    // The sibling is read before f runs, so f may change the child's own link without derailing
    // the walk.
    for (OP *kid = first_kid(o); kid;) {
        OP *next = kid->o_sibling;
        f(kid);
        kid = next;
    }
}

// Children after the first: the branches of and, or, ?:.
template <class F>
void each_branch(OP *o, F f) {
    OP *first = first_kid(o);
    for (OP *kid = first ? first->o_sibling : nullptr; kid; kid = kid->o_sibling) f(kid);
}

// A statement sequence: every child but the last in void context, the last
// in `last_context`.
void sequence_context(OP *o, OP *(*last_context)(OP *)) {
    // The reset at the end matters because ctx_void points cur_statement at each statement record
    // it meets. Without it, later warnings would report the line of a statement inside this
    // sequence.
    for (OP *kid = first_kid(o); kid; kid = kid->o_sibling) {
        if (kid->o_sibling) ctx_void(kid);
        else last_context(kid);
    }
    cur_statement = &compiling_statement;
}

void warn_implicit_split(OP *split) {
    OP *pushre = first_kid(split);
    if (dowarn && pushre && pushre->o_type == OP_PUSHRE && !pmop(pushre)->pm_repl_root)
        warn("Use of %s is deprecated", "implicit split to @_");
}

bool is_statement(unsigned type) { return type == OP_NEXTSTATE || type == OP_DBSTATE; }

// Ops whose value is all they do: useless in void context unless they
// introduce a variable.
bool useless_in_void(unsigned type) {
    // ctx_void warns about these types unless the op carries OPP_LOCALIZE. Foldable operators need
    // no entry here, as ctx_void tests their flag separately.
    switch (type) {
    case OP_WANTARRAY: case OP_GVSV: case OP_GV: case OP_PADSV: case OP_PADAV: case OP_PADHV:
    case OP_PADANY: case OP_AV2ARYLEN: case OP_REFGEN: case OP_SREFGEN: case OP_REF: case OP_DEFINED:
    case OP_HEX: case OP_OCT: case OP_LENGTH: case OP_SUBSTR: case OP_VEC: case OP_INDEX: case OP_RINDEX:
    case OP_SPRINTF: case OP_AELEMFAST: case OP_AELEM: case OP_ASLICE: case OP_VALUES: case OP_KEYS:
    case OP_HELEM: case OP_HSLICE: case OP_UNPACK: case OP_PACK: case OP_JOIN: case OP_LSLICE:
    case OP_ANONLIST: case OP_ANONHASH: case OP_SORT: case OP_REVERSE: case OP_RANGE: case OP_FLIP:
    case OP_FLOP: case OP_CALLER: case OP_FILENO: case OP_EOF: case OP_TELL: case OP_GETSOCKNAME:
    case OP_GETPEERNAME: case OP_READLINK: case OP_TELLDIR: case OP_GETPPID: case OP_GETPGRP:
    case OP_GETPRIORITY: case OP_TIME: case OP_TMS: case OP_LOCALTIME: case OP_GMTIME:
    case OP_GHBYNAME: case OP_GHBYADDR: case OP_GHOSTENT: case OP_GNBYNAME: case OP_GNBYADDR:
    case OP_GNETENT: case OP_GPBYNAME: case OP_GPBYNUMBER: case OP_GPROTOENT: case OP_GSBYNAME:
    case OP_GSBYPORT: case OP_GSERVENT: case OP_GPWNAM: case OP_GPWUID: case OP_GGRNAM: case OP_GGRGID:
    case OP_GETLOGIN:
        return true;
    }
    return false;
}

// A constant statement is useless unless it is 0 or 1 or a string that
// reads like a directive ("di...", "ds...", "ig...").
bool constant_is_useless(SV *sv) {
    // For example, 1 and 0.0 return false, 5 returns true, and "ignore" returns false because it
    // starts with "ig". The floating value is looked at only when the constant has no integer
    // value.
    if (!sv) return false;
    if (SvIOK(sv) && (SvIVX(sv) == 0 || SvIVX(sv) == 1)) return false;
    if (!SvIOK(sv) && SvNOK(sv) && (SvNVX(sv) == 0.0 || SvNVX(sv) == 1.0)) return false;
    if (SvPOK(sv)) {
        const char *s = SvPVX(sv);
        if (SvCUR(sv) >= 2 && (!std::strncmp(s, "di", 2) || !std::strncmp(s, "ds", 2) || !std::strncmp(s, "ig", 2)))
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- scalar, list, void, boolean

OP *ctx_scalar(OP *o) {
    // An op whose context is already known is left alone, its children included, so a list context
    // imposed earlier survives a later call. Scalar is recorded as OPF_CTX_KNOWN without
    // OPF_CTX_LIST.
    if (inactive(o) || (o->o_flags & OPF_CTX_KNOWN)) return o;
    o->o_flags = static_cast<U8>((o->o_flags & ~OPF_CTX_LIST) | OPF_CTX_KNOWN);
    switch (o->o_type) {
    case OP_REPEAT:
        // The left operand of a list repetition is a list that opens with a mark. In scalar
        // context no list is gathered, so the mark is nulled before the operand gets its context.
        if (o->o_private & OPP_LIST_REPEAT) {
            OP *mark = first_kid(first_kid(o));
            if (mark) op_nullify(mark);
        }
        ctx_scalar(first_kid(o));
        break;
    case OP_SPLIT:
        warn_implicit_split(o);
        break;
    case OP_AND:
    case OP_OR:
    case OP_COND_EXPR:
        // The first child is the test, not a branch, and is passed over here.
        each_branch(o, ctx_scalar);
        break;
    case OP_LEAVE:
    case OP_LEAVETRY:
        ctx_scalar(first_kid(o));
        sequence_context(o, ctx_scalar);
        break;
    // A list in scalar context acts as the comma operator: of (4, 5, 6) the first two get void
    // context and the last supplies the value. ctx_list instead gives every element list context.
    case OP_LIST:
    case OP_LINESEQ:
    case OP_SCOPE:
        sequence_context(o, ctx_scalar);
        break;
    default:
        each_kid(o, ctx_scalar);
        break;
    }
    return o;
}

OP *ctx_list(OP *o) {
    if (inactive(o) || (o->o_flags & OPF_CTX_KNOWN)) return o;
    o->o_flags |= OPF_CTX_LIST | OPF_CTX_KNOWN;
    switch (o->o_type) {
    // Just the first child takes list context; the repeat count of `x` is a second child and is
    // not touched.
    case OP_FLOP:
    case OP_REPEAT:
        ctx_list(first_kid(o));
        break;
    case OP_AND:
    case OP_OR:
    case OP_COND_EXPR:
        each_branch(o, ctx_list);
        break;
    case OP_LEAVE:
    case OP_LEAVETRY:
        // Marking the first child as list beforehand makes the ctx_void that sequence_context
        // would give it return at once.
        ctx_list(first_kid(o));
        sequence_context(o, ctx_list);
        break;
    case OP_LINESEQ:
    case OP_SCOPE:
        sequence_context(o, ctx_list);
        break;
    default: {
        OP *first = first_kid(o);
        if (!first) break;
        // A range with constant ends is expanded once at compile time.
        if (!o->o_next && first->o_type == OP_FLOP) {
            // This applies while o_next is null, that is, before the op is threaded. The range
            // gets its context first, and the op that op_fold_list returns is handed back in place
            // of o.
            ctx_list(first);
            return op_fold_list(o);
        }
        each_kid(o, ctx_list);
        break;
    }
    }
    return o;
}

OP *ctx_void(OP *o) {
    // Only list context stops the walk. An op already marked scalar still goes through the switch,
    // which is how a statement's value, once found to be unused, gets its warning and its cheaper
    // form.
    if (inactive(o) || (o->o_flags & OPF_CTX_LIST)) return o;
    o->o_flags |= OPF_CTX_KNOWN;
    const char *useless = nullptr;
    unsigned type = o->o_type;
    switch (type) {
    case OP_NULL:
        // A nulled statement still tells the line of what follows.
        if (is_statement(o->o_target) && stmtop(o)->st_file) cur_statement = stmtop(o);
        // A nulled op with this flag stops here, so its children get no void context from it.
        if (o->o_flags & OPF_EXTRA_OPERAND) break;
        [[fallthrough]];
    case OP_SCALAR:
    case OP_ENTER:
    case OP_ENTERTRY:
        if (!has_kids(o)) break;
        [[fallthrough]];
    case OP_LEAVE:
    case OP_SCOPE:
    case OP_LEAVELOOP:
    case OP_LEAVETRY:
        // Ops that open or close a scope, and nulled or scalar ops with children, record the void
        // context in o_private; plain lists and line sequences below only pass it to their
        // children.
        o->o_private |= OPP_VOID;
        [[fallthrough]];
    case OP_LIST:
    case OP_LINESEQ:
        each_kid(o, ctx_void);
        break;
    case OP_CONST:
        // The value is examined before it is freed, and the message text is a literal, so the
        // warning after the switch can still use it. Clearing o_sv keeps the nulled op from
        // holding a pointer to the released value.
        if (dowarn && constant_is_useless(svop(o)->o_sv)) useless = "a constant";
        op_nullify(o);
        if (svop(o)->o_sv) sv_free(svop(o)->o_sv);
        svop(o)->o_sv = nullptr;
        break;
    case OP_RV2GV:
    case OP_RV2SV:
    case OP_RV2AV:
    case OP_RV2HV:
        // `local $x;` and `our $x;` have an effect although their value is dropped, so either flag
        // silences the warning. A variable directly followed by a readline sibling is exempt too.
        if (!(o->o_private & (OPP_LOCALIZE | OPP_DECLARED)) &&
            (!o->o_sibling || o->o_sibling->o_type != OP_READLINE))
            useless = "a variable";
        break;
    case OP_POSTINC:
        // With the result unused, nobody needs the old value, so the pre-increment form does the
        // same work without keeping it. The retyping goes through the operation mask like any
        // newly built op.
        op_retype_masked(o, OP_PREINC);
        break;
    case OP_POSTDEC:
        op_retype_masked(o, OP_PREDEC);
        break;
    case OP_REPEAT:
        // `$x x= 3` is an assignment, not a useless value.
        if (o->o_flags & OPF_EXTRA_OPERAND) break;
        ctx_void(first_kid(o));
        useless = op_descs[type];
        break;
    case OP_DELETE:
        o->o_private |= OPP_VOID;
        break;
    case OP_SPLIT:
        warn_implicit_split(o);
        break;
    case OP_AND:
    case OP_OR:
    case OP_COND_EXPR:
        // The test decides which way to go and so its value is used; only the branches are in void
        // context.
        each_branch(o, ctx_void);
        break;
    case OP_NEXTSTATE:
    case OP_DBSTATE:
        // Warnings raised for the following siblings take their line from this record, until
        // sequence_context resets it.
        cur_statement = stmtop(o);
        break;
    case OP_SUBSTR:
        // with a replacement it changes its operand
        if ((o->o_private & 0x0f) < 4 && !(o->o_private & OPP_LOCALIZE)) useless = op_descs[type];
        break;
    default:
        // Foldable operators just compute a value, unless OPF_EXTRA_OPERAND marks the assigning
        // form: `$x + 1;` is reported, `$x += 1;` is not.
        if (useless_in_void(type) ||
            ((op_flags[type] & OPK_FOLDABLE) && !(o->o_flags & OPF_EXTRA_OPERAND))) {
            if (!(o->o_private & OPP_LOCALIZE)) useless = op_descs[type];
        }
        break;
    }
    if (useless && dowarn) warn("Useless use of %s in void context", useless);
    return o;
}

OP *ctx_boolean(OP *o) {
    if (inactive(o)) return o;
    // The first child of a scalar assignment is its right side, so this catches `if ($x = 5)` but
    // not `if ($x = $y)`.
    if (dowarn && o->o_type == OP_SASSIGN && first_kid(o) && first_kid(o)->o_type == OP_CONST) {
        U16 line = cur_statement->st_line;
        // The record's line is borrowed so that the warning names the pending line, then put back,
        // because the same record serves later messages.
        if (pending_line != LINE_UNSET) cur_statement->st_line = pending_line;
        warn("Found = in conditional, should be ==");
        cur_statement->st_line = line;
    }
    return ctx_scalar(o);
}

// ---------------------------------------------------------------- dereference bases

static void mark_vivify(OP *o, I32 type) {
    // Here type is the op that will dereference o's value. Only array and hash dereferences set a
    // bit, which names the kind of container to create when the value is undefined; other types
    // leave o as it is.
    if (type == OP_RV2AV || type == OP_RV2HV) {
        o->o_private |= type == OP_RV2AV ? OPP_VIVIFY_ARRAY : OPP_VIVIFY_HASH;
        o->o_flags |= OPF_LVALUE;
    }
}

// Prepares o as the base that an op of the given type dereferences, passing its own type down at
// each level. For `$x->[0]`, the element op hands its array dereference OP_AELEM; that op hands
// `$x` OP_RV2AV, and mark_vivify then marks `$x` to become an array reference. Scalar context is
// imposed last, and has no effect where a context is already known.
OP *ctx_ref(OP *o, I32 type) {
    if (inactive(o)) return o;
    switch (o->o_type) {
    case OP_ENTERSUB:
        // `defined &f` asks whether f exists without calling it.
        if (type == OP_DEFINED && !(o->o_flags & OPF_EXTRA_OPERAND)) {
            op_retype_masked(o, OP_RV2CV);
            o->o_flags |= OPF_VARIANT;
            // The call's operands begin with a mark. Since the call no longer takes place, nothing
            // would consume that mark, so it is nulled.
            OP *mark = first_kid(first_kid(o));
            if (mark) op_nullify(mark);
        }
        break;
    case OP_COND_EXPR:
        // Either branch may supply the reference at run time, so both are prepared.
        each_branch(o, [type](OP *kid) { ctx_ref(kid, type); });
        break;
    case OP_RV2SV:
        ctx_ref(first_kid(o), o->o_type);
        mark_vivify(o, type);
        break;
    case OP_PADSV:
        mark_vivify(o, type);
        break;
    case OP_RV2AV:
    case OP_RV2HV:
        // The flag asks for the array or hash itself instead of its elements.
        o->o_flags |= OPF_CONTAINER;
        [[fallthrough]];
    case OP_RV2GV:
        ctx_ref(first_kid(o), o->o_type);
        break;
    case OP_PADAV:
    case OP_PADHV:
        o->o_flags |= OPF_CONTAINER;
        break;
    case OP_SCALAR:
    case OP_NULL:
        if (has_kids(o)) ctx_ref(first_kid(o), type);
        break;
    case OP_LIST:
    case OP_ENTER:
    case OP_LEAVE:
    case OP_SCOPE:
        // The value of a list or block is that of its last child, so only that child is the base.
        if (has_kids(o)) ctx_ref(last_kid(o), type);
        break;
    case OP_AELEM:
    case OP_HELEM:
        ctx_ref(first_kid(o), o->o_type);
        mark_vivify(o, type);
        break;
    }
    return ctx_scalar(o);
}

// ---------------------------------------------------------------- lvalues

namespace {

bool is_assignable_operator(unsigned type) {
    // The two range tests depend on the order of the op numbers: an op type inserted between the
    // end points becomes assignable as well. ctx_lvalue also requires OPF_EXTRA_OPERAND, so `$x +=
    // 2` qualifies and `$x + 2` does not.
    return (type >= OP_PREINC && type <= OP_I_PREDEC) || (type >= OP_POW && type <= OP_CONCAT) ||
           type == OP_LEFT_SHIFT || type == OP_RIGHT_SHIFT || type == OP_BIT_AND || type == OP_BIT_XOR ||
           type == OP_BIT_OR;
}

const char *pad_name_text(U32 slot) {
    // The result serves only an error message, so a missing table, slot or name gives "?" instead
    // of failing.
    SV **name = compile_pad_names ? av_fetch(compile_pad_names, static_cast<I32>(slot), 0) : nullptr;
    return name && *name != &sv_undef && SvPOK(*name) ? SvPVX(*name) : "?";
}

// `pos`, `substr`, `vec` as lvalues: the target becomes a proxy value whose
// magic writes back into the operand.
void give_lvalue_proxy(OP *o, int magic_type) {
    // A target the op already had goes back to the pad before a new slot is taken. The new value
    // must be upgraded to the lvalue type before the magic is attached to it.
    if (o->o_target) pad_free(o->o_target);
    o->o_target = pad_alloc(o->o_type, SVf_PAD_MY);
    SV *proxy = pad_sv(static_cast<I32>(o->o_target));
    sv_upgrade(proxy, SVt_LVALUE);
    sv_magic(proxy, nullptr, magic_type, nullptr, 0);
}

// The `$[` constant as an lvalue: `$[ = N` sets the base for the rest of
// the compilation unit, `local $[` saves and zeroes it.  Returns false when
// the op is not modifiable here.
bool index_base_lvalue(OP *o, I32 type) {
    // The base changes during compilation: `$[ = 1` stores 1 in st_index_base at once. Clearing
    // assign_rhs_pending marks the constant as consumed, so no later lvalue can take it again.
    if (assign_rhs_pending && assign_rhs_pending->o_type == OP_CONST) {
        compiling_statement.st_index_base = static_cast<I32>(sv_2iv(svop(assign_rhs_pending)->o_sv));
        assign_rhs_pending = nullptr;
        return true;
    }
    if (!type) {
        // The old base must be saved before it is zeroed, or unwinding the save stack would
        // restore 0.
        save_I32(&compiling_statement.st_index_base);
        compiling_statement.st_index_base = 0;
        (void)o;
        return true;
    }
    if (type == OP_REFGEN) return false;
    croak("That use of $[ is unsupported");
}

}  // namespace

OP *ctx_lvalue(OP *o, I32 type) {
    // The type argument is the op that will modify o, with 0 standing for `local`. Along the way
    // lvalue_count grows by one for each scalar found, which lets a list assignment know how many
    // it has.
    if (inactive(o)) return o;
    bool ref_taking = type == OP_REFGEN;
    bool modifiable = true;
    switch (o->o_type) {
    case OP_NULL:
        if (!has_kids(o)) return o;
        // A nulled op keeps its former type in o_target. A former list has every child marked; any
        // other nulled op merely wraps its first child.
        if (o->o_target == OP_LIST) each_kid(o, [type](OP *kid) { ctx_lvalue(kid, type); });
        else ctx_lvalue(first_kid(o), type);
        break;
    case OP_LIST:
        each_kid(o, [type](OP *kid) { ctx_lvalue(kid, type); });
        break;
    case OP_CONST:
        // The flag is tested first, so an ordinary constant never reaches index_base_lvalue and is
        // refused below.
        modifiable = (o->o_private & OPP_INDEX_BASE) && index_base_lvalue(o, type);
        break;
    case OP_PADAV:
    case OP_PADHV:
        lvalue_count = LVALUE_COUNT_UNBOUNDED;
        // \(@a) of a lexical takes references to the elements, as of a global.
        if (ref_taking && (o->o_flags & OPF_PARENTHESISED)) return o;
        [[fallthrough]];
    case OP_PADSV:
        // Arrays and hashes fall through to this line too and leave the count at 10001, which is
        // why the limit is tested as "or more". Two lexical scalars on the left give 2.
        ++lvalue_count;
        if (!type) croak("Can't localize lexical variable %s", pad_name_text(o->o_target));
        break;
    case OP_RV2SV:
        // `local $x` has a glob as its child and passes; `local $$ref` has some other expression
        // there and is refused.
        if (!type && (!first_kid(o) || first_kid(o)->o_type != OP_GV)) croak("Can't localize a reference");
        ctx_ref(first_kid(o), o->o_type);
        ++lvalue_count;
        break;
    case OP_GV:
    case OP_AV2ARYLEN:
    case OP_SASSIGN:
    case OP_UNDEF:
    case OP_AELEMFAST:
        ++lvalue_count;
        break;
    case OP_POS:
    case OP_SUBSTR:
    case OP_VEC:
        give_lvalue_proxy(o, o->o_type == OP_POS ? '.' : o->o_type == OP_SUBSTR ? 'x' : 'v');
        // The operand written through is the second child. If there is none, the null sibling is
        // ignored by ctx_lvalue.
        if (first_kid(o)) ctx_lvalue(first_kid(o)->o_sibling, type);
        break;
    case OP_RV2AV:
    case OP_RV2HV:
        if (ref_taking && (o->o_flags & OPF_PARENTHESISED)) {
            // \(@a) takes references to the elements, like a list.
            lvalue_count = LVALUE_COUNT_UNBOUNDED;
            return o;
        }
        [[fallthrough]];
    case OP_RV2GV:
        ctx_ref(first_kid(o), o->o_type);
        [[fallthrough]];
    case OP_REFGEN:
    case OP_AASSIGN:
    case OP_CHOMP:
    case OP_ASLICE:
    case OP_HSLICE:
    case OP_NEXTSTATE:
    case OP_DBSTATE:
        lvalue_count = LVALUE_COUNT_UNBOUNDED;
        break;
    case OP_AELEM:
    case OP_HELEM:
        ctx_ref(first_kid(o), o->o_type);
        ++lvalue_count;
        break;
    case OP_COND_EXPR:
        // Which branch is written is known only at run time, so both must be modifiable; the test
        // is merely read.
        each_branch(o, [type](OP *kid) { ctx_lvalue(kid, type); });
        break;
    case OP_ENTERSUB:
        // `\&name` and `undef &name` name the sub without calling it.
        if ((ref_taking || type == OP_UNDEF) && !(o->o_flags & OPF_EXTRA_OPERAND)) {
            op_retype_masked(o, OP_RV2CV);
            OP *mark = first_kid(first_kid(o));
            if (mark) op_nullify(mark);
        } else {
            // A real call is not modifiable, but the check below lets it pass as a sub argument, a
            // grep operand or the operand of a backslash.
            modifiable = false;
        }
        break;
    case OP_PUSHMARK:
        break;
    case OP_STUB:
        // `() = LIST` assigns to nothing: in scalar context it counts LIST.
        if (type != OP_AASSIGN || !(o->o_flags & OPF_PARENTHESISED)) modifiable = false;
        break;
    case OP_ENTER:
    case OP_LEAVE:
    case OP_SCOPE:
        if (has_kids(o)) ctx_lvalue(last_kid(o), type);
        break;
    default:
        if (is_assignable_operator(o->o_type) && (o->o_flags & OPF_EXTRA_OPERAND)) ++lvalue_count;
        else modifiable = false;
        break;
    }

    // Sub arguments, grep operands and reference taking accept values that cannot be modified, so
    // they continue to the flags without an error. Type 0 is spelled "local" because op_descs[0]
    // would describe a different op.
    if (!modifiable && type != OP_GREPSTART && type != OP_ENTERSUB && !ref_taking) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "Can't modify %s in %s", op_descs[o->o_type], type ? op_descs[type] : "local");
        yyerror(buf);
        return o;
    }
    o->o_flags |= OPF_LVALUE;
    // Both assignments set OPF_VARIANT and OPF_CONTAINER. `local` sets OPP_LOCALIZE and clears
    // OPF_VARIANT, and other modifying ops ask for the container alone. Sub arguments and grep
    // operands get no more than OPF_LVALUE.
    if (type == OP_SASSIGN || type == OP_AASSIGN) {
        o->o_flags |= OPF_VARIANT | OPF_CONTAINER;
    } else if (!type) {
        o->o_private |= OPP_LOCALIZE;
        o->o_flags &= ~OPF_VARIANT;
    } else if (type != OP_GREPSTART && type != OP_ENTERSUB) {
        o->o_flags |= OPF_CONTAINER;
    }
    return o;
}

// ---------------------------------------------------------------- declarations

OP *ctx_my(OP *o) {
    if (inactive(o)) return o;
    unsigned type = o->o_type;
    // An `undef` that has an operand is no placeholder: it goes on to ctx_my and is refused there
    // like any other expression.
    if (type == OP_LIST) {
        // `my (undef, $x) = @_`: an undef in the list only skips a value
        each_kid(o, [](OP *kid) { return kid && kid->o_type == OP_UNDEF && !has_kids(kid) ? kid : ctx_my(kid); });
    } else if (type != OP_PUSHMARK && type != OP_PADSV && type != OP_PADAV && type != OP_PADHV) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "Can't declare %s in my", op_descs[type]);
        yyerror(buf);
        return o;
    }
    // A list gets these flags itself, after its members, so the declaration can be recognised on
    // the list as well as on each variable.
    o->o_flags |= OPF_LVALUE;
    o->o_private |= OPP_LOCALIZE;
    return o;
}

// `our` names package variables: nothing is introduced or localised, and
// a declaration alone is not a useless use of them.
static OP *mark_our_declared(OP *o) {
    if (!o) return o;
    // OPP_DECLARED is the bit ctx_void looks for before it calls a variable useless. Op types
    // other than these are left unchanged.
    if (o->o_type == OP_LIST) each_kid(o, mark_our_declared);
    else if (o->o_type == OP_RV2SV || o->o_type == OP_RV2AV || o->o_type == OP_RV2HV) o->o_private |= OPP_DECLARED;
    return o;
}

// `my $x, $y;` / `local $x, $y = ...`: the declaration binds tighter than
// the comma, which is rarely what was meant.
static void warn_missing_parens(I32 is_my) {
    const char *pos = lex.lex_pos;
    if (!dowarn || !pos || !line_buffer || SvTYPE(line_buffer) < SVt_STR) return;
    const char *start = SvPVX(line_buffer);
    // The lexer position must lie inside the current line, past its start, before pos[-1] may be
    // read. A comma there means the parser has just read past the declared variable and its comma.
    if (!start || pos <= start || pos > start + SvCUR(line_buffer) || pos[-1] != ',') return;
    // The scan skips names, sigils, commas and spaces. In `my $x, $y;` it runs over ` $y` and
    // stops at `;`, so it warns; in `my $x, foo();` it stops at `(` and stays silent.
    const char *s = pos;
    while (*s && (std::isalnum(static_cast<unsigned char>(*s)) || *s == '_' || std::strchr("@$%, ", *s))) ++s;
    if (*s == ';' || *s == '=') warn("Parens missing around \"%s\" list", is_my == 2 ? "our" : is_my ? "my" : "local");
}

OP *op_declare(OP *o, I32 is_my) {
    // Context is fixed before the declaration marks are set: parentheses make even a single
    // variable a list, as in `my ($x)`, while a bare variable is scalar.
    if (o && (o->o_flags & OPF_PARENTHESISED)) {
        ctx_list(o);
    } else {
        ctx_scalar(o);
        warn_missing_parens(is_my);
    }
    // The flag is cleared ahead of the three exits, so none of them leaves the lexer treating
    // later names as part of the declaration.
    declaring_my = false;
    if (is_my == 2) return mark_our_declared(o);
    // Here is_my is 1 for `my` and 0 for `local`; the latter goes through the lvalue pass with
    // type 0.
    return is_my ? ctx_my(o) : ctx_lvalue(o, 0);
}

OP *op_mark_parens(OP *o) {
    // The flag is what later separates `my ($x)` from `my $x` in op_declare, and `\(@a)` from
    // `\@a` in ctx_lvalue. A null op passes through unchanged.
    if (o) o->o_flags |= OPF_PARENTHESISED;
    return o;
}
