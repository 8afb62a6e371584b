// Magic records: the type table, attaching and removing records, the flags
// that summarise a chain, the order and scope in which callbacks run, and
// releasing records.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "compiler/op.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/save.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// ---------------------------------------------------------------- fixtures

// What the logging callbacks saw, e.g. "get:q get:x ".
std::string calls;

// The type '\0' is logged as '0', since a NUL character inside the log would be hard to see in a
// failed comparison.
void note(const char *what, const MG *mg) {
    calls += what;
    calls += ':';
    calls += mg->type ? mg->type : '0';
    calls += ' ';
}

int log_get(SV *, MG *mg) { note("get", mg); return 0; }
int log_set(SV *, MG *mg) { note("set", mg); return 0; }
// The 42 is distinctive on purpose of the length test: a different result there shows that this
// callback was not the one that answered.
U32 log_len(SV *, MG *mg) { note("len", mg); return 42; }
int log_clear(SV *, MG *mg) { note("clear", mg); return 0; }
int log_free(SV *, MG *mg) { note("free", mg); return 0; }

// The slots are get, set, len, clear and free, in that order. Tests that need only some of them
// leave the others null.
constexpr MGVTBL logging = {log_get, log_set, log_len, log_clear, log_free};

// Gives a callback table other contents for one test.
class table_swap {
public:
    // table_ is a reference to the global table, so records that point at it see the new contents
    // at once. The old contents are copied in the initialiser list, before the body overwrites
    // them.
    table_swap(MGVTBL &table, const MGVTBL &contents) : table_(table), saved_(table) { table = contents; }
    // The table returns to normal at the end of the block, so a value must be freed inside that
    // block if its logging free callback is to run.
    ~table_swap() { table_ = saved_; }
    table_swap(const table_swap &) = delete;
    table_swap &operator=(const table_swap &) = delete;
private:
    MGVTBL &table_;
    MGVTBL saved_;
};

// Builds a plain integer by hand: the upgrade makes room for the number, and the flag is set last,
// when the number is in place.
SV *new_int(IV i) {
    SV *sv = new_sv(0);
    sv_upgrade(sv, SVt_INT);
    SvIVX(sv) = i;
    SvIOK_on(sv);
    return sv;
}

SV *new_string(const char *text) {
    size_t n = std::strlen(text);
    SV *sv = new_sv(n);
    // Copies n + 1 bytes to include the closing NUL, while SvCUR counts only the n bytes of text.
    // It relies on new_sv(n) leaving room for that extra byte.
    std::memcpy(SvPVX(sv), text, n + 1);
    SvCUR(sv) = n;
    SvPOK_on(sv);
    return sv;
}

// Lists the chain from its head, which is the newest record: "tq" means that 't' was attached
// after 'q'.
std::string chain_types(SV *sv) {
    std::string types;
    for (MG *mg = SvMAGIC(sv); mg; mg = mg->next) types += mg->type ? mg->type : '0';
    return types;
}

U32 magic_flags(const SV *sv) { return sv->flags & SVf_MAGIC_MASK; }

// A number whose chain is [q, x]: a tie in front of a substr proxy.
SV *new_int_with_q_x(IV i) {
    SV *sv = new_int(i);
    // New records go to the front, so 'x' is attached first to end up behind 'q'.
    sv_magic(sv, nullptr, 'x', nullptr, 0);
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    return sv;
}

// Both conditions matter: a process killed by a signal does not count, and neither does a normal
// exit with status 0.
bool exited_with_failure(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

class MagicTest : public ::testing::Test {
protected:
    // The log is shared by every test in the file, so it has to start empty each time.
    void SetUp() override { calls.clear(); }
};

// ---------------------------------------------------------------- type letters

TEST_F(MagicTest, TypeLettersSelectTheirTables) {
    // The known column is separate because a null table is ambiguous: 'L', 'c' and '~' are valid
    // types without callbacks, while 'b' and 'Z' are unknown. The values 200 and -1 lie outside
    // the ASCII letters and must be refused as well.
    struct { int type; bool known; const MGVTBL *vtable; } cases[] = {
        {'\0', true, &vtbl_special}, {'#', true, &vtbl_arylen},   {'*', true, &vtbl_glob},
        {'.', true, &vtbl_pos},      {'A', true, &vtbl_amagic},   {'a', true, &vtbl_amagicelem},
        {'B', true, &vtbl_bm},       {'E', true, &vtbl_env},      {'e', true, &vtbl_envelem},
        {'I', true, &vtbl_isa},      {'i', true, &vtbl_isaelem},  {'l', true, &vtbl_dbline},
        {'P', true, &vtbl_pack},     {'p', true, &vtbl_packelem}, {'q', true, &vtbl_tiedscalar},
        {'S', true, &vtbl_sig},      {'s', true, &vtbl_sigelem},  {'t', true, &vtbl_taint},
        {'U', true, &vtbl_uvar},     {'v', true, &vtbl_vec},      {'x', true, &vtbl_substr},
        {'g', true, &vtbl_mglob},    {'L', true, nullptr},        {'c', true, nullptr},
        {'~', true, nullptr},        {'b', false, nullptr},       {'Z', false, nullptr},
        {0x7f, false, nullptr},      {200, false, nullptr},       {-1, false, nullptr},
    };
    for (const auto &c : cases) {
        // Starts with the opposite of the expected answer, so a lookup that never writes its
        // result fails the check.
        bool known = !c.known;
        EXPECT_EQ(mg_vtable_for(c.type, &known), c.vtable) << "type " << c.type;
        EXPECT_EQ(known, c.known) << "type " << c.type;
    }
}

TEST_F(MagicTest, UnknownTypeIsFatal) {
    SV *sv = new_int(1);
    for (int type : {int{'b'}, int{'Z'}, 0x7f}) {
        std::string message = std::string("Don't know how to handle magic of type '") + static_cast<char>(type) + "'";
        // The statement runs in a child process, so the fatal exit ends only that child and the
        // loop can go on to the next type.
        EXPECT_EXIT((errno = 0, sv_magic(sv, nullptr, type, nullptr, 0)), exited_with_failure, message);
    }
    EXPECT_EQ(SvTYPE(sv), SVt_INT) << "a refused type leaves the value alone";
    sv_free(sv);
}

// ---------------------------------------------------------------- attaching

TEST_F(MagicTest, AttachUpgradesCopiesNameAndHidesPublicFlags) {
    table_swap q(vtbl_tiedscalar, {log_get, log_set, nullptr, nullptr, nullptr});
    SV *sv = new_int(42);
    SV *obj = new_int(0);
    // The name has a NUL in the middle, so its length of 4 must be given explicitly.
    sv_magic(sv, obj, 'q', "k\0ey", 4);

    ASSERT_EQ(SvTYPE(sv), SVt_MAGICAL);
    EXPECT_EQ(SvIVX(sv), 42);
    EXPECT_EQ(magic_flags(sv), SVf_GET_MAGIC | SVf_SET_MAGIC);
    EXPECT_FALSE(SvIOK(sv)) << "get-magic hides the public flags";
    EXPECT_TRUE(SvIOKp(sv));

    MG *mg = mg_find(sv, 'q');
    ASSERT_NE(mg, nullptr);
    EXPECT_EQ(mg->vtable, &vtbl_tiedscalar);
    EXPECT_EQ(mg->obj, obj);
    EXPECT_EQ(mg->len, 4);
    ASSERT_NE(mg->ptr, nullptr);
    // Compares five bytes, the four of the name and the closing NUL. A string comparison would
    // stop after "k".
    EXPECT_EQ(std::memcmp(mg->ptr, "k\0ey", 5), 0) << "namelen bytes and a NUL";
    EXPECT_EQ(mg_find(sv, 'p'), nullptr);
    sv_free(sv);
    sv_free(obj);
}

TEST_F(MagicTest, FlagsFollowTheTables) {
    // A get callback gives the get flag and a set callback the set flag. The other flag is added
    // when there is a clear callback, or when the record has neither get nor set, as with 'L' and
    // '~', which have no table. Type 'c' is the exception and adds no flag. A len or free callback
    // does not change the result.
    struct { int type; MGVTBL contents; U32 flags; } cases[] = {
        {'q', {log_get, nullptr, nullptr, nullptr, nullptr}, SVf_GET_MAGIC},
        {'q', {nullptr, log_set, nullptr, nullptr, nullptr}, SVf_SET_MAGIC},
        {'q', {log_get, log_set, log_len, nullptr, log_free}, SVf_GET_MAGIC | SVf_SET_MAGIC},
        {'q', {nullptr, log_set, nullptr, log_clear, nullptr}, SVf_SET_MAGIC | SVf_OTHER_MAGIC},
        {'q', {nullptr, nullptr, nullptr, nullptr, log_free}, SVf_OTHER_MAGIC},
        {'q', {}, SVf_OTHER_MAGIC},
        {'L', {}, SVf_OTHER_MAGIC},
        {'~', {}, SVf_OTHER_MAGIC},
        {'c', {}, 0},
    };
    for (const auto &c : cases) {
        // The swapped contents matter only to the 'q' rows. For the remaining types the same swap
        // has no effect.
        table_swap q(vtbl_tiedscalar, c.contents);
        SV *sv = new_int(1);
        sv_magic(sv, nullptr, c.type, nullptr, 0);
        EXPECT_EQ(magic_flags(sv), c.flags) << "type " << static_cast<char>(c.type);
        // Only get-magic hides the public integer flag, because only then must a read go through a
        // callback first.
        EXPECT_EQ(SvIOK(sv), !(c.flags & SVf_GET_MAGIC));
        sv_free(sv);
    }
}

TEST_F(MagicTest, OneRecordPerTypeAndTaintMarksItsRecord) {
    table_swap q(vtbl_tiedscalar, logging);
    SV *sv = new_int(1);
    sv_magic(sv, nullptr, 'q', "a", 1);
    // The second attach is dropped rather than merged, so the name stays "a".
    sv_magic(sv, nullptr, 'q', "b", 1);
    EXPECT_EQ(chain_types(sv), "q");
    EXPECT_STREQ(mg_find(sv, 'q')->ptr, "a");

    sv_magic(sv, nullptr, 't', nullptr, 0);
    MG *taint = mg_find(sv, 't');
    ASSERT_NE(taint, nullptr);
    EXPECT_EQ(taint->len, 1);
    // Setting 2 by hand shows that attaching taint again sets the lowest bit and keeps the others:
    // 2 becomes 3.
    taint->len = 2;
    sv_magic(sv, nullptr, 't', nullptr, 0);
    EXPECT_EQ(taint->len, 3);
    EXPECT_EQ(chain_types(sv), "tq");

    // Without magic flags only taint looks for its record; other types add.
    SV *bare = new_int(1);
    sv_magic(bare, nullptr, 'c', nullptr, 0);
    sv_magic(bare, nullptr, 'c', nullptr, 0);
    sv_magic(bare, nullptr, 't', nullptr, 0);
    EXPECT_EQ(chain_types(bare), "tcc");
    // Clears the flags but leaves the chain, so that the next attach has to find the 't' record
    // without their help. It must mark that record, 0 to 1, and not add a second one.
    SvFLAGS(bare) &= ~SVf_MAGIC_MASK;
    mg_find(bare, 't')->len = 0;
    sv_magic(bare, nullptr, 't', nullptr, 0);
    EXPECT_EQ(chain_types(bare), "tcc");
    EXPECT_EQ(mg_find(bare, 't')->len, 1);
    sv_free(sv);
    sv_free(bare);
}

TEST_F(MagicTest, ObjectCountsAndNames) {
    SV *obj = new_int(0);
    SV *sv = new_int(1);
    sv_magic(sv, obj, 'q', nullptr, -1);
    EXPECT_EQ(SvREFCNT(obj), 2u);
    EXPECT_TRUE(mg_find(sv, 'q')->mg_state & MGf_REFCOUNTED);
    EXPECT_EQ(mg_find(sv, 'q')->ptr, nullptr) << "a negative length copies no name";
    // The length is stored as passed, even when it is negative and no name is copied.
    EXPECT_EQ(mg_find(sv, 'q')->len, -1);

    sv_magic(sv, obj, '#', nullptr, 0);  // the array of $#array is not counted
    sv_magic(sv, sv, 'x', nullptr, 0);   // nor the value itself
    EXPECT_EQ(SvREFCNT(obj), 2u);
    // A counted reference from a value to itself would keep its count from ever reaching zero.
    EXPECT_EQ(SvREFCNT(sv), 1u);
    EXPECT_FALSE(mg_find(sv, '#')->mg_state & MGf_REFCOUNTED);
    EXPECT_FALSE(mg_find(sv, 'x')->mg_state & MGf_REFCOUNTED);

    sv_unmagic(sv, 'q');
    EXPECT_EQ(SvREFCNT(obj), 1u);
    // Frees the '#' and 'x' records. Neither took a count, so obj must stay at 1, the reference
    // held by the test.
    mg_free(sv);
    EXPECT_EQ(SvREFCNT(obj), 1u);
    sv_free(sv);
    sv_free(obj);
}

TEST_F(MagicTest, ReadOnlyValuesTakeOnlyMatchPositionAndSearchTable) {
    SV *sv = new_string("abc");
    SvREADONLY_on(sv);
    sv_magic(sv, nullptr, 'c', nullptr, 0);  // while compiling anything goes
    op_stmt running{};
    COP *saved = cur_statement;
    // Any statement other than the compiling one means run time, and from here on the read-only
    // check applies.
    cur_statement = &running;
    EXPECT_EXIT((errno = 0, sv_magic(sv, nullptr, 'q', nullptr, 0)), exited_with_failure,
                "Modification of a read-only value attempted");
    sv_magic(sv, nullptr, 'g', nullptr, 0);
    sv_magic(sv, nullptr, 'B', nullptr, 0);
    // The 'c' record from the compile phase is still there, and the two permitted types were added
    // in front of it.
    EXPECT_EQ(chain_types(sv), "Bgc");
    cur_statement = saved;
    SvREADONLY_off(sv);
    sv_free(sv);
}

// ---------------------------------------------------------------- running callbacks

// What a callback saw of the value it runs for.
U32 flags_seen;
int record_flags_get(SV *sv, MG *mg) {
    note("get", mg);
    // Taken before the nested calls, so it shows the state the running scope set up. If those
    // calls did reach a callback, the log would hold extra entries.
    flags_seen = sv->flags;
    mg_get(sv);  // re-entering the value's own magic does nothing
    mg_set(sv);
    return 0;
}

TEST_F(MagicTest, GetRunsNewestFirstOnAPlainValue) {
    table_swap q(vtbl_tiedscalar, {record_flags_get, nullptr, nullptr, nullptr, nullptr});
    table_swap x(vtbl_substr, logging);
    SV *sv = new_int_with_q_x(5);
    // Makes the value read-only so that the check on flags_seen also covers that bit, which is
    // lifted for the callbacks and must be back afterwards.
    SvREADONLY_on(sv);
    U32 before = sv->flags;
    I32 saves = save_index;

    mg_get(sv);
    EXPECT_EQ(calls, "get:q get:x ");
    EXPECT_FALSE(flags_seen & (SVf_MAGIC_MASK | SVf_FROZEN)) << "callbacks see a plain value";
    EXPECT_TRUE(flags_seen & SVf_INT) << "with its private flags made public";
    EXPECT_EQ(sv->flags, before);
    // The entries that restore the flags must be gone from the save stack by the time mg_get
    // returns.
    EXPECT_EQ(save_index, saves);
    SvREADONLY_off(sv);
    sv_free(sv);
}

int store_get(SV *sv, MG *) {
    SvIVX(sv) = 9;
    // Drops the string flags along with setting the integer one, so the old text no longer counts
    // as a value.
    SvIOK_only(sv);
    return 0;
}

TEST_F(MagicTest, GetMayStoreIntoTheValue) {
    table_swap q(vtbl_tiedscalar, {store_get, nullptr, nullptr, nullptr, nullptr});
    // Starts as a string so that the change of kind made by the callback shows up in the flags.
    SV *sv = new_string("old");
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    mg_get(sv);
    EXPECT_EQ(SvIVX(sv), 9);
    EXPECT_TRUE(SvIOKp(sv));
    EXPECT_FALSE(SvPOKp(sv));
    EXPECT_FALSE(SvIOK(sv)) << "public flags hidden again";
    EXPECT_TRUE(SvGMAGICAL(sv));
    sv_free(sv);
}

int untie_get(SV *sv, MG *mg) {
    // Must come before the removal, which releases the record that mg points to.
    note("get", mg);
    sv_unmagic(sv, 'q');
    return 0;
}

int untie_all_get(SV *sv, MG *mg) {
    note("get", mg);
    mg_free(sv);
    return 0;
}

int add_record_get(SV *sv, MG *mg) {
    note("get", mg);
    sv_magic(sv, nullptr, 'v', nullptr, 0);
    return 0;
}

TEST_F(MagicTest, GetCallbacksThatChangeTheChain) {
    table_swap x(vtbl_substr, logging);
    table_swap v(vtbl_vec, logging);
    {
        // A callback removing its own record: the walk goes on with the next.
        table_swap q(vtbl_tiedscalar, {untie_get, nullptr, nullptr, nullptr, log_free});
        SV *sv = new_int_with_q_x(1);
        mg_get(sv);
        // The free falls between the two gets, so the walk cannot rely on reading the link of 'q'
        // after its callback returns.
        EXPECT_EQ(calls, "get:q free:q get:x ");
        EXPECT_EQ(chain_types(sv), "x");
        sv_free(sv);
    }
    {
        // A callback freeing the whole chain leaves a plain number.
        calls.clear();
        table_swap q(vtbl_tiedscalar, {untie_all_get, nullptr, nullptr, nullptr, nullptr});
        SV *sv = new_int_with_q_x(1);
        SvREADONLY_on(sv);
        mg_get(sv);
        // The 'x' record is freed without its get being run, and 'q' leaves no free entry because
        // its table has no free callback here.
        EXPECT_EQ(calls, "get:q free:x ");
        EXPECT_EQ(magic_flags(sv), 0u);
        EXPECT_TRUE(SvIOK(sv));
        EXPECT_TRUE(SvREADONLY(sv)) << "still read-only without its magic";
        SvREADONLY_off(sv);
        sv_free(sv);
    }
    {
        // A record added in front of the walk is not visited in this pass
        // and makes nothing run twice.
        calls.clear();
        table_swap q(vtbl_tiedscalar, {add_record_get, nullptr, nullptr, nullptr, nullptr});
        SV *sv = new_int_with_q_x(1);
        mg_get(sv);
        EXPECT_EQ(calls, "get:q get:x ");
        calls.clear();
        mg_get(sv);
        EXPECT_EQ(calls, "get:v get:q get:x ");
        sv_free(sv);
    }
}

int fetch_once_get(SV *sv, MG *mg) {
    note("get", mg);
    SvIVX(sv) = 7;
    SvIOK_only(sv);
    // Asks for no further gets on this record, as the value now holds what was fetched. The bit
    // lasts until a store clears it.
    mg->mg_state |= MGf_SKIP_GET;
    return 0;
}

TEST_F(MagicTest, SkippedGetRunsAgainAfterAStore) {
    table_swap p(vtbl_packelem, {fetch_once_get, log_set, nullptr, nullptr, nullptr});
    SV *sv = new_int(0);
    sv_magic(sv, nullptr, 'p', "key", 3);

    mg_get(sv);
    EXPECT_EQ(calls, "get:p ");
    EXPECT_FALSE(SvGMAGICAL(sv)) << "flags recomputed without the skipped get";
    EXPECT_TRUE(SvSMAGICAL(sv));
    EXPECT_TRUE(SvIOK(sv)) << "the fetched value is plainly readable";
    mg_get(sv);
    EXPECT_EQ(calls, "get:p ");

    // The store makes the fetched value stale: the skip bit is cleared, the flags are recomputed
    // with get-magic, and the public flag is hidden again, so the next read fetches anew.
    mg_set(sv);
    EXPECT_EQ(calls, "get:p set:p ");
    EXPECT_FALSE(mg_find(sv, 'p')->mg_state & MGf_SKIP_GET);
    EXPECT_TRUE(SvGMAGICAL(sv));
    EXPECT_FALSE(SvIOK(sv));
    mg_get(sv);
    EXPECT_EQ(calls, "get:p set:p get:p ");
    sv_free(sv);
}

TEST_F(MagicTest, SetAndClearVisitEveryRecordInOrder) {
    table_swap q(vtbl_tiedscalar, logging);
    table_swap x(vtbl_substr, {nullptr, log_set, nullptr, nullptr, nullptr});
    table_swap e(vtbl_envelem, {nullptr, nullptr, nullptr, log_clear, nullptr});
    SV *sv = new_int(3);
    // The attach order e, x, q gives the chain q, x, e. Records without the wanted callback are
    // passed over, so set reaches q and x while clear reaches q and e.
    sv_magic(sv, nullptr, 'e', nullptr, 0);
    sv_magic(sv, nullptr, 'x', nullptr, 0);
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    U32 before = sv->flags;
    mg_set(sv);
    EXPECT_EQ(calls, "set:q set:x ");
    calls.clear();
    mg_clear(sv);
    EXPECT_EQ(calls, "clear:q clear:e ");
    EXPECT_EQ(sv->flags, before);
    sv_free(sv);
}

TEST_F(MagicTest, StoringDropsSearchTableAndMatchPosition) {
    SV *sv = new_string("abcabc");
    sv_magic(sv, nullptr, 'g', nullptr, 0);
    sv_magic(sv, nullptr, 'B', nullptr, 0);
    // For this type the record's len holds the match position, and -1 stands for no position.
    mg_find(sv, 'g')->len = 3;
    // Sets both marks by hand so that the store has something to drop.
    SvFLAGS(sv) |= SVf_BM_VALID | SVf_STUDIED;
    ASSERT_TRUE(SvSMAGICAL(sv));

    // The chain is B, then g. The first record unlinks itself during the walk, and the second must
    // still be reached.
    mg_set(sv);
    EXPECT_EQ(chain_types(sv), "g") << "the table's record removed itself";
    EXPECT_EQ(mg_find(sv, 'g')->len, -1) << "and the next record still ran";
    EXPECT_FALSE(SvFLAGS(sv) & (SVf_BM_VALID | SVf_STUDIED));
    EXPECT_TRUE(SvPOK(sv));
    sv_free(sv);
}

U32 len_callback(SV *sv, MG *mg) {
    note("len", mg);
    flags_seen = sv->flags;
    return 17;
}

TEST_F(MagicTest, LengthComesFromTheFirstLenCallback) {
    table_swap q(vtbl_tiedscalar, {log_get, nullptr, len_callback, nullptr, nullptr});
    table_swap s(vtbl_special, logging);
    SV *sv = new_int(1);
    sv_magic(sv, nullptr, '\0', "x", 1);
    // Attached last, so it is first in the chain. Its 17 must win over the 42 of the record behind
    // it, whose callback must not run at all.
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    EXPECT_EQ(mg_len(sv), 17u);
    EXPECT_EQ(calls, "len:q ");
    EXPECT_FALSE(flags_seen & SVf_MAGIC_MASK) << "inside the callback scope";
    EXPECT_TRUE(SvGMAGICAL(sv));
    sv_free(sv);

    SV *plain = new_string("hello");
    // Without magic the answer is simply the string length.
    EXPECT_EQ(mg_len(plain), 5u);
    sv_free(plain);
}

// A fatal error raised inside a callback leaves through the nearest catch
// point; the value's state comes back when that point unwinds the save stack.
int raising_get(SV *, MG *mg) {
    note("get", mg);
    jump_to_top_env(3);
}

TEST_F(MagicTest, UnwindingRestoresTheValue) {
    table_swap q(vtbl_tiedscalar, {raising_get, nullptr, nullptr, nullptr, nullptr});
    table_swap x(vtbl_substr, logging);
    SV *sv = new_int(4);
    sv_magic(sv, nullptr, 'q', nullptr, 0);
    SvREADONLY_on(sv);
    U32 before = sv->flags;
    I32 saves = save_index;

    // The first entry passes 0 and starts the get. The jump abandons it and enters the handler
    // again with 3, which becomes the result.
    int code = with_catch_point([&](int jumped) {
        if (!jumped) mg_get(sv);
        return jumped;
    });
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(SvREADONLY(sv)) << "still inside the abandoned callback scope";
    // Catching the jump does not unwind the save stack. This call does, and it brings back both
    // the magic flags and the read-only flag.
    leave_scope(saves);
    EXPECT_EQ(sv->flags, before);

    // The abandoned scope left nothing behind that disturbs the next call.
    SV *other = new_int(8);
    sv_magic(other, nullptr, 'x', nullptr, 0);
    mg_get(other);
    // The log still holds the "get:q" of the abandoned call, so only "get:x" is new.
    EXPECT_EQ(calls, "get:q get:x ");
    EXPECT_TRUE(SvGMAGICAL(other));
    SvREADONLY_off(sv);
    sv_free(sv);
    sv_free(other);
}

int dropping_get(SV *sv, MG *mg) {
    note("get", mg);
    // Gives up the only reference while the value's own callback is still running.
    sv_free(sv);
    return 0;
}

TEST_F(MagicTest, ValueReleasedByItsCallbackLivesToTheScopeEnd) {
    table_swap q(vtbl_tiedscalar, {dropping_get, nullptr, nullptr, nullptr, log_free});
    table_swap x(vtbl_substr, logging);
    SV *sv = new_int_with_q_x(4);
    I32 live = live_values;
    mg_get(sv);
    // Both free entries come after "get:x": the running scope keeps the value alive, so the walk
    // finishes before the chain is released.
    EXPECT_EQ(calls, "get:q get:x free:q free:x ");
    // The callback consumed the test's reference, so sv must not be used or freed after mg_get.
    // The live count confirms that exactly one value has gone.
    EXPECT_EQ(live_values, live - 1);
}

TEST_F(MagicTest, ArrayLengthValueFollowsTheArrayAndTheBase) {
    AV *av = newAV();
    av_fill(av, 4);
    SV *length = new_sv(0);
    sv_magic(length, av, '#', nullptr, 0);
    // The length value does not keep the array alive, so the array has to be freed after it.
    EXPECT_EQ(SvREFCNT(av), 1u);
    op_stmt base_one{};
    base_one.st_index_base = 1;
    COP *saved = cur_statement;
    cur_statement = &base_one;

    mg_get(length);
    EXPECT_EQ(SvIV(length), 5) << "highest index 4 with $[ = 1";
    // Changes only the scalar. It is mg_set that carries the new length to the array, where 2 with
    // base 1 becomes highest index 1.
    sv_setiv(length, 2);
    mg_set(length);
    EXPECT_EQ(av_len(av), 1);

    // Restored before base_one goes out of scope, and so that later tests see the usual index
    // base.
    cur_statement = saved;
    sv_free(length);
    sv_free(av);
}

I32 user_index;
I32 user_get(IV index, SV *sv) {
    user_index = static_cast<I32>(index);
    SvIVX(sv) = 11;
    return 0;
}
I32 user_set(IV index, SV *) {
    // Stores the index negated, so the test can tell a set call, -6, from a get call, 6.
    user_index = static_cast<I32>(-index);
    return 0;
}

TEST_F(MagicTest, UserCallbacksGetTheirIndex) {
    ufuncs uf = {user_get, user_set, 6};
    SV *sv = new_int(0);
    // The callback structure travels as the record's name, so its size is passed as the length and
    // its bytes are copied into the record.
    sv_magic(sv, nullptr, 'U', reinterpret_cast<const char *>(&uf), sizeof uf);
    EXPECT_EQ(magic_flags(sv), SVf_GET_MAGIC | SVf_SET_MAGIC);
    mg_get(sv);
    EXPECT_EQ(user_index, 6);
    EXPECT_EQ(SvIVX(sv), 11);
    mg_set(sv);
    EXPECT_EQ(user_index, -6);
    sv_free(sv);
}

// ---------------------------------------------------------------- element magic

TEST_F(MagicTest, CopyGivesElementsTheLowerCaseTypes) {
    table_swap p(vtbl_packelem, logging);
    SV *tie = new_int(0);
    SV *aggregate = new_int(0);
    sv_magic(aggregate, nullptr, 'E', nullptr, 0);
    sv_magic(aggregate, tie, 'P', nullptr, 0);
    sv_magic(aggregate, nullptr, 'c', nullptr, 0);  // not element magic
    sv_magic(aggregate, nullptr, 'B', nullptr, 0);  // upper case, but no element type

    SV *element = new_int(0);
    // The result counts the records copied, here two. The aggregate's chain is B, c, P, E, so 'p'
    // is attached first and 'e' lands in front of it.
    EXPECT_EQ(mg_copy(aggregate, element, "PATH", 4), 2);
    EXPECT_EQ(chain_types(element), "ep");
    MG *p_record = mg_find(element, 'p');
    EXPECT_EQ(p_record->obj, tie);
    // One reference is the test's own, one belongs to the 'P' record and one to the 'p' record
    // copied from it.
    EXPECT_EQ(SvREFCNT(tie), 3u);
    EXPECT_STREQ(p_record->ptr, "PATH");
    EXPECT_STREQ(mg_find(element, 'e')->ptr, "PATH");
    EXPECT_TRUE(SvGMAGICAL(element));

    SV *slot = new_int(0);  // array elements carry their index in len
    EXPECT_EQ(mg_copy(aggregate, slot, nullptr, 12), 2);
    EXPECT_EQ(mg_find(slot, 'p')->len, 12);
    EXPECT_EQ(mg_find(slot, 'p')->ptr, nullptr);

    // Each of the three values holds one counted reference to tie, and freeing them brings its
    // count from 4 back to 1.
    for (SV *sv : {element, slot, aggregate}) sv_free(sv);
    EXPECT_EQ(SvREFCNT(tie), 1u);
    sv_free(tie);
}

// ---------------------------------------------------------------- removal and freeing

TEST_F(MagicTest, UnmagicRemovesEveryRecordOfTheType) {
    table_swap q(vtbl_tiedscalar, logging);
    SV *sv = new_int(21);
    sv_magic(sv, nullptr, 'c', nullptr, 0);
    sv_magic(sv, nullptr, 'c', nullptr, 0);
    sv_magic(sv, nullptr, 'q', "name", 4);
    // With the flags set, another 'c' would be refused as a duplicate. Clearing them lets one more
    // in at the front, which places matching records on both sides of 'q'.
    SvFLAGS(sv) &= ~SVf_MAGIC_MASK;
    sv_magic(sv, nullptr, 'c', nullptr, 0);
    ASSERT_EQ(chain_types(sv), "cqcc");
    // Brings back the flags that 'q' calls for, since they were wiped by hand above.
    mg_recompute_flags(sv);

    // One call has to remove the record at the head and the two at the tail, and join the chain
    // around 'q'.
    sv_unmagic(sv, 'c');
    EXPECT_EQ(chain_types(sv), "q");
    EXPECT_FALSE(SvIOK(sv));
    // Removing a type that is absent changes nothing, and no callback has run up to this point.
    sv_unmagic(sv, 'x');
    EXPECT_EQ(calls, "");

    sv_unmagic(sv, 'q');
    EXPECT_EQ(calls, "free:q ");
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    EXPECT_EQ(magic_flags(sv), 0u);
    EXPECT_TRUE(SvIOK(sv)) << "a formerly magical number is a plain number again";
    EXPECT_EQ(SvIVX(sv), 21);
    sv_free(sv);

    SV *plain = new_int(1);  // nothing to remove below SVt_MAGICAL
    EXPECT_EQ(sv_unmagic(plain, 'q'), 0);
    EXPECT_EQ(SvTYPE(plain), SVt_INT);
    sv_free(plain);
}

TEST_F(MagicTest, FreeReleasesTheWholeChainInOrder) {
    table_swap q(vtbl_tiedscalar, logging);
    table_swap x(vtbl_substr, logging);
    // Static storage, not heap memory: the record may point at it but must not release it.
    static char position_data[] = "not owned";
    SV *obj = new_int(0);
    SV *sv = new_string("text");
    sv_magic(sv, nullptr, 'g', nullptr, 0);
    mg_find(sv, 'g')->ptr = position_data;  // not owned by the record
    sv_magic(sv, obj, 'x', "substr", 6);
    sv_magic(sv, obj, 'q', "tie", 3);
    // The test holds one reference, and the 'x' and 'q' records hold one each.
    EXPECT_EQ(SvREFCNT(obj), 3u);

    // Walks from the newest record to the oldest, q, x, g. The 'g' table is not swapped, so it
    // leaves no entry in the log.
    mg_free(sv);
    EXPECT_EQ(calls, "free:q free:x ");
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    EXPECT_EQ(SvREFCNT(obj), 1u);
    EXPECT_EQ(magic_flags(sv), 0u);
    // With the chain gone nothing hides the public flags any more, and the text is plainly
    // readable again.
    EXPECT_TRUE(SvPOK(sv));
    EXPECT_STREQ(position_data, "not owned");
    sv_free(sv);
    sv_free(obj);
}

}  // namespace
