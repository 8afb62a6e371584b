// Check routines of code: sub calls with prototypes, `eval`, `require`,
// and the operators that run a block per element (`sort`, `grep`, `map`).
#include <cstring>

#include "compiler/check.h"
#include "compiler/context.h"
#include "compiler/fold.h"
#include "compiler/pad.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "values/sv.h"

// ---------------------------------------------------------------- sub calls

namespace {

// The full name of the sub a call names ("main::f"), in a temporary.
const char *sub_full_name(GV *gv) {
    SV *name = sv_newmortal();
    gv_effective_fullname(name, gv);
    return SvPV_nolen(name);
}

// Replaces the argument at *link by a reference to it.
OP *pass_by_reference(OP **link) {
    return op_rewrap_kid(link, [](OP *arg) { return op_new_unary(OP_REFGEN, 0, arg); });
}

// What a "\X" prototype character requires of its argument.
struct reference_rule {
    char letter;
    const char *expected;
    unsigned type_a, type_b;
};
constexpr reference_rule reference_rules[] = {
    {'$', "scalar", OP_RV2SV, OP_PADSV}, {'@', "array", OP_RV2AV, OP_PADAV}, {'%', "hash", OP_RV2HV, OP_PADHV},
    {'&', "sub", OP_RV2CV, OP_RV2CV},    {'*', "symbol", OP_RV2GV, OP_RV2GV},
};

// Walks the arguments of a call with a prototype.
class prototype_walk {
public:
    prototype_walk(OP *call, GV *gv, const char *proto) : call_(call), gv_(gv), proto_(proto), p_(proto) {}

    // Checks the argument at *link; returns the argument now there, or null
    // after "Too many arguments".
    OP *argument(OP **link) {
        for (;;) {
            switch (*p_) {
            case '\0':
                report_too_many(call_, sub_full_name(gv_));
                return nullptr;
            case ';':
                optional_ = true;
                ++p_;
                continue;
            case '$':
                ++p_;
                ++number_;
                return ctx_scalar(*link);
            case '@':
            case '%':
                ++number_;  // takes every remaining argument
                return ctx_list(*link);
            case '&':
                ++p_;
                ++number_;
                if ((*link)->o_type != OP_REFGEN && (*link)->o_type != OP_UNDEF)
                    report_bad_arg_type(number_, "block", sub_full_name(gv_), *link);
                return *link;
            case '*':
                ++p_;
                ++number_;
                if ((*link)->o_type != OP_RV2GV)
                    op_rewrap_kid(link, [](OP *arg) { return op_new_unary(OP_RV2GV, 0, arg); });
                return pass_by_reference(link);
            case '\\':
                ++p_;
                ++number_;
                return reference(link);
            default:
                malformed();
            }
        }
    }

    // "Not enough arguments" once the arguments ran out before a required "$".
    bool lacks_required() const { return !optional_ && *p_ == '$'; }

private:
    OP *reference(OP **link) {
        char letter = *p_++;
        for (const reference_rule &rule : reference_rules) {
            if (rule.letter != letter) continue;
            unsigned type = (*link)->o_type;
            if (type != rule.type_a && type != rule.type_b)
                report_bad_arg_type(number_, rule.expected, sub_full_name(gv_), *link);
            return pass_by_reference(link);
        }
        malformed();
    }

    // The call being checked belongs to nobody yet: it goes with the error.
    [[noreturn]] void malformed() {
        const char *name = sub_full_name(gv_);
        op_destroy(call_);
        croak("Malformed prototype for %s: %s", name, proto_);
    }

    OP *call_;
    GV *gv_;
    const char *proto_;
    const char *p_;
    bool optional_ = false;
    int number_ = 0;
};

}  // namespace

OP *ck_entersub(OP *o) {
    // The arguments follow the mark; the last operand is the code.
    OP *holder = op_first_kid(o);
    if (!holder) return o;
    if (!holder->o_sibling && op_has_kids(holder)) holder = op_first_kid(holder);
    if (!op_is_mark(holder)) return o;
    OP **link = &holder->o_sibling;
    OP *code = *link;
    if (!code) return o;
    while (code->o_sibling) code = code->o_sibling;

    GV *gv = nullptr;
    const char *proto = nullptr;
    if (code->o_type == OP_RV2CV) {
        o->o_private |= code->o_private & OPP_AMPERSAND;
        op_nullify(code);
        OP *name = op_first_kid(code);
        if (name && name->o_type == OP_GV) {
            gv = gvop(name)->o_gv;
            CV *cv = GvGP(gv) ? GvCV(gv) : nullptr;
            if (cv && SvPOK(cv) && !(o->o_private & OPP_AMPERSAND)) proto = SvPVX(cv);
        }
    }
    if (compile_hints & HINTS_STRICT_REFS) o->o_private |= OPP_STRICT_REFS;
    if (debugger_on && cur_package != debugger_package) o->o_private |= OPP_DEBUG_CALL;

    prototype_walk walk(o, gv, proto ? proto : "");
    while (*link != code) {
        OP *arg = proto ? walk.argument(link) : ctx_list(*link);
        if (!arg) return o;
        ctx_lvalue(arg, OP_ENTERSUB);  // arguments are aliased
        link = &arg->o_sibling;
    }
    if (proto && walk.lacks_required()) return report_too_few(o, sub_full_name(gv));
    return o;
}

// ---------------------------------------------------------------- eval and require

// `eval BLOCK` becomes entertry ... leavetry around the statements; `eval`
// alone evaluates $_; a string eval records the hints in force.
OP *ck_eval(OP *o) {
    compile_hints |= HINTS_NEEDS_SCOPE;
    if (op_has_kids(o)) {
        OP *kid = op_first_kid(o);
        if (!kid) {
            o->o_flags &= ~OPF_CHILDREN;
            op_nullify(o);
        } else if (kid->o_type == OP_LINESEQ) {
            kid->o_next = o->o_next;
            unop(o)->o_first = nullptr;
            op_destroy(o);
            op_logical *enter = op_alloc_record<op_logical>(OP_ENTERTRY);
            enter->o_next = enter;
            OP *block = list_prepend(OP_LINESEQ, enter, kid);
            op_retype_masked(block, OP_LEAVETRY);
            enter->o_other = block;
            return block;
        }
    } else {
        op_destroy(o);
        o = op_new_unary(OP_ENTEREVAL, 0, op_new_topic());
    }
    if (o->o_type == OP_ENTEREVAL) o->o_target = static_cast<U32>(compile_hints);
    return o;
}

namespace {

// `require Foo::Bar` loads "Foo/Bar.vm".
void module_file_name(SV *name) {
    STRLEN len;
    const char *text = SvPV(name, &len);
    char *file = alloc_array<char>(len + 4);
    STRLEN n = 0;
    for (STRLEN i = 0; i < len; ++i) {
        if (text[i] == ':' && i + 1 < len && text[i + 1] == ':') {
            file[n++] = '/';
            ++i;
        } else {
            file[n++] = text[i];
        }
    }
    std::memcpy(file + n, ".vm", 3);
    n += 3;
    bool frozen = SvREADONLY(name);
    SvREADONLY_off(name);
    sv_setpvn(name, file, n);
    if (frozen) SvREADONLY_on(name);
    free_bytes(file);
}

}  // namespace

OP *ck_require(OP *o) {
    OP *kid = op_first_kid(o);
    if (op_is_bareword(kid) && svop(kid)->o_sv) module_file_name(svop(kid)->o_sv);
    return ck_args(o);
}

// ---------------------------------------------------------------- sort, grep, map

namespace {

bool is_block(const OP *o) { return o && (o->o_type == OP_SCOPE || o->o_type == OP_LEAVE); }

// The start of the chain of a block the op runs by its own means, cut off
// from the op: the block is threaded and optimised as a code of its own.
OP *detach_block(OP *o, OP *block) {
    OP *start = op_thread(block);
    if (block->o_type == OP_SCOPE) {
        block->o_next = nullptr;
    } else if (o->o_type == OP_SORT) {
        // The sort run function enters the comparison itself: the leave
        // goes, and the chain ends where it led back to it.
        op_nullify(block);
        block->o_next = block;
        for (OP *k = start; k; k = k->o_next) {
            if (k->o_next == block) {
                k->o_next = nullptr;
                break;
            }
        }
    } else {
        block->o_next = nullptr;
    }
    op_peephole(start);
    return start;
}

}  // namespace

OP *ck_sort(OP *o) {
    if (!(o->o_flags & OPF_EXTRA_OPERAND)) return o;
    OP *wrapper = op_first_operand(o);
    OP *block = wrapper ? op_first_kid(wrapper) : nullptr;
    if (!is_block(block)) return o;
    OP *start = detach_block(o, block);
    op_nullify(wrapper);
    wrapper->o_next = o->o_type == OP_SORT ? wrapper : start;
    o->o_flags |= OPF_VARIANT;
    return o;
}

// `grep`/`map` run their block or expression once per element through a
// loop op (grepwhile / mapwhile) that becomes the construct's root.
OP *ck_grep(OP *o) {
    unsigned loop_type = o->o_type == OP_GREPSTART ? OP_GREPWHILE : OP_MAPWHILE;
    o->o_run = op_run[OP_GREPSTART];
    OP *block_end = nullptr;  // the last op of a block, which leads to the loop op
    if (o->o_flags & OPF_EXTRA_OPERAND) {
        ck_sort(o);
        OP *wrapper = op_first_operand(o);
        block_end = wrapper;
        for (OP *k = wrapper ? wrapper->o_next : nullptr; k && k != k->o_next; k = k->o_next) block_end = k;
        o->o_flags &= ~OPF_EXTRA_OPERAND;
    }
    OP *code = op_first_operand(o);
    if (code) {
        if (loop_type == OP_MAPWHILE) ctx_list(code);
        else ctx_scalar(code);
    }
    OP *checked = ck_args(o);
    if (checked != o || syntax_errors) return checked;
    code = op_first_operand(o);
    if (!code || code->o_type != OP_NULL || !op_has_kids(code)) croak("panic: ck_grep");
    if (!code->o_sibling) return report_too_few(o, op_descs[o->o_type]);
    OP *body = op_first_kid(code);

    op_logical *loop = op_alloc_record<op_logical>(loop_type);
    if (block_end) block_end->o_next = loop;
    for (OP *kid = op_first_kid(o); kid; kid = kid->o_sibling) ctx_list(kid);
    loop->o_first = o;
    loop->o_flags |= OPF_CHILDREN;
    loop->o_private = 1;
    loop->o_other = op_thread(body);
    loop->o_target = pad_alloc(loop_type, SVf_PAD_TEMP);
    body->o_next = loop;
    for (OP *kid = code->o_sibling; kid; kid = kid->o_sibling) ctx_lvalue(kid, OP_GREPSTART);
    return loop;
}
