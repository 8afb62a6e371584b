// The peephole pass: one walk over each finished execution chain that
// numbers the ops, takes ops that do nothing at run time out of the chain,
// fuses a glob with the dereference after it into one op (`gvsv`,
// `aelemfast`), and warns about code after `exec`.
//
// Branches (the other path of `and`/`or`, both arms of `?:`, loop entry
// points, replacement code) are queued and walked after the chain that led
// to them, so nesting depth costs no native stack.  An op is visited once:
// its sequence number marks it.
#include "compiler/peephole.h"

#include "compiler/check.h"
#include "compiler/fold.h"
#include "driver/interp.h"
#include "symbols/gv.h"
#include "values/sv.h"

U16 op_seq_next = 1;

namespace {

void give_number(OP *o) {
    o->o_seq = op_seq_next;
    op_seq_next = op_seq_next == 0xFFFF ? 1 : static_cast<U16>(op_seq_next + 1);
}

// The statement in force where a walk is: the record warnings are reported
// at, and the `$[` that constant subscripts are taken against.
struct walk_point {
    COP *warn_at;
    I32 index_base;
};

struct pending_chain {
    OP *start;
    walk_point point;
};

// Restores the current op and statement when the pass ends, however it ends.
class compile_position_guard {
public:
    compile_position_guard() : op_(op), statement_(cur_statement) {}
    ~compile_position_guard() {
        op = op_;
        cur_statement = statement_;
    }
    compile_position_guard(const compile_position_guard &) = delete;
    compile_position_guard &operator=(const compile_position_guard &) = delete;

private:
    OP *op_;
    COP *statement_;
};

class peephole_pass {
public:
    ~peephole_pass() { free_bytes(queue_); }

    void run(OP *start, walk_point point) {
        queue(start, point);
        while (queued_) {
            pending_chain next = queue_[--queued_];
            walk(next.start, next.point);
        }
    }

private:
    void queue(OP *start, walk_point point) {
        if (!start || start->o_seq) return;
        if (queued_ == capacity_) {
            capacity_ = capacity_ ? 2 * capacity_ : 16;
            queue_ = realloc_array(queue_, capacity_);
        }
        queue_[queued_++] = {start, point};
    }

    void enter_statement(COP *statement, walk_point &point) {
        point.index_base = statement->st_index_base;
        // A statement nulled at the head of a block may have lost its file.
        if (statement->st_file) point.warn_at = cur_statement = statement;
    }

    void walk(OP *o, walk_point point) {
        cur_statement = point.warn_at;
        OP *prev = nullptr;
        while (o && !o->o_seq) {
            op = o;
            if (o->o_type == OP_NULL && op_is_statement_type(o->o_target)) enter_statement(stmtop(o), point);
            if (!does_nothing(o)) {
                visit(o, point);
            } else if (prev && o->o_next && o->o_next != o) {
                // Out of the chain.  The first op of a chain and the last one
                // stay (others point at them).
                prev->o_next = o->o_next;
                o = o->o_next;
                continue;
            } else {
                give_number(o);
            }
            prev = o;
            o = o->o_next;
        }
    }

    // Ops that run as no-ops: a stub yields undef in scalar context, but
    // nothing in a list.
    static bool does_nothing(const OP *o) {
        switch (o->o_type) {
        case OP_NULL:
        case OP_SCALAR:
        case OP_LINESEQ:
        case OP_SCOPE:
            return true;
        case OP_STUB:
            return (o->o_flags & OPF_CTX_LIST) != 0;
        }
        return false;
    }

    // Numbers an op that stays, optimising it and queueing its branches.
    void visit(OP *o, walk_point &point) {
        give_number(o);
        switch (o->o_type) {
        case OP_NEXTSTATE:
        case OP_DBSTATE:
            enter_statement(stmtop(o), point);
            break;
        case OP_CONST:
        case OP_CONCAT:
        case OP_JOIN:
        case OP_UC:
        case OP_UCFIRST:
        case OP_LC:
        case OP_LCFIRST:
        case OP_QUOTEMETA:
            // The value is a string already.
            if (o->o_next && o->o_next->o_type == OP_STRINGIFY) op_nullify(o->o_next);
            break;
        case OP_GV:
            fuse_glob_access(o, point.index_base);
            break;
        case OP_ADD:
        case OP_SUBTRACT:
        case OP_MULTIPLY:
        case OP_DIVIDE:
        case OP_MODULO:
            store_into_lexical(o);
            break;
        case OP_MATCH:
        case OP_SUBST:
            queue(pmop(o)->pm_repl_start, point);
            break;
        case OP_GREPWHILE:
        case OP_MAPWHILE:
        case OP_AND:
        case OP_OR:
            queue(logop(o)->o_other, point);
            break;
        case OP_COND_EXPR:
            queue(condop(o)->o_false, point);
            queue(condop(o)->o_true, point);
            break;
        case OP_ENTERLOOP:
            queue(loopop(o)->lp_last, point);
            queue(loopop(o)->lp_next, point);
            queue(loopop(o)->lp_redo, point);
            break;
        case OP_EXEC:
            warn_if_unreachable(o);
            break;
        }
    }

    // `$x`: gv + rv2sv run as one gvsv.  `$a[N]` with a constant index that
    // fits a byte: gv + rv2av + const + aelem run as one aelemfast.  An op
    // the operation mask forbids is not made: the ops it would replace, which
    // the mask let through, stay and do the same work.
    static void fuse_glob_access(OP *gv, I32 index_base) {
        OP *next = gv->o_next;
        if (!next) return;
        if (next->o_type == OP_RV2SV) {
            if (op_masked(OP_GVSV)) return;
            if (next->o_private & (OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH)) return;
            gv->o_private |= next->o_private & OPP_LOCALIZE;
            op_nullify(next);
            gv->o_next = next->o_next;
            op_retype(gv, OP_GVSV);
            return;
        }
        if (next->o_type != OP_RV2AV || op_masked(OP_AELEMFAST)) return;
        OP *index = next->o_next;
        if (!index || index->o_type != OP_CONST || !svop(index)->o_sv) return;
        OP *elem = index->o_next;
        if (!elem || elem->o_type != OP_AELEM) return;
        if (elem->o_private & (OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH | OPP_LOCALIZE)) return;
        IV i;
        if (__builtin_sub_overflow(SvIV(svop(index)->o_sv), static_cast<IV>(index_base), &i) || i < 0 || i > 255)
            return;
        sv_free(svop(index)->o_sv);
        svop(index)->o_sv = nullptr;
        op_nullify(next);
        op_nullify(index);
        op_nullify(elem);
        gv->o_flags |= elem->o_flags & OPF_LVALUE;
        gv->o_next = elem->o_next;
        op_retype(gv, OP_AELEMFAST);
        gv->o_private = static_cast<U8>(i);
        gv_AVadd(gvop(gv)->o_gv);
    }

    // `$x = A op B` with `$x` a lexical already declared (`op` one of + - * /
    // %, each reading both operands before it stores): the arithmetic
    // stores its result straight into `$x`, as the assignment would copy it
    // there, and the assignment leaves the chain.  Only where the operator
    // is the assignment's whole value (nothing else runs into `$x`'s op) and
    // no taint needs the assignment's own check.
    static void store_into_lexical(OP *arith) {
        if (tainting || (arith->o_flags & OPF_EXTRA_OPERAND) || !arith->o_target) return;
        OP *lexical = arith->o_next;
        if (!lexical || lexical->o_type != OP_PADSV ||
            (lexical->o_private & (OPP_LOCALIZE | OPP_VIVIFY_ARRAY | OPP_VIVIFY_HASH)))
            return;
        OP *assign = lexical->o_next;
        if (!assign || assign->o_type != OP_SASSIGN || (assign->o_private & OPP_TARGET_FIRST)) return;
        if (!(assign->o_flags & OPF_CHILDREN) || unop(assign)->o_first != arith || arith->o_sibling != lexical ||
            lexical->o_sibling)
            return;
        arith->o_target = lexical->o_target;
        arith->o_next = assign->o_next;
        op_nullify(lexical);
        op_nullify(assign);
    }

    // `exec LIST; more code`: the code runs only when exec fails.
    static void warn_if_unreachable(OP *exec) {
        if (!dowarn) return;
        OP *next = exec->o_next;
        if (!next || next->o_type != OP_NEXTSTATE) return;
        OP *statement = next->o_sibling;
        if (!statement || statement->o_type == OP_DIE) return;
        COP *saved = cur_statement;
        cur_statement = stmtop(next);
        warn("Statement unlikely to be reached");
        warn("(Maybe you meant system() when you said exec()?)\n");
        cur_statement = saved;
    }

    pending_chain *queue_ = nullptr;
    size_t queued_ = 0, capacity_ = 0;
};

}  // namespace

void op_peephole(OP *start) {
    if (!start || start->o_seq) return;
    compile_position_guard guard;
    COP *statement = cur_statement ? cur_statement : &compiling_statement;
    peephole_pass().run(start, {statement, statement->st_index_base});
}
