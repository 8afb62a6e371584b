// Compiled patterns: the record the pattern compiler builds, the node
// program inside it and the accessors the matcher reads the nodes with.
//
// The program is one block of bytes.  A node is its kind byte, a signed
// 16-bit offset to the next node in sequence (0 = none) and its operand.
// Every node starts at an odd offset from the start of the record, so the
// 16-bit fields that follow the kind byte are 2-byte aligned; a pad byte
// RX_PAD fills the gap in front of a node that would start at an even one.
#pragma once

#include <cstring>

#include "base/link.h"

struct op_pattern;

enum rx_kind : U8 {
    RX_END = 0,            // end of program: success
    RX_LINE_START = 1,     // ^
    RX_MLINE_START = 2,    // ^ under m
    RX_STRING_START = 3,   // ^ under s, \A
    RX_LINE_END = 4,       // $
    RX_MLINE_END = 5,      // $ under m
    RX_STRING_END = 6,     // $ under s, \Z
    RX_ANY_BUT_NL = 7,     // .
    RX_ANY_CHAR = 8,       // . under s
    RX_CHAR_CLASS = 9,     // [...]: 32-byte bitmap, a set bit rejects
    RX_REPEAT_SIMPLE = 10, // {min,max} of a single-character node
    RX_REPEAT_GROUP = 11,  // {min,max} of anything else
    RX_ALT = 12,           // one alternative of a choice
    RX_RESERVED = 13,      // never emitted
    RX_LITERAL = 14,       // length byte, text, NUL
    RX_NOTHING = 15,       // empty: a join point
    RX_STAR_SIMPLE = 16,   // * of a single-character node
    RX_PLUS_SIMPLE = 17,   // + of a single-character node
    RX_WORD_CHAR = 18,     // \w
    RX_NONWORD_CHAR = 19,  // \W
    RX_WORD_EDGE = 20,     // \b
    RX_NOT_WORD_EDGE = 21, // \B
    RX_SPACE_CHAR = 22,    // \s
    RX_NONSPACE_CHAR = 23, // \S
    RX_DIGIT_CHAR = 24,    // \d
    RX_NONDIGIT_CHAR = 25, // \D
    RX_BACKREF = 26,       // \1 ...: group number
    RX_GROUP_OPEN = 27,    // ( : group number
    RX_GROUP_CLOSE = 28,   // ) : group number
    RX_MINIMAL = 29,       // the following repeat is non-greedy
    RX_SEARCH_START = 30,  // \G
    RX_LOOKAHEAD = 31,     // (?=...): body at the operand position
    RX_NEG_LOOKAHEAD = 32, // (?!...)
    RX_SUCCEED = 33,       // end of a lookahead body
    RX_REPEAT_TAIL = 34,   // end of a group-repeat body
    RX_LAST_KIND = RX_REPEAT_TAIL,
};

constexpr U8 RX_MAGIC = 156;         // first byte of every program
constexpr U8 RX_PAD = 127;           // alignment filler between nodes
constexpr U16 RX_UNLIMITED = 32767;  // repeat maximum meaning "no limit"
constexpr I32 RX_MAX_PROGRAM = 32766;  // 16-bit links must reach every node

// anchor_flags
enum : U8 {
    RXA_ANCHORED = 1,        // a match can only start at the search start (or after a newline)
    RXA_SKIP_RUNS = 2,       // try only the first position of a run of the start character
    RXA_LEADING_DOTSTAR = 4, // anchored because the pattern begins with .*
};

struct compiled_pattern {
    char **group_start;   // group_count + 1 entries (at least); entry 0 is the whole match
    char **group_end;
    SV *start_literal;    // text every match begins with, or null
    U8 *start_class;      // class-like first node every match begins with, or null
    SV *must_literal;     // longest literal every match contains, or null
    I32 must_offset;      // distance from match start to must_literal, -1 when not fixed
    I32 min_length;       // lower bound of a match's length
    I32 source_length;
    U32 group_count;
    U32 last_group;       // highest group closed in the last successful match
    char *source;         // NUL-terminated copy of the pattern text
    char *saved_subject;  // private copy of the last subject
    char *subject_begin;
    char *subject_end;
    U16 expensive;        // backtracking weight reached 10
    U8 anchor_flags;
    U8 folds_case;
    U8 program[];         // RX_MAGIC, then the first node at program + 1
};
static_assert(offsetof(compiled_pattern, program) % 2 == 0, "nodes must sit at odd offsets");

// ---------------------------------------------------------------- node access

// Kinds the compiler and the search hints treat alike, indexed by kind.
extern const U8 rx_kind_class[RX_LAST_KIND + 1] VESK_LINK(rx_kind_class);
// Name of a kind for listings ("LITERAL", ...).
extern const char *const rx_kind_name[RX_LAST_KIND + 1] VESK_LINK(rx_kind_name);

inline U8 rx_kind_of(const U8 *node) { return node[0]; }
inline U8 rx_class_of(const U8 *node) {
    return node[0] <= RX_LAST_KIND ? rx_kind_class[node[0]] : node[0];
}
inline I16 rx_next_offset(const U8 *node) {
    I16 offset;
    memcpy(&offset, node + 1, sizeof offset);
    return offset;
}
inline void rx_set_next_offset(U8 *node, I16 offset) { memcpy(node + 1, &offset, sizeof offset); }
// Where an operand-less node's successor in memory, or a container's
// contents, begin.
inline U8 *rx_operand(U8 *node) { return node + 4; }
inline const U8 *rx_operand(const U8 *node) { return node + 4; }
// Bytes from the operand position to the contained (or following) node.
inline int rx_operand_bytes(U8 kind) {
    if (kind == RX_REPEAT_SIMPLE || kind == RX_REPEAT_GROUP) return 4;
    if (kind == RX_BACKREF || kind == RX_GROUP_OPEN || kind == RX_GROUP_CLOSE) return 2;
    return 0;
}
// Group number of RX_BACKREF, RX_GROUP_OPEN, RX_GROUP_CLOSE.
inline U16 rx_group_arg(const U8 *node) {
    U16 n;
    memcpy(&n, node + 3, sizeof n);
    return n;
}
inline U16 rx_repeat_min(const U8 *node) {
    U16 n;
    memcpy(&n, node + 3, sizeof n);
    return n;
}
inline U16 rx_repeat_max(const U8 *node) {
    U16 n;
    memcpy(&n, node + 5, sizeof n);
    return n;
}
inline U8 *rx_repeat_body(U8 *node) { return node + 8; }
inline const U8 *rx_repeat_body(const U8 *node) { return node + 8; }
inline I32 rx_literal_length(const U8 *node) { return static_cast<I8>(node[3]); }
inline const char *rx_literal_text(const U8 *node) { return reinterpret_cast<const char *>(node + 4); }
// True when the class node does not accept byte c.
inline bool rx_class_rejects(const U8 *node, U8 c) { return node[3 + (c >> 3)] & (1u << (c & 7)); }

// Character classes shared by the compiler and the matcher (ASCII only).
inline bool rx_is_word(U8 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool rx_is_space(U8 c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool rx_is_digit(U8 c) { return c >= '0' && c <= '9'; }

// The node `next` leads to, or null when it has none.
U8 *rx_next_node(U8 *node) VESK_LINK(rx_next_node);

// ---------------------------------------------------------------- compile

// Compiles the bytes [text, text_end) with the modifier bits of `pm` (null:
// none) and stores the final bits, inline modifiers included, back into it.
// Errors are fatal; null is returned only when the text yields no program.
compiled_pattern *pattern_compile(const char *text, const char *text_end, op_pattern *pm)
    VESK_LINK(pattern_compile);
void pattern_free(compiled_pattern *rx) VESK_LINK(pattern_free);

// A listing of the program, one node per entry in memory order:
// "offset:KIND[operand]>target" (no ">target" when `next` is 0).  The text is
// allocated; release it with free_bytes.
char *pattern_dump(const compiled_pattern *rx) VESK_LINK(pattern_dump);

// Set once any pattern has been compiled case-blind; study then indexes
// both cases of every letter.
extern bool saw_fold_pattern VESK_LINK(saw_fold_pattern);
