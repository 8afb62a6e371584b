// Words: the keyword table and its lookup, identifier and variable-name
// scanning, and numeric literals.
#include "frontend/keywords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/construct.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "symbols/gv.h"
#include "values/sv.h"

// ---------------------------------------------------------------- table

namespace {

// Sorted by word.
const keyword_entry keyword_table[] = {
    {"AUTOLOAD", 8, false, KC_SPECIAL, KW_AUTOLOAD, OP_NULL},
    {"BEGIN", 5, false, KC_SPECIAL, KW_BEGIN, OP_NULL},
    {"CORE", 4, true, KC_SPECIAL, KW_CORE, OP_NULL},
    {"DESTROY", 7, false, KC_SPECIAL, KW_DESTROY, OP_NULL},
    {"END", 3, false, KC_SPECIAL, KW_END, OP_NULL},
    {"__DATA__", 8, false, KC_SPECIAL, KW_DATA, OP_NULL},
    {"__END__", 7, false, KC_SPECIAL, KW_END_DATA, OP_NULL},
    {"__FILE__", 8, true, KC_SPECIAL, KW_FILE, OP_NULL},
    {"__LINE__", 8, true, KC_SPECIAL, KW_LINE, OP_NULL},
    {"__PACKAGE__", 11, true, KC_SPECIAL, KW_PACKAGE_NAME, OP_NULL},
    {"abs", 3, true, KC_UNARY, KW_NONE, OP_ABS},
    {"accept", 6, true, KC_LISTOP, KW_NONE, OP_ACCEPT},
    {"alarm", 5, true, KC_UNARY, KW_NONE, OP_ALARM},
    {"and", 3, true, KC_SPECIAL, KW_AND, OP_NULL},
    {"atan2", 5, true, KC_LISTOP, KW_NONE, OP_ATAN2},
    {"bind", 4, true, KC_LISTOP, KW_NONE, OP_BIND},
    {"binmode", 7, true, KC_UNARY, KW_NONE, OP_BINMODE},
    {"bless", 5, true, KC_LISTOP, KW_NONE, OP_BLESS},
    {"caller", 6, true, KC_UNARY, KW_NONE, OP_CALLER},
    {"chdir", 5, true, KC_UNARY, KW_CHDIR, OP_CHDIR},
    {"chmod", 5, true, KC_LISTOP, KW_CHMOD, OP_CHMOD},
    {"chomp", 5, false, KC_UNARY, KW_NONE, OP_CHOMP},
    {"chop", 4, false, KC_UNARY, KW_NONE, OP_CHOP},
    {"chown", 5, true, KC_LISTOP, KW_NONE, OP_CHOWN},
    {"chr", 3, true, KC_UNARY, KW_NONE, OP_CHR},
    {"chroot", 6, true, KC_UNARY, KW_NONE, OP_CHROOT},
    {"close", 5, true, KC_UNARY, KW_NONE, OP_CLOSE},
    {"closedir", 8, true, KC_UNARY, KW_NONE, OP_CLOSEDIR},
    {"cmp", 3, true, KC_EQUALITY, KW_NONE, OP_SCMP},
    {"connect", 7, true, KC_LISTOP, KW_NONE, OP_CONNECT},
    {"continue", 8, true, KC_SPECIAL, KW_CONTINUE, OP_NULL},
    {"cos", 3, true, KC_UNARY, KW_NONE, OP_COS},
    {"crypt", 5, true, KC_LISTOP, KW_NONE, OP_CRYPT},
    {"dbmclose", 8, true, KC_UNARY, KW_NONE, OP_DBMCLOSE},
    {"dbmopen", 7, true, KC_LISTOP, KW_DBMOPEN, OP_DBMOPEN},
    {"defined", 7, false, KC_UNARY, KW_NONE, OP_DEFINED},
    {"delete", 6, false, KC_UNARY, KW_NONE, OP_DELETE},
    {"die", 3, true, KC_LISTOP, KW_DIE, OP_DIE},
    {"do", 2, false, KC_SPECIAL, KW_DO, OP_NULL},
    {"dump", 4, true, KC_LOOPEXIT, KW_NONE, OP_DUMP},
    {"each", 4, false, KC_UNARY, KW_NONE, OP_EACH},
    {"else", 4, false, KC_SPECIAL, KW_ELSE, OP_NULL},
    {"elsif", 5, false, KC_SPECIAL, KW_ELSIF, OP_NULL},
    {"endgrent", 8, true, KC_NOARG, KW_NONE, OP_EGRENT},
    {"endhostent", 10, true, KC_NOARG, KW_NONE, OP_EHOSTENT},
    {"endnetent", 9, true, KC_NOARG, KW_NONE, OP_ENETENT},
    {"endprotoent", 11, true, KC_NOARG, KW_NONE, OP_EPROTOENT},
    {"endpwent", 8, true, KC_NOARG, KW_NONE, OP_EPWENT},
    {"endservent", 10, true, KC_NOARG, KW_NONE, OP_ESERVENT},
    {"eof", 3, true, KC_UNARY, KW_NONE, OP_EOF},
    {"eq", 2, true, KC_EQUALITY, KW_NONE, OP_SEQ},
    {"eval", 4, false, KC_SPECIAL, KW_EVAL, OP_ENTEREVAL},
    {"exec", 4, true, KC_LISTOP_DEREF, KW_NONE, OP_EXEC},
    {"exists", 6, false, KC_UNARY, KW_NONE, OP_EXISTS},
    {"exit", 4, true, KC_UNARY, KW_NONE, OP_EXIT},
    {"exp", 3, true, KC_UNARY, KW_NONE, OP_EXP},
    {"fcntl", 5, true, KC_LISTOP, KW_NONE, OP_FCNTL},
    {"fileno", 6, true, KC_UNARY, KW_NONE, OP_FILENO},
    {"flock", 5, true, KC_LISTOP, KW_NONE, OP_FLOCK},
    {"for", 3, false, KC_SPECIAL, KW_FOR, OP_NULL},
    {"foreach", 7, false, KC_SPECIAL, KW_FOR, OP_NULL},
    {"fork", 4, true, KC_NOARG, KW_NONE, OP_FORK},
    {"format", 6, false, KC_SPECIAL, KW_FORMAT, OP_NULL},
    {"formline", 8, true, KC_LISTOP, KW_NONE, OP_FORMLINE},
    {"ge", 2, true, KC_COMPARE, KW_NONE, OP_SGE},
    {"getc", 4, true, KC_UNARY, KW_NONE, OP_GETC},
    {"getgrent", 8, true, KC_NOARG, KW_NONE, OP_GGRENT},
    {"getgrgid", 8, true, KC_PAREN_ONLY, KW_NONE, OP_GGRGID},
    {"getgrnam", 8, true, KC_PAREN_ONLY, KW_NONE, OP_GGRNAM},
    {"gethostbyaddr", 13, true, KC_LISTOP, KW_NONE, OP_GHBYADDR},
    {"gethostbyname", 13, true, KC_UNARY, KW_NONE, OP_GHBYNAME},
    {"gethostent", 10, true, KC_NOARG, KW_NONE, OP_GHOSTENT},
    {"getlogin", 8, true, KC_NOARG, KW_NONE, OP_GETLOGIN},
    {"getnetbyaddr", 12, true, KC_LISTOP, KW_NONE, OP_GNBYADDR},
    {"getnetbyname", 12, true, KC_UNARY, KW_NONE, OP_GNBYNAME},
    {"getnetent", 9, true, KC_NOARG, KW_NONE, OP_GNETENT},
    {"getpeername", 11, true, KC_UNARY, KW_NONE, OP_GETPEERNAME},
    {"getpgrp", 7, true, KC_UNARY, KW_NONE, OP_GETPGRP},
    {"getppid", 7, true, KC_NOARG, KW_NONE, OP_GETPPID},
    {"getpriority", 11, true, KC_LISTOP, KW_NONE, OP_GETPRIORITY},
    {"getprotobyname", 14, true, KC_UNARY, KW_NONE, OP_GPBYNAME},
    {"getprotobynumber", 16, true, KC_LISTOP, KW_NONE, OP_GPBYNUMBER},
    {"getprotoent", 11, true, KC_NOARG, KW_NONE, OP_GPROTOENT},
    {"getpwent", 8, true, KC_NOARG, KW_NONE, OP_GPWENT},
    {"getpwnam", 8, true, KC_PAREN_ONLY, KW_NONE, OP_GPWNAM},
    {"getpwuid", 8, true, KC_PAREN_ONLY, KW_NONE, OP_GPWUID},
    {"getservbyname", 13, true, KC_LISTOP, KW_NONE, OP_GSBYNAME},
    {"getservbyport", 13, true, KC_LISTOP, KW_NONE, OP_GSBYPORT},
    {"getservent", 10, true, KC_NOARG, KW_NONE, OP_GSERVENT},
    {"getsockname", 11, true, KC_UNARY, KW_NONE, OP_GETSOCKNAME},
    {"getsockopt", 10, true, KC_LISTOP, KW_NONE, OP_GSOCKOPT},
    {"glob", 4, true, KC_LISTOP, KW_NONE, OP_GLOB},
    {"gmtime", 6, true, KC_UNARY, KW_NONE, OP_GMTIME},
    {"goto", 4, false, KC_LOOPEXIT, KW_NONE, OP_GOTO},
    {"grep", 4, false, KC_LISTOP_DEREF, KW_GREP, OP_GREPSTART},
    {"gt", 2, true, KC_COMPARE, KW_NONE, OP_SGT},
    {"hex", 3, true, KC_UNARY, KW_NONE, OP_HEX},
    {"if", 2, false, KC_SPECIAL, KW_IF, OP_NULL},
    {"index", 5, true, KC_LISTOP, KW_NONE, OP_INDEX},
    {"int", 3, true, KC_UNARY, KW_NONE, OP_INT},
    {"ioctl", 5, true, KC_LISTOP, KW_NONE, OP_IOCTL},
    {"join", 4, true, KC_LISTOP, KW_NONE, OP_JOIN},
    {"keys", 4, false, KC_UNARY, KW_NONE, OP_KEYS},
    {"kill", 4, true, KC_LISTOP, KW_NONE, OP_KILL},
    {"last", 4, false, KC_LOOPEXIT, KW_NONE, OP_LAST},
    {"lc", 2, true, KC_UNARY, KW_NONE, OP_LC},
    {"lcfirst", 7, true, KC_UNARY, KW_NONE, OP_LCFIRST},
    {"le", 2, true, KC_COMPARE, KW_NONE, OP_SLE},
    {"length", 6, true, KC_UNARY, KW_NONE, OP_LENGTH},
    {"link", 4, true, KC_LISTOP, KW_NONE, OP_LINK},
    {"listen", 6, true, KC_LISTOP, KW_NONE, OP_LISTEN},
    {"local", 5, false, KC_SPECIAL, KW_LOCAL, OP_NULL},
    {"localtime", 9, true, KC_UNARY, KW_NONE, OP_LOCALTIME},
    {"log", 3, true, KC_UNARY, KW_NONE, OP_LOG},
    {"lstat", 5, true, KC_UNARY, KW_NONE, OP_LSTAT},
    {"lt", 2, true, KC_COMPARE, KW_NONE, OP_SLT},
    {"m", 1, false, KC_SPECIAL, KW_M, OP_MATCH},
    {"map", 3, false, KC_LISTOP_DEREF, KW_NONE, OP_MAPSTART},
    {"mkdir", 5, true, KC_LISTOP, KW_NONE, OP_MKDIR},
    {"msgctl", 6, true, KC_LISTOP, KW_NONE, OP_MSGCTL},
    {"msgget", 6, true, KC_LISTOP, KW_NONE, OP_MSGGET},
    {"msgrcv", 6, true, KC_LISTOP, KW_NONE, OP_MSGRCV},
    {"msgsnd", 6, true, KC_LISTOP, KW_NONE, OP_MSGSND},
    {"my", 2, false, KC_SPECIAL, KW_MY, OP_NULL},
    {"ne", 2, true, KC_EQUALITY, KW_NONE, OP_SNE},
    {"next", 4, false, KC_LOOPEXIT, KW_NONE, OP_NEXT},
    {"no", 2, false, KC_SPECIAL, KW_NO, OP_NULL},
    {"not", 3, true, KC_SPECIAL, KW_NOT, OP_NULL},
    {"oct", 3, true, KC_UNARY, KW_NONE, OP_OCT},
    {"open", 4, true, KC_LISTOP, KW_OPEN, OP_OPEN},
    {"opendir", 7, true, KC_LISTOP, KW_NONE, OP_OPEN_DIR},
    {"or", 2, true, KC_SPECIAL, KW_OR, OP_OR},
    {"ord", 3, true, KC_UNARY, KW_NONE, OP_ORD},
    {"our", 3, false, KC_SPECIAL, KW_OUR, OP_NULL},
    {"pack", 4, true, KC_LISTOP, KW_NONE, OP_PACK},
    {"package", 7, false, KC_SPECIAL, KW_PACKAGE, OP_NULL},
    {"pipe", 4, true, KC_LISTOP, KW_NONE, OP_PIPE_OP},
    {"pop", 3, false, KC_UNARY, KW_NONE, OP_POP},
    {"pos", 3, false, KC_UNARY, KW_NONE, OP_POS},
    {"print", 5, false, KC_LISTOP_DEREF, KW_PRINT, OP_PRINT},
    {"printf", 6, false, KC_LISTOP_DEREF, KW_PRINTF, OP_PRTF},
    {"prototype", 9, false, KC_UNARY, KW_NONE, OP_PROTOTYPE},
    {"push", 4, false, KC_LISTOP, KW_NONE, OP_PUSH},
    {"q", 1, false, KC_SPECIAL, KW_Q, OP_CONST},
    {"qq", 2, false, KC_SPECIAL, KW_QQ, OP_STRINGIFY},
    {"quotemeta", 9, true, KC_UNARY, KW_NONE, OP_QUOTEMETA},
    {"qw", 2, false, KC_SPECIAL, KW_QW, OP_SPLIT},
    {"qx", 2, false, KC_SPECIAL, KW_QX, OP_BACKTICK},
    {"rand", 4, true, KC_UNARY, KW_NONE, OP_RAND},
    {"read", 4, true, KC_LISTOP, KW_NONE, OP_READ},
    {"readdir", 7, true, KC_UNARY, KW_NONE, OP_READDIR},
    {"readline", 8, true, KC_UNARY, KW_NONE, OP_READLINE},
    {"readlink", 8, true, KC_UNARY, KW_NONE, OP_READLINK},
    {"readpipe", 8, true, KC_UNARY, KW_NONE, OP_BACKTICK},
    {"recv", 4, true, KC_LISTOP, KW_NONE, OP_RECV},
    {"redo", 4, false, KC_LOOPEXIT, KW_NONE, OP_REDO},
    {"ref", 3, true, KC_UNARY, KW_NONE, OP_REF},
    {"rename", 6, true, KC_LISTOP, KW_NONE, OP_RENAME},
    {"require", 7, true, KC_SPECIAL, KW_REQUIRE, OP_REQUIRE},
    {"reset", 5, true, KC_UNARY, KW_NONE, OP_RESET},
    {"return", 6, false, KC_SPECIAL, KW_RETURN, OP_RETURN},
    {"reverse", 7, true, KC_LISTOP, KW_NONE, OP_REVERSE},
    {"rewinddir", 9, true, KC_UNARY, KW_NONE, OP_REWINDDIR},
    {"rindex", 6, true, KC_LISTOP, KW_NONE, OP_RINDEX},
    {"rmdir", 5, true, KC_UNARY, KW_NONE, OP_RMDIR},
    {"s", 1, false, KC_SPECIAL, KW_S, OP_SUBST},
    {"scalar", 6, false, KC_UNARY, KW_NONE, OP_SCALAR},
    {"seek", 4, true, KC_LISTOP, KW_NONE, OP_SEEK},
    {"seekdir", 7, true, KC_LISTOP, KW_NONE, OP_SEEKDIR},
    {"select", 6, true, KC_LISTOP, KW_NONE, OP_SELECT},
    {"semctl", 6, true, KC_LISTOP, KW_NONE, OP_SEMCTL},
    {"semget", 6, true, KC_LISTOP, KW_NONE, OP_SEMGET},
    {"semop", 5, true, KC_LISTOP, KW_NONE, OP_SEMOP},
    {"send", 4, true, KC_LISTOP, KW_NONE, OP_SEND},
    {"setgrent", 8, true, KC_NOARG, KW_NONE, OP_SGRENT},
    {"sethostent", 10, true, KC_PAREN_ONLY, KW_NONE, OP_SHOSTENT},
    {"setnetent", 9, true, KC_PAREN_ONLY, KW_NONE, OP_SNETENT},
    {"setpgrp", 7, true, KC_LISTOP, KW_NONE, OP_SETPGRP},
    {"setpriority", 11, true, KC_LISTOP, KW_NONE, OP_SETPRIORITY},
    {"setprotoent", 11, true, KC_PAREN_ONLY, KW_NONE, OP_SPROTOENT},
    {"setpwent", 8, true, KC_NOARG, KW_NONE, OP_SPWENT},
    {"setservent", 10, true, KC_PAREN_ONLY, KW_NONE, OP_SSERVENT},
    {"setsockopt", 10, true, KC_LISTOP, KW_NONE, OP_SSOCKOPT},
    {"shift", 5, false, KC_UNARY, KW_NONE, OP_SHIFT},
    {"shmctl", 6, true, KC_LISTOP, KW_NONE, OP_SHMCTL},
    {"shmget", 6, true, KC_LISTOP, KW_NONE, OP_SHMGET},
    {"shmread", 7, true, KC_LISTOP, KW_NONE, OP_SHMREAD},
    {"shmwrite", 8, true, KC_LISTOP, KW_NONE, OP_SHMWRITE},
    {"shutdown", 8, true, KC_LISTOP, KW_NONE, OP_SHUTDOWN},
    {"sin", 3, true, KC_UNARY, KW_NONE, OP_SIN},
    {"sleep", 5, true, KC_UNARY, KW_NONE, OP_SLEEP},
    {"socket", 6, true, KC_LISTOP, KW_NONE, OP_SOCKET},
    {"socketpair", 10, true, KC_LISTOP, KW_NONE, OP_SOCKPAIR},
    {"sort", 4, false, KC_LISTOP_DEREF, KW_SORT, OP_SORT},
    {"splice", 6, false, KC_LISTOP, KW_NONE, OP_SPLICE},
    {"split", 5, false, KC_LISTOP, KW_NONE, OP_SPLIT},
    {"sprintf", 7, true, KC_LISTOP, KW_NONE, OP_SPRINTF},
    {"sqrt", 4, true, KC_UNARY, KW_NONE, OP_SQRT},
    {"srand", 5, true, KC_UNARY, KW_NONE, OP_SRAND},
    {"stat", 4, true, KC_UNARY, KW_NONE, OP_STAT},
    {"study", 5, false, KC_UNARY, KW_STUDY, OP_STUDY},
    {"sub", 3, false, KC_SPECIAL, KW_SUB, OP_NULL},
    {"substr", 6, true, KC_LISTOP, KW_NONE, OP_SUBSTR},
    {"symlink", 7, true, KC_LISTOP, KW_NONE, OP_SYMLINK},
    {"syscall", 7, true, KC_LISTOP, KW_NONE, OP_SYSCALL},
    {"sysopen", 7, true, KC_LISTOP, KW_NONE, OP_SYSOPEN},
    {"sysread", 7, true, KC_LISTOP, KW_NONE, OP_SYSREAD},
    {"system", 6, true, KC_LISTOP_DEREF, KW_NONE, OP_SYSTEM},
    {"syswrite", 8, true, KC_LISTOP, KW_NONE, OP_SYSWRITE},
    {"tell", 4, true, KC_UNARY, KW_NONE, OP_TELL},
    {"telldir", 7, true, KC_UNARY, KW_NONE, OP_TELLDIR},
    {"tie", 3, false, KC_LISTOP, KW_NONE, OP_TIE},
    {"tied", 4, false, KC_UNARY, KW_NONE, OP_TIED},
    {"time", 4, true, KC_NOARG, KW_NONE, OP_TIME},
    {"times", 5, true, KC_NOARG, KW_NONE, OP_TMS},
    {"tr", 2, false, KC_SPECIAL, KW_TR, OP_TRANS},
    {"truncate", 8, true, KC_LISTOP, KW_NONE, OP_TRUNCATE},
    {"uc", 2, true, KC_UNARY, KW_NONE, OP_UC},
    {"ucfirst", 7, true, KC_UNARY, KW_NONE, OP_UCFIRST},
    {"umask", 5, true, KC_UNARY, KW_UMASK, OP_UMASK},
    {"undef", 5, false, KC_UNARY, KW_NONE, OP_UNDEF},
    {"unless", 6, false, KC_SPECIAL, KW_UNLESS, OP_NULL},
    {"unlink", 6, true, KC_LISTOP, KW_NONE, OP_UNLINK},
    {"unpack", 6, true, KC_LISTOP, KW_NONE, OP_UNPACK},
    {"unshift", 7, false, KC_LISTOP, KW_NONE, OP_UNSHIFT},
    {"untie", 5, false, KC_UNARY, KW_NONE, OP_UNTIE},
    {"until", 5, false, KC_SPECIAL, KW_UNTIL, OP_NULL},
    {"use", 3, false, KC_SPECIAL, KW_USE, OP_NULL},
    {"utime", 5, true, KC_LISTOP, KW_NONE, OP_UTIME},
    {"values", 6, true, KC_UNARY, KW_NONE, OP_VALUES},
    {"vec", 3, true, KC_LISTOP, KW_NONE, OP_VEC},
    {"wait", 4, true, KC_NOARG, KW_NONE, OP_WAIT},
    {"waitpid", 7, true, KC_LISTOP, KW_NONE, OP_WAITPID},
    {"wantarray", 9, true, KC_NOARG, KW_NONE, OP_WANTARRAY},
    {"warn", 4, true, KC_LISTOP, KW_WARN, OP_WARN},
    {"while", 5, false, KC_SPECIAL, KW_WHILE, OP_NULL},
    {"write", 5, true, KC_UNARY, KW_WRITE, OP_ENTERWRITE},
    {"x", 1, true, KC_SPECIAL, KW_X, OP_REPEAT},
    {"xor", 3, true, KC_SPECIAL, KW_XOR, OP_XOR},
    {"y", 1, false, KC_SPECIAL, KW_Y, OP_TRANS},
};

// Entry numbers run from 0 to this count less one. first_char_index keeps them in I16 fields, so
// the table has to stay within that range.
constexpr int KEYWORD_COUNT = sizeof keyword_table / sizeof keyword_table[0];

// Entries by first character ("A" to "y"), as index ranges into the sorted
// table.
struct first_char_index {
    // Both ends of a range are inclusive, and -1 in both marks a character that begins no keyword.
    // `first` is set once per character and `last` is moved on each match, so an entry out of sort
    // order would stretch a range over words with other initials.
    I16 first[128];
    I16 last[128];
    first_char_index() {
        for (int c = 0; c < 128; c++)
            first[c] = last[c] = -1;
        for (int i = 0; i < KEYWORD_COUNT; i++) {
            int c = static_cast<unsigned char>(keyword_table[i].word[0]);
            if (first[c] < 0)
                first[c] = static_cast<I16>(i);
            last[c] = static_cast<I16>(i);
        }
    }
};

// Filled during static initialisation, so a lookup made from another static initialiser could run
// before the ranges are there.
const first_char_index by_first_char;

// Returns the table index of a word, or -1. The word needs no terminator, since `length` decides,
// but its first byte is read even when the length is 0. The bounds follow the table: 16 is the
// length of `getprotobynumber`, the longest entry, and `y` is the last initial. A longer keyword,
// or one starting with `z`, needs them raised.
int find_keyword(const char *word, STRLEN length) {
    int c = static_cast<unsigned char>(word[0]);
    if (length == 0 || length > 16 || c < 'A' || c > 'y' || by_first_char.first[c] < 0)
        return -1;
    for (int i = by_first_char.first[c]; i <= by_first_char.last[c]; i++) {
        const keyword_entry &k = keyword_table[i];
        if (k.length == length && std::memcmp(k.word, word, length) == 0)
            return i;
    }
    return -1;
}

// Packs an index and the overridable flag into one nonzero code, leaving 0 free to mean "no
// keyword". The index is shifted by one for that reason: AUTOLOAD, entry 0 and not overridable,
// gives 1, while `abs`, entry 10 and overridable, gives -11.
int code_of(int index) {
    return keyword_table[index].overridable ? -(index + 1) : index + 1;
}

}  // namespace

// Undoes code_of for either sign, so -11 and 11 both lead to entry 10. A code of 0 would index
// before the table, so callers test for it first.
const keyword_entry &keyword_info(int code) {
    return keyword_table[(code < 0 ? -code : code) - 1];
}

// Returns a positive code for a fixed keyword, a negative one for a keyword that an imported sub
// may replace, and 0 for any other word. lex_word is where the sign is acted on; callers that only
// ask whether the word is a keyword can test for nonzero.
int keyword_lookup(const char *word, STRLEN length) {
    int index = find_keyword(word, length);
    if (index >= 0)
        return code_of(index);
    // The upper-case spellings of the string comparisons, such as `EQ` or `LT`, are accepted as
    // the lower-case operators. Setting bit 0x20 lowers an ASCII letter, so `GE` becomes `ge`. The
    // pattern also lets through pairs such as `NT`, which then find no table entry and fall
    // through to the 0 at the end.
    if (length == 2 && std::strchr("ELNG", word[0]) && (word[1] == 'Q' || word[1] == 'T' || word[1] == 'E')) {
        char lower[3] = {static_cast<char>(word[0] | 0x20), static_cast<char>(word[1] | 0x20), 0};
        int alias = find_keyword(lower, 2);
        if (alias >= 0 && (keyword_table[alias].kclass == KC_COMPARE || keyword_table[alias].kclass == KC_EQUALITY)) {
            if (dowarn)
                warn("Use of %.*s is deprecated", static_cast<int>(length), word);
            return code_of(alias);
        }
    }
    // This warning does not depend on -w, and the word still comes back as no keyword, so it goes
    // on to be handled as an ordinary word.
    if (length == 6 && std::memcmp(word, "elseif", 6) == 0)
        warn("elseif should be elsif");
    return 0;
}

// ---------------------------------------------------------------- names

namespace {

// Appends one character to a word being scanned, within the word buffer.
inline void put_char(char *buf, STRLEN &n, char c, const char *what) {
    // The test comes before the store: the last index that passes is LEX_WORD_MAX - 3, which
    // leaves a place for the zero that callers put after the word. `n` is advanced here through
    // its reference, so callers must not count the character again.
    if (n + 1 >= LEX_WORD_MAX - 1)
        lex_word_too_long(what);
    buf[n++] = c;
}

// A separator counts only when a name goes on after it. Thus `Foo::Bar` and the older `Foo'Bar`
// are read as one name, but in `Foo::` or `Foo' ` the scan stops before the separator.
bool package_separator_at(const char *s, bool allow_package) {
    if (!allow_package)
        return false;
    if (s[0] == '\'' && is_word_start(s[1]))
        return true;
    return s[0] == ':' && s[1] == ':' && is_word_start(s[2]);
}

}  // namespace

// Copies a name into `buf` and returns the position just past it in the source. Both separators
// are stored as `::`, so the stored length can exceed the distance scanned: `a'b` is three
// characters in the source and four in `buf`. When no name starts at `s`, `buf` is empty, the
// length is 0 and `s` comes back unmoved.
char *lex_scan_name(char *s, char *buf, bool allow_package, STRLEN *len_out) {
    STRLEN n = 0;
    for (;;) {
        if (is_word_char(*s)) {
            put_char(buf, n, *s++, "Identifier");
        } else if (package_separator_at(s, allow_package)) {
            put_char(buf, n, ':', "Identifier");
            put_char(buf, n, ':', "Identifier");
            s += *s == '\'' ? 1 : 2;
        } else {
            break;
        }
    }
    buf[n] = '\0';
    if (len_out)
        *len_out = n;
    return s;
}

// Scans a variable's name from its sigil on and leaves it in `buf`. There are three outcomes: a
// filled `buf` with the position after the name; an empty `buf` with the position at a `$`, when
// the sigil applies to another variable as in `$$x`; and an empty `buf` with the position at `{`,
// when the braces hold an expression. A caller has to look at `buf` before using the position.
char *lex_scan_varname(char *s, char *buf, bool warn_unary) {
    STRLEN n = 0;
    if (!lex.bracket_depth)
        lex.interp_bracket_floor = 0;
    int sigil = *s++;
    if (is_space(*s)) {
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
    }
    // A name that starts with a digit consists of digits alone, so `$1st` gives the name `1` and
    // leaves `st` in the text.
    if (is_digit(*s)) {
        while (is_digit(*s))
            put_char(buf, n, *s++, "Identifier");
    } else {
        for (;;) {
            if (is_word_char(*s)) {
                put_char(buf, n, *s++, "Identifier");
            } else if (*s == '\'' && is_word_start(s[1])) {
                put_char(buf, n, ':', "Identifier");
                put_char(buf, n, ':', "Identifier");
                // Unlike in lex_scan_name, `::` is taken here even when no word follows, so
                // `$Foo::` keeps its trailing separator as part of the name. The single quote
                // still needs a word start after it, which lets a closing quote end the name in a
                // text like `'$x'`.
                s++;
            } else if (s[0] == ':' && s[1] == ':') {
                put_char(buf, n, ':', "Identifier");
                put_char(buf, n, ':', "Identifier");
                s += 2;
            } else {
                break;
            }
        }
    }
    buf[n] = '\0';
    // An ordinary name is complete at this point. Inside a quoted construct the mode is switched
    // so that the lexer next deals with what follows a name there.
    if (n) {
        if (lex_in_sub_lexer())
            lex.mode = LM_STR_AFTER_NAME;
        return s;
    }
    // `$$` followed by a word character, `$`, `{` or `::` is a dereference, not the variable named
    // `$`. In `$$x` this returns with `buf` empty and `s` at the second `$`; in `$$;` the test
    // fails and the code below stores `$` as the name.
    if (*s == '$' && s[1] && (is_word_char(s[1]) || std::strchr("${", s[1]) || (s[1] == ':' && s[2] == ':')))
        return s;
    char *bracket = nullptr;
    if (*s == '{') {
        bracket = s;
        s++;
    } else if (warn_unary) {
        lex_warn_unary_parens();
    }
    // The name is now a single character, usually punctuation. At the end of the text nothing is
    // read and `buf` stays empty.
    if (s < lex.lex_limit || *s)
        buf[0] = *s ? *s++ : '\0';
    buf[1] = '\0';
    // A caret with a letter or one of the listed signs names a control character, formed by
    // flipping bit 64. `^L` is 0x4C ^ 0x40 = 0x0C, a form feed, and `^?` is 0x3F ^ 0x40 = 0x7F.
    // The name stored is that one byte, not the two characters of the source.
    if (buf[0] == '^' && *s && ((*s >= 'A' && *s <= 'Z') || std::strchr("[\\]^_?", *s)))
        buf[0] = static_cast<char>(*s++ ^ 64);
    if (!bracket) {
        // In a string, a punctuation variable with no subscript after it ends the interpolated
        // item here. Inside brackets the item is still going on, so the mode is left alone.
        if (lex.mode == LM_STR_CODE && !lex.bracket_depth && !lex_subscript_or_class(s))
            lex.mode = LM_STR_ITEM_END;
        return s;
    }
    // A bracketed name: ${name}, @{name}, or an expression block.
    if (is_blank(buf[0])) {
        // `${ name }`: the character taken above was a blank, so reading starts again after the
        // brace and takes the first character that is not blank.
        s = bracket + 1;
        while (s < lex.lex_limit && is_blank(*s))
            s++;
        buf[0] = *s ? *s++ : '\0';
    }
    // The first character is already in `buf`, so the rest of the name is added from index 1.
    // Colons are taken without checking that they come in pairs.
    n = 1;
    if (is_word_start(buf[0])) {
        while (is_word_char(*s) || *s == ':')
            put_char(buf, n, *s++, "Identifier");
        buf[n] = '\0';
        while (s < lex.lex_limit && is_blank(*s))
            s++;
        // `${name[1]}` and `${name{key}}` mean an element of the named variable, the same as
        // without the outer braces. The opening brace has been consumed, so it is entered on the
        // bracket stack by hand, where its closing partner will find it. With a depth of 0 before,
        // the floor becomes 1, slot 0 is filled and the depth becomes 1. The stack is grown before
        // the store.
        if (*s == '[' || *s == '{') {
            if (dowarn && keyword_lookup(buf, n)) {
                const char *brackets = *s == '[' ? "[...]" : "{...}";
                warn("Ambiguous use of %c{%s%s} resolved to %c%s%s", sigil, buf, brackets, sigil, buf, brackets);
            }
            lex.interp_bracket_floor = lex.bracket_depth + 1;
            lex_grow_brackets();
            lex.bracket_stack[lex.bracket_depth++] = EXPECT_OPERATOR;
            return s;
        }
    }
    // The braces hold just a name, so `${name}` is the variable itself. Both braces are consumed
    // here and nothing goes on the bracket stack.
    if (*s == '}') {
        s++;
        if (lex.mode == LM_STR_CODE && !lex.bracket_depth)
            lex.mode = LM_STR_ITEM_END;
        // `$#{name}` arrives with `#` as its sigil. The change affects only the warnings below,
        // which then speak of the array as `@{name}`.
        if (sigil == '#')
            sigil = '@';
        // Under -w a name that is also a keyword or an existing sub is reported, since the braces
        // could have been meant as a block calling it. The lookup passes no create flag, and GvGP
        // is tested before GvCV reads through it.
        if (dowarn) {
            GV *gv = gv_fetch_name(buf, 0, SVt_CODE);
            if (keyword_lookup(buf, n) || (gv && GvGP(gv) && GvCV(gv)))
                warn("Ambiguous use of %c{%s} resolved to %c%s", sigil, buf, sigil, buf);
        }
        return s;
    }
    // Anything else in the braces, such as `${$ref}`, is an expression. The partial name is thrown
    // away and the position goes back to the brace, so that the block is read from its start.
    buf[0] = '\0';
    return bracket;
}

// ---------------------------------------------------------------- numbers

char *scan_num(char *s) {
    // Reads an unsigned numeric literal, leaves it as a constant op in yylval and returns the
    // position after it. The text must start with a digit or a point. The decimal branch builds
    // its text in lex.word_buf, so a word kept there is lost.
    SV *value;
    // A leading 0 means octal, or hexadecimal with `x`; `0.5` is kept out and goes to the decimal
    // branch. A lone `0` passes through here too and gives 0.
    if (s[0] == '0' && s[1] != '.') {
        U32 u = 0;
        // Bits per digit: each further digit shifts the sum left by this much. `017` gives (1 <<
        // 3) + 7 = 15 and `0x1f` gives (1 << 4) + 15 = 31.
        unsigned shift = 3;
        s++;
        if (*s == 'x' || *s == 'X') {
            shift = 4;
            s++;
        }
        for (;; s++) {
            int c = *s;
            unsigned digit;
            if (c == '_')
                continue;
            if (c >= '0' && c <= '7') {
                digit = c - '0';
            } else if (c == '8' || c == '9') {
                // `8` and `9` are wrong only in octal. yyerror is told, and the digit is still
                // added so that the scan takes in the whole number instead of stopping in the
                // middle.
                if (shift == 3)
                    yyerror("Illegal octal digit");
                digit = c - '0';
            } else if (shift == 4 && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (shift == 4 && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                break;
            }
            u = (u << shift) + digit;
        }
        // Values up to 0x7fffffff become integers and larger ones floating-point numbers, the same
        // limit as for decimal literals below. `0x80000000` is therefore stored as the number
        // 2147483648.
        value = u <= 0x7fffffffu ? newSViv(static_cast<IV>(u)) : newSVnv(static_cast<NV>(u));
    } else if (is_digit(*s) || *s == '.') {
        char *buf = lex.word_buf;
        STRLEN n = 0;
        // Points just past the latest underscore, so the distance to `s` is the length of the
        // digit group between them. `1_000_000` is silent and `1_00` warns under -w. The group
        // before the first underscore is not checked, and the last group is checked after the
        // loop.
        char *last_underscore = nullptr;
        bool is_float = false;
        while (is_digit(*s) || *s == '_') {
            if (*s == '_') {
                if (dowarn && last_underscore && s - last_underscore != 3)
                    warn("Misplaced _ in number");
                last_underscore = ++s;
            } else {
                put_char(buf, n, *s++, "Number");
            }
        }
        if (dowarn && last_underscore && s - last_underscore != 3)
            warn("Misplaced _ in number");
        // Two points are the range operator, so `1..5` ends the number at `1` and leaves `..5` in
        // the text.
        if (*s == '.' && s[1] != '.') {
            is_float = true;
            put_char(buf, n, *s++, "Number");
            while (is_digit(*s) || *s == '_') {
                // Underscores in the fraction are dropped without a check of the grouping.
                if (*s != '_')
                    put_char(buf, n, *s, "Number");
                s++;
            }
        }
        // An `e` belongs to the number only when a sign or digit follows it. In `1 x 3` or `1eq`
        // the letters are left for the next token.
        if ((*s == 'e' || *s == 'E') && s[1] && std::strchr("+-0123456789", s[1])) {
            is_float = true;
            put_char(buf, n, 'e', "Number");
            s++;
            if (*s == '+' || *s == '-')
                put_char(buf, n, *s++, "Number");
            while (is_digit(*s))
                put_char(buf, n, *s++, "Number");
        }
        buf[n] = '\0';
        NV nv = std::strtod(buf, nullptr);
        // A literal without point or exponent that fits 32 signed bits becomes an integer:
        // 2147483647 does, 2147483648 becomes floating-point, and so does `1.0`. The range is
        // tested before the cast because converting an out-of-range double to an integer is
        // undefined in C++.
        if (!is_float && nv >= -2147483648.0 && nv <= 2147483647.0 && static_cast<NV>(static_cast<I32>(nv)) == nv)
            value = newSViv(static_cast<IV>(static_cast<I32>(nv)));
        else
            value = newSVnv(nv);
    } else {
        croak("panic: scan_num");
    }
    yylval.opval = op_new_sv(OP_CONST, 0, value);
    return s;
}

// ---------------------------------------------------------------- words

namespace {

// Wraps a word as a string constant marked OPP_BAREWORD, which keeps it distinguishable from a
// quoted string after the lexer is done with it.
OP *word_const(const char *name) {
    OP *o = op_new_sv(OP_CONST, 0, newSVpv(name, 0));
    if (!*name)
        sv_setpvn(svop(o)->o_sv, "", 0);
    o->o_private |= OPP_BAREWORD;
    return o;
}

// Looks a sub's glob up without creating it, so merely meeting a word adds nothing to the symbol
// table. A glob without a body comes back as null, which is what lets has_sub read GvCV after a
// null test alone.
GV *sub_glob(const char *name) {
    GV *gv = gv_fetch_name(name, 0, SVt_CODE);
    return gv && GvGP(gv) ? gv : nullptr;
}

bool has_sub(GV *gv) { return gv && GvCV(gv); }

inline int word_op_token(char *s, int token) { return lex_operator_token(s, token); }
inline int word_term_token(char *s, int token) { return lex_term_token(s, token); }

// Delivers a named unary operator. Its start is noted in last_unary_pos, by which just_a_word
// later recognises a word standing directly after the operator, as the handle does in `close FH`.
// The token tells whether a parenthesis follows, with or without blanks between; lex_pos stays
// before those blanks.
int unary_token(char *s, int op_type) {
    yylval.ival = op_type;
    lex.expect = EXPECT_TERM;
    lex.lex_pos = s;
    lex.last_unary_pos = lex.tok_start;
    lex.last_listop_type = op_type;
    if (*s == '(')
        return T_NAMED_PAREN;
    s = lex_skip_blanks(s);
    return *s == '(' ? T_NAMED_PAREN : T_UNARY_NAMED;
}

// Delivers a list operator, with `expect` saying how the first operand is to be read. As in
// unary_token, the noted start and op type are what just_a_word goes by when it meets the next
// word.
int listop_token(char *s, int op_type, U8 expect) {
    yylval.ival = op_type;
    lex_lower_pending_line();
    lex.expect = expect;
    lex.lex_pos = s;
    lex.last_listop_pos = lex.tok_start;
    lex.last_listop_type = op_type;
    // Tokens already queued, such as the comparison sub's name after `sort`, come before the text
    // at `s`. A parenthesis found there would not directly follow the operator, so it is not
    // looked for.
    if (lex.queue_count)
        return T_LISTOP;
    if (*s == '(')
        return T_LISTOP_PAREN;
    s = lex_skip_blanks(s);
    return *s == '(' ? T_LISTOP_PAREN : T_LISTOP;
}

// Under -w: a numeric mode operand without its leading 0.
void warn_missing_octal_zero(char *s, const char *message) {
    if (!dowarn)
        return;
    // Looks past blanks and an opening parenthesis: `chmod 644` and `chmod(644` are reported,
    // `chmod 0644` and `chmod $mode` are not.
    char *d = s;
    while (d < lex.lex_limit && (is_space(*d) || *d == '('))
        d++;
    if (is_digit(*d) && *d != '0')
        lex_warn_syntax(message);
}

// The name of the sub being declared, created on first use.
SV *cur_sub_name_value() {
    if (!cur_sub_name)
        cur_sub_name = new_sv(0);
    return cur_sub_name;
}

// Puts a prototype constant in the queue so that it is delivered after the
// sub's name.
void queue_prototype(SV *text) {
    lex_value value;
    value.opval = op_new_sv(OP_CONST, 0, text);
    lex_insert_token(0, T_TERM, value);
}

// sub, format, and BEGIN/END/AUTOLOAD/DESTROY at a statement start.
int declaration(char *s, bool is_format) {
    // For the word `sub` or `format`, `s` stands after the keyword. For BEGIN and its like it
    // stands at the word itself, which is then read as the sub's name.
    lex.lex_pos = s;
    s = lex_skip_blanks(s);
    if (is_word_start(*s) || *s == '\'' || *s == ':') {
        lex.expect = EXPECT_BLOCK;
        char name[LEX_WORD_MAX];
        STRLEN len;
        // The name is scanned twice: here for cur_sub_name, without moving `s`, and by
        // lex_queue_word below for the token the grammar gets.
        lex_scan_name(s, name, true, &len);
        // One colon is enough to tell a qualified name, because lex_scan_name has turned `'` into
        // `::`. An unqualified name gets the current package in front, or `main` when none is set:
        // `foo` becomes `main::foo`.
        if (std::strchr(name, ':')) {
            sv_setpv(cur_sub_name_value(), name);
        } else {
            SV *full = cur_sub_name_value();
            if (cur_package_name && SvOK(cur_package_name))
                sv_setsv(full, cur_package_name);
            else
                sv_setpv(full, "main");
            sv_catpvn(full, "::", 2);
            sv_catpvn(full, name, len);
        }
        s = lex_queue_word(s, T_BAREWORD, false, true, true);
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
    } else {
        lex.expect = EXPECT_BLOCK_TERM;
        // A placeholder for "no name", tested again at the end. It cannot be mistaken for a real
        // name, as `?` is not a word character.
        sv_setpv(cur_sub_name_value(), "?");
    }
    if (is_format) {
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        // The body of a format starts after the `=`. The depth is noted as one more than the
        // current bracket depth.
        if (*s == '=')
            lex.format_depth = lex.bracket_depth + 1;
        return word_op_token(s, T_FORMAT);
    }
    if (*s == '(') {
        char *after = lex_scan_delimited(s);
        if (!after) {
            // croak leaves this function, so whatever the failed scan collected is freed and the
            // pointer cleared beforehand; otherwise later code would find the stale text.
            if (lex.quote_text)
                sv_free(lex.quote_text);
            lex.quote_text = nullptr;
            croak("Prototype not terminated");
        }
        SV *text = lex.quote_text;
        // The text is detached from the lexer before it goes into the constant, so lex.quote_text
        // no longer refers to a value that the op now uses.
        lex.quote_text = nullptr;
        queue_prototype(text);
        s = after;
    }
    lex.lex_pos = s;
    // An anonymous sub keeps the expectation set above, a block that ends a term, because it
    // stands inside an expression. A named one expects a plain block.
    if (SvPVX(cur_sub_name_value())[0] == '?') {
        sv_setpv(cur_sub_name_value(), "__ANON__");
        return T_ANONSUB;
    }
    lex.expect = EXPECT_BLOCK;
    return T_SUB;
}

// Turns a quote-like word into tokens, with `s` just after the word. Apart from `qw`, each form
// ends in lex_interp_start. Its token is fetched in a statement of its own, so that lex.lex_pos is
// read after that call has had its chance to move it.
int quote_construct(char *s, keyword_id id) {
    if (id == KW_M) {
        s = lex_scan_match(s);
        lex.lex_pos = s;
        int token = lex_interp_start();
        return word_term_token(lex.lex_pos, token);
    }
    if (id == KW_S || id == KW_TR || id == KW_Y) {
        s = id == KW_S ? lex_scan_substitution(s) : lex_scan_translit(s);
        lex.lex_pos = s;
        int token = lex_interp_start();
        return word_term_token(lex.lex_pos, token);
    }
    char *after = lex_scan_delimited(s);
    if (!after)
        lex_missing_terminator(nullptr);
    // `qw(a b)` is delivered as the call `split(" ", "a b")`. Pushed tokens come out last in,
    // first out, so they are pushed from the closing parenthesis back to the opening one, and the
    // operator itself is returned ahead of them all. Each token's value must be put in next_value
    // before its push.
    if (id == KW_QW) {
        SV *text = lex_unescape(lex.quote_text);
        lex.quote_text = nullptr;
        lex.expect = EXPECT_OPERATOR;
        lex.next_value.ival = 0;
        lex_push_token(')');
        lex.next_value.opval = op_new_sv(OP_CONST, 0, text);
        lex_push_token(T_TERM);
        lex.next_value.ival = 0;
        lex_push_token(',');
        lex.next_value.opval = op_new_sv(OP_CONST, 0, newSVpv(" ", 1));
        lex_push_token(T_TERM);
        lex.next_value.ival = 0;
        lex_push_token('(');
        yylval.ival = OP_SPLIT;
        lex_lower_pending_line();
        lex.lex_pos = after;
        lex.last_listop_pos = lex.tok_start;
        lex.last_listop_type = OP_SPLIT;
        return T_LISTOP_PAREN;
    }
    // The op type in yylval tells the three remaining forms apart: OP_STRINGIFY for `qq`,
    // OP_BACKTICK for `qx` and OP_CONST for `q`. It is set before lex_interp_start is called.
    if (id == KW_QQ) {
        // qq'...' still interpolates: the delimiter loses its meaning.
        if (SvIVX(lex.quote_text) == '\'')
            SvIVX(lex.quote_text) = 0;
        yylval.ival = OP_STRINGIFY;
    } else {
        yylval.ival = id == KW_QX ? OP_BACKTICK : OP_CONST;
    }
    lex.lex_pos = after;
    int token = lex_interp_start();
    return word_term_token(lex.lex_pos, token);
}

// Declared ahead of its definition because keyword_action falls back to it for keywords used as
// plain words.
int just_a_word(char *word_start, char *s, STRLEN len);

// `use Module VERSION LIST`: a number after the module name with more of the
// list after it (on the same line) is the version wanted; it is delivered
// after the name, marked, and followed by a comma, so the grammar reads one
// list and use_module takes the version off its front.
static char *queue_use_version(char *s) {
    char *t = s;
    while (is_blank(*t))
        t++;
    // At least one blank has to separate the name from the number.
    if (t == s || !is_digit(*t))
        return s;
    char *end = t;
    while (is_digit(*end) || *end == '.' || *end == '_')
        end++;
    char *next = end;
    while (is_blank(*next))
        next++;
    // A number that ends the list, or is followed directly by something other than a blank, is
    // left in the text. `use Foo 1.2;` and `use Foo 1 => 2;` thus return `s` unmoved and the
    // number is read as an ordinary list item, while `use Foo 1.2 qw(a);` goes on to take it as
    // the version.
    if (next == end || !*next || std::strchr(";},=)\n#", *next) || (next[0] == '-' && next[1] == '>'))
        return s;
    // scan_num leaves its result in yylval, which may hold the value of the token under way, so
    // that value is kept and put back.
    lex_value saved = yylval;
    end = scan_num(t);
    OP *version = yylval.opval;
    yylval = saved;
    version->o_private |= OPP_USE_VERSION;
    lex_value value;
    value.opval = version;
    // Each insertion at index 0 goes behind what is already queued. Version first and comma second
    // therefore come out as name, version, comma.
    lex_insert_token(0, T_TERM, value);
    value.ival = 0;
    lex_insert_token(0, ',', value);
    lex.resume_expect = EXPECT_TERM;
    return end;
}

// `use 5.002;`, `use v5.10;`: a version requirement, checked now.  One this
// version meets is an empty statement (the text after the version is
// returned); a later one ends the compilation as a failed BEGIN would.
char *version_requirement(char *s) {
    // Null means that no version stands here and the caller reads a module name instead. A `v`
    // counts only with a digit right after it, so a module whose name starts with `v` is not
    // caught.
    while (is_blank(*s))
        s++;
    bool v_string = s[0] == 'v' && is_digit(s[1]);
    if (!is_digit(*s) && !v_string)
        return nullptr;
    char *start = s;
    if (v_string)
        s++;
    int dots = 0;
    while (is_digit(*s) || *s == '.' || *s == '_')
        dots += *s++ == '.';
    std::string text(start, s);
    double wanted;
    // A leading `v` or a second point selects reading by components, each worth a thousandth of
    // the one before. This makes `v5.10` equal to 5 + 10/1000 = 5.01, whereas plain `5.10` has one
    // point and is the decimal number 5.1.
    if (v_string || dots > 1) {
        // v5.10.1 and 5.10.1 are 5.010001
        wanted = 0;
        double scale = 1;
        // Adding the bool skips the leading `v` when there is one. strtol stops at the next point
        // by itself, and the test of *part ends the loop on a trailing point.
        for (const char *part = text.c_str() + v_string; *part; scale /= 1000) {
            wanted += static_cast<double>(std::strtol(part, nullptr, 10)) * scale;
            part = std::strchr(part, '.');
            if (!part)
                break;
            part++;
        }
    } else {
        // The number is written back without underscores and trailing zeros for the message, so
        // `5.10_0` is shown as 5.1.
        text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
        wanted = std::atof(text.c_str());
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.15g", wanted);
        text = shown;
    }
    // The margin lets a wanted version pass when it exceeds version_string by less than about
    // 0.00001, so rounding in the binary fractions cannot refuse an equal version.
    if (std::atof(version_string) + 0.00000999 < wanted)
        croak("Vesk %s required--this is only version %s, stopped at %s line %ld.\nBEGIN failed--compilation aborted",
              text.c_str(), version_string, lex_current_file(), static_cast<long>(lex_current_line()));
    return s;
}

// Turns a keyword into its token. `word_start` is the first character of the word, `s` the
// position after it. Ordinary operators are settled by their class in the first switch; only
// KC_SPECIAL words reach the second, which goes by id. The sign of `code` has no effect here:
// whether an imported sub replaces the word must be decided before the call.
int keyword_action(char *word_start, char *s, STRLEN len, int code) {
    const keyword_entry &k = keyword_info(code);
    char *name = lex.word_buf;
    switch (k.kclass) {
    case KC_UNARY:
        switch (k.id) {
        case KW_CHDIR:
            gv_fetch_name("ENV", GVL_CREATE, SVt_HASH);
            break;
        case KW_STUDY:
            saw_study = true;
            break;
        case KW_WRITE:
            // The one-character name that `$^L` scans to in lex_scan_varname. It is entered here,
            // so the variable exists in a program that uses `write` without ever naming it.
            gv_fetch_name("\f", GVL_CREATE, SVt_STR);
            break;
        case KW_UMASK:
            warn_missing_octal_zero(s, "umask: argument is missing initial 0");
            break;
        default:
            break;
        }
        return unary_token(s, k.op);
    case KC_LISTOP:
        switch (k.id) {
        case KW_DIE:
        case KW_WARN:
            compile_hints |= HINTS_NEEDS_SCOPE;
            break;
        case KW_DBMOPEN:
            gv_fetch_name("AnyDBM_File::ISA", GVL_CREATE | GVL_MULTI, SVt_ARRAY);
            break;
        case KW_CHMOD:
            warn_missing_octal_zero(s, "chmod: mode argument is missing initial 0");
            break;
        case KW_OPEN: {
            lex.lex_pos = s;
            s = lex_skip_blanks(s);
            if (is_word_start(*s)) {
                char *d = s;
                while (is_word_char(*d))
                    d++;
                char *t = d;
                while (t < lex.lex_limit && is_space(*t))
                    t++;
                // `open FH || die` would apply `||` to the handle and not to the result of `open`.
                // A bare word followed by one of these operator characters is reported, whether or
                // not -w is given; a comma or semicolon is not among them.
                if (*t && std::strchr("|&*+-=!?:.", *t)) {
                    int n = static_cast<int>(d - s);
                    warn("Precedence problem: open %.*s should be open(%.*s)", n, s, n, s);
                }
            }
            break;
        }
        default:
            break;
        }
        return listop_token(s, k.op, EXPECT_TERM);
    case KC_LISTOP_DEREF:
        switch (k.id) {
        case KW_PRINT:
        case KW_PRINTF:
            lex_check_handle_comma(s, "filehandle");
            break;
        case KW_SORT:
            lex_check_handle_comma(s, "subroutine name");
            lex.lex_pos = s;
            s = lex_skip_blanks(s);
            // `sort` with nothing to sort is taken for an old use of the word as a name of the
            // program's own.
            if (*s == ';' || *s == ')')
                croak("sort is now a reserved word");
            lex.expect = EXPECT_TERM;
            // A comparison sub's name is queued here, and the filled queue makes listop_token
            // return T_LISTOP without looking for a parenthesis.
            s = lex_queue_word(s, T_BAREWORD, true, true, true);
            break;
        case KW_GREP:
            // After `grep(` a term is expected, otherwise a block may come first, as in `grep {
            // ... } @list`. Only a parenthesis directly after the word counts.
            return listop_token(s, k.op, *s == '(' ? EXPECT_TERM : EXPECT_DEREF);
        default:
            break;
        }
        return listop_token(s, k.op, EXPECT_DEREF);
    case KC_NOARG:
        yylval.ival = k.op;
        lex.expect = EXPECT_OPERATOR;
        lex.lex_pos = s;
        return T_NOARGOP;
    case KC_PAREN_ONLY:
        // T_NAMED_PAREN is returned without checking that a parenthesis follows; the grammar is
        // left to insist on it.
        yylval.ival = k.op;
        lex.expect = EXPECT_OPERATOR;
        lex.lex_pos = s;
        return T_NAMED_PAREN;
    case KC_LOOPEXIT:
        // A label after `next`, `last` and the like is queued, so it is delivered after the
        // T_LOOPEXIT token returned here.
        s = lex_queue_word(s, T_BAREWORD, true, false, false);
        yylval.ival = k.op;
        return word_op_token(s, T_LOOPEXIT);
    case KC_COMPARE:
        yylval.ival = k.op;
        return word_op_token(s, T_COMPARE);
    case KC_EQUALITY:
        yylval.ival = k.op;
        return word_op_token(s, T_EQUALITY);
    case KC_SPECIAL:
        break;
    }
    switch (k.id) {
    case KW_AND:
        return word_op_token(s, T_LOW_AND);
    case KW_OR:
    case KW_XOR:
        yylval.ival = k.op;
        return word_op_token(s, T_LOW_OR);
    case KW_NOT:
        return word_op_token(s, T_LOW_NOT);
    case KW_X:
        // `x` repeats only where an operator can stand, and the assignable form covers `x=` as
        // well. Where a term is expected it is an ordinary word, for instance a sub called `x`.
        if (lex.expect == EXPECT_OPERATOR)
            return lex_assignable_token(s, OP_REPEAT, T_MULTIPLY);
        lex_warn_unary_parens();
        return just_a_word(word_start, s, len);
    case KW_IF:
        // For the condition and loop words the token's value is the line of the word itself, taken
        // before the scan moves on to later lines.
        yylval.ival = lex_current_line();
        return word_op_token(s, T_IF);
    case KW_UNLESS:
        yylval.ival = lex_current_line();
        return word_op_token(s, T_UNLESS);
    case KW_WHILE:
        yylval.ival = lex_current_line();
        return word_op_token(s, T_WHILE);
    case KW_UNTIL:
        yylval.ival = lex_current_line();
        return word_op_token(s, T_UNTIL);
    case KW_ELSIF:
        yylval.ival = lex_current_line();
        return word_op_token(s, T_ELSIF);
    case KW_ELSE:
        lex.expect = EXPECT_BLOCK;
        lex.lex_pos = s;
        return T_ELSE;
    case KW_CONTINUE:
        lex.expect = EXPECT_BLOCK;
        lex.lex_pos = s;
        return T_CONTINUE;
    case KW_FOR: {
        yylval.ival = lex_current_line();
        // A loop at a statement start names its variable with `$` or
        // declares it with `my`; as a modifier any list may follow.
        if (lex.expect == EXPECT_STATEMENT) {
            char *t = s;
            while (t < lex.lex_limit && is_space(*t))
                t++;
            // `my` must end after two letters, so `for my $i` passes while `for myvar` is refused
            // like any other bare word.
            bool declares = t[0] == 'm' && t[1] == 'y' && !is_word_char(t[2]);
            if (is_word_start(*t) && !declares)
                croak("Missing $ on loop variable");
        }
        return word_op_token(s, T_FOR);
    }
    case KW_MY:
    case KW_OUR:
        // All three declarators share T_LOCAL_MY and differ in its value: 0 for `local`, 1 for
        // `my`, 2 for `our`. declaring_our is written for both `my` and `our`, so a `my` clears
        // what an earlier `our` left.
        declaring_my = true;
        lex.declaring_our = k.id == KW_OUR;
        yylval.ival = k.id == KW_OUR ? 2 : 1;
        return word_op_token(s, T_LOCAL_MY);
    case KW_LOCAL:
        yylval.ival = 0;
        return word_op_token(s, T_LOCAL_MY);
    case KW_DO:
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        if (*s == '{') {
            lex.expect = EXPECT_BLOCK_TERM;
            lex.lex_pos = s;
            return T_DO;
        }
        // A word after `do` is queued as the name of a sub to call. A single quote is kept from
        // lex_queue_word because it opens a file name, as in `do 'file'`, although elsewhere it
        // can separate package names.
        if (*s != '\'')
            s = lex_queue_word(s, T_BAREWORD, false, true, false);
        return word_op_token(s, T_DO);
    case KW_EVAL:
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        // `eval {` takes a block that forms a term, anything else an expression. This does by hand
        // what unary_token does, since that would expect a term in both cases.
        lex.expect = *s == '{' ? EXPECT_BLOCK_TERM : EXPECT_TERM;
        yylval.ival = k.op;
        lex.lex_pos = s;
        lex.last_unary_pos = lex.tok_start;
        return *s == '(' ? T_NAMED_PAREN : T_UNARY_NAMED;
    case KW_RETURN:
        yylval.ival = k.op;
        lex_lower_pending_line();
        return word_op_token(s, T_LISTOP);
    case KW_REQUIRE:
        // The buffer is emptied first, so that a word start in it after the call shows that
        // lex_queue_word read a module name. The package of that name is then created at once.
        name[0] = '\0';
        s = lex_queue_word(s, T_BAREWORD, true, true, false);
        if (is_word_start(name[0]))
            gv_stashpv(name, true);
        else if (*s == '<')
            yyerror("<> should be quotes");
        return unary_token(s, OP_REQUIRE);
    case KW_PACKAGE:
        s = lex_queue_word(s, T_BAREWORD, false, true, false);
        return word_op_token(s, T_PACKAGE);
    case KW_USE:
    case KW_NO:
        if (lex.expect != EXPECT_STATEMENT)
            yyerror(k.id == KW_USE ? "\"use\" not allowed in expression" : "\"no\" not allowed in expression");
        // A version alone makes the whole statement: once checked it is delivered as a bare `;`.
        // Only `use` is treated this way, not `no`.
        if (k.id == KW_USE)
            if (char *after = version_requirement(s))
                return word_op_token(after, ';');
        s = lex_queue_word(s, T_BAREWORD, false, true, false);
        // A version is looked for only when the module name alone is waiting in the queue, since
        // queue_use_version places its tokens right behind that name.
        if (lex.queue_count == 1)
            s = queue_use_version(s);
        yylval.ival = k.id == KW_USE ? 1 : 0;
        return word_op_token(s, T_USE);
    case KW_BEGIN:
    case KW_END:
    case KW_AUTOLOAD:
    case KW_DESTROY:
        // At a statement start these words declare a sub even without `sub` in front. Anywhere
        // else they are plain words, so a sub of that name can be called.
        if (lex.expect == EXPECT_STATEMENT)
            return declaration(word_start, false);
        return just_a_word(word_start, s, len);
    case KW_SUB:
        return declaration(s, false);
    case KW_FORMAT:
        return declaration(s, true);
    case KW_Q: case KW_QQ: case KW_QW: case KW_QX:
    case KW_M: case KW_S: case KW_TR: case KW_Y:
        return quote_construct(s, k.id);
    case KW_LINE: {
        char number[16];
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(lex_current_line()));
        yylval.opval = op_new_sv(OP_CONST, 0, newSVpv(number, 0));
        return word_term_token(s, T_TERM);
    }
    case KW_FILE:
        yylval.opval = op_new_sv(OP_CONST, 0, newSVpv(lex_current_file(), 0));
        return word_term_token(s, T_TERM);
    case KW_PACKAGE_NAME: {
        // the package being compiled (a string eval's too), as a constant;
        // undefined after `package;`
        const char *name = cur_package ? SvHV(cur_package)->name : nullptr;
        yylval.opval = op_new_sv(OP_CONST, 0, name ? newSVpv(name, 0) : newSVsv(&sv_undef));
        return word_term_token(s, T_TERM);
    }
    case KW_END_DATA:
    case KW_DATA: {
        // `__DATA__` hands the rest of the text over during an eval too, `__END__` only when
        // eval_mode is 0. Without a program stream there is nothing to hand over.
        if (program_stream && (eval_mode == 0 || k.id == KW_DATA))
            lex_hand_over_data(k.id == KW_DATA);
        lex.lex_pos = s;
        int token = ';';
        if (lex_end_of_input(&token))
            return token;
        return -1;
    }
    case KW_CORE:
        if (s[0] == ':' && s[1] == ':') {
            s += 2;
            STRLEN n;
            char *after = lex_scan_name(s, lex.word_buf, false, &n);
            int inner = keyword_lookup(lex.word_buf, n);
            // `CORE::name` gives the built-in even when a sub of that name was imported: the check
            // for imports sits in lex_word, which this call goes round. A name that is no keyword
            // is handled as a plain word, without the `CORE::` part.
            if (inner)
                return keyword_action(s, after, n, inner < 0 ? -inner : inner);
            return just_a_word(s, after, n);
        }
        return just_a_word(word_start, s, len);
    default:
        break;
    }
    return just_a_word(word_start, s, len);
}

// Decides what a word that is not acting as a keyword means: a label, a handle, a method, a sub
// call or a plain string. On entry lex.word_buf holds its first `len` characters and `s` stands
// after them. The tests run from the most specific context to the least, and the first that fits
// returns, so their order is part of the meaning.
int just_a_word(char *word_start, char *s, STRLEN len) {
    char *name = lex.word_buf;
    char last_char = 0;
    // The character touching the word on its left is used further down to recognise `-name` and a
    // stray `*`, `%` or `&`. The comparison with the buffer's start prevents a read before it.
    if (word_start != lex.prev_tok_start && word_start > SvPVX(line_buffer))
        last_char = word_start[-1];
    // lex_word scans only up to the first separator, so the rest of a qualified name is joined on
    // here. `rest` begins with the separator, already written as `::`, and the copy of more + 1
    // bytes takes its terminator along. The joined length is checked because each part was checked
    // only by itself.
    if (*s == '\'' || (s[0] == ':' && s[1] == ':')) {
        char rest[LEX_WORD_MAX];
        STRLEN more;
        s = lex_scan_name(s, rest, true, &more);
        if (!more)
            croak("Bad name after %s::", name);
        if (len + more >= LEX_WORD_MAX - 1)
            lex_word_too_long("Identifier");
        std::memcpy(name + len, rest, more + 1);
        len += more;
    }
    if (lex.expect == EXPECT_STATEMENT) {
        char *t = s;
        while (is_space(*t))
            t++;
        // A single colon after the first word of a statement makes it a label; two would belong to
        // a package name. The name is duplicated because word_buf is reused for the next word.
        if (*t == ':' && t[1] != ':') {
            yylval.pval = dup_string(name);
            masked_build_note_label(yylval.pval);
            lex_lower_pending_line();
            lex.lex_pos = t + 1;
            return T_LABEL;
        }
    } else if (lex.expect == EXPECT_OPERATOR) {
        // A word where an operator was due, at the very start of a line, points to a semicolon
        // forgotten on the line before. The line number is lowered by one for the warning and then
        // put back.
        if (word_start == lex.cur_line_start) {
            lex_set_current_line(lex_current_line() - 1);
            warn("Semicolon seems to be missing");
            lex_set_current_line(lex_current_line() + 1);
        } else {
            lex_no_operator("Bare word", s);
        }
    }
    GV *gv = sub_glob(name);
    lex_lower_pending_line();
    yylval.opval = word_const(name);

    // True when the token just before this word was the latest list or unary operator. Only then
    // can the word be that operator's handle or, for `sort`, its comparison sub.
    bool after_operator = lex.prev_tok_start && lex.prev_tok_start < word_start &&
                          ((lex.last_listop_pos && lex.prev_tok_start == lex.last_listop_pos) ||
                           (lex.last_unary_pos && lex.prev_tok_start == lex.last_unary_pos));
    if (after_operator && (lex.expect == EXPECT_DEREF ||
                           (op_operand(lex.last_listop_type, 0) & OPA_CLASS_MASK) == OPA_FILEHANDLE)) {
        // Noted before blanks are skipped, since the blank matters: `print foo(1)` calls foo,
        // while in `print foo (1)` the word is a handle unless a sub foo exists.
        bool immediate_paren = *s == '(';
        lex.lex_pos = s;
        s = lex_skip_blanks(s);
        if (is_word_start(*s) || *s == '$') {
            int token = lex_indirect_method(s, gv);
            if (token)
                return token;
        }
        if ((lex.last_listop_type == OP_SORT || (!immediate_paren && !has_sub(gv))) &&
            lex.last_listop_type != OP_MAPSTART && lex.last_listop_type != OP_GREPSTART) {
            // After a list operator the handle is followed by the list, so a term comes next, as
            // in `print FH $x`. After a unary one, as in `close FH`, the operand is complete and
            // an operator comes next. The jump passes over the strict check, so handle names are
            // not refused by it.
            bool direct = lex.last_listop_pos && lex.last_listop_pos == lex.prev_tok_start;
            lex.expect = direct ? EXPECT_TERM : EXPECT_OPERATOR;
            goto bareword;
        }
    }
    lex.expect = EXPECT_OPERATOR;
    lex.lex_pos = s;
    s = lex_skip_blanks(s);
    lex.lex_pos = s;
    // Any word before a parenthesis is a call, whether or not the sub is defined yet. The word is
    // queued and `&` returned ahead of it, so the grammar sees the same as for `&foo(...)`.
    if (*s == '(') {
        lex.next_value.opval = yylval.opval;
        lex_push_token(T_BAREWORD);
        yylval.ival = 0;
        return '&';
    }
    // `method $object` or `method { ... }` with no sub of that name is taken as an indirect method
    // call. A defined sub is excluded, as its arguments can start in the same way.
    if ((*s == '$' || *s == '{') && !has_sub(gv)) {
        lex.last_listop_pos = lex.tok_start;
        lex.last_listop_type = OP_METHOD;
        lex.expect = EXPECT_BLOCK;
        return T_INDIR_METHOD;
    }
    if (is_word_start(*s) || *s == '$') {
        int token = lex_indirect_method(s, gv);
        if (token)
            return token;
    }
    if (has_sub(gv)) {
        CV *cv = GvCV(gv);
        if (last_char == '-')
            warn("Ambiguous use of -%s resolved as -&%s()", name, name);
        // The string constant made above is not needed for a known sub. It is destroyed before the
        // pointer to it is overwritten with the op that refers to the sub.
        op_destroy(yylval.opval);
        yylval.opval = deref_cv(0, op_new_gv(OP_GV, 0, gv));
        lex.last_listop_pos = lex.tok_start;
        lex.last_listop_type = OP_ENTERSUB;
        // The prototype is kept as the string value of the CV itself. An empty one means no
        // arguments, so an operator follows: with `sub PI ()`, `PI + 1` is an addition. Exactly
        // `$` makes a unary operator, and a leading `&` lets a block stand for an anonymous sub.
        // Any other prototype, or none, goes on to the list call below.
        if (SvPOK(cv)) {
            STRLEN plen = SvCUR(cv);
            const char *proto = SvPVX(cv);
            if (!plen) {
                lex_lower_pending_line();
                lex.expect = EXPECT_OPERATOR;
                return T_SUB_NOARGS;
            }
            if (plen == 1 && proto[0] == '$') {
                lex.expect = EXPECT_TERM;
                return T_SUB_UNARY;
            }
            if (proto[0] == '&' && *s == '{') {
                sv_setpv(cur_sub_name_value(), "__ANON__");
                lex.expect = EXPECT_BLOCK;
                return T_SUB_BLOCKARG;
            }
        }
        lex.next_value.opval = yylval.opval;
        lex.expect = EXPECT_TERM;
        lex_push_token(T_BAREWORD);
        return T_NOAMP_CALL;
    }
    // Exempt are a word after `-`, a class name before `->`, and words while the latest operator
    // is `accept`, `pipe` or `socketpair`, which take handles. The word is still delivered and
    // scanning goes on; the raised error count records the failure, so further errors can be
    // reported in the same run.
    if ((compile_hints & HINTS_STRICT_SUBS) && last_char != '-' && !(s[0] == '-' && s[1] == '>') &&
        lex.last_listop_type != OP_ACCEPT && lex.last_listop_type != OP_PIPE_OP &&
        lex.last_listop_type != OP_SOCKPAIR) {
        warn("Bareword \"%s\" not allowed while \"strict subs\" in use", name);
        syntax_errors++;
    }
bareword:
    if (dowarn && last_char != '-') {
        // Only a name made wholly of lower-case letters is reported: `foo` is, `Foo` and `foo2`
        // are not.
        const char *d = name;
        while (*d >= 'a' && *d <= 'z')
            d++;
        if (!*d)
            warn("Unquoted string \"%s\" may clash with future reserved word", name);
    }
    // The test for a nonzero last_char is needed because strchr also finds the terminating zero of
    // its string.
    if (last_char && std::strchr("*%&", last_char)) {
        warn("Operator or semicolon missing before %c%s", last_char, name);
        warn("Ambiguous use of %c resolved as operator %c", last_char, last_char);
    }
    if (lex.lex_pos < s)
        lex.lex_pos = s;
    return T_BAREWORD;
}

}  // namespace

// Entry point for a word at `s`. A leading `::`, or a `::` after any word but `CORE`, makes it a
// package name, so no keyword is looked up. What remains is tried as a quoted word before `=>`, as
// `say`, as an overridden built-in and as a keyword, in that order, and otherwise goes to
// just_a_word.
int lex_word(char *s) {
    char *word_start = s;
    STRLEN len = 0;
    lex.word_buf[0] = '\0';
    if (s[0] == ':' && s[1] == ':')
        return just_a_word(word_start, s, 0);
    s = lex_scan_name(s, lex.word_buf, false, &len);
    if (s[0] == ':' && s[1] == ':' && std::strcmp(lex.word_buf, "CORE") != 0)
        return just_a_word(word_start, s, len);
    int code = keyword_lookup(lex.word_buf, len);
    char *d = s;
    while (d < lex.lex_limit && is_space(*d))
        d++;
    // A word before `=>` is a string even if it is a keyword, so `print => 1` prints nothing. This
    // has to come before every use of `code`.
    if (d[0] == '=' && d[1] == '>') {
        lex_lower_pending_line();
        if (dowarn && (code || has_sub(sub_glob(lex.word_buf))))
            warn("Ambiguous use of %s => resolved to \"%s\" =>", lex.word_buf, lex.word_buf);
        yylval.opval = word_const(lex.word_buf);
        return word_term_token(s, T_BAREWORD);
    }
    if (!code && (compile_hints & HINTS_FEATURE_SAY) && len == 3 && std::memcmp(lex.word_buf, "say", 3) == 0) {
        // under the feature `say` is print ending its output with a newline
        int token = keyword_action(word_start, s, len, keyword_lookup("print", 5));
        // Only a list operator token carries the op type in yylval.ival, so the change of op is
        // limited to those two tokens.
        if (token == T_LISTOP || token == T_LISTOP_PAREN)
            yylval.ival = SAY;
        return token;
    }
    // A negative code marks a built-in that may be replaced, but only by a sub imported into the
    // glob; one merely defined in the package does not count. Where an operator is expected the
    // built-in meaning stands, so `cmp` between two values is the comparison even if a sub `cmp`
    // was imported.
    if (code < 0) {
        GV *gv = nullptr;
        if (lex.expect != EXPECT_OPERATOR && !(s[0] == ':' && s[1] == ':') &&
            (gv = sub_glob(lex.word_buf)) && (GvFLAGS(gv) & GVf_IMP_CODE) && GvCV(gv))
            return just_a_word(word_start, s, len);
        code = -code;
    }
    if (!code)
        return just_a_word(word_start, s, len);
    return keyword_action(word_start, s, len, code);
}
