// The core value operations run on hand-built op chains: variables,
// elements, dereference, assignment, logic, references, definedness,
// match positions and increments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

// Room for any op record kind.
union any_op {
    // An op is built as the largest of these records, so the same block can be read as a constant,
    // glob, logic or conditional op without knowing beforehand which fields a test will fill in.
    op_pattern pattern;
    op_loop loop;
    op_sv sv;
    op_gv gv;
    op_cond cond;
};

// Both masks set OPF_CTX_KNOWN and differ in OPF_CTX_LIST. An op made with flags 0 therefore
// carries no context at all, which is a third case and not the same as SCALAR.
constexpr U8 LIST = OPF_CTX_KNOWN | OPF_CTX_LIST;
constexpr U8 SCALAR = OPF_CTX_KNOWN;

// Get magic runs before the definedness test because a magical value, such as the proxy that
// OP_POS pushes, gets its content at that moment. A null pointer and an undefined value both give
// "(undef)", so tests that must tell them apart compare pointers instead.
std::string text(SV *sv) {
    if (sv && SvGMAGICAL(sv)) mg_get(sv);
    if (!sv || !SvOK(sv)) return "(undef)";
    STRLEN len;
    const char *s = SvPV(sv, &len);
    return std::string(s, len);
}

// Fixture that stands in for the interpreter's run loop. It owns the op records and the pad, lends
// them to the global interpreter state in SetUp and takes them back in TearDown. A test builds ops
// with make and its variants, then passes a chain to run, run_scalar or fatal.
class CoreOps : public ::testing::Test {
protected:
    void SetUp() override {
        saved_statement = cur_statement;
        statement.st_stash = main_package;
        cur_statement = &statement;  // a run-time statement: read-only values are enforced
        saved_pad = curpad;
        // Slot 0 stays null. Ops come from zeroed memory, so an op without a target has o_target 0
        // and must not land on a real value.
        pad.assign(1, nullptr);
        curpad = pad.data();
        stack_sp = stack_base;
        marks = markstack_ptr;
        // Tests call leave_scope(base) themselves to play the end of a scope; it unwinds what was
        // saved since this point.
        base = save_index;
    }
    void TearDown() override {
        // Scope unwinding comes first because restoring saved values and clearing variables
        // touches pad values that are freed further down. Temporaries go next, then the pad, and
        // the op records last, as their memory is plain blocks that own no value.
        leave_scope(base);
        stack_sp = stack_base;
        markstack_ptr = marks;
        temps_free();
        // Starts at 1 to skip the null slot. One count is dropped per slot, so a value placed in
        // two slots needs two counts.
        for (size_t i = 1; i < pad.size(); ++i) sv_free(pad[i]);
        for (void *block : ops) free_bytes(block);
        curpad = saved_pad;
        cur_statement = saved_statement;
    }

    // The function to run comes from the op_run table by opcode, so a chain goes through the
    // table's own entry for that op. The block is recorded in ops for TearDown, which makes
    // callers free to drop the returned pointer.
    OP *make(opcode type, U8 flags = 0, U8 priv = 0) {
        any_op *block = alloc_zeroed<any_op>();
        ops.push_back(block);
        OP *o = &block->sv;
        o->o_type = type;
        o->o_run = op_run[type];
        o->o_flags = flags;
        o->o_private = priv;
        return o;
    }
    // Takes over the caller's count by making the value mortal. A caller that wants to keep its
    // own count passes sv_refcnt_inc(value), as the tests with a shared reference do.
    OP *constant(SV *value) {
        OP *o = make(OP_CONST);
        svop(o)->o_sv = sv_2mortal(value);
        return o;
    }
    // The glob pointer is stored without taking a count; the symbol table keeps the glob alive.
    OP *glob(GV *gv) {
        OP *o = make(OP_GV);
        gvop(o)->o_gv = gv;
        return o;
    }
    // A pad slot holding `sv` (the pad takes the count); an op's target.
    U32 slot(SV *sv, U32 pad_flags = SVf_PAD_TEMP) {
        sv->flags |= pad_flags | SVf_PAD_INUSE;
        // The vector may move when it grows, so curpad has to be set again after every push. Ops
        // made earlier stay valid because they hold the slot's index and not its address.
        pad.push_back(sv);
        curpad = pad.data();
        return static_cast<U32>(pad.size() - 1);
    }
    // Gives the op a fresh undefined value in a slot of its own, marked SVf_PAD_TEMP, to write its
    // result into. Ops that return an operand or a shared constant can be built with make instead.
    OP *targeted(opcode type, U8 flags = 0, U8 priv = 0) {
        OP *o = make(type, flags, priv);
        o->o_target = slot(new_sv(0));
        return o;
    }
    // Another op of the same kind on the same operand (an op runs at one
    // place in a chain).
    OP *again(OP *o) {
        // o_next is a single field, so listing one op twice breaks the chain. With {a, b, a}, link
        // first sets a to b and b to a, then clears a as the last op, and the run stops after the
        // first a.
        OP *copy = make(static_cast<opcode>(o->o_type), o->o_flags, o->o_private);
        copy->o_target = o->o_target;
        svop(copy)->o_sv = svop(o)->o_sv;
        return copy;
    }
    // Each call opens a new slot and hands the variable's count to the pad. To use the same
    // variable twice, share the slot through o_target or again(), or pass an extra count.
    OP *pad_op(opcode type, SV *variable, U8 flags = 0, U8 priv = 0) {
        OP *o = make(type, flags, priv);
        o->o_target = slot(variable, SVf_PAD_MY);
        return o;
    }

    // Links are written anew for each run, which lets a test reuse an op in several chains one
    // after another. The chain must not be empty, since back() and front() are read
    // unconditionally.
    static OP *link(const std::vector<OP *> &chain) {
        for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->o_next = chain[i + 1];
        chain.back()->o_next = nullptr;
        return chain.front();
    }
    // Runs the chain and returns what it left on the stack.
    std::vector<SV *> run(const std::vector<OP *> &chain) {
        stack_sp = stack_base;
        // Each op function returns the op to run next, so branches leave the linked order by
        // returning another op. The global op is set before the call because op functions find
        // their own flags and target through it.
        for (op = link(chain); op; op = op->o_run()) {
        }
        // The first pushed value sits at stack_base + 1, and stack_sp points at the last one, not
        // past it. With nothing pushed the two ends are equal and the vector is empty. The
        // pointers are borrowed.
        return std::vector<SV *>(stack_base + 1, stack_sp + 1);
    }
    // A wrong number of results is reported without stopping the test, as ASSERT macros need a
    // void function. Null comes back for an empty stack, which text() accepts, and the topmost
    // value when there are several.
    SV *run_scalar(const std::vector<OP *> &chain) {
        std::vector<SV *> values = run(chain);
        EXPECT_EQ(values.size(), 1u);
        return values.empty() ? nullptr : values.back();
    }
    // The fatal error the chain raises, "" when it runs through.
    std::string fatal(const std::vector<OP *> &chain) {
        OP *first = link(chain);
        I32 level = runlevel;
        runlevel = 2;  // inside a nested run loop, a die jumps to the eval
        // The loop repeats the one in run because that one also resets the stack and collects
        // results. Whatever a failed chain leaves on the stack is harmless to later chains, since
        // run starts again from stack_base.
        std::string message = fatal_message_of([&] {
            for (op = first; op; op = op->o_run()) {
            }
        });
        runlevel = level;
        return message;
    }

    AV *array_of(std::initializer_list<const char *> items) {
        AV *av = newAV();
        for (const char *item : items) av_push(av, newSVpv(item, 0));
        return av;
    }
    SV *mortal(SV *sv) { return sv_2mortal(sv); }

    op_stmt statement = {};
    COP *saved_statement = nullptr;
    std::vector<SV *> pad;
    SV **saved_pad = nullptr;
    std::vector<void *> ops;
    // Mark stack position to go back to: a chain may push a mark that none of its ops takes off,
    // as the first test does on purpose.
    I32 *marks = nullptr;
    I32 base = 0;
};

// Counts and records the stores into a value through 'U' magic.
std::vector<std::string> stores;
// Set callback of the magic. It notes the value's text at the time of the store, so the list shows
// both how often and with what content the value was written.
I32 record_store(IV, SV *sv) {
    stores.push_back(text(sv));
    return 0;
}
// The list is shared, so watching another value discards what was recorded before. Only a set
// callback is given; reading the value adds no entry.
void watch_stores(SV *sv) {
    static ufuncs callbacks = {nullptr, record_store, 0};
    sv_magic(sv, nullptr, 'U', reinterpret_cast<const char *>(&callbacks), sizeof callbacks);
    stores.clear();
}

// ---------------------------------------------------------------- marks, constants, variables

TEST_F(CoreOps, StubAndConstantsOnTheStack) {
    EXPECT_EQ(run({make(OP_STUB, SCALAR)}), std::vector<SV *>{&sv_undef});
    EXPECT_TRUE(run({make(OP_STUB, LIST)}).empty());
    SV *value = newSVpv("c", 0);
    I32 *mark_before = markstack_ptr;
    std::vector<SV *> values = run({make(OP_PUSHMARK), constant(value), make(OP_NULL), make(OP_SCALAR)});
    EXPECT_EQ(values, std::vector<SV *>{value});
    EXPECT_EQ(markstack_ptr, mark_before + 1);
    // A mark is the stack's depth, not a pointer. It is 0 here because OP_PUSHMARK ran before the
    // constant was pushed, on a stack that run had just emptied.
    EXPECT_EQ(*markstack_ptr, 0);
}

TEST_F(CoreOps, LocalPackageScalarComesBackAtScopeExit) {
    GV *gv = gv_fetch_name("core_local", GVL_CREATE, SVt_STR);
    SV *outer = GvSV(gv);
    sv_setpv(outer, "outer");
    OP *gvsv = make(OP_GVSV, OPF_LVALUE, OPP_LOCALIZE);
    gvop(gvsv)->o_gv = gv;
    // Localizing puts a new undefined value into the glob and leaves the old one untouched on the
    // save stack, which is why the pointers differ and the text of outer survives.
    SV *inner = run_scalar({gvsv});
    EXPECT_NE(inner, outer);
    EXPECT_EQ(GvSV(gv), inner);
    EXPECT_FALSE(SvOK(inner));
    // the same through a dereference of the glob
    SV *deeper = run_scalar({glob(gv), make(OP_RV2SV, OPF_LVALUE, OPP_LOCALIZE)});
    EXPECT_EQ(GvSV(gv), deeper);
    // Two saves are pending by now, outer and then inner. They are undone newest first, so the
    // glob gets inner back for a moment and ends with outer.
    leave_scope(base);
    EXPECT_EQ(GvSV(gv), outer);
    EXPECT_EQ(text(outer), "outer");

    SV *ref = mortal(newRV(newSViv(1)));
    // newRV takes a count of its own on the value. Dropping the creator's count leaves the
    // reference as the sole owner, and the value goes when the mortal reference does.
    sv_free(SvRV(ref));
    EXPECT_EQ(fatal({constant(sv_refcnt_inc(ref)), make(OP_RV2SV, OPF_LVALUE, OPP_LOCALIZE)}),
              "Can't localize through a reference.\n");
}

TEST_F(CoreOps, MyVariablesAreClearedAtScopeExit) {
    SV *scalar = new_sv(0);
    AV *array = array_of({"a", "b"});
    OP *my_scalar = pad_op(OP_PADSV, scalar, OPF_LVALUE, OPP_LOCALIZE);
    OP *my_array = pad_op(OP_PADAV, array, OPF_CONTAINER, OPP_LOCALIZE);
    std::vector<SV *> values = run({my_scalar, my_array});
    EXPECT_EQ(values, (std::vector<SV *>{scalar, array}));
    sv_setpv(scalar, "set");
    // Leaving the scope empties both variables in place. The same pointers are read afterwards, so
    // the pad must still hold them; an array length of -1 means no elements, as av_len gives the
    // highest index.
    leave_scope(base);
    EXPECT_FALSE(SvOK(scalar));
    EXPECT_EQ(av_len(array), -1);
}

TEST_F(CoreOps, PadAggregatesInEachContext) {
    AV *array = array_of({"x", "y", "z"});
    OP *list = pad_op(OP_PADAV, array, LIST);
    std::vector<SV *> values = run({list});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(text(values[2]), "z");
    // Built by hand to share the slot of the first op. A second pad_op on the same array would
    // give it a second slot, and TearDown would then drop a count that was not taken.
    OP *count = make(OP_PADAV, SCALAR);
    count->o_target = list->o_target;
    EXPECT_EQ(text(run_scalar({count})), "3");

    HV *hash = newHV();
    OP *hash_op = pad_op(OP_PADHV, hash, SCALAR);
    EXPECT_EQ(text(run_scalar({hash_op})), "0");
    hv_store(hash, "k", 1, newSVpv("v", 0), 0);
    // A hash in scalar context gives buckets in use over buckets allocated, here one of eight, and
    // a plain 0 when it is empty.
    EXPECT_EQ(text(run_scalar({hash_op})), "1/8");
    // The op reads its flags when it runs, so changing them in place turns the same op into its
    // list form.
    hash_op->o_flags = LIST;
    values = run({hash_op});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(text(values[0]), "k");
    EXPECT_EQ(text(values[1]), "v");
    EXPECT_NE(values[1], *hv_fetch(hash, "k", 1, false));  // a copy of the value
    EXPECT_EQ(fatal({make(OP_PADANY)}), "NOT IMPL LINE 89.\n");
}

// ---------------------------------------------------------------- elements

TEST_F(CoreOps, ArrayElementsHonourTheArrayBase) {
    AV *array = array_of({"first", "second", "last"});
    // The base is subtracted from positive indices alone. With base 1, index 3 becomes 2, "last",
    // while -1 still counts from the end. Index 0 with base 1 must stay 0 and give "first";
    // subtracting would make it -1 and give "last". With three elements, 3 lies past the end and
    // -4 before the start.
    struct Case {
        I32 base;
        IV index;
        const char *expected;
    } cases[] = {
        {0, 0, "first"}, {0, 2, "last"},  {0, 3, "(undef)"}, {1, 1, "first"},
        {1, 3, "last"},  {1, -1, "last"}, {1, 0, "first"},  {0, -4, "(undef)"},
    };
    OP *array_op = pad_op(OP_PADAV, array, OPF_CONTAINER);
    for (const Case &c : cases) {
        statement.st_index_base = c.base;
        SV *element = run_scalar({array_op, constant(newSViv(c.index)), make(OP_AELEM)});
        EXPECT_EQ(text(element), c.expected) << "base " << c.base << " index " << c.index;
    }
    // an index beyond the 32-bit range names no element
    statement.st_index_base = 0;
    // Cut down to 32 bits this index would become 0 and wrongly give "first", so the range has to
    // be checked on the full 64-bit value.
    EXPECT_EQ(run_scalar({array_op, constant(newSViv(INT64_C(1) << 32)), make(OP_AELEM)}), &sv_undef);
    // a container that is not an array
    EXPECT_EQ(run_scalar({constant(newSVpv("x", 0)), constant(newSViv(0)), make(OP_AELEM)}), &sv_undef);
}

TEST_F(CoreOps, ArrayElementsForUpdate) {
    AV *array = array_of({"a"});
    OP *array_op = pad_op(OP_PADAV, array, OPF_CONTAINER);
    SV *created = run_scalar({array_op, constant(newSViv(4)), make(OP_AELEM, OPF_LVALUE)});
    // Storing at index 4 of a one-element array extends it to five. That length matters below: -7
    // counts back to -2, which lies before the start, and an array can't grow in that direction.
    EXPECT_EQ(av_len(array), 4);
    EXPECT_EQ(*av_fetch(array, 4, false), created);
    EXPECT_EQ(fatal({array_op, constant(newSViv(-7)), make(OP_AELEM, OPF_LVALUE)}),
              "Modification of non-creatable array value attempted, subscript -7.\n");

    SV *old = *av_fetch(array, 0, false);
    // Localizing an element swaps a new value into the array at that index. Scope exit puts the
    // old pointer back, so references to the old element stay good and its text is unchanged.
    SV *local = run_scalar({array_op, constant(newSViv(0)), make(OP_AELEM, OPF_LVALUE, OPP_LOCALIZE)});
    EXPECT_NE(local, old);
    sv_setpv(local, "temporary");
    leave_scope(base);
    EXPECT_EQ(*av_fetch(array, 0, false), old);
    EXPECT_EQ(text(old), "a");

    GV *gv = gv_fetch_name("core_fast", GVL_CREATE, SVt_ARRAY);
    // The fast form has no index operand: the index, 1, sits in o_private and the array comes from
    // the glob. A plain read of the missing element gives sv_undef; with OPF_LVALUE the element is
    // created.
    OP *fast = make(OP_AELEMFAST, 0, 1);
    gvop(fast)->o_gv = gv;
    EXPECT_EQ(run_scalar({fast}), &sv_undef);
    fast->o_flags = OPF_LVALUE;
    SV *element = run_scalar({fast});
    EXPECT_EQ(*av_fetch(GvAV(gv), 1, false), element);
}

TEST_F(CoreOps, HashElements) {
    HV *hash = newHV();
    hv_store(hash, "k", 1, newSVpv("v", 0), 0);
    OP *hash_op = pad_op(OP_PADHV, hash, OPF_CONTAINER);
    EXPECT_EQ(text(run_scalar({hash_op, constant(newSVpv("k", 0)), make(OP_HELEM)})), "v");
    EXPECT_EQ(run_scalar({hash_op, constant(newSVpv("none", 0)), make(OP_HELEM)}), &sv_undef);
    // Looking up a missing key for reading must not leave an entry behind.
    EXPECT_FALSE(hv_exists(hash, "none", 4));
    SV *created = run_scalar({hash_op, constant(newSVpv("new", 0)), make(OP_HELEM, OPF_LVALUE)});
    EXPECT_EQ(*hv_fetch(hash, "new", 3, false), created);

    SV *old = *hv_fetch(hash, "k", 1, false);
    SV *local = run_scalar({hash_op, constant(newSVpv("k", 0)), make(OP_HELEM, OPF_LVALUE, OPP_LOCALIZE)});
    EXPECT_EQ(*hv_fetch(hash, "k", 1, false), local);
    leave_scope(base);
    EXPECT_EQ(*hv_fetch(hash, "k", 1, false), old);
}

TEST_F(CoreOps, UndefinedLvaluesAreVivified) {
    SV *scalar = new_sv(0);
    // An undefined variable used as a container gets a reference to a new, empty aggregate of the
    // flagged kind. The op returns the variable holding that reference, not the aggregate.
    SV *vivified = run_scalar({pad_op(OP_PADSV, scalar, OPF_LVALUE, OPP_VIVIFY_HASH)});
    ASSERT_TRUE(SvROK(vivified));
    EXPECT_EQ(SvTYPE(SvRV(vivified)), SVt_HASH);

    SV *defined = newSVpv("kept", 0);
    // Vivification applies to undefined values alone. A defined string is left for the dereference
    // that follows to judge.
    run({pad_op(OP_PADSV, defined, OPF_LVALUE, OPP_VIVIFY_ARRAY)});
    EXPECT_EQ(text(defined), "kept");

    AV *array = newAV();
    SV *element = run_scalar({pad_op(OP_PADAV, array, OPF_CONTAINER), constant(newSViv(0)),
                              make(OP_AELEM, OPF_LVALUE, OPP_VIVIFY_ARRAY)});
    ASSERT_TRUE(SvROK(element));
    EXPECT_EQ(SvTYPE(SvRV(element)), SVt_ARRAY);

    SV *frozen = new_sv(0);
    SvREADONLY_on(frozen);
    EXPECT_EQ(fatal({pad_op(OP_PADSV, frozen, OPF_LVALUE, OPP_VIVIFY_HASH)}),
              "Modification of a read-only value attempted.\n");
}

TEST_F(CoreOps, ArrayLengthValueReadsAndSetsTheLength) {
    AV *array = array_of({"a", "b", "c"});
    OP *array_op = pad_op(OP_PADAV, array, OPF_CONTAINER);
    SV *length = run_scalar({array_op, make(OP_AV2ARYLEN)});
    EXPECT_EQ(SvIV(length), 2);
    EXPECT_EQ(run_scalar({array_op, make(OP_AV2ARYLEN)}), length);  // made once
    // OP_SASSIGN finds the value below and the target on top. The value assigned is the highest
    // index and not a count, so 0 keeps one element.
    run({constant(newSViv(0)), array_op, make(OP_AV2ARYLEN, OPF_LVALUE), make(OP_SASSIGN)});
    EXPECT_EQ(av_len(array), 0);
}

// ---------------------------------------------------------------- dereference

TEST_F(CoreOps, DereferenceErrors) {
    SV *array_ref = mortal(newRV(newAV()));
    sv_free(SvRV(array_ref));
    SV *scalar_ref = mortal(newRV(newSViv(1)));
    sv_free(SvRV(scalar_ref));
    // An undefined operand is an error here when the op needs a container or an lvalue, or when
    // strict references are on. The last message shows that long strings are cut: 32 of the 36
    // characters appear.
    struct Case {
        opcode type;
        SV *operand;
        U8 flags, priv;
        const char *message;
    } cases[] = {
        {OP_RV2SV, array_ref, 0, 0, "Not a SCALAR reference.\n"},
        {OP_RV2AV, scalar_ref, 0, 0, "Not an ARRAY reference.\n"},
        {OP_RV2HV, array_ref, 0, 0, "Not a HASH reference.\n"},
        {OP_RV2GV, scalar_ref, 0, 0, "Not a GLOB reference.\n"},
        {OP_RV2AV, &sv_undef, OPF_CONTAINER, 0, "Can't use an undefined value as an ARRAY reference.\n"},
        {OP_RV2GV, &sv_undef, OPF_LVALUE, 0, "Can't use an undefined value as a symbol reference.\n"},
        {OP_RV2HV, &sv_undef, 0, OPP_STRICT_REFS, "Can't use an undefined value as a HASH reference.\n"},
        {OP_RV2SV, newSVpv("abcdefghijklmnopqrstuvwxyz0123456789", 0), 0, OPP_STRICT_REFS,
         "Can't use string (\"abcdefghijklmnopqrstuvwxyz012345\") as a SCALAR ref while \"strict refs\" in "
         "use.\n"},
    };
    for (const Case &c : cases) {
        OP *operand = make(OP_CONST);
        // sv_undef is a shared static value and goes in uncounted, so it must not be made mortal.
        // The other operands get an extra count for the temporaries to drop.
        svop(operand)->o_sv = c.operand == &sv_undef ? c.operand : sv_refcnt_inc(c.operand);
        if (c.operand != &sv_undef) sv_2mortal(svop(operand)->o_sv);
        EXPECT_EQ(fatal({operand, targeted(c.type, c.flags, c.priv)}), c.message) << op_names[c.type];
    }
}

TEST_F(CoreOps, SymbolicAndUndefinedDereference) {
    GV *gv = gv_fetch_name("core_symbolic", GVL_CREATE, SVt_STR);
    EXPECT_EQ(run_scalar({constant(newSVpv("core_symbolic", 0)), make(OP_RV2SV)}), GvSV(gv));
    SV *missing = run_scalar({constant(newSVpv("core_created", 0)), targeted(OP_RV2AV, OPF_CONTAINER)});
    // Fetched without GVL_CREATE, so the lookup finds the glob only if the dereference above has
    // made it.
    EXPECT_EQ(missing, GvAV(gv_fetch_name("core_created", 0, SVt_ARRAY)));

    // Without the flags that ask for a container, an undefined operand is just empty: no values in
    // list context and sv_undef in scalar context.
    EXPECT_TRUE(run({constant(new_sv(0)), targeted(OP_RV2AV, LIST)}).empty());
    EXPECT_EQ(run_scalar({constant(new_sv(0)), targeted(OP_RV2AV, SCALAR)}), &sv_undef);
    EXPECT_EQ(run_scalar({constant(new_sv(0)), make(OP_RV2SV)}), &sv_undef);
}

TEST_F(CoreOps, ArrayAndHashDereferenceInEachContext) {
    AV *array = array_of({"a", "b"});
    SV *ref = mortal(newRV(array));
    sv_free(array);
    EXPECT_EQ(run({constant(sv_refcnt_inc(ref)), targeted(OP_RV2AV, LIST)}).size(), 2u);
    EXPECT_EQ(text(run_scalar({constant(sv_refcnt_inc(ref)), targeted(OP_RV2AV, SCALAR)})), "2");
    // OPF_CONTAINER returns the array itself for an op such as OP_AELEM to work on, in place of
    // its elements or its length.
    EXPECT_EQ(run_scalar({constant(sv_refcnt_inc(ref)), targeted(OP_RV2AV, OPF_CONTAINER)}), array);

    GV *gv = gv_fetch_name("core_hash", GVL_CREATE, SVt_HASH);
    gv_HVadd(gv);
    hv_store(GvHV(gv), "a", 1, newSViv(1), 0);
    hv_store(GvHV(gv), "b", 1, newSViv(2), 0);
    EXPECT_EQ(run({glob(gv), targeted(OP_RV2HV, LIST)}).size(), 4u);
    EXPECT_EQ(text(run_scalar({glob(gv), targeted(OP_RV2HV, SCALAR)})), "2/8");
}

TEST_F(CoreOps, LocalAggregatesAndGlobs) {
    GV *gv = gv_fetch_name("core_local_all", GVL_CREATE, SVt_ARRAY);
    gv_AVadd(gv);
    AV *outer = GvAV(gv);
    av_push(outer, newSViv(1));
    AV *inner = run_scalar({glob(gv), targeted(OP_RV2AV, OPF_CONTAINER | OPF_LVALUE, OPP_LOCALIZE)});
    EXPECT_NE(inner, outer);
    EXPECT_EQ(av_len(inner), -1);

    sv_setpv(GvSV(gv), "scalar");
    GSLOT *record = GvGP(gv);
    EXPECT_EQ(run_scalar({glob(gv), make(OP_RV2GV, OPF_LVALUE, OPP_LOCALIZE)}), gv);
    // Localizing a glob replaces its whole record, so the scalar, array, hash and code slots
    // change together.
    EXPECT_NE(GvGP(gv), record);
    EXPECT_FALSE(SvOK(GvSV(gv)));
    // The order of unwinding matters. The glob's record comes back first, still holding inner, and
    // then the array slot in that record gets outer again. The other way round, outer would go
    // into the temporary record and be lost with it.
    leave_scope(base);
    EXPECT_EQ(GvGP(gv), record);
    EXPECT_EQ(GvAV(gv), outer);
    EXPECT_EQ(text(GvSV(gv)), "scalar");
}

TEST_F(CoreOps, GlobElements) {
    GV *gv = gv_fetch_name("core_elements", GVL_CREATE, SVt_STR);
    // A slot that was not filled and a name that is no slot at all both give an undefined value
    // and no error. NAME and PACKAGE give strings; the slots give references.
    struct Case {
        const char *name;
        const char *expected;
    } cases[] = {{"NAME", "core_elements"}, {"PACKAGE", "main"}, {"ARRAY", "(undef)"}, {"BOGUS", "(undef)"}};
    for (const Case &c : cases)
        EXPECT_EQ(text(run_scalar({glob(gv), constant(newSVpv(c.name, 0)), make(OP_GELEM)})), c.expected)
            << c.name;
    SV *scalar = run_scalar({glob(gv), constant(newSVpv("SCALAR", 0)), make(OP_GELEM)});
    ASSERT_TRUE(SvROK(scalar));
    EXPECT_EQ(SvRV(scalar), GvSV(gv));
    SV *itself = run_scalar({glob(gv), constant(newSVpv("GLOB", 0)), make(OP_GELEM)});
    EXPECT_EQ(SvRV(itself), gv);
}

// ---------------------------------------------------------------- assignment

TEST_F(CoreOps, ScalarAssignment) {
    SV *target = new_sv(0);
    watch_stores(target);
    OP *target_op = pad_op(OP_PADSV, target, OPF_LVALUE);
    EXPECT_EQ(run_scalar({constant(newSVpv("value", 0)), target_op, make(OP_SASSIGN)}), target);
    EXPECT_EQ(stores, std::vector<std::string>{"value"});
    // the one-operand form of ||= has the target below the value
    EXPECT_EQ(run_scalar({target_op, constant(newSVpv("second", 0)), make(OP_SASSIGN, 0, OPP_TARGET_FIRST)}),
              target);
    EXPECT_EQ(text(target), "second");
    // a plain number replaces every other form the target held
    SV *holder = newSVpv("12 apples", 0);
    // Reading the number makes the value hold 12 next to its string. The assignments below must
    // drop the string too, or text() would go on giving "12 apples".
    SvNV(holder);
    OP *holder_op = pad_op(OP_PADSV, holder, OPF_LVALUE);
    for (SV *number : {newSVnv(2.5), newSViv(-7)}) {
        run({constant(number), holder_op, make(OP_SASSIGN)});
        EXPECT_FALSE(SvPOKp(holder));
        EXPECT_EQ(text(holder), text(number));
    }
    // assigning a value to itself still tells its magic
    stores.clear();
    // The target goes into a second slot here, so it needs a second count; TearDown frees both
    // slots.
    run({pad_op(OP_PADSV, sv_refcnt_inc(target)), again(target_op), make(OP_SASSIGN)});
    EXPECT_EQ(stores, std::vector<std::string>{"second"});

    SV *frozen = newSViv(2);
    SvREADONLY_on(frozen);
    EXPECT_EQ(fatal({constant(newSViv(1)), pad_op(OP_PADSV, frozen), make(OP_SASSIGN)}),
              "Modification of a read-only value attempted.\n");
}

// Adds the two-sided operand layout of OP_AASSIGN to the fixture, with helpers that build either
// side.
class ListAssign : public CoreOps {
protected:
    // The chain of `right` = `left`.
    std::vector<OP *> assignment(std::vector<OP *> right, const std::vector<OP *> &left, U8 flags, U8 priv = 0) {
        // Two marks split the stack: the right-hand values lie between the first and second, the
        // left-hand targets above the second. The right side is evaluated first. The op needs a
        // target because scalar context returns a count.
        std::vector<OP *> chain{make(OP_PUSHMARK)};
        chain.insert(chain.end(), right.begin(), right.end());
        chain.push_back(make(OP_PUSHMARK));
        chain.insert(chain.end(), left.begin(), left.end());
        chain.push_back(targeted(OP_AASSIGN, flags, priv));
        return chain;
    }
    std::vector<SV *> assign(std::vector<OP *> right, const std::vector<OP *> &left, U8 flags, U8 priv = 0) {
        return run(assignment(std::move(right), left, flags, priv));
    }
    std::vector<OP *> numbers(std::initializer_list<IV> values) {
        std::vector<OP *> result;
        for (IV v : values) result.push_back(constant(newSViv(v)));
        return result;
    }
    // The pad owns the new variable, and the caller gets a borrowed pointer through which to
    // inspect it after the run.
    OP *scalar_var(SV **out) {
        *out = new_sv(0);
        return pad_op(OP_PADSV, *out, OPF_LVALUE);
    }
};

TEST_F(ListAssign, ScalarsArraysAndHashes) {
    SV *a, *b;
    // (undef, $b) = (1, 2)
    std::vector<SV *> result = assign(numbers({1, 2}), {make(OP_UNDEF), scalar_var(&b)}, SCALAR);
    EXPECT_EQ(text(b), "2");
    EXPECT_EQ(text(result.at(0)), "2");  // the count of right-hand values

    // %h = (1, 2, 3) keeps one key
    HV *hash = newHV();
    assign(numbers({1, 2, 3}), {pad_op(OP_PADHV, hash, OPF_CONTAINER | OPF_LVALUE)}, SCALAR);
    // The pair 1 => 2 is stored; the trailing 3 has no value beside it and adds no key.
    EXPECT_EQ(SvHV(hash)->keys, 1);
    EXPECT_EQ(text(*hv_fetch(hash, "1", 1, false)), "2");

    // scalar(@a = (5, 6, 7)) is 3; ($x, @a) = ... gives the array the rest
    AV *array = array_of({"old"});
    result = assign(numbers({5, 6, 7}), {scalar_var(&a), pad_op(OP_PADAV, array, OPF_CONTAINER)}, SCALAR);
    EXPECT_EQ(text(result.at(0)), "3");
    EXPECT_EQ(text(a), "5");
    // The scalar takes 5 and the array replaces "old" with 6 and 7, so its highest index is 1. The
    // result is still 3, as it counts the right side and not what the array received.
    EXPECT_EQ(av_len(array), 1);
    EXPECT_EQ(text(*av_fetch(array, 1, false)), "7");

    // scalar(($x, $y) = (5, 6, 7)) is 3; a missing value is undefined
    result = assign(numbers({5, 6, 7}), {scalar_var(&a), scalar_var(&b)}, SCALAR);
    EXPECT_EQ(text(result.at(0)), "3");
    EXPECT_EQ(text(b), "6");
    result = assign(numbers({5}), {scalar_var(&a), scalar_var(&b)}, SCALAR);
    EXPECT_EQ(text(result.at(0)), "1");
    EXPECT_FALSE(SvOK(b));
}

TEST_F(ListAssign, ResultInListContext) {
    SV *a, *b, *c;
    std::vector<SV *> result = assign(numbers({1}), {scalar_var(&a), scalar_var(&b), scalar_var(&c)}, LIST);
    // List context returns the left-hand variables themselves, including b and c, for which there
    // was no value. In the next case the surplus 2 and 3 do not appear, so the left side sets the
    // length.
    EXPECT_EQ(result, (std::vector<SV *>{a, b, c}));

    result = assign(numbers({1, 2, 3}), {scalar_var(&a)}, LIST);
    EXPECT_EQ(result, (std::vector<SV *>{a}));

    AV *array = newAV();
    result = assign(numbers({1, 2, 3}), {scalar_var(&a), pad_op(OP_PADAV, array, OPF_CONTAINER)}, LIST);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], a);
    // An array on the left contributes its stored elements, not copies and not the array: a, then
    // element 0, then element 1.
    EXPECT_EQ(result[2], *av_fetch(array, 1, false));

    EXPECT_TRUE(assign({}, {pad_op(OP_PADAV, newAV(), OPF_CONTAINER)}, LIST).empty());
    EXPECT_EQ(text(assign({}, {}, SCALAR).at(0)), "0");
}

TEST_F(ListAssign, OverlappingSidesAndReadOnlyTargets) {
    SV *x = newSVpv("x", 0), *y = newSVpv("y", 0);
    OP *x_op = pad_op(OP_PADSV, x), *y_op = pad_op(OP_PADSV, y);
    // This is ($y, $x) = ($x, $y). Storing directly would set y to "x" and then copy that same "x"
    // back into x. OPP_OVERLAP has the right-hand values copied before the first store. again() is
    // needed because each variable stands on both sides of one chain.
    assign({x_op, y_op}, {again(y_op), again(x_op)}, SCALAR, OPP_OVERLAP);
    EXPECT_EQ(text(x), "y");
    EXPECT_EQ(text(y), "x");

    SV *frozen = newSViv(1);
    SvREADONLY_on(frozen);
    EXPECT_EQ(fatal(assignment(numbers({1}), {pad_op(OP_PADSV, frozen)}, SCALAR)),
              "Modification of a read-only value attempted.\n");
}

TEST_F(ListAssign, IdentityChangesWaitForTheEnd) {
    GV *real = gv_fetch_name("<", GVL_CREATE, SVt_STR);
    GV *effective = gv_fetch_name(">", GVL_CREATE, SVt_STR);
    const int uid = real_uid, euid = effective_uid;
    auto id_target = [&](GV *gv) {
        OP *o = make(OP_GVSV, OPF_LVALUE);
        gvop(o)->o_gv = gv;
        return o;
    };
    // both ids set to what they are: carried out together, no failure
    assign(numbers({uid, euid}), {id_target(real), id_target(effective)}, SCALAR);
    EXPECT_EQ(real_uid, uid);
    // ids left different cannot be set in this build
    EXPECT_EQ(fatal(assignment(numbers({uid + 1}), {id_target(real)}, SCALAR)), "No setreuid available.\n");
    // Put back by hand so that the next assignment starts from the process's own ids, whatever the
    // failed one left in these globals.
    real_uid = uid;
    effective_uid = euid;
    // a later assignment records nothing
    EXPECT_EQ(fatal(assignment(numbers({uid}), {id_target(real)}, SCALAR)), "");
}

// ---------------------------------------------------------------- logic

TEST_F(CoreOps, LogicBranches) {
    OP *other = constant(newSVpv("other", 0));
    struct Case {
        opcode type;
        IV condition;
        std::vector<std::string> stack;
    } cases[] = {
        {OP_AND, 0, {"0"}}, {OP_AND, 1, {"other"}}, {OP_OR, 1, {"1"}}, {OP_OR, 0, {"other"}},
    };
    for (const Case &c : cases) {
        OP *logic = make(c.type);
        logop(logic)->o_other = other;
        // This op is reached through o_other and is not in the chain passed to run, so link does
        // not end it. Its o_next must be null for the run to stop after it.
        other->o_next = nullptr;
        // When the branch is not taken, the condition itself stays as the result, hence "0" for
        // AND and "1" for OR. When it is taken, the condition is popped first and "other" is the
        // sole value.
        std::vector<std::string> seen;
        for (SV *sv : run({constant(newSViv(c.condition)), logic})) seen.push_back(text(sv));
        EXPECT_EQ(seen, c.stack) << op_names[c.type] << " " << c.condition;
    }
    OP *choose = make(OP_COND_EXPR);
    OP *yes = constant(newSVpv("yes", 0)), *no = constant(newSVpv("no", 0));
    condop(choose)->o_true = yes;
    condop(choose)->o_false = no;
    // Truth of a string goes by its text: "" and "0" are false, while "0.0" and "00" are true
    // although their numeric value is zero.
    EXPECT_EQ(text(run_scalar({constant(newSVpv("0.0", 0)), choose})), "yes");
    EXPECT_EQ(text(run_scalar({constant(newSVpv("0", 0)), choose})), "no");
    EXPECT_EQ(run_scalar({constant(newSVpv("", 0)), make(OP_NOT)}), &sv_yes);
    EXPECT_EQ(run_scalar({constant(newSVpv("00", 0)), make(OP_NOT)}), &sv_no);
}

// ---------------------------------------------------------------- references

TEST_F(CoreOps, TakingReferences) {
    SV *variable = newSVpv("v", 0);
    OP *variable_op = pad_op(OP_PADSV, variable);
    SV *ref = run_scalar({variable_op, make(OP_SREFGEN)});
    EXPECT_EQ(SvRV(ref), variable);
    // an op's result target is copied, so the reference keeps this result
    OP *temp = targeted(OP_NULL);
    sv_setpv(curpad[temp->o_target], "result");
    OP *push_target = make(OP_PADSV);
    push_target->o_target = temp->o_target;
    SV *copy_ref = run_scalar({push_target, make(OP_SREFGEN)});
    EXPECT_NE(SvRV(copy_ref), curpad[temp->o_target]);
    EXPECT_EQ(text(SvRV(copy_ref)), "result");

    SV *other = newSVpv("w", 0);
    OP *v_op = again(variable_op), *w_op = pad_op(OP_PADSV, other);
    std::vector<SV *> refs = run({make(OP_PUSHMARK), v_op, w_op, make(OP_REFGEN, LIST)});
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(SvRV(refs[1]), other);
    // In scalar context the operands back to the mark collapse to a reference to the last one, and
    // with no operands to sv_undef.
    EXPECT_EQ(SvRV(run_scalar({make(OP_PUSHMARK), v_op, w_op, make(OP_REFGEN, SCALAR)})), other);
    EXPECT_EQ(run_scalar({make(OP_PUSHMARK), make(OP_REFGEN, SCALAR)}), &sv_undef);
}

TEST_F(CoreOps, RefAndBless) {
    SV *array_ref = mortal(newRV(newAV()));
    sv_free(SvRV(array_ref));
    EXPECT_EQ(text(run_scalar({constant(sv_refcnt_inc(array_ref)), targeted(OP_REF, 0, 1)})), "ARRAY");
    EXPECT_EQ(run_scalar({constant(newSVpv("plain", 0)), targeted(OP_REF, 0, 1)}), &sv_no);

    run({constant(sv_refcnt_inc(array_ref)), constant(newSVpv("Core::Class", 0)), make(OP_BLESS, 0, 2)});
    EXPECT_EQ(text(run_scalar({constant(sv_refcnt_inc(array_ref)), targeted(OP_REF, 0, 1)})), "Core::Class");
    // Blessing changes the referenced array, so a second bless replaces the first class. With one
    // operand the package is the statement's st_stash, which SetUp points at main_package.
    run({constant(sv_refcnt_inc(array_ref)), make(OP_BLESS, 0, 1)});  // the statement's package
    EXPECT_EQ(text(run_scalar({constant(sv_refcnt_inc(array_ref)), targeted(OP_REF, 0, 1)})), "main");
}

TEST_F(CoreOps, CodeValuesAndPrototypes) {
    GV *gv = gv_fetch_name("core_sub", GVL_CREATE, SVt_CODE);
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    GvCV(gv) = cv;
    EXPECT_EQ(run_scalar({glob(gv), make(OP_RV2CV)}), cv);
    EXPECT_EQ(run_scalar({glob(gv), make(OP_PROTOTYPE)}), &sv_undef);
    // A code value keeps its prototype as its own string, so setting the string is enough to give
    // it one. Before that the op answers sv_undef.
    sv_setpvn(cv, "$$", 2);
    EXPECT_EQ(text(run_scalar({glob(gv), make(OP_PROTOTYPE)})), "$$");
    GV *missing = gv_fetch_name("core_no_sub", GVL_CREATE, SVt_CODE);
    // OPF_VARIANT makes the op answer sv_undef for a glob that has no code.
    EXPECT_EQ(run_scalar({glob(missing), make(OP_RV2CV, OPF_VARIANT)}), &sv_undef);
    OP *anon = make(OP_ANONCODE);
    svop(anon)->o_sv = cv;
    EXPECT_EQ(run_scalar({anon}), cv);  // nothing to capture: no clone
}

// ---------------------------------------------------------------- defined, undef

TEST_F(CoreOps, Definedness) {
    AV *array = array_of({"a"});
    HV *hash = newHV();
    CV *cv = mortal(new_sv(0));
    sv_upgrade(cv, SVt_CODE);
    SV *number = newSViv(0);
    SV *empty = new_sv(0);
    OP *array_op = pad_op(OP_PADAV, array, OPF_CONTAINER);
    OP *hash_op = pad_op(OP_PADHV, hash, OPF_CONTAINER);
    // The answer is compared by address: the op pushes the shared sv_yes or sv_no and not a fresh
    // value.
    auto defined = [&](OP *operand) { return run_scalar({operand, make(OP_DEFINED, 0, 1)}) == &sv_yes; };
    EXPECT_EQ(run_scalar({make(OP_DEFINED)}), &sv_no);  // no operand at all
    EXPECT_TRUE(defined(array_op));
    av_clear(array);
    EXPECT_TRUE(defined(array_op));  // its storage stays
    EXPECT_FALSE(defined(hash_op));
    hv_store(hash, "k", 1, newSViv(1), 0);
    EXPECT_TRUE(defined(hash_op));
    OP *code_op = make(OP_CONST);
    // Stored directly because cv is already mortal; constant() would make it mortal a second time
    // and drop one count too many.
    svop(code_op)->o_sv = cv;
    EXPECT_FALSE(defined(code_op));
    EXPECT_TRUE(defined(pad_op(OP_PADSV, number)));
    EXPECT_FALSE(defined(pad_op(OP_PADSV, empty)));

    // Unlike av_clear above, undef also releases the array's storage, and that is what the
    // definedness of an array depends on.
    run({array_op, make(OP_UNDEF, 0, 1)});
    EXPECT_FALSE(defined(array_op));
    run({hash_op, make(OP_UNDEF, 0, 1)});
    EXPECT_FALSE(defined(hash_op));
}

TEST_F(CoreOps, UndefReleasesWhatTheValueHolds) {
    EXPECT_EQ(run_scalar({make(OP_UNDEF)}), &sv_undef);
    SV *string = newSVpv("some text", 0);
    EXPECT_EQ(run_scalar({pad_op(OP_PADSV, string), make(OP_UNDEF, 0, 1)}), &sv_undef);
    EXPECT_FALSE(SvOK(string));
    // The string buffer itself is released, not merely marked as undefined.
    EXPECT_EQ(SvLEN(string), 0u);

    SV *held = newSVpv("held", 0);
    SV *ref = newRV(held);
    run({pad_op(OP_PADSV, ref), make(OP_UNDEF, 0, 1)});
    EXPECT_FALSE(SvROK(ref));
    // The count was 2, one from creation and one from the reference. Undefining the reference
    // gives back its share and leaves the test's own.
    EXPECT_EQ(held->refcnt, 1u);
    sv_free(held);

    SV *frozen = newSVpv("frozen", 0);
    SvREADONLY_on(frozen);
    // A read-only value is left as it is without an error, unlike assignment and increment, which
    // die. That is why the chain goes through run and not fatal.
    run({pad_op(OP_PADSV, frozen), make(OP_UNDEF, 0, 1)});
    EXPECT_EQ(text(frozen), "frozen");

    SV *watched = newSVpv("w", 0);
    watch_stores(watched);
    run({pad_op(OP_PADSV, watched), make(OP_UNDEF, 0, 1)});
    EXPECT_EQ(stores, std::vector<std::string>{"(undef)"});
}

// ---------------------------------------------------------------- pos

TEST_F(CoreOps, MatchPositionReadAndAssigned) {
    SV *string = newSVpv("hello", 0);
    OP *string_op = pad_op(OP_PADSV, string);
    OP *read = targeted(OP_POS, 0, 1);
    EXPECT_EQ(run_scalar({string_op, read}), &sv_undef);

    OP *proxy_op = targeted(OP_POS, OPF_LVALUE, 1);
    // The string has 5 characters and positions are stored from zero. -1 counts from the end and
    // gives 4, 9 is held to the length 5, and 3 with base 1 becomes 2. An undefined value stores
    // -1, meaning no position.
    struct Case {
        I32 base;
        SV *value;
        I32 stored;
    } cases[] = {{0, newSViv(2), 2}, {0, newSViv(-1), 4}, {0, newSViv(9), 5}, {1, newSViv(3), 2},
                 {0, new_sv(0), -1}};
    for (const Case &c : cases) {
        statement.st_index_base = c.base;
        // As an lvalue the op pushes a proxy, not the position. The store passes through the
        // proxy's set magic into the string's 'g' record, which is where the result is checked.
        run({constant(c.value), string_op, proxy_op, make(OP_SASSIGN)});
        MG *record = mg_find(string, 'g');
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->len, c.stored) << "base " << c.base;
    }
    // The loop ended with -1, so a known position is written straight into the record. Reading
    // adds the base back: 3 becomes 4.
    mg_find(string, 'g')->len = 3;
    statement.st_index_base = 1;
    EXPECT_EQ(text(run_scalar({string_op, read})), "4");
    EXPECT_EQ(text(run_scalar({string_op, proxy_op})), "4");  // the proxy reads it too
}

// ---------------------------------------------------------------- hot arithmetic and strings

TEST_F(CoreOps, AdditionEqualityAndStringify) {
    SV *sum = run_scalar({constant(newSViv(2)), constant(newSViv(3)), targeted(OP_ADD)});
    EXPECT_TRUE(SvNOK(sum));  // arithmetic is in floating point
    EXPECT_EQ(text(sum), "5");
    EXPECT_EQ(text(run_scalar({constant(newSVpv("10", 0)), constant(newSVpv(" 2.5", 0)), targeted(OP_ADD)})),
              "12.5");
    SV *total = newSViv(1);
    EXPECT_EQ(run_scalar({pad_op(OP_PADSV, total), constant(newSViv(4)), targeted(OP_ADD, OPF_EXTRA_OPERAND)}),
              total);  // += stores into its left operand
    EXPECT_EQ(text(total), "5");

    // OP_EQ compares numbers, so "abc" counts as 0 and NaN does not equal itself. OP_SEQ compares
    // text, so "1.0" differs from the integer 1, which reads as "1", and an undefined value equals
    // the empty string.
    struct Case {
        opcode type;
        SV *left, *right;
        bool equal;
    } cases[] = {
        {OP_EQ, newSViv(1), newSVnv(1.0), true},     {OP_EQ, newSVpv("abc", 0), newSViv(0), true},
        {OP_EQ, newSVnv(NAN), newSVnv(NAN), false},  {OP_EQ, newSViv(1), newSViv(2), false},
        {OP_SEQ, newSVpv("a", 0), newSVpv("a", 0), true}, {OP_SEQ, newSVpv("1.0", 0), newSViv(1), false},
        {OP_SEQ, newSVpv("", 0), new_sv(0), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_scalar({constant(c.left), constant(c.right), make(c.type)}), c.equal ? &sv_yes : &sv_no)
            << op_names[c.type] << " " << text(c.left) << " " << text(c.right);

    OP *stringify = targeted(OP_STRINGIFY);
    SV *string = run_scalar({constant(newSVnv(0.5)), stringify});
    // The string is written to the op's own target, and the constant operand keeps its number.
    EXPECT_EQ(string, curpad[stringify->o_target]);
    EXPECT_TRUE(SvPOK(string));
    EXPECT_EQ(text(string), "0.5");
}

// ---------------------------------------------------------------- ++ and --

TEST_F(CoreOps, IncrementsRefuseReadOnlyValues) {
    for (opcode type : {OP_PREINC, OP_PREDEC, OP_POSTINC, OP_POSTDEC, OP_I_PREINC, OP_I_POSTDEC}) {
        // An integer and a non-numeric string are both tried because they are stepped in different
        // ways, and neither way may skip the read-only check.
        for (SV *value : {newSViv(5), newSVpv("abc", 0)}) {
            SvREADONLY_on(value);
            EXPECT_EQ(fatal({pad_op(OP_PADSV, value), targeted(type)}), "Modification of a read-only value attempted.\n")
                << op_names[type] << " " << text(value);
            SvREADONLY_off(value);
        }
    }
}

TEST_F(CoreOps, IncrementAndDecrementResults) {
    SV *x = newSVpv("5", 0);
    SvIV(x);  // now holds the integer and its string
    run({pad_op(OP_PADSV, x), make(OP_PREINC)});
    EXPECT_EQ(SvIVX(x), 6);
    EXPECT_FALSE(SvPOKp(x));  // the old string form is gone
    EXPECT_EQ(text(x), "6");

    SV *undefined = new_sv(0);
    SV *before = run_scalar({pad_op(OP_PADSV, undefined), targeted(OP_POSTINC)});
    // The two postfix forms differ on an undefined variable: ++ returns 0 as the old value, while
    // -- returns it undefined.
    EXPECT_EQ(text(before), "0");
    EXPECT_EQ(text(undefined), "1");
    SV *down = new_sv(0);
    before = run_scalar({pad_op(OP_PADSV, down), targeted(OP_POSTDEC)});
    EXPECT_FALSE(SvOK(before));
    EXPECT_EQ(text(down), "-1");

    // a temporary operand keeps its string for the step
    SV *temporary = sv_2mortal(newSVpv("Az", 0));
    before = run_scalar({constant(sv_refcnt_inc(temporary)), targeted(OP_POSTINC)});
    EXPECT_EQ(text(before), "Az");
    // The string step works from the right: z wraps to a and carries, which turns A into B.
    EXPECT_EQ(text(temporary), "Ba");

    SV *largest = newSViv(INT64_MAX);
    run({pad_op(OP_PADSV, largest), make(OP_PREINC)});
    EXPECT_TRUE(SvNOK(largest));
    // One more than the largest 64-bit integer is 2 to the power 63, which does not fit, so the
    // value changes to floating point instead of wrapping. The integer form of -- does the same at
    // the lower end.
    EXPECT_EQ(SvNVX(largest), 9223372036854775808.0);
    SV *smallest = newSViv(INT64_MIN);
    run({pad_op(OP_PADSV, smallest), make(OP_I_PREDEC)});
    EXPECT_TRUE(SvNOK(smallest));

    SV *watched = newSViv(1);
    watch_stores(watched);
    run({pad_op(OP_PADSV, watched), make(OP_PREINC)});
    // Set magic runs once and after the change, so the recorded text is the new value.
    EXPECT_EQ(stores, std::vector<std::string>{"2"});
}

}  // namespace
