// The command line: the switch letters, the program's source and @INC.
#include "driver/switches.h"

#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/source.h"
#include "io/process.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

// Turns argv into switch settings, an @INC list and an open program stream. parse_command_line
// walks the arguments, handles the switches that need argv or are special to the command line
// itself, and passes the others to parse_switch, which skip_to_script_line also uses for the #!
// line. The settings are process-wide variables that the rest of the interpreter reads later.
// Order matters: the switches come first, then build_inc, which depends on -T, then open_program,
// which depends on -e, -P and -V, and last the set-id check on the opened stream.
char *output_record_separator = nullptr;
// Kept beside the pointer because the separator may hold a NUL byte: -l0 gives one byte of value 0
// and length 1. A null pointer with length 0 means there is no separator.
STRLEN output_record_separator_length = 0;
bool switch_l = false;
bool switch_n = false;
bool switch_p = false;
bool switch_a = false;
bool switch_F = false;
char *split_pattern = nullptr;
// Null until -i is seen. A bare -i stores an empty string, so test the pointer to learn whether
// in-place editing is on and the text to learn whether there is an extension.
char *inplace_extension = nullptr;
bool allow_unsafe = false;
bool dump_after_compile = false;
bool switches_in_args = false;
bool use_preprocessor = false;
bool search_path = false;
bool extract_script = false;
char *extract_dir = nullptr;
// Null until the first -M, -m or -V; add_preamble creates it.
AV *preamble = nullptr;
// Shell text, not a plain list: include_switch quotes the words as it adds them, and
// open_through_preprocessor pastes the result into a command line.
SV *include_flags = nullptr;
// Ends up as the rewound -e file, a pipe from the preprocessor, stdin or a file opened by name, as
// open_program decides. The pipe needs its own close function, recorded in program_stream_close.
FILE *program_stream = nullptr;

namespace {

const char INSTALLED_LIBRARY[] = "/langs/vesk-5.002/lib";

// The second entry has to be the INSTALLED_LIBRARY array itself and not an equal literal, because
// build_inc recognizes it by address when it substitutes own_library().
const char *const INSTALL_DIRECTORIES[] = {
    "/langs/vesk-5.002/lib/x86_64-linux/5.00201",
    INSTALLED_LIBRARY,
    "/langs/vesk-5.002/lib/site_vesk/x86_64-linux",
    "/langs/vesk-5.002/lib/site_vesk",
};

// This is a printf format whose one conversion takes the program name, so a literal percent sign
// added here must be doubled.
const char USAGE[] =
    "Usage: %s [switches] [--] [programfile] [arguments]\n"
    "  -0[octal]       specify record separator (\\0, if no argument)\n"
    "  -a              autosplit mode with -n or -p (splits $_ into @F)\n"
    "  -c              check syntax only (runs BEGIN and END blocks)\n"
    "  -d[:debugger]   run scripts under debugger\n"
    "  -D[number/list] set debugging flags (argument is a bit mask or flags)\n"
    "  -e 'command'    one line of script. Several -e's allowed. Omit [programfile].\n"
    "  -F/pattern/     split() pattern for autosplit (-a). The //'s are optional.\n"
    "  -i[extension]   edit <> files in place (make backup if extension supplied)\n"
    "  -Idirectory     specify @INC/#include directory (may be used more then once)\n"
    "  -l[octal]       enable line ending processing, specifies line teminator\n"
    "  -[mM][-]module.. executes `use/no module...' before executing your script.\n"
    "  -n              assume 'while (<>) { ... }' loop arround your script\n"
    "  -p              assume loop like -n but print line also like sed\n"
    "  -P              run script through C preprocessor before compilation\n"
    "  -s              enable some switch parsing for switches after script name\n"
    "  -S              look for the script using PATH environment variable\n"
    "  -T              turn on tainting checks\n"
    "  -u              dump core after parsing script\n"
    "  -U              allow unsafe operations\n"
    "  -v              print version number and patchlevel of vesk\n"
    "  -V[:variable]   print vesk configuration information\n"
    "  -w              TURN WARNINGS ON FOR COMPILATION OF YOUR SCRIPT.\n"
    "  -x[directory]   strip off text before #!vesk line and perhaps cd to directory\n";

// True when the process runs setuid or setgid. The switches that could make it load or run other
// code are refused in that state.
bool ids_differ() { return real_uid != effective_uid || real_gid != effective_gid; }

// Appends, so the order of calls is the search order. The length is passed separately because
// inc_push_list and the #! form of -I hand in slices of longer strings that have no terminator at
// the end of the directory.
void inc_push(const char *dir, size_t len) {
    SV *entry = new_sv(0);
    sv_setpvn(entry, dir, len);
    av_push(GvAV(gv_AVadd(inc_glob)), entry);
}

// Takes over the statement; callers do not free it. Statements keep the order they were added in,
// which -V needs: its `use Config` has to come before the calls that use it.
void add_preamble(SV *statement) {
    if (!preamble) preamble = newAV();
    av_push(preamble, statement);
}

bool is_module_name_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

// `text` points at the switch's own '0', which counts as the first digit. So -0 scans one digit
// and gives a NUL separator, -00 scans two and gives the empty string, -012 gives byte 10
// (newline), and -0777 gives 511, which is over 255 and selects undef. Returns the position after
// the digits, so further letters may follow in the same argument.
char *set_record_separator_from_octal(char *text) {
    I32 used;
    unsigned long code = scan_octal(text, 4, &used);
    SV *old = default_record_separator;
    if (code > 255) {
        default_record_separator = &sv_undef;
    } else if (code == 0 && used >= 2) {
        default_record_separator = new_sv(0);
        sv_setpvn(default_record_separator, "", 0);
    } else {
        char c = static_cast<char>(code);
        default_record_separator = newSVpv(&c, 1);
    }
    sv_free(old);
    return text + used;
}

// With digits, the separator is the byte they name, read from up to 3 of them, or 4 with a leading
// zero. Without digits it is copied from default_record_separator as it stands now, so the order
// of -0 and -l matters: in -ln0 the -l is handled before -0 and still sees the earlier value. An
// empty input separator becomes "\n\n", and an undefined one leaves no output separator.
char *set_output_separator(char *text) {
    free_bytes(output_record_separator);
    if (isdigit(static_cast<unsigned char>(*text))) {
        I32 used;
        char c = static_cast<char>(scan_octal(text, *text == '0' ? 4 : 3, &used));
        output_record_separator = dup_string_n(&c, 1);
        output_record_separator_length = 1;
        return text + used;
    }
    SV *rs = default_record_separator;
    if (rs && SvOK(rs) && SvPOK(rs) && SvCUR(rs) == 0) {
        output_record_separator = dup_string_n("\n\n", 2);
        output_record_separator_length = 2;
    } else if (rs && SvPOK(rs)) {
        output_record_separator = dup_string_n(SvPVX(rs), SvCUR(rs));
        output_record_separator_length = SvCUR(rs);
    } else {
        output_record_separator = nullptr;
        output_record_separator_length = 0;
    }
    return text;
}

// -M / -m: a `use` or `no` statement for the preamble.
void module_switch(char *text) {
    // Examples of the text built: -MList gives `use List`, -M-strict gives `no strict`, -mList
    // gives `use List ()`, and -MList=a,b gives `use List split(/,/,q{a,b})`.
    char letter = *text++;
    if (!*text) croak("No space allowed after -%c", letter);
    bool negate = *text == '-';
    if (negate) ++text;
    const char *name = text;
    char *end = text;
    while (is_module_name_char(*end)) ++end;
    SV *statement = newSVpv(negate ? "no " : "use ", 0);
    if (*end == '=') {
        sv_catpvn(statement, name, end - name);
        sv_catpv(statement, " split(/,/,q{");
        sv_catpv(statement, end + 1);
        sv_catpv(statement, "})");
    } else {
        // Plain -m appends "()" after the name, so nothing else may follow it. -M copies the rest
        // of the argument unchanged, which lets -M'List qw(a)' pass an import list of its own.
        if (letter == 'm' && !negate && *end) croak("Can't use '%c' after -mname", *end);
        sv_catpv(statement, name);
        if (letter == 'm' && !negate) sv_catpv(statement, " ()");
    }
    add_preamble(statement);
}

void turn_debugger_on() {
    // The switch may appear on both the command line and the #! line; the second one must not
    // reset the DB variables.
    if (debugger_on) return;
    debugger_on = 1;
    HV *saved = cur_package;
    // The DB symbols are created with the debugger package current, and the caller's package is
    // put back at the end.
    cur_package = debugger_package ? debugger_package : gv_stashpv("DB", true);
    AV *args = GvAV(gv_AVadd(gv_fetch_name("DB::args", GVL_MULTI, SVt_ARRAY)));
    av_set_ownership(args, 0);
    gv_fetch_name("DB::DB", GVL_MULTI, SVt_STR);
    gv_AVadd(gv_fetch_name("DB::dbline", GVL_MULTI, SVt_ARRAY));
    gv_HVadd(gv_fetch_name("DB::sub", GVL_MULTI, SVt_HASH));
    for (const char *name : {"DB::single", "DB::trace", "DB::signal"})
        sv_setiv(GvSV(gv_fetch_name(name, GVL_MULTI, SVt_STR)), 0);
    cur_package = saved;
}

// Ends the process through the C library's exit, without passing through the interpreter's catch
// points.
[[noreturn]] void print_and_exit(const char *text) {
    fputs(text, stdout);
    fflush(stdout);
    exit(0);
}

[[noreturn]] void print_version() {
    printf("\nThis is vesk, version 5.%03d_%02d", 2, 1);
    fputs(" with", stdout);
    fputs(" EMBED", stdout);
    printf("\n\tbuilt under %s", "linux");
    printf(" at %s %s\n", __DATE__, __TIME__);
    fputs("\nCopyright of this implementation belongs to its authors.\n", stdout);
    fputs("It may be copied only under the terms of its license.\n\n", stdout);
    print_and_exit("");
}

}  // namespace

// Callers have already found that the ids differ. If the user ids match, it must be the group ids
// that do not, so the second message needs no test.
void croak_setid(const char *what) {
    if (real_uid != effective_uid) croak("No %s allowed while running setuid", what);
    croak("No %s allowed while running setgid", what);
}

void forbid_when_setid(const char *what) {
    if (ids_differ()) croak_setid(what);
}

// Runs of colons count as one: "a::b" adds "a" and then "b". A null list, as getenv returns for an
// unset variable, adds nothing.
void inc_push_list(const char *text) {
    if (!text) return;
    for (;;) {
        while (*text == ':') ++text;
        const char *colon = strchr(text, ':');
        if (!colon) {
            inc_push(text, strlen(text));
            return;
        }
        inc_push(text, colon - text);
        text = colon + 1;
    }
}

// Handles one switch at `text` and returns where the next letter starts, or null when the rest of
// the text was consumed or ends the switches. Callers loop on that result, so a case that takes no
// argument must return text + 1. The text may be an argv string or a #! line ending in a newline,
// and whatever outlives the call has to be copied, since the line buffer is freed. -h and -v do
// not return.
char *parse_switch(char *text) {
    switch (*text) {
    case '0':
        return set_record_separator_from_octal(text);
    case 'D':
        // The argument is still skipped, so its letters are not taken for further switches.
        warn("Recompile vesk with -DDEBUGGING to use -D switch\n");
        for (++text; isalnum(static_cast<unsigned char>(*text)) || *text == '_'; ++text) {
        }
        return text;
    case 'F':
        switch_F = true;
        free_bytes(split_pattern);
        split_pattern = dup_string(text + 1);
        return nullptr;
    case 'I': {
        forbid_when_setid("-I");
        char *dir = ++text;
        while (*text && !isspace(static_cast<unsigned char>(*text))) ++text;
        if (text == dir) croak("No space allowed after -I");
        inc_push(dir, text - dir);
        while (isspace(static_cast<unsigned char>(*text))) ++text;
        return *text ? text : nullptr;
    }
    case 'M':
        forbid_when_setid("-M");
        module_switch(text);
        return nullptr;
    case 'm':
        forbid_when_setid("-m");
        module_switch(text);
        return nullptr;
    case 'P':
        // By the time a #! line is read the program stream is already open, too late to route it
        // through the preprocessor. The letter is therefore accepted there only if -P was also
        // given on the command line.
        if (use_preprocessor) return text + 1;
        break;
    case 'T': tainting = true; return text + 1;
    case 'U': allow_unsafe = true; return text + 1;
    case 'a': switch_a = true; return text + 1;
    case 'c': minus_c = true; return text + 1;
    case 'd':
        forbid_when_setid("-d");
        // -d:Name puts "use Devel::Name;" into VESK5DB. env_set builds its own copy of the value,
        // so the SV can be freed straight after.
        if (text[1] == ':' || text[1] == '=') {
            SV *use = newSVpv("use Devel::", 0);
            sv_catpv(use, text + 2);
            sv_catpv(use, ";");
            env_set("VESK5DB", SvPVX(use));
            sv_free(use);
            turn_debugger_on();
            return nullptr;
        }
        turn_debugger_on();
        return text + 1;
    case 'h':
        fputc('\n', stdout);
        printf(USAGE, process_argv && process_argv[0] ? process_argv[0] : "vesk");
        print_and_exit("");
    case 'i': {
        free_bytes(inplace_extension);
        const char *start = text + 1;
        size_t len = 0;
        while (start[len] && !isspace(static_cast<unsigned char>(start[len]))) ++len;
        inplace_extension = dup_string_n(start, len);
        return nullptr;
    }
    case 'l':
        switch_l = true;
        return set_output_separator(text + 1);
    case 'n': switch_n = true; return text + 1;
    case 'p': switch_p = true; return text + 1;
    case 's':
        forbid_when_setid("-s");
        switches_in_args = true;
        return text + 1;
    case 'u': dump_after_compile = true; return text + 1;
    case 'v':
        print_version();
    case 'w': dowarn = true; return text + 1;
    case ' ':
    case '*':
        // Lets a #! line hold several groups: in "w -n" the space is followed by '-', so scanning
        // resumes at 'n'. A space before anything else ends the switches.
        if (text[1] == '-') return text + 2;
        return nullptr;
    case '\0':
    case '\t':
    case '\n':
    case '-':
        return nullptr;
    default:
        break;
    }
    croak("Can't emulate -%.1s on #! line", text);
}

// ---------------------------------------------------------------- the argument loop

namespace {

// -e: the program lines go to a temporary file created exclusively (mode
// 0600) and read back through the same stream.  Its name is removed at
// once, so no exit path can leave it behind and no one can swap it.
void add_e_line(const char *line) {
    // Refused because the program text would come from the user who started the process, while it
    // runs with someone else's ids.
    if (ids_differ()) croak("No -e allowed in setuid scripts");
    if (!e_temp_stream) {
        char name[] = "/tmp/vesk-eXXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) croak("Can't mktemp()");
        // Opened for both writing and reading because open_program later rewinds this same stream;
        // with the name gone the file could not be opened again.
        FILE *stream = fdopen(fd, "w+");
        if (!stream) {
            close(fd);
            unlink(name);
            croak("Cannot open temporary file");
        }
        unlink(name);
        e_temp_stream = stream;
    }
    FILE *stream = static_cast<FILE *>(e_temp_stream);
    // A final -e with no argument after it arrives as null and adds an empty line.
    if (line) fputs(line, stream);
    fputc('\n', stream);
}

// Appends `word` quoted for /bin/sh, so a file name is never read as
// shell syntax.
void append_shell_word(SV *command, const char *word) {
    sv_catpv(command, "'");
    for (const char *p = word; *p; ++p) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
        // written and a new quote opened: it's becomes 'it'\''s'.
        if (*p == '\'') sv_catpv(command, "'\\''");
        else sv_catpvn(command, p, 1);
    }
    sv_catpv(command, "'");
}

// -I on the command line: also collected for the preprocessor.
int include_switch(char *letters, int index, int argc, char **argv) {
    // Returns the index of the last argument used, and the caller's ++i then steps past it.
    // "-Ilib" stays at the same index, while "-I lib" returns index + 1.
    forbid_when_setid("-I");
    // quoted: the preprocessor command line goes through the shell
    SV *word = sv_2mortal(newSVpv("-", 1));
    sv_catpv(word, letters);
    append_shell_word(include_flags, SvPVX(word));
    sv_catpv(include_flags, " ");
    if (letters[1]) {
        inc_push(letters + 1, strlen(letters + 1));
        return index;
    }
    if (index + 1 < argc) {
        append_shell_word(include_flags, argv[index + 1]);
        sv_catpv(include_flags, " ");
        inc_push(argv[index + 1], strlen(argv[index + 1]));
        return index + 1;
    }
    return index;
}

// -V: print the configuration through the Config module.
bool config_switch(char *letters) {
    add_preamble(newSVpv("use Config qw(myconfig config_vars)", 0));
    // Serves as a marker too: parse_command_line recognizes this name and takes no program file
    // from the arguments, so the preamble statements are all there is to run.
    program_file_name = "/dev/null";
    if (letters[1] == ':') {
        SV *call = newSVpv("config_vars(qw(", 0);
        sv_catpv(call, letters + 2);
        sv_catpv(call, "))");
        add_preamble(call);
        // True tells the caller that the whole argument was used; -V:osname became
        // `config_vars(qw(osname))`. After a plain -V, the letters that follow are still parsed.
        return true;
    }
    add_preamble(newSVpv("print myconfig(),'@INC: '.\"@INC\\n\"", 0));
    return false;
}

bool is_directory(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory holds the language's library when its `strict` module is there.
bool holds_library(const std::string &dir) {
    struct stat info;
    return stat((dir + "/strict.vm").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The library directory of this program: the installed one when it exists;
// otherwise the `lib` beside the running binary's `bin` (an install moved to
// another prefix, or a build directory inside the source tree), otherwise the
// source tree the binary was built from.
const char *own_library() {
    if (is_directory(INSTALLED_LIBRARY)) return INSTALLED_LIBRARY;
    // Static so that the returned c_str() stays valid after the function ends.
    static std::string found;
    char exe[4096];
    // readlink adds no terminator, so the path is built from the returned length.
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len > 0) {
        // exe is PREFIX/bin/vesk: the library is PREFIX/lib
        std::string path(exe, exe + len);
        size_t name = path.rfind('/');
        // Finds the slash before the binary's directory. For /opt/vesk/bin/vesk, name is 13 and
        // bin is 9, so the first 10 characters plus "lib" give /opt/vesk/lib. The test for 0 keeps
        // name - 1 from wrapping around.
        size_t bin = name == std::string::npos || name == 0 ? std::string::npos : path.rfind('/', name - 1);
        if (bin != std::string::npos) {
            std::string beside = path.substr(0, bin + 1) + "lib";
            if (holds_library(beside)) return (found = beside).c_str();
        }
    }
#ifdef VESK_SOURCE_LIBRARY
    if (holds_library(VESK_SOURCE_LIBRARY)) return VESK_SOURCE_LIBRARY;
#endif
    return INSTALLED_LIBRARY;
}

// Runs after the argument loop, so -I directories from the command line are already in front and
// `tainting` reflects any -T there. Under -T both the environment lists and the current directory
// are left out. VESKLIB is read only when VESK5LIB is unset; the two are not merged.
void build_inc() {
    if (!tainting) {
        const char *list = getenv("VESK5LIB");
        inc_push_list(list ? list : getenv("VESKLIB"));
    }
    for (const char *dir : INSTALL_DIRECTORIES) {
        // Compares addresses, not text. This entry alone is replaced when the library has moved;
        // the other directories are added as written.
        if (dir == INSTALLED_LIBRARY) dir = own_library();
        inc_push(dir, strlen(dir));
    }
    if (!tainting) inc_push(".", 1);
}

// -S: the program file along PATH.
const char *find_on_path(const char *name) {
    const char *path = getenv("PATH");
    // A name with a slash is already a path, so PATH is not searched for it.
    if (!search_path || strchr(name, '/') || !path) return name;
    static SV *candidate = nullptr;
    if (!candidate) candidate = new_sv(0);
    SV *first_seen = nullptr;
    const char *p = path;
    for (;;) {
        sv_setpvn(candidate, "", 0);
        while (*p && *p != ':') {
            // A backslash before a colon makes the colon part of the directory: `/a\:b:/bin` is
            // searched as /a:b and /bin.
            if (p[0] == '\\' && p[1] == ':') ++p;
            else if (p[0] == '\\' && p[1] == '\\') sv_catpvn(candidate, p++, 1);
            sv_catpvn(candidate, p++, 1);
        }
        // An empty PATH entry gets no slash, so the bare name is looked up in the current
        // directory.
        if (SvCUR(candidate) && SvPVX(candidate)[SvCUR(candidate) - 1] != '/') sv_catpv(candidate, "/");
        sv_catpv(candidate, name);
        struct stat st;
        if (stat(SvPVX(candidate), &st) == 0) {
            // The file must be readable as well as executable, because the interpreter reads it
            // itself. The result is a copy, since `candidate` is a static buffer reused by later
            // calls.
            if (S_ISREG(st.st_mode) && access(SvPVX(candidate), R_OK | X_OK) == 0) return dup_string(SvPVX(candidate));
            // Remembered for the error message: a file that exists but cannot be run is more
            // useful to report than the bare name.
            if (!first_seen) first_seen = newSVpv(SvPVX(candidate), 0);
        }
        if (!*p) break;
        ++p;
    }
    croak("Can't execute %s", first_seen ? SvPVX(first_seen) : name);
}

void check_setid_script() {
    if (!ids_differ() || !program_stream) return;
    struct stat st;
    // Looks at the open stream and not the name, so the file checked is the one that will be read.
    if (fstat(fileno(program_stream), &st) != 0) return;
    // Matches when the effective user differs from the real one, owns the script, and the script
    // has its setuid bit: the sign that the kernel granted the ids because of the script. The
    // group test works the same way.
    bool setuid_script = effective_uid != real_uid && static_cast<uid_t>(effective_uid) == st.st_uid &&
                         (st.st_mode & S_ISUID);
    bool setgid_script = effective_gid != real_gid && static_cast<gid_t>(effective_gid) == st.st_gid &&
                         (st.st_mode & S_ISGID);
    if ((setuid_script || setgid_script) && !dump_after_compile)
        croak("YOU HAVEN'T DISABLED SET-ID SCRIPTS IN THE KERNEL YET!\n"
              "FIX YOUR KERNEL, PUT A C WRAPPER AROUND THIS SCRIPT, OR USE -u AND UNDUMP!\n");
}

// -P: the program goes through sed (keeping preprocessor lines, dropping
// other comment lines) and the C preprocessor, read back through a pipe.
void open_through_preprocessor(const char *name) {
    // Joins the flags as a word of its own, because include_switch leaves a space after what it
    // adds.
    sv_catpv(include_flags, "-I");
    sv_catpv(include_flags, "/langs/vesk-5.002/lib");
    SV *command = sv_2mortal(newSVpv("/bin/sed ", 0));
    if (extract_script) {
        sv_catpv(command, "-e '1,/^#/d\n'");
        extract_script = false;
    }
    sv_catpv(command,
             " -e '/^[^#]/b'  -e '/^#[ \t]*include[ \t]/b'  -e '/^#[ \t]*define[ \t]/b'  "
             "-e '/^#[ \t]*if[ \t]/b'  -e '/^#[ \t]*ifdef[ \t]/b'  -e '/^#[ \t]*ifndef[ \t]/b'  "
             "-e '/^#[ \t]*else/b'  -e '/^#[ \t]*elif[ \t]/b'  -e '/^#[ \t]*undef[ \t]/b'  "
             "-e '/^#[ \t]*endif/b'  -e 's/^[ \t]*#.*//'  ");
    append_shell_word(command, name);
    // freestanding: the platform compiler would otherwise put its predefined
    // header (with its comments) in front of the program
    sv_catpv(command, " | cc -E -ffreestanding -C ");
    sv_catsv(command, include_flags);
    sv_catpv(command, " -");
    program_stream = shell_popen(SvPVX(command), "r");
    if (!program_stream) croak("Can't open vesk script \"%s\": %s\n", name, strerror(errno));
    program_stream_close = shell_pclose;
}

void open_program(const char *name) {
    if (e_temp_stream) {
        FILE *stream = static_cast<FILE *>(e_temp_stream);
        // The flush brings out write errors, such as a full disk, before a shortened program is
        // run. The seek is also required by C when a stream switches from writing to reading.
        if (fflush(stream) != 0 || ferror(stream) || fseek(stream, 0, SEEK_SET) != 0)
            croak("Can't write to temp file for -e: %s", strerror(errno));
        program_stream = stream;
        // The stream now belongs to program_stream; clearing this leaves a single owner.
        e_temp_stream = nullptr;
        program_file_name = "-e";
        return;
    }
    program_file_name = name;
    if (use_preprocessor) {
        open_through_preprocessor(name);
        return;
    }
    if (strcmp(name, "-") == 0 || !*name) {
        forbid_when_setid("program input from stdin");
        program_stream = stdin;
        return;
    }
    program_stream = fopen(name, "r");
    if (!program_stream) croak("Can't open vesk script \"%s\": %s\n", name, strerror(errno));
}

}  // namespace

// Returns the index of the first argument meant for the program. For `vesk -w prog a` it stops at
// prog with i = 2 and returns 3, the index of "a". When no argument names the program, i is
// stepped back first so that i + 1 still points at the first unused one.
int parse_command_line(int argc, char **argv) {
    include_flags = new_sv(0);
    sv_setpvn(include_flags, "", 0);
    int i = 1;
    // A lone "-" fails the last test and ends the loop, so it is taken as the program name, which
    // open_program reads as stdin.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        char *letters = argv[i] + 1;
        if (*letters == '-') {
            ++i;  // "--"
            break;
        }
        // Letters can be bundled: in `-lne code`, 'l' and 'n' each hand back the next letter, and
        // 'e' takes the following argument and ends the bundle.
        while (letters && *letters) {
            switch (*letters) {
            case 'e':
                add_e_line(i + 1 < argc ? argv[++i] : nullptr);
                letters = nullptr;
                break;
            case 'I':
                i = include_switch(letters, i, argc, argv);
                letters = nullptr;
                break;
            case 'P':
                forbid_when_setid("-P");
                use_preprocessor = true;
                ++letters;
                break;
            case 'S':
                forbid_when_setid("-S");
                search_path = true;
                ++letters;
                break;
            case 'V':
                letters = config_switch(letters) ? nullptr : letters + 1;
                break;
            case 'x':
                extract_script = true;
                if (letters[1]) extract_dir = dup_string(letters + 1);
                letters = nullptr;
                break;
            case '0': case 'D': case 'F': case 'M': case 'T': case 'U': case 'a': case 'c':
            case 'd': case 'h': case 'i': case 'l': case 'm': case 'n': case 'p': case 's':
            case 'u': case 'v': case 'w':
                letters = parse_switch(letters);
                break;
            default:
                croak("Unrecognized switch: -%s", letters);
            }
        }
    }
    build_inc();
    const char *name;
    if (e_temp_stream) {
        name = "-e";
        --i;  // every remaining argument belongs to @ARGV
    } else if (program_file_name && strcmp(program_file_name, "/dev/null") == 0) {
        name = program_file_name;
        --i;
    } else if (i < argc) {
        name = find_on_path(argv[i]);
    } else {
        name = "-";
        --i;
    }
    open_program(name);
    // Has to follow open_program, which sets program_file_name and replaces it with "-e" for
    // command-line code.
    compiling_statement.st_file = gv_file_glob(program_file_name);
    check_setid_script();
    return i + 1;
}

// Discards input up to the first line that starts with "#!" and mentions vesk, then applies the
// switches on that line. It needs program_stream to be open already.
void skip_to_script_line() {
    forbid_when_setid("-x");
    char *line = nullptr;
    size_t capacity = 0;
    for (;;) {
        if (getline(&line, &capacity, program_stream) < 0) {
            free(line);
            croak("No Vesk script found in input\n");
        }
        if (line[0] == '#' && line[1] == '!' && strstr(line, "vesk")) break;
    }
    // The #! line has been consumed, so a newline is pushed back to stand in for it as an empty
    // line and keep the numbering right.
    ungetc('\n', program_stream);  // the #! line counts as line 1
    // The offset 6 skips "vesk -" and lands on the first letter. For "#!/usr/bin/vesk -w"
    // parse_switch gets 'w', then the newline, which returns null and ends the loop.
    if (char *at = strstr(line, "vesk -"))
        for (char *text = at + 6; text && *text;) text = parse_switch(text);
    // Uses plain free because getline allocated the buffer with malloc.
    free(line);
    // Done after the program is open, so a relative program name is resolved in the starting
    // directory, not in this one.
    if (extract_dir && chdir(extract_dir) != 0) croak("Can't chdir to %s", extract_dir);
}
