// The keyword table: every reserved word and built-in, what the lexer
// returns for it, and whether a user sub may override it.
#pragma once

#include "base/link.h"

// How the lexer treats a keyword.  The first classes share one action; the
// others name a word with an action of its own.
enum keyword_class : U8 {
    KC_UNARY,          // named unary operator
    KC_LISTOP,         // list operator expecting a term
    KC_LISTOP_DEREF,   // list operator expecting a reference or block
    KC_NOARG,          // operator without operands
    KC_PAREN_ONLY,     // operands only in parentheses
    KC_LOOPEXIT,       // last, next, redo, dump, goto
    KC_COMPARE,        // lt gt le ge
    KC_EQUALITY,       // eq ne cmp
    KC_SPECIAL,        // a word with its own action, told apart by keyword_id
};

// Words with their own action.
enum keyword_id : U8 {
    KW_NONE,
    KW_AND, KW_OR, KW_XOR, KW_NOT, KW_X,
    KW_IF, KW_UNLESS, KW_WHILE, KW_UNTIL, KW_ELSIF, KW_ELSE, KW_CONTINUE, KW_FOR,
    KW_MY, KW_OUR, KW_LOCAL, KW_DO, KW_EVAL, KW_RETURN, KW_REQUIRE, KW_PACKAGE, KW_USE, KW_NO,
    KW_SUB, KW_FORMAT, KW_BEGIN, KW_END, KW_AUTOLOAD, KW_DESTROY,
    KW_Q, KW_QQ, KW_QW, KW_QX, KW_M, KW_S, KW_TR, KW_Y,
    KW_LINE, KW_FILE, KW_PACKAGE_NAME, KW_END_DATA, KW_DATA, KW_CORE,
    KW_CHDIR, KW_STUDY, KW_WRITE, KW_UMASK,
    KW_DIE, KW_WARN, KW_DBMOPEN, KW_CHMOD, KW_OPEN,
    KW_PRINT, KW_PRINTF, KW_SORT, KW_GREP,
    KW_DELETE, KW_EXISTS,  // plain unary, named for the brace heuristics
};

struct keyword_entry {
    const char *word;
    U8 length;
    bool overridable;
    keyword_class kclass;
    keyword_id id;
    U16 op;  // op number, where the word has one
};

// 0 for a non-keyword, +n for a reserved word, -n for an overridable built-
// in; n - 1 indexes keyword_table.  Warns for the deprecated upper-case
// comparison words and for "elseif".
int keyword_lookup(const char *word, STRLEN length) VESK_LINK(keyword_lookup);
const keyword_entry &keyword_info(int code) VESK_LINK(keyword_info);
