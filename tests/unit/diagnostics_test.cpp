// Message forming, raising, exit statuses, memory and the small utilities.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// A statement record of line `line` in the file `file`, as the compiler makes them.
struct statement_at {
    // cur_statement points into this object, so a statement_at must stay in scope and must not be
    // moved while messages are being formed.
    op_stmt record = {};
    SV *file_glob;
    statement_at(const char *file, U16 line) {
        file_glob = new_sv(0);
        sv_upgrade(file_glob, SVt_GLOB);
        // The name is stored behind a "_<" prefix and messages print only what follows it:
        // "_<p.vs" comes out as "p.vs".
        std::string name = std::string("_<") + file;
        SvGV(file_glob)->name = dup_string(name.c_str());
        SvGV(file_glob)->namelen = name.size();
        record.st_file = file_glob;
        record.st_line = line;
        cur_statement = &record;
    }
    ~statement_at() {
        // Goes back to compiling_statement, not to the value found on entry, so an inner
        // statement_at would not bring an outer one back.
        cur_statement = &compiling_statement;
        free_bytes(SvGV(file_glob)->name);
        // The glob itself still exists here, so it must not keep a pointer to the freed bytes.
        SvGV(file_glob)->name = nullptr;
    }
};

// The attribute sits on a separate declaration because GCC refuses it in this position on a
// definition. With it the compiler checks each call's arguments against the pattern.
std::string formed(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string formed(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    char *text = form_message(pattern, args);
    va_end(args);
    // form_message leaves its length in the global message_length, so the text is copied out here,
    // before another message can be formed.
    return std::string(text, message_length);
}

// A text that already ends in a newline is left alone; other texts get the location, where there
// is one, then a full stop and a newline.
TEST(FormMessage, LocationSuffixBranches) {
    EXPECT_EQ(formed("text\n"), "text\n");
    EXPECT_EQ(formed("no line"), "no line.\n");
    {
        statement_at here("p.vs", 7);
        EXPECT_EQ(formed("text"), "text at p.vs line 7.\n");
        EXPECT_EQ(formed("Illegal %s by zero", "division"), "Illegal division by zero at p.vs line 7.\n");
        // The "%d" arrives through an argument, so it must come out untouched. Formatting the
        // finished text a second time would read an argument that was not passed.
        EXPECT_EQ(formed("%s", "kept %d as is"), "kept %d as is at p.vs line 7.\n");
        // The statement is still in force here, yet the flag wins and replaces the file and line.
        // It is a global, so it is cleared by hand for the tests that follow.
        in_global_destruction = true;
        EXPECT_EQ(formed("late"), "late during global destruction.\n");
        in_global_destruction = false;
    }
}

TEST(FormMessage, LongMessagesDoNotOverflow) {
    // Comparing the whole result shows that the 100000 characters are neither cut short nor
    // followed by a damaged suffix.
    std::string name(100000, 'n');
    statement_at here("t.vs", 3);
    std::string text = formed("Undefined subroutine &main::%s called", name.c_str());
    EXPECT_EQ(text, "Undefined subroutine &main::" + name + " called at t.vs line 3.\n");
}

// A native sub standing in for a $SIG{__DIE__} / $SIG{__WARN__} handler.
CV *native_sub(void (*body)(CV *)) {
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_CODE);
    // xsub lives in the body that sv_upgrade attaches, so it can only be set after the upgrade.
    // The caller owns the result and releases it with sv_free.
    SvCV(cv)->xsub = body;
    return cv;
}

// Holds a copy, not a pointer, because noisy_hook forms another message before the test looks at
// what the hook received.
std::string hook_saw;

// Forms diagnostics of its own while the first one is being raised.
void noisy_hook(CV *) {
    // pop_mark gives an index from stack_base; the arguments begin one slot above it, so mark[1]
    // is the message.
    SV **mark = stack_base + pop_mark();
    hook_saw = SvPV_nolen(mark[1]);
    form_message_f("something else entirely %d", 42);
    // Setting the stack pointer back to the mark drops the argument and returns nothing.
    stack_sp = mark;
}

void quiet_hook(CV *) {
    SV **mark = stack_base + pop_mark();
    hook_saw = SvPV_nolen(mark[1]);
    stack_sp = mark;
}

TEST(Croak, HookSeesTheMessageAndCannotCorruptIt) {
    die_hook = native_sub(noisy_hook);
    std::string message = fatal_message_of([] { croak("original %s", "message"); });
    sv_free(die_hook);
    // Cleared together with the free, since a later croak would otherwise call a released sub.
    die_hook = nullptr;
    EXPECT_EQ(hook_saw, "original message.\n");
    EXPECT_EQ(message, "original message.\n");
}

// With a hook installed the message goes to the hook alone. The hook has to be removed before the
// second warn, which checks that printing comes back.
TEST(Warn, HookSuppressesPrinting) {
    warn_hook = native_sub(quiet_hook);
    EXPECT_EQ(stderr_of([] { warn("quiet"); }), "");
    EXPECT_EQ(hook_saw, "quiet.\n");
    sv_free(warn_hook);
    warn_hook = nullptr;
    EXPECT_EQ(stderr_of([] { warn("loud"); }), "loud.\n");
}

TEST(FormMessage, InputLinePartNamesTheHandleAndItsLine) {
    statement_at here("t.vs", 3);
    GV *in = gv_fetch_name("IN", GVL_CREATE, SVt_PVIO);
    gv_IOadd(in);
    SvIO(GvIO(in))->lines = 5;
    last_read_glob = in;
    EXPECT_EQ(formed("Illegal division by zero"), "Illegal division by zero at t.vs line 3, <IN> line 5.\n");
    SV *saved = input_record_separator;
    // Pointing the separator at sv_undef is what turns "line" into "chunk"; the count of 5 is the
    // same.
    input_record_separator = &sv_undef;
    EXPECT_EQ(formed("x"), "x at t.vs line 3, <IN> chunk 5.\n");
    input_record_separator = saved;
    argv_glob = in;  // reading <> names no handle
    EXPECT_EQ(formed("x"), "x at t.vs line 3, <> line 5.\n");
    argv_glob = nullptr;
    last_read_glob = nullptr;
}

// ---------------------------------------------------------------- exit statuses

void croak_with(int error, int previous_status) {
    errno = error;
    exit_status = previous_status;
    croak("failed");
}

// Each EXPECT_EXIT body runs in a child process, so errno and exit_status stay unchanged here. A
// child status holds its exit code in the high byte: 3 << 8 is 768, which yields 3. An errno of
// 256 has a zero low byte and a zero child status follows, so 255 is the last resort.
TEST(ExitStatus, FatalErrorOutsideEvalUsesErrnoThenChildStatusThen255) {
    EXPECT_EXIT(croak_with(2, 0), ::testing::ExitedWithCode(2), "^failed.\n$");
    EXPECT_EXIT(croak_with(0, 3 << 8), ::testing::ExitedWithCode(3), "failed");
    EXPECT_EXIT(croak_with(0, 0), ::testing::ExitedWithCode(255), "failed");
    EXPECT_EXIT(croak_with(256, 0), ::testing::ExitedWithCode(255), "failed");  // errno's low byte is 0
}

// 0x10003 loses its top bit in the cut to 16 bits and leaves 3; 256 survives that cut, but its low
// eight bits are 0.
TEST(ExitStatus, ExitTruncatesTo16BitsAndTheProcessToEight) {
    EXPECT_EXIT(interp_exit(256), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(interp_exit(0x10003), ::testing::ExitedWithCode(3), "");
}

TEST(ExitStatus, ExitReachesTheInnermostCatchPoint) {
    // The body runs first with code 0. interp_exit then brings control back to it with code 2, and
    // exit_status is 0x10005 cut to 5, so 2 * 1000 + 5 checks both values at once.
    int seen = with_catch_point([](int code) -> int {
        if (code == 0) interp_exit(0x10005);
        return code * 1000 + exit_status;
    });
    EXPECT_EQ(seen, 2005);
    exit_status = 0;
}

// ---------------------------------------------------------------- memory

[[maybe_unused]] void grow_without_bound() {
    // Both the soft and the hard limit become 256 MiB. This must run only inside a death test's
    // child, or the whole test program would be confined.
    rlimit limit = {256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    std::string grow;
    for (;;) grow.append(1 << 20, 'x');
}

TEST(Memory, ExhaustionPrintsAndExitsWithOne) {
    EXPECT_EXIT(alloc_bytes(SIZE_MAX / 4), ::testing::ExitedWithCode(1), "Out of memory!\n$");
    // The product does not fit in size_t and would wrap around, so the overflow has to be caught
    // before any allocation is tried.
    EXPECT_EXIT(checked_size(SIZE_MAX / 2, 4), ::testing::ExitedWithCode(1), "Out of memory!");
#if !defined(__SANITIZE_ADDRESS__)
    // A small address space: ordinary growth runs out, including a container's.
    EXPECT_EXIT(grow_without_bound(), ::testing::ExitedWithCode(1), "Out of memory!");
#endif
}

TEST(Memory, MayFailReturnsNull) {
    // Switches a failed allocation from ending the process to returning null. Left set, it would
    // change how later tests fail.
    allocation_may_fail = true;
    EXPECT_EQ(alloc_bytes(SIZE_MAX / 4), nullptr);
    allocation_may_fail = false;
}

// Differs from the C library's realloc, which treats a null pointer as a request for new memory.
TEST(Memory, NullReallocIsFatal) {
    EXPECT_EQ(fatal_message_of([] { realloc_bytes(nullptr, 8); }), "Null realloc.\n");
}

// ---------------------------------------------------------------- utilities

TEST(Environment, SetReplaceAppendAndRemove) {
    env_set("VESK_TEST_A", "1");
    EXPECT_STREQ(getenv("VESK_TEST_A"), "1");
    env_set("VESK_TEST_A", "two");
    EXPECT_STREQ(getenv("VESK_TEST_A"), "two");
    env_set("VESK_TEST_A", nullptr);
    EXPECT_EQ(getenv("VESK_TEST_A"), nullptr);
    // Removing a variable that was not set is allowed and changes nothing.
    env_set("VESK_TEST_MISSING", nullptr);
    EXPECT_EQ(getenv("VESK_TEST_MISSING"), nullptr);
}

TEST(Scanners, OctalAndHexadecimal) {
    struct {
        bool hex;
        const char *text;
        I32 max;
        unsigned long value;
        // Counts the characters consumed, including a "0x" prefix. "0128" stops at the 8 after
        // three characters with value 012, and "aBz" stops at the z after two.
        I32 used;
    } cases[] = {
        {false, "777", 3, 0777, 3}, {false, "0128", 10, 012, 3}, {false, "12", 1, 1, 1},
        {true, "ff", 2, 0xff, 2},   {true, "0x1F", 4, 0x1f, 4},   {true, "aBz", 9, 0xab, 2},
        {true, "", 5, 0, 0},
    };
    for (auto &c : cases) {
        // Starting from -1 shows that the scanner stores a count even for empty text, where 0 is
        // expected.
        I32 used = -1;
        unsigned long value = c.hex ? scan_hexadecimal(c.text, c.max, &used) : scan_octal(c.text, c.max, &used);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    dowarn = true;
    I32 used;
    EXPECT_EQ(stderr_of([&] { scan_octal("18", 2, &used); }), "Illegal octal digit ignored.\n");
    dowarn = false;
}

TEST(Bytes, MoveCompareRepeat) {
    char buffer[] = "abcdef";
    // Source and destination overlap. A plain forward byte copy would reread the "a" just written
    // at offset 2 and give "ababaf".
    bytes_move(buffer + 2, buffer, 3);
    EXPECT_STREQ(buffer, "ababcf");
    EXPECT_LT(bytes_compare("a\x80", "a\x81", 2), 0);
    // Holds only if bytes compare as unsigned; as a signed char, 0xff would be -1 and sort below
    // "a".
    EXPECT_GT(bytes_compare("\xff", "a", 1), 0);
    EXPECT_EQ(bytes_compare("same", "same", 4), 0);
    char out[8] = {};
    bytes_repeat(out, "ab", 2, 3);
    EXPECT_STREQ(out, "ababab");
    // Seven bytes fill all but the last of the eight, which is still zero from the initialiser and
    // ends the string.
    bytes_repeat(out, "z", 1, 7);
    EXPECT_STREQ(out, "zzzzzzz");
}

}  // namespace
