// An indented listing of an op tree.  Every op gets a number in tree order
// (#1 is the root), so the execution links can be shown by number:
//
//   #1 leave flags=CHILDREN next=-
//     #2 enter next=#3
//     #3 nextstate line=1 next=#4
//
// A link to an op outside the tree shows as ?<name>, a missing one as -.
#include <cstdio>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"

namespace {

// Op pointer -> tree-order number, open addressing.
class op_numbering {
public:
    // The capacity must stay a power of two, because hash and the probe loops wrap with capacity_
    // - 1; starting at 64 and only doubling keeps it so.
    op_numbering() { grow(64); }
    ~op_numbering() { free_bytes(slots_); }
    op_numbering(const op_numbering &) = delete;
    op_numbering &operator=(const op_numbering &) = delete;

    // Numbers the op; false when it already has a number.
    bool add(const OP *o) {
        if (find(o)) return false;
        // Growing before the insert keeps the table at most half full, so a probe for an unknown
        // op meets an empty slot and ends. With 64 slots, the 33rd op gives 2 * 33 = 66 and
        // doubles the table first.
        if (2 * (count_ + 1) > capacity_) grow(2 * capacity_);
        place(o, ++count_);
        return true;
    }
    // Numbers start at 1, so 0 can mean "not numbered". Probing may stop at the first empty slot
    // because entries are never removed.
    unsigned find(const OP *o) const {
        for (size_t i = hash(o);; i = (i + 1) & (capacity_ - 1)) {
            if (!slots_[i].op) return 0;
            if (slots_[i].op == o) return slots_[i].number;
        }
    }

private:
    struct slot {
        const OP *op;
        unsigned number;
    };
    size_t hash(const OP *o) const {
        // The operators bind as multiply, then shift, then mask. Pointers that differ only in
        // their low four bits start at the same slot and are told apart by the probe.
        return (reinterpret_cast<uintptr_t>(o) >> 4) * 0x9e3779b97f4a7c15ULL >> 20 & (capacity_ - 1);
    }
    // Does not look for a duplicate: the op must be absent and a slot free, which add and grow
    // ensure.
    void place(const OP *o, unsigned number) {
        size_t i = hash(o);
        while (slots_[i].op) i = (i + 1) & (capacity_ - 1);
        slots_[i] = {o, number};
    }
    // Every entry is placed afresh because its slot depends on the capacity. capacity_ must
    // therefore change before the first place call, and the new slots must be zeroed, as a null op
    // marks an empty one.
    void grow(size_t capacity) {
        slot *old = slots_;
        size_t old_capacity = capacity_;
        slots_ = alloc_zeroed<slot>(capacity);
        capacity_ = capacity;
        for (size_t i = 0; i < old_capacity; ++i)
            if (old[i].op) place(old[i].op, old[i].number);
        free_bytes(old);
    }

    // The constructor's grow reads slots_ and capacity_ as the old table, so these initial values
    // are what make that first call copy nothing.
    slot *slots_ = nullptr;
    size_t capacity_ = 0;
    unsigned count_ = 0;
};

// The kind of record an op was built as, where its type decides it.
enum class record { plain, logical, cond, loop, stmt, pattern, loop_exit };

// The answer decides which typed view record_fields may use, so a type belongs in a group only if
// its ops are built as that record. Types not listed come out as plain and show just the common
// fields.
record record_of(unsigned type) {
    switch (type) {
    case OP_AND: case OP_OR: case OP_ANDASSIGN: case OP_ORASSIGN: case OP_GREPWHILE:
    case OP_MAPWHILE: case OP_SUBSTCONT: case OP_REGCOMP: case OP_ENTERTRY:
        return record::logical;
    case OP_COND_EXPR: case OP_RANGE:
        return record::cond;
    case OP_ENTERLOOP: case OP_ENTERITER:
        return record::loop;
    case OP_NEXTSTATE: case OP_DBSTATE:
        return record::stmt;
    case OP_MATCH: case OP_SUBST: case OP_PUSHRE:
        return record::pattern;
    case OP_LAST: case OP_NEXT: case OP_REDO: case OP_DUMP: case OP_GOTO:
        return record::loop_exit;
    }
    return record::plain;
}

bool has_children(const OP *o) { return (o->o_flags & OPF_CHILDREN) != 0; }

// The replacement tree of a substitution belongs to it like a child.
OP *replacement_root(const OP *o) {
    // The type is tested first because only pattern records have the field. A nulled substitution
    // has type OP_NULL, so its replacement is neither numbered nor listed.
    return o->o_type == OP_SUBST ? pmop(const_cast<OP *>(o))->pm_repl_root : nullptr;
}

// Numbers an op before its children and the replacement tree last, the order in which dumper::tree
// prints. An op reached a second time keeps its first number and is not descended into again.
void number_tree(op_numbering &numbers, const OP *o) {
    if (!numbers.add(o)) return;
    if (has_children(o))
        for (const OP *kid = unop(const_cast<OP *>(o))->o_first; kid; kid = kid->o_sibling)
            number_tree(numbers, kid);
    if (OP *repl = replacement_root(o)) number_tree(numbers, repl);
}

class dumper {
public:
    dumper(std::FILE *out, const op_numbering &numbers) : out_(out), numbers_(numbers) {}

    void tree(const OP *o, unsigned depth) {
        line(o, depth);
        // Checked after the line is printed, so an op met again still shows its line where it was
        // found, but not its subtree.
        if (!printed_.add(o)) return;
        if (has_children(o))
            for (const OP *kid = unop(const_cast<OP *>(o))->o_first; kid; kid = kid->o_sibling)
                tree(kid, depth + 1);
        if (OP *repl = replacement_root(o)) {
            // The label sits one level below the substitution and the tree two: at depth 1,
            // "repl:" is indented by 4 spaces and its root by 6.
            std::fprintf(out_, "%*srepl:\n", int(2 * depth + 2), "");
            tree(repl, depth + 2);
        }
    }

private:
    void link(const char *label, const OP *to) {
        std::fprintf(out_, " %s=", label);
        if (!to) std::fputs("-", out_);
        else if (unsigned n = numbers_.find(to)) std::fprintf(out_, "#%u", n);
        else std::fprintf(out_, "?%s", op_name_text(to->o_type));
    }

    void public_flags(U8 flags) {
        // Indexed by bit position, so the order must follow the OPF_* values: flags 0x05 print as
        // CTX_LIST|CHILDREN.
        static const char *const names[8] = {"CTX_LIST", "CTX_KNOWN", "CHILDREN", "PARENTHESISED",
                                             "CONTAINER", "LVALUE", "EXTRA_OPERAND", "VARIANT"};
        if (!flags) return;
        const char *separator = " flags=";
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(flags & (1u << bit))) continue;
            std::fprintf(out_, "%s%s", separator, names[bit]);
            separator = "|";
        }
    }

    void record_fields(const OP *o) {
        OP *op = const_cast<OP *>(o);
        switch (record_of(o->o_type)) {
        case record::logical:
            link("other", logop(op)->o_other);
            break;
        case record::cond:
            link("true", condop(op)->o_true);
            link("false", condop(op)->o_false);
            break;
        case record::loop:
            link("redo", loopop(op)->lp_redo);
            link("loop_next", loopop(op)->lp_next);
            link("last", loopop(op)->lp_last);
            break;
        case record::stmt:
            std::fprintf(out_, " line=%u", unsigned(stmtop(op)->st_line));
            if (stmtop(op)->st_label) std::fprintf(out_, " label=%s", stmtop(op)->st_label);
            break;
        case record::pattern:
            if (pmop(op)->pm_flags) std::fprintf(out_, " pm_flags=0x%04x", unsigned(pmop(op)->pm_flags));
            if (o->o_type == OP_SUBST) link("repl_start", pmop(op)->pm_repl_start);
            break;
        case record::loop_exit:
            // The same test as holds_label in op.cpp: with an operand the record is a unary op,
            // without a label a plain one, and neither has an o_pv to read.
            if (!(o->o_flags & (OPF_CHILDREN | OPF_EXTRA_OPERAND | OPF_VARIANT)) && pvop(op)->o_pv)
                std::fprintf(out_, " label=%s", pvop(op)->o_pv);
            break;
        case record::plain:
            break;
        }
    }

    void line(const OP *o, unsigned depth) {
        std::fprintf(out_, "%*s#%u %s", int(2 * depth), "", numbers_.find(o), op_name_text(o->o_type));
        // op_nullify moves the former type into o_target, so for a null op that field is printed
        // as a type and not as a pad slot. Its record fields are skipped, since OP_NULL no longer
        // tells how the record was built.
        bool nulled = o->o_type == OP_NULL;
        if (nulled && o->o_target) std::fprintf(out_, " (was %s)", op_name_text(o->o_target));
        public_flags(o->o_flags);
        if (o->o_private) std::fprintf(out_, " private=0x%02x", unsigned(o->o_private));
        if (!nulled && o->o_target) std::fprintf(out_, " target=%u", unsigned(o->o_target));
        if (o->o_seq) std::fprintf(out_, " seq=%u", unsigned(o->o_seq));
        link("next", o->o_next);
        if (!nulled) record_fields(o);
        std::fputc('\n', out_);
    }

    std::FILE *out_;
    const op_numbering &numbers_;
    // Separate from numbers_, which already holds every op of the tree before printing starts;
    // only membership matters here.
    op_numbering printed_;  // guards against a tree that loops back on itself
};

}  // namespace

void op_dump(OP *root, std::FILE *out) {
    if (!root) {
        std::fputs("(no ops)\n", out);
        return;
    }
    // Numbering must finish before anything is printed, since a next link often points to an op
    // listed further down.
    op_numbering numbers;
    number_tree(numbers, root);
    dumper(out, numbers).tree(root, 0);
}
