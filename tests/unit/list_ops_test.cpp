// List and hash operators driven directly on the argument stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/pp.h"
#include "support.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

// Slot 0 stays null. The ops under test use o_target 1, and the fixture fills slots 1 to 3.
SV *pad[4];

// Gives each test its own pad and remembers the stack height in base. A test pushes arguments,
// calls the operator function directly, then reads whatever lies above base. Tests that bypass
// results() must put stack_sp back themselves before they push again.
class ListOps : public ::testing::Test {
protected:
    void SetUp() override {
        saved_pad = curpad;
        for (int i = 1; i < 4; ++i) pad[i] = new_sv(0);
        curpad = pad;
        base = stack_sp;
    }
    void TearDown() override {
        // The stack is cut before the mortals are freed, so it no longer covers values that are
        // about to go. The pad values are freed last, once curpad has stopped pointing at them.
        stack_sp = base;
        temps_free();
        curpad = saved_pad;
        for (int i = 1; i < 4; ++i) sv_free(pad[i]);
    }
    // Runs `fn` as op `type` in the given context over a list of values.
    void run(U16 type, bool list, const std::vector<SV *> &values, OP *(*fn)()) {
        the_op = {};
        the_op.o_type = type;
        the_op.o_target = 1;
        the_op.o_flags = OPF_CTX_KNOWN | (list ? OPF_CTX_LIST : 0);
        // The mark goes below the arguments, which lets the operator find where its list begins,
        // even when the list is empty.
        push_mark();
        extend_stack(static_cast<I32>(values.size()));
        for (SV *v : values) push_value(v);
        op = &the_op;
        // No run loop is involved: the next op that fn returns is ignored, and its results stay on
        // the stack for results().
        fn();
    }
    std::vector<std::string> results() {
        std::vector<std::string> out;
        // stack_sp addresses the last value pushed, so the first result sits at base + 1 and an
        // empty result gives no pass at all.
        for (SV **item = base + 1; item <= stack_sp; ++item) out.push_back(SvOK(*item) ? SvPV_nolen(*item) : "undef");
        stack_sp = base;
        return out;
    }
    op_base the_op;
    SV **base = nullptr;
    SV **saved_pad = nullptr;
};

SV *num(IV i) { return sv_2mortal(newSViv(i)); }
SV *str(const char *s) { return sv_2mortal(newSVpv(s, 0)); }

// Only the array is mortal. The elements are handed over to it and need no release of their own.
AV *array_of(std::initializer_list<IV> values) {
    AV *av = newAV();
    for (IV v : values) av_push(av, newSViv(v));
    return sv_2mortal(av);
}

std::vector<std::string> contents(AV *av) {
    std::vector<std::string> out;
    // av_len is the highest index, not the count, so an empty array gives -1 and the loop is
    // skipped.
    for (I32 i = 0; i <= av_len(av); ++i) out.push_back(SvPV_nolen(*av_fetch(av, i, 0)));
    return out;
}

TEST_F(ListOps, Splice) {
    // Offset -1 counts from the end, so with five elements it takes "5". Length -1 at offset 1
    // removes nothing. In scalar context removing two elements returns just the last one, "2".
    // Replacing one element by three sevens grows the array from five to seven.
    struct {
        std::vector<IV> args;  // offset, length, then values to insert
        bool list;
        std::vector<std::string> returned, left;
    } cases[] = {
        {{1, 2}, true, {"2", "3"}, {"1", "4", "5"}},
        {{-1}, true, {"5"}, {"1", "2", "3", "4"}},
        {{1, -1}, true, {}, {"1", "2", "3", "4", "5"}},
        {{1, 0, 8, 9}, true, {}, {"1", "8", "9", "2", "3", "4", "5"}},
        {{0, 2}, false, {"2"}, {"3", "4", "5"}},
        {{3, 1, 7, 7, 7}, true, {"4"}, {"1", "2", "3", "7", "7", "7", "5"}},
    };
    for (auto &c : cases) {
        AV *av = array_of({1, 2, 3, 4, 5});
        std::vector<SV *> values = {av};
        for (IV a : c.args) values.push_back(num(a));
        run(OP_SPLICE, c.list, values, pp_splice);
        EXPECT_EQ(results(), c.returned);
        EXPECT_EQ(contents(av), c.left);
    }
}

TEST_F(ListOps, ListSlices) {
    // An out-of-range index becomes undef only if the slice holds something defined: {0, 5} gives
    // "1" and undef. {5, 6} finds nothing, and {1, 5} finds only an undefined value, so both
    // collapse to an empty list.
    struct {
        std::vector<IV> indices;
        std::vector<SV *> values;
        std::vector<std::string> expected;
    } cases[] = {
        {{1}, {num(1), num(2), num(3)}, {"2"}},
        {{-1}, {num(1), num(2), num(3)}, {"3"}},
        {{5, 6}, {num(1), num(2), num(3)}, {}},
        {{1, 5}, {num(1), &sv_undef, num(3)}, {}},
        {{0, 5}, {num(1), num(2), num(3)}, {"1", "undef"}},
    };
    for (auto &c : cases) {
        the_op = {};
        the_op.o_flags = OPF_CTX_KNOWN | OPF_CTX_LIST;
        // Two marks are needed: the first opens the list of indices, the second closes it and
        // opens the list of values.
        push_mark();
        for (IV i : c.indices) push_with_room(num(i));
        push_mark();
        for (SV *v : c.values) push_with_room(v);
        op = &the_op;
        pp_lslice();
        EXPECT_EQ(results(), c.expected);
    }
}

TEST_F(ListOps, AnonymousHashWithAnOddElementWarns) {
    std::string warned = stderr_of([&] { run(OP_ANONHASH, true, {num(1), num(2), num(3)}, pp_anonhash); });
    EXPECT_EQ(warned, "Odd number of elements in hash list.\n");
    // The hash itself is inspected, so results() is not used and the stack is reset by hand at the
    // end.
    HV *hv = *stack_sp;
    // The three values pair up as 1 => 2 and 3 => undef, which makes two keys.
    EXPECT_EQ(SvHV(hv)->keys, 2);
    EXPECT_FALSE(SvOK(*hv_fetch(hv, "3", 1, false)));
    stack_sp = base;
}

TEST_F(ListOps, EachWalksThenStopsThenStartsOver) {
    HV *hv = sv_2mortal(newHV());
    hv_store(hv, "a", 1, newSViv(1), 0);
    hv_iterinit(hv);
    // The position is kept in the hash, not in the op, which is cleared on each pass. The first
    // call gives the only pair, the second gives an empty list to mark the end, and the third
    // starts again.
    for (const std::vector<std::string> &expected : {std::vector<std::string>{"a", "1"}, {}, {"a", "1"}}) {
        the_op = {};
        the_op.o_target = 1;
        the_op.o_flags = OPF_CTX_KNOWN | OPF_CTX_LIST;
        push_with_room(hv);
        op = &the_op;
        pp_each();
        EXPECT_EQ(results(), expected);
    }
}

TEST_F(ListOps, PushUnshiftAndScalarReverse) {
    AV *av = array_of({1});
    run(OP_PUSH, false, {av, num(2), num(3)}, pp_push);
    // Both operators return the new element count: 1 + 2 = 3 here, then 3 + 1 = 4 after the
    // unshift.
    EXPECT_EQ(results(), (std::vector<std::string>{"3"}));
    run(OP_UNSHIFT, false, {av, num(0)}, pp_unshift);
    EXPECT_EQ(results(), (std::vector<std::string>{"4"}));
    EXPECT_EQ(contents(av), (std::vector<std::string>{"0", "1", "2", "3"}));
    // In scalar context the arguments are joined first and the characters reversed afterwards:
    // "ab" and "cd" become "abcd", then "dcba".
    run(OP_REVERSE, false, {str("ab"), str("cd")}, pp_reverse);
    EXPECT_EQ(results(), (std::vector<std::string>{"dcba"}));
    run(OP_REVERSE, false, {}, pp_reverse);
    EXPECT_EQ(results(), (std::vector<std::string>{""}));
}

TEST_F(ListOps, SortWithoutAComparisonIsByString) {
    // The number 2 is compared as the string "2", which puts it after "100" and before "9".
    run(OP_SORT, true, {str("10"), str("9"), str("100"), num(2)}, pp_sort);
    EXPECT_EQ(results(), (std::vector<std::string>{"10", "100", "2", "9"}));
    // In scalar context the whole list is replaced by a single undefined value.
    run(OP_SORT, false, {str("b"), str("a")}, pp_sort);
    EXPECT_EQ(results(), (std::vector<std::string>{"undef"}));
}

}  // namespace
