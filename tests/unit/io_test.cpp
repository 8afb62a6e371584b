// File handles, record input and output, and child processes.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "io/handles.h"
#include "io/process.h"
#include "io/record_io.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "support.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The length comes from sv_2pv rather than from a terminator, so embedded zero bytes survive; the
// sysread test compares nine bytes, two of them zero.
std::string string_of(SV *sv) {
    STRLEN len;
    const char *s = sv_2pv(sv, &len);
    return std::string(s, len);
}

// A file that can't be opened gives an empty string, the same result as an empty file, so a
// comparison with "" doesn't show that the file exists.
std::string file_text(const std::string &path) {
    std::string text;
    if (FILE *fp = fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
        fclose(fp);
    }
    return text;
}

// A failed ASSERT here returns from this helper alone; the calling test carries on without the
// file.
void write_file(const std::string &path, const std::string &text) {
    FILE *fp = fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
}

// The fatal error of a run function: die_op jumps to the eval only from
// inside a run loop, so the body runs as if one were active.
std::string op_fatal_message(const std::function<void()> &body) {
    // The saved level goes back once the message has been caught, so a body that dies still leaves
    // runlevel as the caller had it.
    I32 saved = runlevel;
    runlevel = 2;
    std::string message = fatal_message_of(body);
    runlevel = saved;
    return message;
}

IO *io_of(GV *gv) { return GvIO(gv); }
// The input stream is also what tests use to reach the descriptor of a handle opened for writing,
// since such handles keep their stream here too. The glob must already have an IO.
FILE *in_of(GV *gv) { return static_cast<FILE *>(SvIO(GvIO(gv))->in_stream); }

// One op record to run a run function with; the pad gives it a target.
struct test_op {
    // An op_gv rather than a plain op, so that a test can fill in o_gv for an op that takes its
    // handle from the record instead of the stack. The empty initializer zeroes the fields the
    // constructor doesn't set.
    op_gv record = {};
    // Slot 0 stays null; slot 1 holds the target that o_target = 1 selects.
    SV *pad[2] = {nullptr, nullptr};

    // The private bits carry the operand count for ops that vary in it: open is built with 2 for a
    // handle and a name, and with 1 for a handle alone.
    test_op(U16 type, U8 flags = OPF_CTX_KNOWN, U8 private_bits = 0) {
        record.o_type = type;
        record.o_run = op_run[type];
        record.o_flags = flags;
        record.o_private = private_bits;
        record.o_target = 1;
        pad[1] = newSV_target();
    }
    // An op may hand back its own target as the result, so a value obtained from run must be
    // copied if it is to outlive this object.
    ~test_op() { sv_free(pad[1]); }
    static SV *newSV_target() { return new_sv(0); }
    // Runs the op over the given operands (after a mark when `marked`);
    // the values it left on the stack.
    std::vector<SV *> run(std::initializer_list<SV *> operands, bool marked = false) {
        // Set on each run, not once in the constructor, because tests interleave several of these
        // objects and each has its own pad.
        curpad = pad;
        // Taken before the mark and the operands, so that whatever the op leaves above this point
        // counts as its result.
        SV **base = stack_sp;
        // The mark has to go down before the operands: a list operator takes everything above it
        // as its arguments.
        if (marked) push_mark();
        extend_stack(static_cast<I32>(operands.size()));
        for (SV *sv : operands) push_value(sv);
        op = &record;
        record.o_run();
        // The stack pointer addresses the top element itself, so the results run from base + 1
        // through stack_sp inclusive. With one result, stack_sp is base + 1 and the vector gets
        // one element.
        std::vector<SV *> left(base + 1, stack_sp + 1);
        // Drops the results from the stack whatever their number; the vector holds bare pointers
        // and takes no reference of its own.
        stack_sp = base;
        return left;
    }
    // EXPECT is used because ASSERT can't appear in a function that returns a value. An op that
    // leaves nothing gives null; one that leaves several gives the topmost, with the failure
    // recorded.
    SV *run_one(std::initializer_list<SV *> operands, bool marked = false) {
        std::vector<SV *> left = run(operands, marked);
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? nullptr : left.back();
    }
};

class IoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The flag outlives the suite: GlobOpTest inherits this function, so it is called once for
        // each of the two suites, and the handles and separator must be set up a single time.
        static bool ready = false;
        if (!ready) {
            io_init();
            create_standard_handles();
            input_record_separator = newSVpv("\n", 1);
            ready = true;
        }
    }
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/io_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        dowarn = false;
        // Just the pointer is kept. A test may point the global at a value of its own, and
        // TearDown puts this one back.
        saved_rs_ = input_record_separator;
        cur_statement = &compiling_statement;
        compiling_statement.st_stash = main_package;
        compiling_statement.st_line = 0;
        cur_package = main_package;
        compile_hints = 0;
    }
    // This runs even when an ASSERT has cut the test short, so the globals that tests change are
    // reset here and not left to the end of each test.
    void TearDown() override {
        dowarn = false;
        input_record_separator = saved_rs_;
        free_bytes(output_field_separator);
        // The pointer must be cleared after the free: the next TearDown, or the next
        // set_separator, frees whatever it finds here.
        output_field_separator = nullptr;
        output_field_separator_length = 0;
        free_bytes(output_record_separator);
        output_record_separator = nullptr;
        output_record_separator_length = 0;
        free_bytes(numeric_output_format);
        numeric_output_format = nullptr;
        // The reopening tests raise this limit to the descriptor they want kept; 2 covers just the
        // three standard streams.
        max_system_fd = 2;
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    std::string path(const char *name) const { return dir_ + "/" + name; }
    // The glob stays in the symbol table after its test, with whatever state its IO has. Tests
    // therefore use distinct handle names, while file names may repeat because each test has its
    // own directory.
    static GV *handle(const char *name) { return gv_fetch_name(name, GVL_MULTI, SVt_PVIO); }
    // The false selects parsing of the mode string; with true, as in the sysopen test, the name is
    // taken literally and the next two arguments are the access flags and permissions.
    static bool open_mode(GV *gv, const std::string &mode) {
        return do_open(gv, mode.data(), mode.size(), false, 0, 0, nullptr);
    }
    // One record read from `gv` in scalar context (null at the end).
    static SV *read_record(GV *gv) {
        test_op readline(OP_READLINE);
        SV *got = readline.run_one({gv});
        // The result may be the target of the local op, which is freed on return, so the caller
        // gets a mortal copy.
        return SvOK(got) ? sv_2mortal(newSVsv(got)) : nullptr;
    }
    static std::vector<std::string> read_all(GV *gv) {
        test_op readline(OP_READLINE, OPF_CTX_KNOWN | OPF_CTX_LIST);
        std::vector<std::string> records;
        // The text is copied out while the op and its target still exist.
        for (SV *sv : readline.run({gv})) records.push_back(string_of(sv));
        return records;
    }
    // Frees the earlier value first, so the global must hold null or a block of its own. The
    // length is measured with strlen, which rules out a separator containing a zero byte.
    static void set_separator(char *&text, STRLEN &len, const char *value) {
        free_bytes(text);
        len = strlen(value);
        text = dup_string_n(value, len);
    }

    std::string dir_;
    SV *saved_rs_ = nullptr;
};

// ---------------------------------------------------------------- print

TEST_F(IoTest, PrintJoinsItemsWithTheFieldSeparatorAndEndsWithTheRecordSeparator) {
    GV *out = handle("OUT1");
    ASSERT_TRUE(open_mode(out, ">" + path("out")));
    set_separator(output_field_separator, output_field_separator_length, "-");
    set_separator(output_record_separator, output_record_separator_length, "\n");
    test_op print(OP_PRINT, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    SV *a = sv_2mortal(newSVpv("a", 1));
    SV *b = sv_2mortal(newSViv(42));
    SV *c = sv_2mortal(newSVnv(2.5));
    // The extra-operand flag makes the first value after the mark the handle rather than an item.
    // Three items then get two field separators and one record separator: a-42-2.5 and a newline.
    EXPECT_EQ(print.run_one({out, a, b, c}, true), &sv_yes);
    // Closing flushes the stream; the file is read back after that because the text may still be
    // in the buffer before it.
    EXPECT_TRUE(do_close(out, true));
    EXPECT_EQ(file_text(path("out")), "a-42-2.5\n");
}

TEST_F(IoTest, PrintWithoutAHandleWritesToTheSelectedDefault) {
    GV *out = handle("OUT2");
    ASSERT_TRUE(open_mode(out, ">" + path("out")));
    GV *previous = default_output;
    // Selecting another handle replaces default_output, so a reference is held here to keep the
    // old glob usable as an operand until it is selected again. It is given back at the end of the
    // test.
    sv_refcnt_inc(previous);
    test_op select(OP_SELECT, OPF_CTX_KNOWN, 1);
    // Select returns the handle that was current before the call, which is why selecting OUT2
    // yields STDOUT and the later switch back yields OUT2.
    EXPECT_EQ(string_of(select.run_one({out})), "main::STDOUT");
    test_op print(OP_PRINT);
    EXPECT_EQ(print.run_one({sv_2mortal(newSVpv("via default", 0))}, true), &sv_yes);
    test_op back(OP_SELECT, OPF_CTX_KNOWN, 1);
    EXPECT_EQ(string_of(back.run_one({previous})), "main::OUT2");
    do_close(out, true);
    EXPECT_EQ(file_text(path("out")), "via default");

    // a default handle no longer reachable by its name is given as a reference
    GV *anonymous = newGVgen("main");
    // Deleting the package entry drops the reference held there; this one keeps the glob alive
    // with no name leading to it.
    sv_refcnt_inc(anonymous);
    hv_delete(main_package, GvNAME(anonymous), static_cast<I32>(GvNAMELEN(anonymous)), HV_DISCARD);
    test_op to_anonymous(OP_SELECT, OPF_CTX_KNOWN, 1);
    to_anonymous.run_one({anonymous});
    test_op restore(OP_SELECT, OPF_CTX_KNOWN, 1);
    SV *named = restore.run_one({previous});
    EXPECT_TRUE(SvROK(named));
    EXPECT_EQ(SvRV(named), anonymous);
    // The result still holds a reference to the glob; clearing it first lets the free below give
    // up the test's own reference.
    sv_setsv(named, &sv_undef);
    sv_free(anonymous);
    sv_free(previous);
}

TEST_F(IoTest, PrintFailuresReturnUndefWithTheirWarnings) {
    write_file(path("in"), "x\n");
    GV *input = handle("RO");
    ASSERT_TRUE(open_mode(input, path("in")));
    GV *closed = handle("SHUT");
    // Asking for a plain string type gives a glob without an IO, which is what separates the
    // "never opened" case from the "closed" one.
    GV *never = gv_fetch_name("NEVER_IO", GVL_MULTI, SVt_STR);
    struct { GV *gv; const char *warning; } cases[] = {
        {input, "Filehandle main::RO opened only for input"},
        {closed, "print on closed filehandle main::SHUT"},
        {never, "Filehandle main::NEVER_IO never opened"},
    };
    for (auto &c : cases) {
        test_op print(OP_PRINT, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
        dowarn = true;
        SV *result = nullptr;
        // Cleared on each pass, so the EBADF checked below must come from this print and not from
        // the previous case.
        errno = 0;
        std::string warned = stderr_of([&] { result = print.run_one({c.gv, &sv_yes}, true); });
        EXPECT_EQ(result, &sv_undef) << c.warning;
        EXPECT_EQ(errno, EBADF);
        EXPECT_THAT(warned, HasSubstr(c.warning));
        dowarn = false;
        // The same failure under disabled warnings must stay silent.
        EXPECT_EQ(stderr_of([&] { print.run_one({c.gv, &sv_yes}, true); }), "");
    }
    do_close(input, true);
}

TEST_F(IoTest, PrintfToAClosedHandleWarnsWithItsOwnName) {
    GV *closed = handle("PRINTF_SHUT");
    // With an IO present but no stream, the handle counts as closed rather than never opened.
    gv_IOadd(closed);
    test_op printf_op(OP_PRTF, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    dowarn = true;
    SV *result = nullptr;
    std::string warned = stderr_of([&] { result = printf_op.run_one({closed, sv_2mortal(newSVpv("%d", 0))}, true); });
    EXPECT_EQ(result, &sv_undef);
    EXPECT_THAT(warned, HasSubstr("printf on closed filehandle main::PRINTF_SHUT"));
}

TEST_F(IoTest, NumericOutputFormatAppliesOnlyToNonZeroNumbersAndSafeFormats) {
    GV *out = handle("NUM");
    ASSERT_TRUE(open_mode(out, ">" + path("out")));
    FILE *fp = static_cast<FILE *>(SvIO(io_of(out))->out_stream);
    // The expected text splits into 3.14 for the number, 0 unformatted because it is zero, 7.00
    // for the numeric string " 7", abc unformatted because it is no number, and 1.5 from the
    // second format, which is passed over.
    numeric_output_format = dup_string("%.2f");
    EXPECT_TRUE(do_print(sv_2mortal(newSVnv(3.14159)), fp));
    EXPECT_TRUE(do_print(sv_2mortal(newSViv(0)), fp));
    EXPECT_TRUE(do_print(sv_2mortal(newSVpv(" 7", 0)), fp));
    EXPECT_TRUE(do_print(sv_2mortal(newSVpv("abc", 0)), fp));
    free_bytes(numeric_output_format);
    // a format that would make the formatter read a missing argument
    numeric_output_format = dup_string("%s%n");
    EXPECT_TRUE(do_print(sv_2mortal(newSVnv(1.5)), fp));
    do_close(out, true);
    EXPECT_EQ(file_text(path("out")), "3.1407.00abc1.5");
}

TEST_F(IoTest, PrintingUndefWarnsUnderWarnings) {
    GV *out = handle("UNDEF_OUT");
    ASSERT_TRUE(open_mode(out, ">" + path("out")));
    FILE *fp = static_cast<FILE *>(SvIO(io_of(out))->out_stream);
    SV *undef = sv_newmortal();
    dowarn = true;
    // The warning doesn't make the print fail: undef is written as an empty string and the call
    // still returns true.
    EXPECT_THAT(stderr_of([&] { EXPECT_TRUE(do_print(undef, fp)); }), HasSubstr("Use of uninitialized value"));
    do_close(out, true);
    EXPECT_EQ(file_text(path("out")), "");
}

TEST_F(IoTest, AutoflushWritesThroughAtOnce) {
    GV *out = handle("FLUSHED");
    ASSERT_TRUE(open_mode(out, ">" + path("out")));
    SvIO(io_of(out))->handle_flags |= IOf_FLUSH;
    test_op print(OP_PRINT, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    print.run_one({out, sv_2mortal(newSVpv("now", 0))}, true);
    // The file is read before the close on purpose; after it the text would be there even without
    // the flush flag.
    EXPECT_EQ(file_text(path("out")), "now");
    do_close(out, true);
}

// ---------------------------------------------------------------- open and close

TEST_F(IoTest, ModeStringsOpenForReadingWritingAndAppending) {
    write_file(path("f"), "first\n");
    GV *f = handle("MODES");
    // The modes cover blanks around the direction and the name, a bare name with a trailing
    // newline, read-write, and append. The kind recorded for read-write is '+' and for append 'a',
    // not the '<' or '>' in the string.
    struct { std::string mode; char kind; bool readable_first_line; } cases[] = {
        {" < " + path("f") + " ", '<', true},
        {path("f") + "\n", '<', true},
        {"+<" + path("f"), '+', true},
        {">>" + path("f"), 'a', false},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(open_mode(f, c.mode)) << c.mode;
        EXPECT_EQ(SvIO(io_of(f))->open_kind, c.kind) << c.mode;
        if (c.readable_first_line) {
            SV *line = read_record(f);
            ASSERT_NE(line, nullptr) << c.mode;
            EXPECT_EQ(string_of(line), "first\n");
        }
        EXPECT_TRUE(do_close(f, true));
    }
    ASSERT_TRUE(open_mode(f, ">>" + path("f")));
    // An append handle has one stream in both places, so output through either pointer lands in
    // the same buffer.
    EXPECT_EQ(SvIO(io_of(f))->out_stream, SvIO(io_of(f))->in_stream);
    fputs("second\n", static_cast<FILE *>(SvIO(io_of(f))->out_stream));
    do_close(f, true);
    // The first line is still there after one read-write and two append opens, so neither mode
    // truncates; the plain ">" below does.
    EXPECT_EQ(file_text(path("f")), "first\nsecond\n");

    ASSERT_TRUE(open_mode(f, ">" + path("f")));
    EXPECT_EQ(SvIO(io_of(f))->open_kind, '>');
    do_close(f, true);
    EXPECT_EQ(file_text(path("f")), "");
}

TEST_F(IoTest, ReadOnlyHandlesHaveNoOutputStream) {
    write_file(path("f"), "x");
    GV *f = handle("RONLY");
    ASSERT_TRUE(open_mode(f, "<" + path("f")));
    EXPECT_EQ(SvIO(io_of(f))->out_stream, nullptr);
    do_close(f, true);
}

TEST_F(IoTest, FailedOpenReportsTheCauseAndWarnsAboutNewlines) {
    GV *f = handle("MISSING");
    // The newline stands inside the name, where trimming the end of the mode string doesn't reach
    // it.
    std::string name = path("no\nsuch");
    dowarn = true;
    bool opened = true;
    std::string warned = stderr_of([&] { opened = open_mode(f, name); });
    EXPECT_FALSE(opened);
    // errno is read after stderr_of has returned, so the capture must leave the value set by the
    // failed open intact.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_THAT(warned, HasSubstr("Unsuccessful open on filename containing newline"));
    EXPECT_EQ(in_of(f), nullptr);
    dowarn = false;
    // Opening for output creates a missing file but not the missing directories above it.
    EXPECT_FALSE(open_mode(f, ">" + path("no/dir/here")));
}

TEST_F(IoTest, StandardStreamAliasesAreNeverClosed) {
    GV *f = handle("DASH");
    ASSERT_TRUE(open_mode(f, "-"));
    EXPECT_EQ(in_of(f), stdin);
    EXPECT_EQ(SvIO(io_of(f))->open_kind, '-');
    // Close reports success for an alias, though the checks at the end show that the stream
    // beneath stays open.
    EXPECT_TRUE(do_close(f, true));
    ASSERT_TRUE(open_mode(f, ">-"));
    EXPECT_EQ(SvIO(io_of(f))->out_stream, stdout);
    EXPECT_TRUE(do_close(f, true));
    // both standard streams still work
    EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
    EXPECT_NE(fflush(stdout), EOF);
}

TEST_F(IoTest, DuplicationCopiesOrSharesADescriptor) {
    GV *target = handle("DUPSRC");
    ASSERT_TRUE(open_mode(target, ">" + path("f")));
    int fd = fileno(in_of(target));
    GV *copy = handle("DUPCOPY");
    // Plain ">&" duplicates the descriptor: the number differs, but both refer to the same open
    // file, so text written through the copy ends up in the source's file.
    ASSERT_TRUE(open_mode(copy, ">&DUPSRC"));
    EXPECT_NE(fileno(in_of(copy)), fd);
    fputs("via copy\n", in_of(copy));
    do_close(copy, true);

    GV *shared = handle("DUPSHARED");
    // With "=" the new handle is put on the given number itself, without a duplicate.
    ASSERT_TRUE(open_mode(shared, ">&=" + std::to_string(fd)));
    EXPECT_EQ(fileno(in_of(shared)), fd);
    // closing the shared handle closes the descriptor itself
    EXPECT_TRUE(do_close(shared, true));
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    // The descriptor is already gone at this point, so the result of this close isn't checked.
    do_close(target, true);
    EXPECT_EQ(file_text(path("f")), "via copy\n");

    GV *none = handle("DUPNONE");
    EXPECT_FALSE(open_mode(none, "<&NO_SUCH_HANDLE_ANYWHERE"));
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(IoTest, ReopeningALowDescriptorKeepsItsNumber) {
    GV *f = handle("KEPT");
    ASSERT_TRUE(open_mode(f, ">" + path("a")));
    int fd = fileno(in_of(f));
    FILE *stream = in_of(f);
    max_system_fd = fd;  // treat it as a system descriptor
    // Left in the buffer on purpose. It has to reach the first file before the descriptor is
    // switched to the second, or it would turn up in the wrong one.
    fputs("to a", stream);
    ASSERT_TRUE(open_mode(f, ">" + path("b")));
    EXPECT_EQ(fileno(in_of(f)), fd);
    EXPECT_EQ(in_of(f), stream);
    fputs("to b", in_of(f));
    // a failed reopen gives the kept stream back
    EXPECT_FALSE(open_mode(f, "<" + path("missing")));
    EXPECT_EQ(in_of(f), stream);
    // Put back before the close so that the handle is no longer treated as a system descriptor.
    max_system_fd = 2;
    do_close(f, true);
    EXPECT_EQ(file_text(path("a")), "to a");
    EXPECT_EQ(file_text(path("b")), "to b");
}

TEST_F(IoTest, ReopeningAKeptInputDescriptorDropsWhatWasReadAhead) {
    write_file(path("r1"), "a1\na2\n");
    write_file(path("r2"), "b1\n");
    GV *f = handle("KEPTREAD");
    ASSERT_TRUE(open_mode(f, path("r1")));
    // Raising the limit to this descriptor makes the next open keep its number and stream.
    max_system_fd = fileno(in_of(f));
    EXPECT_EQ(string_of(read_record(f)), "a1\n");
    ASSERT_TRUE(open_mode(f, path("r2")));
    max_system_fd = 2;
    // Reading the first line of so small a file normally pulls in "a2" as well. If that buffer
    // outlived the reopen, "a2" would come out ahead of "b1".
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"b1\n"}));
    do_close(f, true);
}

TEST_F(IoTest, HandlesAboveTheSystemDescriptorsAreCloseOnExec) {
    GV *f = handle("CLOEXEC");
    ASSERT_TRUE(open_mode(f, ">" + path("a")));
    EXPECT_EQ(fcntl(fileno(in_of(f)), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    do_close(f, true);
}

TEST_F(IoTest, CloseOfAnUnopenedHandleWarnsOnlyWhenExplicitUnderWarnings) {
    GV *never = gv_fetch_name("NEVER_OPENED", GVL_MULTI, SVt_STR);
    dowarn = true;
    // The second argument of do_close says whether the close was explicit. The warning needs both
    // that and dowarn, as the two silent calls below show.
    EXPECT_THAT(stderr_of([&] { EXPECT_FALSE(do_close(never, true)); }),
                HasSubstr("Close on unopened file <NEVER_OPENED>"));
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(do_close(never, false)); }), "");
    dowarn = false;
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(do_close(never, true)); }), "");
    errno = 0;
    // An operand that isn't a glob at all fails with EBADF instead of dying.
    EXPECT_FALSE(do_close(sv_2mortal(newSViv(1)), true));
    EXPECT_EQ(errno, EBADF);
}

TEST_F(IoTest, ExplicitCloseRestartsTheLineCounter) {
    write_file(path("f"), "1\n2\n");
    GV *f = handle("COUNTED");
    ASSERT_TRUE(open_mode(f, path("f")));
    read_record(f);
    read_record(f);
    EXPECT_EQ(SvIO(io_of(f))->lines, 2);
    // Nonzero paging values are planted so that the reset can be seen: after the close the page is
    // 0 and the lines left are reloaded from the length of 60.
    SvIO(io_of(f))->page_length = 60;
    SvIO(io_of(f))->page = 3;
    do_close(f, true);
    EXPECT_EQ(SvIO(io_of(f))->lines, 0);
    EXPECT_EQ(SvIO(io_of(f))->page, 0);
    EXPECT_EQ(SvIO(io_of(f))->page_lines_left, 60);
    EXPECT_EQ(SvIO(io_of(f))->open_kind, ' ');
}

TEST_F(IoTest, OpenOpReturnsTrueOrUndefAndResetsTheLineCount) {
    write_file(path("f"), "x\ny\n");
    GV *f = handle("OPENOP");
    test_op open(OP_OPEN, OPF_CTX_KNOWN, 2);
    SV *mode = sv_2mortal(newSVpv(path("f").c_str(), 0));
    EXPECT_EQ(SvIV(open.run_one({f, mode})), 1);
    read_record(f);
    EXPECT_EQ(SvIO(io_of(f))->lines, 1);
    // Opening again without a close in between also restarts the count, from 1 back to 0.
    EXPECT_EQ(SvIV(open.run_one({f, mode})), 1);
    EXPECT_EQ(SvIO(io_of(f))->lines, 0);
    EXPECT_EQ(open.run_one({f, sv_2mortal(newSVpv(path("none").c_str(), 0))}), &sv_undef);
    // with one operand the name comes from the glob's scalar
    test_op open1(OP_OPEN, OPF_CTX_KNOWN, 1);
    sv_setsv(GvSV(f), mode);
    EXPECT_EQ(SvIV(open1.run_one({f})), 1);
    do_close(f, true);
    // An integer is no handle, and under these hints the open dies rather than returning undef.
    EXPECT_THAT(op_fatal_message([&] { open.run({sv_2mortal(newSViv(3)), mode}); }),
                StartsWith("Can't use an undefined value as filehandle reference"));
}

TEST_F(IoTest, SysopenUsesTheAccessModeAndPermissions) {
    GV *f = handle("SYSOPENED");
    std::string name = path("created");
    // O_EXCL makes the first call prove that the file was created here, and makes the identical
    // call further down fail with EEXIST.
    EXPECT_TRUE(do_open(f, name.data(), name.size(), true, O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr));
    EXPECT_EQ(SvIO(io_of(f))->open_kind, '>');
    EXPECT_NE(SvIO(io_of(f))->out_stream, nullptr);
    fputs("raw", static_cast<FILE *>(SvIO(io_of(f))->out_stream));
    do_close(f, true);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The umask can clear permission bits but not add them, so the test requires just that nothing
    // outside 0600 is set; this holds for whatever mask the test runs under.
    EXPECT_EQ(st.st_mode & 0777 & ~0600, 0u);
    EXPECT_EQ(file_text(name), "raw");
    EXPECT_FALSE(do_open(f, name.data(), name.size(), true, O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(do_open(f, name.data(), name.size(), true, O_RDONLY, 0, nullptr));
    EXPECT_EQ(SvIO(io_of(f))->open_kind, '<');
    EXPECT_EQ(SvIO(io_of(f))->out_stream, nullptr);
    do_close(f, true);
}

TEST_F(IoTest, FilenoBinmodeAndUmask) {
    GV *f = handle("SMALLOPS");
    test_op fileno_op(OP_FILENO, OPF_CTX_KNOWN, 1);
    test_op binmode(OP_BINMODE, OPF_CTX_KNOWN, 1);
    EXPECT_EQ(fileno_op.run_one({f}), &sv_undef);
    EXPECT_EQ(binmode.run_one({f}), &sv_undef);
    ASSERT_TRUE(open_mode(f, ">" + path("f")));
    EXPECT_EQ(SvIV(fileno_op.run_one({f})), fileno(in_of(f)));
    EXPECT_EQ(binmode.run_one({f}), &sv_yes);
    do_close(f, true);

    // Installs a known mask and fetches the real one in a single call; the mask belongs to the
    // whole process, so it is restored at the end.
    mode_t original = umask(022);
    test_op set(OP_UMASK, OPF_CTX_KNOWN, 1);
    EXPECT_EQ(SvIV(set.run_one({sv_2mortal(newSViv(077))})), 022);
    test_op get(OP_UMASK, OPF_CTX_KNOWN, 0);
    EXPECT_EQ(SvIV(get.run_one({})), 077);
    // Asked twice because the system call reads the mask by setting it: a query that failed to put
    // the value back would show a different mask here.
    EXPECT_EQ(SvIV(get.run_one({})), 077);
    umask(original);
}

TEST_F(IoTest, FreeingAHandleClosesIt) {
    std::string name = path("freed");
    GV *f = handle("FREED");
    ASSERT_TRUE(open_mode(f, "|cat >" + name));
    fputs("flushed on free\n", in_of(f));
    IO *io = io_of(f);
    // The IO is detached from the glob first, so that the glob isn't left pointing at freed
    // memory.
    GvIO(f) = nullptr;
    sv_free(io);
    // The file is written by cat, so finding the text at once requires the free to flush and close
    // the pipe and to wait for the child.
    EXPECT_EQ(file_text(name), "flushed on free\n");
}

// ---------------------------------------------------------------- pipes and processes

TEST_F(IoTest, ReadPipeGivesTheCommandsOutputAndCloseSetsTheStatus) {
    GV *f = handle("FROMCMD");
    ASSERT_TRUE(open_mode(f, "echo a; echo b |"));
    EXPECT_EQ(SvIO(io_of(f))->open_kind, '|');
    EXPECT_GT(fork_process, 1);
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"a\n", "b\n"}));
    // Seeded with a value a clean exit can't give, so the 0 below must have been stored by the
    // close.
    exit_status = -1;
    EXPECT_TRUE(do_close(f, true));
    EXPECT_EQ(exit_status, 0);

    ASSERT_TRUE(open_mode(f, "sh -c 'exit 3'|"));
    EXPECT_FALSE(do_close(f, true));
    // This is the raw wait status with the exit code in the high byte: 3 * 256 = 768. A nonzero
    // status also makes the close return false.
    EXPECT_EQ(exit_status, 768);
}

TEST_F(IoTest, WritePipeFeedsTheCommand) {
    std::string name = path("fed");
    GV *f = handle("TOCMD");
    ASSERT_TRUE(open_mode(f, "| tr a-z A-Z >" + name));
    // a later child must not hold the pipe open
    EXPECT_EQ(fcntl(fileno(in_of(f)), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    test_op print(OP_PRINT, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    print.run_one({f, sv_2mortal(newSVpv("shout\n", 0))}, true);
    // Closing ends the command's input and waits for it to exit, so the output file is complete
    // when it is read next.
    EXPECT_TRUE(do_close(f, true));
    EXPECT_EQ(file_text(name), "SHOUT\n");
}

TEST_F(IoTest, CommandsWithoutMetacharactersRunWithoutTheShell) {
    // "$0" is the shell's name only when a shell runs the command
    GV *f = handle("DIRECT");
    ASSERT_TRUE(open_mode(f, "echo plain words|"));
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"plain words\n"}));
    do_close(f, true);
    // The dollar sign sends this command to the shell, which prints its own name; run directly,
    // echo would print the two characters unchanged.
    ASSERT_TRUE(open_mode(f, "echo $0|"));
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"sh\n"}));
    do_close(f, true);
    // an environment assignment needs the shell too
    ASSERT_TRUE(open_mode(f, "X=1 env|"));
    bool saw = false;
    // env prints the whole environment, so the assignment is searched for among the lines.
    for (const std::string &line : read_all(f)) saw = saw || line == "X=1\n";
    EXPECT_TRUE(saw);
    do_close(f, true);
}

TEST_F(IoTest, AMissingProgramWarnsAndTheChildFails) {
    GV *f = handle("NOPROG");
    dowarn = true;
    std::string warned = stderr_of([&] {
        // The open itself succeeds because the child has been started; the failure to run the
        // program shows up as empty output and a failing close. An ASSERT here leaves the lambda,
        // not the test.
        ASSERT_TRUE(open_mode(f, "no-such-program-anywhere|"));
        EXPECT_EQ(read_all(f).size(), 0u);
        EXPECT_FALSE(do_close(f, true));
    });
    EXPECT_THAT(warned, HasSubstr("Can't exec \"no-such-program-anywhere\": No such file or directory"));
    // The child exits with 1, which is 1 * 256 in the raw status.
    EXPECT_EQ(exit_status, 256);
}

TEST_F(IoTest, WaitingForOneChildRecordsTheOthers) {
    pid_t first = fork();
    // The child leaves through _exit so that it neither flushes copied buffers nor goes on to run
    // the rest of the tests.
    if (first == 0) _exit(4);
    pid_t second = fork();
    if (second == 0) _exit(5);
    int status = 0;
    // let the first child finish so that waiting for the second reaps it
    usleep(100000);
    EXPECT_EQ(wait_for_pid(second, &status, 0), second);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    // The status of the first child must still be available even if it was collected during the
    // wait for the second.
    EXPECT_EQ(wait_for_pid(first, &status, 0), first);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(wait_for_pid(-1, &status, 0), -1);
    // With no children left, waiting for any child gives -1, and so does a process number of 0.
    EXPECT_EQ(wait_for_pid(0, &status, 0), -1);
    // Records a status for a process that isn't a child here; the wait for any child then hands
    // out this entry with its status, 7 * 256, unchanged.
    record_reaped(12345, 7 << 8);
    EXPECT_EQ(wait_for_pid(-1, &status, 0), 12345);
    EXPECT_EQ(status, 7 << 8);
    // flags go to waitpid itself: no such child is a failure, not an error
    EXPECT_EQ(wait_for_pid(99999, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(IoTest, MoveDescriptorLandsOnTheWantedNumber) {
    int from = open("/dev/null", O_RDONLY);
    ASSERT_GE(from, 0);
    // The gap of five forces the move past several lower free numbers, so intermediate copies are
    // needed and their cleanup can be checked.
    int to = from + 5;
    EXPECT_EQ(move_descriptor(from, to), to);
    EXPECT_NE(fcntl(to, F_GETFD), -1);
    // the intermediate copies are gone again
    for (int fd = from + 1; fd < to; ++fd) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;
    // Moving a descriptor onto its own number must leave it open, since it is closed just below.
    EXPECT_EQ(move_descriptor(to, to), to);
    close(to);
    close(from);
}

TEST_F(IoTest, ForkingOpenRunsTheProgramInTheChild) {
    GV *log = handle("FORKLOG");
    ASSERT_TRUE(open_mode(log, ">" + path("log")));
    fputs("once\n", in_of(log));  // still buffered when the fork happens
    GV *f = handle("FORKED");
    // After a successful fork this returns in both processes; fork_process tells them apart, being
    // 0 in the child.
    bool opened = open_mode(f, "-|");
    if (fork_process == 0) {
        // the child: its standard output is the pipe; leaving flushes
        // whatever it inherited in its buffers
        fputs("from the child\n", stdout);
        fflush(nullptr);
        // In the child the open is expected to return false. A true result turns into exit status
        // 1, which makes the parent's close fail. _exit also keeps the child out of the test
        // runner's own shutdown.
        _exit(opened ? 1 : 0);
    }
    ASSERT_TRUE(opened);
    EXPECT_GT(fork_process, 1);
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"from the child\n"}));
    EXPECT_TRUE(do_close(f, true));
    do_close(log, true);
    // The child's fflush would write an inherited copy of the buffer, so one "once" means that the
    // buffer was emptied before the fork.
    EXPECT_EQ(file_text(path("log")), "once\n");
}

// ---------------------------------------------------------------- reading records

TEST_F(IoTest, RecordSeparatorModes) {
    write_file(path("f"), "a\nb\n\n\n\nc\nd\nXYe");
    GV *f = handle("RSMODES");
    // The same text is cut four ways: by line; by paragraph, where the run of four newlines after
    // b is reduced to two; as one record for an undefined separator; and at a separator of two
    // characters, whose last record lacks it.
    struct { SV *rs; std::vector<std::string> records; } cases[] = {
        {newSVpv("\n", 1), {"a\n", "b\n", "\n", "\n", "\n", "c\n", "d\n", "XYe"}},
        {newSVpv("", 0), {"a\nb\n\n", "c\nd\nXYe"}},
        {new_sv(0), {"a\nb\n\n\n\nc\nd\nXYe"}},
        {newSVpv("XY", 2), {"a\nb\n\n\n\nc\nd\nXY", "e"}},
    };
    for (auto &c : cases) {
        // Making the value mortal hands over the table's reference; the global is left pointing at
        // it until TearDown restores the saved separator.
        input_record_separator = sv_2mortal(c.rs);
        ASSERT_TRUE(open_mode(f, path("f")));
        EXPECT_EQ(read_all(f), c.records);
        // The counter goes up per record, not per newline: reading the whole text at once counts 1
        // although it holds seven newlines.
        EXPECT_EQ(SvIO(io_of(f))->lines, static_cast<IV>(c.records.size()));
        do_close(f, true);
    }
}

TEST_F(IoTest, ScalarReadsOneRecordAndUndefAtTheEnd) {
    write_file(path("f"), "one\ntwo\nthree\n");
    GV *f = handle("SCALARREAD");
    ASSERT_TRUE(open_mode(f, path("f")));
    SV *first = read_record(f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(string_of(first), "one\n");
    EXPECT_EQ(last_read_glob, f);
    // The list read goes on from where the scalar read stopped, so the first record isn't seen
    // again.
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"two\n", "three\n"}));
    EXPECT_EQ(read_record(f), nullptr);
    EXPECT_EQ(read_all(f).size(), 0u);
    do_close(f, true);
}

TEST_F(IoTest, AssignedReadStoresIntoTheStackedTarget) {
    write_file(path("f"), std::string(500, 'x') + "\nshort\n");
    GV *f = handle("ASSIGNED");
    ASSERT_TRUE(open_mode(f, path("f")));
    // Starts out as an integer, so the read has to turn it into a string.
    SV *var = sv_2mortal(newSViv(5));
    test_op readline(OP_READLINE, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    EXPECT_EQ(readline.run_one({var, f}), var);
    // 500 characters and the newline; the shorter record that follows must leave nothing of this
    // one behind.
    EXPECT_EQ(SvCUR(var), 501u);
    EXPECT_EQ(readline.run_one({var, f}), var);
    EXPECT_EQ(string_of(var), "short\n");
    // At the end the variable is still what the op returns, but it has been set to undef.
    EXPECT_EQ(readline.run_one({var, f}), var);
    EXPECT_FALSE(SvOK(var));
    do_close(f, true);
}

TEST_F(IoTest, AppendReadKeepsTheTargetAtTheEnd) {
    write_file(path("f"), "more\n");
    GV *f = handle("APPENDED");
    ASSERT_TRUE(open_mode(f, path("f")));
    SV *var = sv_2mortal(newSVpv("have:", 0));
    test_op rcatline(OP_RCATLINE, OPF_CTX_KNOWN | OPF_EXTRA_OPERAND);
    // This op finds its handle in the record, so the stack carries just the target.
    rcatline.record.o_gv = f;
    EXPECT_EQ(rcatline.run_one({var}), var);
    EXPECT_EQ(string_of(var), "have:more\n");
    // Unlike the assigning read, an append at the end of the file leaves the text already
    // collected.
    EXPECT_EQ(rcatline.run_one({var}), var);
    EXPECT_EQ(string_of(var), "have:more\n");
    do_close(f, true);
}

TEST_F(IoTest, ReadingAClosedHandleWarnsUnderWarnings) {
    GV *f = handle("NEVERREAD");
    gv_IOadd(f);
    dowarn = true;
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(read_record(f), nullptr); }),
                HasSubstr("Read on closed filehandle <NEVERREAD>"));
    // A glob without an IO also reads as undef, but with no warning even though dowarn is on.
    GV *plain = gv_fetch_name("NO_HANDLE_HERE", GVL_MULTI, SVt_STR);
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(read_record(plain), nullptr); }), "");
}

// ---------------------------------------------------------------- glob

class GlobOpTest : public IoTest {
protected:
    std::vector<std::string> expand(const std::string &pattern) {
        // The glob holds the state of the expansion between calls, so a new one for each pattern
        // begins without leftovers.
        GV *hidden = newGVgen("main");
        gv_IOadd(hidden);
        test_op glob(OP_GLOB, OPF_CTX_KNOWN | OPF_CTX_LIST);
        std::vector<std::string> names;
        for (SV *sv : glob.run({sv_2mortal(newSVpv(pattern.c_str(), 0)), hidden})) names.push_back(string_of(sv));
        return names;
    }
};

TEST_F(GlobOpTest, PatternsExpandPerWordSortedAndUnmatchedPatternsDrop) {
    for (const char *name : {"b.c", "a.c", "x.h"}) write_file(path(name), "");
    EXPECT_EQ(expand(dir_ + "/*.c"), (std::vector<std::string>{path("a.c"), path("b.c")}));
    // Names are sorted within a word, but words keep their order, so x.h comes before a.c. The
    // double blank adds no empty word.
    EXPECT_EQ(expand(dir_ + "/x.h  " + dir_ + "/*.c"), (std::vector<std::string>{path("x.h"), path("a.c"), path("b.c")}));
    EXPECT_EQ(expand(dir_ + "/*.none"), std::vector<std::string>{});
    // a name without metacharacters comes back whether or not it exists
    EXPECT_EQ(expand("plainword"), std::vector<std::string>{"plainword"});
}

TEST_F(GlobOpTest, PatternsNeverRunCommands) {
    // The pattern is split at blanks into six words. Five of them, such as "$(touch" and the name
    // followed by ")", match no file and drop out; the last is the plain name and comes back as it
    // is.
    std::string marker = path("ran");
    // every word but the last holds a metacharacter and names no file
    EXPECT_EQ(expand("$(touch " + marker + ") `touch " + marker + "` ;touch " + marker),
              (std::vector<std::string>{marker}));
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0);
}

TEST_F(GlobOpTest, ScalarGlobIteratesAndEndsWithUndef) {
    for (const char *name : {"1.t", "2.t"}) write_file(path(name), "");
    // One glob serves all three calls because it remembers the names still to be given; two files
    // and three calls bring out the undef that ends the iteration.
    GV *hidden = newGVgen("main");
    gv_IOadd(hidden);
    SV *pattern = sv_2mortal(newSVpv((dir_ + "/*.t").c_str(), 0));
    test_op glob(OP_GLOB);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        SV *got = glob.run_one({pattern, hidden});
        seen.push_back(SvOK(got) ? string_of(got) : "<undef>");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{path("1.t"), path("2.t"), "<undef>"}));
}

// ---------------------------------------------------------------- eof, tell, seek, getc

TEST_F(IoTest, EofTellSeekAndGetc) {
    write_file(path("f"), "ab");
    GV *f = handle("POSITIONS");
    ASSERT_TRUE(open_mode(f, path("f")));
    test_op eof(OP_EOF, OPF_CTX_KNOWN, 1);
    test_op getc(OP_GETC, OPF_CTX_KNOWN, 1);
    test_op tell(OP_TELL, OPF_CTX_KNOWN, 1);
    // The test for the end must not use up a character: the getc after it still gets "a", and tell
    // then reports 1.
    EXPECT_EQ(eof.run_one({f}), &sv_no);
    EXPECT_EQ(string_of(getc.run_one({f})), "a");
    EXPECT_EQ(SvIV(tell.run_one({f})), 1);
    EXPECT_EQ(string_of(getc.run_one({f})), "b");
    EXPECT_EQ(eof.run_one({f}), &sv_yes);
    EXPECT_EQ(getc.run_one({f}), &sv_undef);
    test_op seek(OP_SEEK);
    // Seeking also clears the end-of-file state, or the next test would still report the end.
    EXPECT_EQ(seek.run_one({f, sv_2mortal(newSViv(1)), sv_2mortal(newSViv(SEEK_SET))}), &sv_yes);
    // With no operand, eof asks about the handle used last.
    test_op eof_last(OP_EOF, OPF_CTX_KNOWN, 0);
    EXPECT_EQ(eof_last.run_one({}), &sv_no);
    EXPECT_EQ(string_of(read_record(f)), "b");
    do_close(f, true);

    dowarn = true;
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(do_tell(f), -1); }), HasSubstr("tell() on unopened file"));
    EXPECT_THAT(stderr_of([&] { EXPECT_FALSE(do_seek(f, 0, SEEK_SET)); }), HasSubstr("seek() on unopened file"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(do_eof(f));
    // A handle that was closed and a null one both count as being at the end, without a failure.
    EXPECT_TRUE(do_eof(nullptr));
}

// ---------------------------------------------------------------- block reads and writes

TEST_F(IoTest, SysreadPlacesBytesAtTheOffset) {
    write_file(path("f"), "0123456789");
    GV *f = handle("BLOCKS");
    ASSERT_TRUE(open_mode(f, path("f")));
    SV *buffer = sv_2mortal(newSVpv("abc", 3));
    test_op sysread(OP_SYSREAD);
    // Offset 5 lies beyond the three bytes present, so positions 3 and 4 are filled with zeros and
    // the four bytes read follow: 3 + 2 + 4 = 9.
    EXPECT_EQ(SvIV(sysread.run_one({f, buffer, sv_2mortal(newSViv(4)), sv_2mortal(newSViv(5))}, true)), 4);
    EXPECT_EQ(string_of(buffer), std::string("abc\0\0" "0123", 9));
    test_op read(OP_READ);
    // Without an offset the buffer is replaced from its start. Six of the ten bytes remain in the
    // file, so a request for 100 returns 6.
    EXPECT_EQ(SvIV(read.run_one({f, buffer, sv_2mortal(newSViv(100))}, true)), 6);
    EXPECT_EQ(string_of(buffer), "456789");
    // A negative offset counts from the end: 6 - 1 = 5. Nothing is left to read, yet the buffer is
    // still cut at that position, which drops the "9".
    EXPECT_EQ(SvIV(read.run_one({f, buffer, sv_2mortal(newSViv(2)), sv_2mortal(newSViv(-1))}, true)), 0);
    EXPECT_EQ(string_of(buffer), "45678");
    EXPECT_THAT(op_fatal_message([&] { sysread.run({f, buffer, sv_2mortal(newSViv(-1))}, true); }),
                StartsWith("Negative length"));
    do_close(f, true);
    EXPECT_EQ(sysread.run_one({f, buffer, sv_2mortal(newSViv(1))}, true), &sv_undef);
}

TEST_F(IoTest, SyswriteWritesTheSelectedBytes) {
    GV *f = handle("WRITES");
    ASSERT_TRUE(open_mode(f, ">" + path("f")));
    SV *data = sv_2mortal(newSVpv("hello world", 0));
    test_op syswrite(OP_SYSWRITE);
    // The length is clipped to what follows the offset: 11 - 6 = 5 bytes, "world".
    EXPECT_EQ(SvIV(syswrite.run_one({f, data, sv_2mortal(newSViv(100)), sv_2mortal(newSViv(6))}, true)), 5);
    EXPECT_EQ(SvIV(syswrite.run_one({f, data, sv_2mortal(newSViv(1))}, true)), 1);
    // Offset -5 means 11 - 5 = 6, so three bytes from there are "wor". The file thus collects
    // "world", "h" and "wor".
    EXPECT_EQ(SvIV(syswrite.run_one({f, data, sv_2mortal(newSViv(3)), sv_2mortal(newSViv(-5))}, true)), 3);
    // The string has 11 bytes, so an offset of 12 lies past its end and is fatal instead of being
    // clipped.
    EXPECT_THAT(op_fatal_message([&] { syswrite.run({f, data, sv_2mortal(newSViv(1)), sv_2mortal(newSViv(12))}, true); }),
                StartsWith("Offset outside string"));
    do_close(f, true);
    EXPECT_EQ(file_text(path("f")), "worldhwor");
    dowarn = true;
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(syswrite.run_one({f, data, sv_2mortal(newSViv(1))}, true), &sv_undef); }),
                HasSubstr("Syswrite on closed filehandle"));
}

TEST_F(IoTest, IoctlReturnsZeroButTrue) {
    GV *f = handle("IOCTLED");
    // The parent directory will do here, because the request acts on the descriptor and not on the
    // contents of a file.
    ASSERT_TRUE(open_mode(f, path("..")));
    test_op ioctl_op(OP_IOCTL);
    // FIOCLEX succeeds on any descriptor and returns 0
    SV *got = ioctl_op.run_one({f, sv_2mortal(newSViv(FIOCLEX)), sv_2mortal(newSViv(0))});
    // A result of 0 would look like failure in a condition; this string is true there and still
    // has the numeric value 0, while a failed request gives undef.
    EXPECT_EQ(string_of(got), "0 but true");
    EXPECT_EQ(SvIV(got), 0);
    EXPECT_EQ(ioctl_op.run_one({f, sv_2mortal(newSViv(0x7fff)), sv_2mortal(newSVpv("buf", 3))}), &sv_undef);
    do_close(f, true);
}

}  // namespace
