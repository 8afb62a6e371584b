// The op table and the op-record helpers: table consistency, kind words,
// default run functions, freeing and nulling ops, and the tree listing.
#include <gtest/gtest.h>

#include "support.h"

#include <cstdio>
#include <set>
#include <string>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "values/sv.h"

namespace {

// Checks the op table against its definition rows, then the helpers that build, retype, null, free
// and list op records. The rows of optable.def are expanded again into def_rows, and the table's
// arrays are compared with them or with literal samples. The record tests build small trees by
// hand: new_op makes a typed record, adopt links children, and op_destroy frees everything from
// the root. The listing test captures what op_dump writes and compares the complete text.
struct def_row {
    unsigned number;
    const char *name;
    const char *kinds;
    const char *operands;
};

// Entries land in the order the definition file lists them, so an entry's index equals its number
// only while that file is sorted and has no gaps.
const def_row def_rows[] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) {number, #name, kinds, operands},
#include "compiler/optable.def"
};

TEST(OpTable, HasOneRowPerOpInNumberOrder) {
    EXPECT_EQ(MAXO, 343u);
    // ASSERT stops the test on a size mismatch, because the loop below indexes def_rows up to MAXO
    // - 1.
    ASSERT_EQ(std::size(def_rows), size_t(MAXO));
    for (unsigned t = 0; t < MAXO; ++t) EXPECT_EQ(def_rows[t].number, t) << def_rows[t].name;
}

TEST(OpTable, NamesAndDescriptionsAreUnique) {
    std::set<std::string> names, descs;
    for (unsigned t = 0; t < MAXO; ++t) {
        // insert reports false in second when the string is already in the set, so a duplicate
        // fails at its second occurrence.
        EXPECT_TRUE(names.insert(op_names[t]).second) << op_names[t];
        EXPECT_TRUE(descs.insert(op_descs[t]).second) << op_descs[t];
    }
}

TEST(OpTable, SampleRowsHaveTheirNumberNameAndDescription) {
    struct sample {
        unsigned type, number;
        const char *name, *desc;
    };
    const sample samples[] = {
        {OP_NULL, 0, "null", "null operation"},
        {OP_CONST, 5, "const", "constant item"},
        {OP_READLINE, 26, "readline", "<HANDLE>"},
        {OP_I_ADD, 61, "i_add", "integer addition"},
        {OP_COMPLEMENT, 95, "complement", "1's complement"},
        {OP_RANGE, 154, "range", "flipflop"},
        {OP_PIPE_OP, 190, "pipe_op", "pipe"},
        {OP_SSELECT, 199, "sselect", "select system call"},
        {OP_SELECT, 200, "select", "select"},
        {OP_FTIS, 238, "ftis", "-e"},
        {OP_FTFILE, 249, "ftfile", "-f"},
        {OP_TMS, 289, "tms", "times"},
        {OP_DOFILE, 306, "dofile", "do 'file'"},
        {OP_SYSCALL, 342, "syscall", "syscall"},
    };
    for (const sample &s : samples) {
        // Names and descriptions are looked up by enumerator and would still match after a
        // renumbering; in this loop only the literal number pins the position.
        EXPECT_EQ(s.type, s.number) << s.name;
        EXPECT_STREQ(op_name_text(s.type), s.name);
        EXPECT_STREQ(op_desc_text(s.type), s.desc);
    }
}

// Decodes a kind word with the bit layout of the table, independently of
// the code that built it.
std::string kind_letters(U32 word) {
    std::string letters;
    // Letters come out in bit order, M for bit 0 up to U for bit 7, so a row must spell its kinds
    // in that order to compare equal. The low byte 0x2E of 0x112E has bits 1, 2, 3 and 5 set and
    // gives FSTV.
    for (unsigned bit = 0; bit < 8; ++bit)
        if (word & (1u << bit)) letters += "MFSTIVDU"[bit];
    return letters;
}

std::string operand_letters(U32 word) {
    std::string text;
    // Operands sit in four-bit groups above the kind byte, the first one lowest, and a zero group
    // ends the list. 0x299301 shifts to 0x2993 and reads 3, 9, 9, 2; the low three bits pick the
    // letter and 8 adds the question mark, giving "A S? S? L".
    for (word >>= 8; word & 0xf; word >>= 4) {
        if (!text.empty()) text += ' ';
        text += " SLAHCFR"[word & 7];
        if (word & 8) text += '?';
    }
    return text;
}

TEST(OpTable, EveryKindWordDecodesToTheLettersOfItsRow) {
    for (unsigned t = 0; t < MAXO; ++t) {
        EXPECT_EQ(kind_letters(op_flags[t]), def_rows[t].kinds) << op_names[t];
        EXPECT_EQ(operand_letters(op_flags[t]), def_rows[t].operands) << op_names[t];
    }
}

TEST(OpTable, KindWordsHaveTheDocumentedLayout) {
    EXPECT_EQ(op_flags[OP_NULL], 0u);
    EXPECT_EQ(op_flags[OP_ADD], 0x112Eu);        // FSTV, S S
    EXPECT_EQ(op_flags[OP_SPLICE], 0x299301u);   // M, A S? S? L
    EXPECT_EQ(op_flags[OP_SOCKPAIR], 0x1116614u);  // SI, F F S S S
    EXPECT_EQ(op_flags[OP_LSLICE], 0x22400u);    // H L L

    EXPECT_TRUE(op_has_kind(OP_UNLINK, OPK_DEFAULT_TOPIC));
    EXPECT_FALSE(op_has_kind(OP_UNLINK, OPK_FOLDABLE));
    EXPECT_EQ(op_operand(OP_SPLICE, 0), unsigned(OPA_ARRAY));
    EXPECT_EQ(op_operand(OP_SPLICE, 1), unsigned(OPA_SCALAR | OPA_OPTIONAL));
    EXPECT_EQ(op_operand(OP_SPLICE, 3), unsigned(OPA_LIST));
    // Splice has four operands, so the index just past them reads an empty group and gives 0.
    EXPECT_EQ(op_operand(OP_SPLICE, 4), 0u);
    EXPECT_EQ(op_operand(OP_TIE, 0), unsigned(OPA_MODIFIED));
    EXPECT_EQ(op_operand(OP_MSGRCV, 4), unsigned(OPA_SCALAR));
    EXPECT_EQ(op_operand(OP_MSGRCV, OPA_MAX_OPERANDS), 0u);
}

// The compiler finds integer and single-operand variants one number up.
TEST(OpTable, VariantsSitOneNumberUp) {
    for (unsigned t = 0; t < MAXO; ++t) {
        // The check reads the name at t + 1, so an op marked this way cannot be the last row.
        if (op_has_kind(t, OPK_INT_VARIANT)) {
            EXPECT_EQ(std::string("i_") + op_names[t], op_names[t + 1]);
        }
    }
    EXPECT_EQ(OP_SREFGEN, OP_REFGEN + 1);
    EXPECT_EQ(OP_SCHOP, OP_CHOP + 1);
    EXPECT_EQ(OP_SCHOMP, OP_CHOMP + 1);
    EXPECT_EQ(OP_SSELECT + 1, OP_SELECT);
}

TEST(OpTable, RowsNameTheirRoutines) {
    struct sample {
        unsigned type;
        check_fn check;
        run_fn run;
    };
    const sample samples[] = {
        {OP_NULL, ck_none, pp_null},        {OP_REFGEN, ck_listpair, pp_refgen},
        {OP_ADD, ck_none, pp_add},          {OP_SPLIT, ck_split, pp_split},
        {OP_FTIS, ck_filetest, pp_ftis},    {OP_SYSCALL, ck_args, pp_syscall},
    };
    for (const sample &s : samples) {
        EXPECT_EQ(op_check[s.type], s.check) << op_names[s.type];
        EXPECT_EQ(op_run[s.type], s.run) << op_names[s.type];
    }
    for (unsigned t = 0; t < MAXO; ++t) {
        EXPECT_NE(op_check[t], nullptr);
        EXPECT_NE(op_run[t], nullptr);
        EXPECT_NE(op_default_run(t), nullptr);
    }
}

TEST(OpTable, DefaultRunFunctionPanicsNamingItsOp) {
    // The default is fetched and called directly, so the expected panic does not depend on whether
    // op_run already holds a real function for this op.
    EXPECT_EQ(fatal_message_of([] { op_default_run(OP_ADD)(); }), "panic: pp_add unimplemented.\n");
    EXPECT_EQ(fatal_message_of([] { op_default_run(OP_FTIS)(); }), "panic: pp_ftis unimplemented.\n");
    // A real run function in the core replaces the default.
    EXPECT_TRUE(op_run_is_built(OP_NEXTSTATE));
    EXPECT_NE(op_run[OP_NEXTSTATE], op_default_run(OP_NEXTSTATE));
    // An op whose real run function is not there yet runs the default.
    for (unsigned t = 0; t < MAXO; ++t) {
        // Built ops are skipped, and the first remaining one is called through op_run before the
        // loop stops. If all ops are built, nothing is called here.
        if (op_run_is_built(t)) continue;
        EXPECT_EQ(fatal_message_of([t] { op_run[t](); }), std::string("panic: pp_") + op_names[t] + " unimplemented.\n");
        break;
    }
}

// ---------------------------------------------------------------- records

template <class Record>
Record *new_op(U16 type, U8 flags = 0) {
    // Zeroing matters because the tests set only the links they need and rely on the rest being
    // null, such as the sibling of a last child.
    Record *o = alloc_zeroed<Record>();
    op_retype(o, type);
    o->o_flags = flags;
    return o;
}

// Makes `kids` the children of `parent`, in order.
void adopt(op_binary *parent, std::initializer_list<OP *> kids) {
    // Trails one kid behind the loop. For kids a and b, o_first becomes a, a's sibling becomes b,
    // and o_last becomes b; b's own o_sibling is not written, so it must already be null.
    OP *previous = nullptr;
    for (OP *kid : kids) {
        if (previous) previous->o_sibling = kid;
        else parent->o_first = kid;
        previous = kid;
    }
    parent->o_last = previous;
    parent->o_flags |= OPF_CHILDREN;
}

TEST(OpRecords, RetypeAndNullifyKeepTheRunFunctionInStep) {
    op_binary *o = new_op<op_binary>(OP_ADD);
    adopt(o, {new_op<op_base>(OP_STUB), new_op<op_base>(OP_STUB)});
    // Set before the type changes so that the checks after op_nullify can show the private bits
    // and the flags are left alone.
    o->o_private = 2;
    o->o_flags |= OPF_PARENTHESISED;
    EXPECT_EQ(o->o_run, op_run[OP_ADD]);

    op_retype(o, OP_I_ADD);
    EXPECT_EQ(o->o_type, OP_I_ADD);
    EXPECT_EQ(o->o_run, op_run[OP_I_ADD]);

    op_nullify(o);
    EXPECT_EQ(o->o_type, OP_NULL);
    // Nulling stores the former type in o_target, which is where a listing finds the name of the
    // op that used to be there.
    EXPECT_EQ(o->o_target, unsigned(OP_I_ADD));
    EXPECT_EQ(o->o_run, op_run[OP_NULL]);
    EXPECT_EQ(o->o_private, 2);
    EXPECT_EQ(o->o_flags, OPF_PARENTHESISED | OPF_CHILDREN);
    ASSERT_NE(o->o_first, nullptr);
    EXPECT_EQ(o->o_first->o_sibling, o->o_last);

    op_nullify(o);  // nulled again: the first former type stays
    EXPECT_EQ(o->o_target, unsigned(OP_I_ADD));
    op_destroy(o);  // frees both children; the target is no pad slot
}

// Leaks and double frees of records, labels and tables show under the
// sanitizer build; reference counts show here.
TEST(OpRecords, DestroyReleasesWhatTheTreeOwns) {
    SV *value = newSViv(42);
    SV *file = newSViv(0);
    // The extra count belongs to the test. Each value goes from 1 to 2 and the tree owns one of
    // them, so after op_destroy the count must be 1 and the value is still there to inspect.
    sv_refcnt_inc(value);
    sv_refcnt_inc(file);

    op_binary *root = new_op<op_binary>(OP_LINESEQ);
    op_stmt *statement = new_op<op_stmt>(OP_NEXTSTATE);
    statement->st_file = file;
    statement->st_label = dup_string("OWNED");  // freed with the statement
    op_sv *constant = new_op<op_sv>(OP_CONST);
    constant->o_sv = value;
    op_pv *labelled_last = new_op<op_pv>(OP_LAST);
    labelled_last->o_pv = dup_string("OUTER");
    op_pv *labelled_dump = new_op<op_pv>(OP_DUMP);
    labelled_dump->o_pv = dup_string("RESTART");
    // Carries no label and is a plain op_base rather than an op_pv, so freeing it must not look
    // for a string.
    op_base *bare_next = new_op<op_base>(OP_NEXT, OPF_VARIANT);
    // A computed goto: a unary op whose child sits where a label would.
    op_binary *computed_goto = new_op<op_binary>(OP_GOTO, OPF_EXTRA_OPERAND);
    adopt(computed_goto, {new_op<op_base>(OP_STUB)});
    op_pv *translation = new_op<op_pv>(OP_TRANS);
    translation->o_pv = alloc_zeroed<char>(256);
    op_pattern *substitution = new_op<op_pattern>(OP_SUBST);
    // The replacement tree hangs off pm_repl_root and is not linked as a child, so freeing has to
    // follow this pointer separately.
    substitution->pm_repl_root = new_op<op_base>(OP_STUB);
    // A nulled op still frees its children.
    op_binary *nulled = new_op<op_binary>(OP_SCALAR);
    adopt(nulled, {new_op<op_base>(OP_STUB)});
    op_nullify(nulled);
    adopt(root, {statement, constant, labelled_last, labelled_dump, bare_next, computed_goto, translation,
                 substitution, nulled});

    op_destroy(root);
    EXPECT_EQ(SvREFCNT(value), 1u);
    EXPECT_EQ(SvREFCNT(file), 1u);
    sv_free(value);
    sv_free(file);
    op_destroy(nullptr);
}

// ---------------------------------------------------------------- listing

std::string dump_text(OP *root) {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    op_dump(root, out);
    // A memory stream brings text and size up to date only on a flush or close, so the close must
    // come before they are read. The buffer then belongs to the caller, who frees it after
    // copying.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(OpDump, ListsTheTreeWithItsExecutionLinks) {
    op_binary *leave = new_op<op_binary>(OP_LEAVE, OPF_CTX_KNOWN);
    op_base *enter = new_op<op_base>(OP_ENTER);
    op_stmt *statement = new_op<op_stmt>(OP_NEXTSTATE);
    statement->st_line = 3;
    op_logical *guard = new_op<op_logical>(OP_AND);
    op_base *condition = new_op<op_base>(OP_PADSV);
    condition->o_target = 1;
    op_base *nulled = new_op<op_base>(OP_STUB);
    op_nullify(nulled);
    // The two children are linked by hand here, including OPF_CHILDREN, the flag that tells a tree
    // walk to follow o_first.
    guard->o_first = condition;
    guard->o_flags |= OPF_CHILDREN;
    condition->o_sibling = nulled;
    adopt(leave, {enter, statement, guard});
    leave->o_private = OPP_VOID;

    // Execution order differs from tree order: enter, nextstate, padsv, and. From there o_other
    // leads through the nulled op to leave, while o_next goes to leave directly. The o_next of
    // leave stays null and is listed as a dash.
    enter->o_next = statement;
    statement->o_next = condition;
    condition->o_next = guard;
    guard->o_other = nulled;
    guard->o_next = leave;
    nulled->o_next = leave;

    // Numbers follow the tree, parent before children, so a link can name an op that is printed
    // later: nextstate is #3 and its next is #5.
    EXPECT_EQ(dump_text(leave),
              "#1 leave flags=CTX_KNOWN|CHILDREN private=0x40 next=-\n"
              "  #2 enter next=#3\n"
              "  #3 nextstate next=#5 line=3\n"
              "  #4 and flags=CHILDREN next=#1 other=#6\n"
              "    #5 padsv target=1 next=#4\n"
              "    #6 null (was stub) next=#1\n");
    condition->o_target = 0;  // no pad behind this tree
    op_destroy(leave);
}

}  // namespace
