// The pattern compiler: pattern text to a node program plus search hints.
//
// The same recursive-descent parser runs twice.  The first run only counts
// the bytes the program needs (the emit position is the dummy sink); the
// second writes the nodes into a record allocated to exactly that size.
// Counting checks the limit as it goes, so an oversized or absurdly nested
// pattern stops with "regexp too big" long before the recursion gets deep.
#include "regex/regcomp.h"

#include <cstdio>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "regex/fbm.h"
#include "values/sv.h"

// Latched to true when a pattern folds case, whether the flag comes from the operator or from an
// inline "(?i)". Nothing in this file resets it.
bool saw_fold_pattern = false;

// Indexed by node kind, in the same order as rx_kind_name, so a new kind needs an entry at the
// same position in both tables. Kinds that share a value are handled as one class: entries 1, 2
// and 3 all hold 1, which lets one test against RX_LINE_START cover the three start anchors.
const U8 rx_kind_class[RX_LAST_KIND + 1] = {
    0, 1, 1, 1, 4, 4, 4, 7, 7, 9, 10, 10, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 1, 12, 12, 0, 34,
};

const char *const rx_kind_name[RX_LAST_KIND + 1] = {
    "END", "LINE_START", "MLINE_START", "STRING_START", "LINE_END", "MLINE_END",
    "STRING_END", "ANY_BUT_NL", "ANY_CHAR", "CHAR_CLASS", "REPEAT_SIMPLE",
    "REPEAT_GROUP", "ALT", "RESERVED", "LITERAL", "NOTHING", "STAR_SIMPLE",
    "PLUS_SIMPLE", "WORD_CHAR", "NONWORD_CHAR", "WORD_EDGE", "NOT_WORD_EDGE",
    "SPACE_CHAR", "NONSPACE_CHAR", "DIGIT_CHAR", "NONDIGIT_CHAR", "BACKREF",
    "GROUP_OPEN", "GROUP_CLOSE", "MINIMAL", "SEARCH_START", "LOOKAHEAD",
    "NEG_LOOKAHEAD", "SUCCEED", "REPEAT_TAIL",
};

namespace {

// What a parsing level reports about the text it consumed.
enum : int {
    PIECE_WIDTH = 1,           // always consumes at least one character
    PIECE_SINGLE = 2,          // one character (or an assertion) a simple repeat can loop over
    PIECE_OPTIONAL_START = 4,  // begins with something that can match empty
    PIECE_RETRY = 8,           // produced no node: parse again at the new position
};

// Weight beyond which the exact figure no longer matters; keeps the
// doubling for nested group repeats from overflowing.
constexpr I32 WEIGHT_CAP = 1 << 24;
// Offset of a candidate literal whose distance from the match start is not
// fixed; far enough below zero that no pattern's literal text reaches 0.
constexpr I32 OFFSET_UNKNOWN = -(1 << 30);

// ---------------------------------------------------------------- state

const char *rx_parse;  // next character of the pattern text
// One past the last character. The text is not assumed to end in NUL, so a peek has to be bounded
// by this pointer.
const char *rx_end;
U8 *rx_emit;           // next byte to write, or rx_dummy while sizing
// End of the allocated program in the emit pass, null while sizing. reserve_bytes measures against
// it.
U8 *rx_emit_limit;
// Base for node offsets, whose parity decides the padding. Null while sizing, where rx_size plays
// that part.
U8 *rx_program;
// Bytes counted by the size pass. It is kept through the emit pass, where it fixes the emit limit
// and later the size of the buffers in derive_hints.
I32 rx_size;
// Number the next capturing group will get. It starts at 1 and is reset before each pass, so both
// passes give a group the same number.
I32 rx_next_group;
// Rough matching cost, built up by add_weight and by group repeats. Both passes add to it, so it
// is cleared between them. "(a*)*" gives 4 for the star, then 2 * 4 + 4 = 12 for the group, and
// anything above 9 marks the pattern expensive.
I32 rx_weight;
I32 rx_max_backref;    // highest group number a back reference names
I32 rx_pending;        // least bytes the closing nodes of the open groups will take
bool rx_saw_backref;
// Modifiers in force. They are not reset between the passes, so the emit pass starts with what the
// size pass ended with: in "ab(?i)" the "ab" is folded too. A late "(?x)" likewise drops white
// space that was counted earlier, which is one way the emit pass comes out shorter.
U16 rx_flags;
char *rx_source;       // NUL-terminated copy of the text, for messages
U8 rx_dummy_sink[8];  // where the size pass "writes"
U8 *const rx_dummy = rx_dummy_sink;

// The emit position itself tells the passes apart. It never moves while sizing, because the
// writers count and return before they advance it.
bool sizing() { return rx_emit == rx_dummy; }

// The whole compiler state, kept across a warning: a warning hook may run
// code that compiles patterns of its own.
struct compiler_state {
    const char *parse, *end;
    U8 *emit, *emit_limit, *program;
    I32 size, next_group, weight, max_backref, pending;
    bool saw_backref;
    U16 flags;
    char *source;

    // The initialiser is positional, so its order must match the member order above. A new piece
    // of compiler state has to be added to the members, here and in restore().
    static compiler_state current() {
        return {rx_parse, rx_end, rx_emit, rx_emit_limit, rx_program, rx_size, rx_next_group, rx_weight,
                rx_max_backref, rx_pending, rx_saw_backref, rx_flags, rx_source};
    }
    void restore() const {
        rx_parse = parse;
        rx_end = end;
        rx_emit = emit;
        rx_emit_limit = emit_limit;
        rx_program = program;
        rx_size = size;
        rx_next_group = next_group;
        rx_weight = weight;
        rx_max_backref = max_backref;
        rx_pending = pending;
        rx_saw_backref = saw_backref;
        rx_flags = flags;
        rx_source = source;
    }
};

// Quotes at most 127 bytes of the pattern. It reads rx_source, so that copy has to stay alive for
// as long as parsing can fail.
[[noreturn]] void rx_fail(const char *message) { croak("/%.127s/: %s", rx_source, message); }

// Compares against the cap minus the amount before adding, so the sum cannot pass WEIGHT_CAP.
void add_weight(I32 amount) { rx_weight = rx_weight > WEIGHT_CAP - amount ? WEIGHT_CAP : rx_weight + amount; }

// ---------------------------------------------------------------- writers

// Counting includes what the groups still open are sure to add, so that
// deep nesting fails as soon as the program cannot fit, which also keeps
// the parser's recursion shallow.
void count_bytes(I32 n) {
    rx_size += n;
    // Each nested "(" costs ten bytes at once, the open node and its RX_ALT with a pad each, and
    // five more are held in rx_pending for its close node. The limit is therefore charged 15 bytes
    // per level on the way down, before any group has closed.
    if (rx_size + rx_pending > RX_MAX_PROGRAM) rx_fail("regexp too big");
}

// Least size of the nodes that close a group of this kind: its end node,
// and for a lookahead the node in front and the join after it.
I32 closing_bytes(int paren) {
    // A capture ends in a five-byte argument node and "(?:" in a three-byte node. A lookahead
    // takes 3 for RX_SUCCEED, 4 for the inserted node and 3 for the join, which makes 10. Pads are
    // left out, so these are lower bounds.
    switch (paren) {
    case 0: return 0;
    case 1: return 5;
    case ':': return 3;
    default: return 10;
    }
}

// The emit pass may only be shorter than the count; never write past it.
void reserve_bytes(ptrdiff_t n) {
    if (rx_emit_limit - rx_emit < n) rx_fail("regexp out of space");
}

// Starts a node of `bytes` bytes at the next odd offset.
U8 *start_node(U8 kind, I32 bytes) {
    if (sizing()) {
        // The magic byte is counted first, so rx_size equals the offset the next byte will have.
        // At 1 a node fits without a pad; a three-byte node then ends at 4, and the next one needs
        // a pad there to start at 5.
        count_bytes((rx_size & 1) ? bytes : bytes + 1);
        return rx_dummy;
    }
    // The same parity rule as in the size pass, taken from the real position. The two must agree,
    // or the emitted program would not fit the counted size.
    const bool pad = ((rx_emit - rx_program) & 1) == 0;
    reserve_bytes(pad ? bytes + 1 : bytes);
    if (pad) *rx_emit++ = RX_PAD;
    U8 *node = rx_emit;
    node[0] = kind;
    // A zero offset means "no successor yet", which is where rx_link_tail stops walking and
    // attaches its target.
    rx_set_next_offset(node, 0);
    rx_emit += bytes;
    return node;
}

// Three bytes are the kind and a 16-bit relative offset to the next node.
U8 *rx_emit_node(U8 kind) { return start_node(kind, 3); }

// The argument takes the two bytes after the three-byte header. It is copied with memcpy because
// that address need not be aligned for a U16. While sizing there is no node to write to.
U8 *rx_emit_arg_node(U8 kind, U16 arg) {
    U8 *node = start_node(kind, 5);
    if (node != rx_dummy) memcpy(node + 3, &arg, sizeof arg);
    return node;
}

// For bytes that are not nodes: the magic byte, and the length, text and terminator of a literal.
// No pad is added, so a literal's bytes follow its header directly.
void rx_emit_byte(U8 byte) {
    if (sizing()) {
        count_bytes(1);
        return;
    }
    reserve_bytes(1);
    *rx_emit++ = byte;
}

// Puts a node of `kind` in front of the code already emitted from `before`.
void rx_insert_node(U8 kind, U8 *before) {
    // The repeat kinds take a three-byte header, two 16-bit counts and a pad, 8 in all; the others
    // a header and a pad, 4. Both gaps are even, so the shifted nodes stay at odd offsets.
    const I32 gap = (kind == RX_REPEAT_SIMPLE || kind == RX_REPEAT_GROUP) ? 8 : 4;
    if (sizing()) {
        count_bytes(gap);
        return;
    }
    reserve_bytes(gap);
    // Links are relative, so those inside the moved code stay right. A link from earlier code to
    // `before` now reaches the inserted node. Pointers the caller holds into the moved part become
    // stale; `before` itself now names the new node.
    memmove(before + gap, before, static_cast<size_t>(rx_emit - before));
    rx_emit += gap;
    // Clears the next offset, so the new node starts without a successor and can be linked
    // straight away. Repeat counts read as zero until parse_piece stores them.
    memset(before, 0, static_cast<size_t>(gap));
    before[0] = kind;
    before[gap - 1] = RX_PAD;
}

// Follows the chain to its last node and points that at the target. The distance is stored in a
// signed 16-bit field, so RX_MAX_PROGRAM must never allow a link longer than 32767 bytes.
void rx_link_tail(U8 *chain, U8 *target) {
    if (chain == rx_dummy || target == rx_dummy) return;
    U8 *scan = chain;
    while (U8 *next = rx_next_node(scan)) scan = next;
    rx_set_next_offset(scan, static_cast<I16>(target - scan));
}

// An RX_ALT uses its own link for the next alternative, so the pieces inside it need a separate
// link to the closing node. Nodes of other classes are passed over, which lets the caller offer
// every node of a chain.
void rx_link_branch_tail(U8 *node, U8 *target) {
    if (node == rx_dummy || rx_class_of(node) != RX_ALT) return;
    rx_link_tail(rx_operand(node), target);
}

// ---------------------------------------------------------------- scanning

// Comments "(?#...)" always, and under x white space and "#" comments.
const char *skip_ignorable(const char *p) {
    // Loops because one ignorable stretch may follow another, such as white space, then a comment,
    // then more white space.
    for (;;) {
        if (rx_end - p >= 3 && p[0] == '(' && p[1] == '?' && p[2] == '#') {
            p += 3;
            while (p < rx_end && *p != ')') ++p;
            if (p < rx_end) ++p;
            continue;
        }
        // Looks at the flags on each call, so a "(?x)" met in the size pass affects the scanning
        // from that point on.
        if ((rx_flags & PM_FREE_SPACING) && p < rx_end) {
            if (rx_is_space(static_cast<U8>(*p))) {
                ++p;
                continue;
            }
            if (*p == '#') {
                while (p < rx_end && *p != '\n') ++p;
                if (p < rx_end) ++p;
                continue;
            }
        }
        return p;
    }
}

// Consumes one character and the ignorable text after it.
void rx_skip() { rx_parse = skip_ignorable(rx_parse + 1); }

bool is_digit_at(const char *p) { return p < rx_end && rx_is_digit(static_cast<U8>(*p)); }

// A decimal number, saturating well above every limit it is checked against.
I32 read_number(const char *&p) {
    I32 n = 0;
    while (is_digit_at(p)) {
        // The largest value still multiplied is 100000000, giving at most 1000000009, which fits
        // an I32. Later digits are consumed but leave the number alone, so the caller still ends
        // up after the last digit.
        n = n > 100000000 ? n : n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// "{" digits ["," digits] "}"
bool valid_count_at(const char *p) {
    if (p >= rx_end || *p != '{') return false;
    const char *q = p + 1;
    // A minimum is required. "a{3,}" is a quantifier, while "a{,3}" fails here and its brace is
    // read as ordinary text.
    if (!is_digit_at(q)) return false;
    while (is_digit_at(q)) ++q;
    if (q < rx_end && *q == ',') {
        ++q;
        while (is_digit_at(q)) ++q;
    }
    return q < rx_end && *q == '}';
}

// A true result for "{" also guarantees the digits and the closing brace, so parse_piece can read
// the counts without testing for the end of the text again.
bool quantifier_at(const char *p) {
    return p < rx_end && (*p == '*' || *p == '+' || *p == '?' || valid_count_at(p));
}

// \n with n of more than one digit names a group only once it has been opened.
bool names_backref(I32 n) { return n <= 9 || n < rx_next_group; }

// Keeps the hex and octal scans from reading beyond rx_end when the pattern stops inside an
// escape.
I32 clamp_length(I32 wanted, const char *p) {
    const ptrdiff_t left = rx_end - p;
    return left < wanted ? static_cast<I32>(left) : wanted;
}

// Raises a lower-case letter to upper case and flips bit 64: "a" becomes 65, then 1. With no
// character left the result is 64 and p stays where it is.
U8 control_char(const char *&p) {
    if (p >= rx_end) return 64;
    const U8 c = static_cast<U8>(*p++);
    return static_cast<U8>(((c >= 'a' && c <= 'z') ? c - 32 : c) ^ 64);
}

// Takes at most two digits and moves p by the number the scan reports, so a following character
// that is not a digit stays in the pattern.
U8 hex_escape(const char *&p) {
    I32 used = 0;
    const U8 c = static_cast<U8>(scan_hexadecimal(p, clamp_length(2, p), &used));
    p += used;
    return c;
}

// Octal digits starting at p; a lone 8 or 9 stands for itself.
U8 octal_escape(const char *&p) {
    I32 used = 0;
    // Three octal digits can reach 511, and the cast keeps the low eight bits: "\400" is 256 and
    // becomes 0.
    U8 c = static_cast<U8>(scan_octal(p, clamp_length(3, p), &used));
    if (used == 0) {
        c = static_cast<U8>(*p);
        used = 1;
    }
    p += used;
    return c;
}

// The character of a simple escape (the letter after the backslash), or -1.
int simple_escape(char letter) {
    // "b" is left out because it depends on context: parse_class reads it as character 8,
    // parse_atom as a word edge.
    switch (letter) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'f': return '\f';
    case 'e': return 27;
    case 'a': return 7;
    default: return -1;
    }
}

// Modifiers are only ever switched on, and no group restores the earlier flags, so a modifier
// given inside a group stays in force after it closes.
void apply_modifier(char letter) {
    switch (letter) {
    case 'i':
        rx_flags |= PM_NOCASE;
        saw_fold_pattern = true;
        break;
    case 'o': rx_flags |= PM_COMPILE_ONCE; break;
    case 'g': rx_flags |= PM_ALL_MATCHES; break;
    case 'm': rx_flags |= PM_LINE_ANCHORS; break;
    case 's': rx_flags |= PM_DOT_ANY; break;
    case 'x': rx_flags |= PM_FREE_SPACING; break;
    }
}

// Must list the same letters as apply_modifier. A letter accepted here but not handled there would
// be consumed without effect.
bool is_modifier(char c) {
    return c == 'i' || c == 'o' || c == 'g' || c == 'm' || c == 's' || c == 'x';
}

// ---------------------------------------------------------------- parser

U8 *parse_alternation(int paren, int *flagp);

// Bitmap helpers: a plain class starts all-rejecting and clears the bits of
// its members; a negated one starts all-accepting and sets them.
struct class_bits {
    U8 bits[32];
    bool negated;
    bool fold;
    // A set bit means "rejected" in both kinds of class, so one test serves the matcher. "A" is
    // 65, which is bit 1 of byte 8: a plain class clears that bit and a negated one sets it.
    void set(unsigned c) {
        const U8 bit = static_cast<U8>(1u << (c & 7));
        if (negated)
            bits[c >> 3] |= bit;
        else
            bits[c >> 3] &= static_cast<U8>(~bit);
    }
    // Folding adds the lower-case partner of an upper-case member but not the reverse. This fits
    // parse_literal, which also stores lower case under the i modifier.
    void add(unsigned c) {
        set(c);
        if (fold && c >= 'A' && c <= 'Z') set(c + 32);
    }
    template <class Pred>
    void add_where(Pred in_set) {
        for (unsigned c = 0; c < 256; ++c)
            if (in_set(static_cast<U8>(c))) add(c);
    }
    // \w \W \s \S \d \D; false for any other letter.
    bool add_escape_set(char letter) {
        switch (letter) {
        case 'w': add_where([](U8 c) { return rx_is_word(c); }); return true;
        case 'W': add_where([](U8 c) { return !rx_is_word(c); }); return true;
        case 's': add_where([](U8 c) { return rx_is_space(c); }); return true;
        case 'S': add_where([](U8 c) { return !rx_is_space(c); }); return true;
        case 'd': add_where([](U8 c) { return rx_is_digit(c); }); return true;
        case 'D': add_where([](U8 c) { return !rx_is_digit(c); }); return true;
        default: return false;
        }
    }
};

// After "[": members up to "]".  Kept out of line: its bitmap would
// otherwise enlarge every frame of the recursive descent.
__attribute__((noinline)) U8 *parse_class() {
    // The header goes out before the members are read and the 32 bitmap bytes after them. Nothing
    // else may be emitted in between, since the bitmap has to follow its header directly.
    U8 *ret = rx_emit_node(RX_CHAR_CLASS);
    class_bits cls;
    cls.negated = false;
    cls.fold = (rx_flags & PM_NOCASE) != 0;
    // Works on a local pointer and stores it back at the end. White space inside the brackets is a
    // member even under x, because skip_ignorable is not called in the loop.
    const char *p = rx_parse;
    if (p < rx_end && *p == '^') {
        cls.negated = true;
        add_weight(1);
        ++p;
    }
    memset(cls.bits, cls.negated ? 0x00 : 0xFF, sizeof cls.bits);
    bool first = true;   // "]" first is a member
    bool in_range = false;
    unsigned range_start = 0;
    while (p < rx_end && (first || *p != ']')) {
        first = false;
        unsigned c = static_cast<U8>(*p++);
        if (c == '\\') {
            // Leaves p at the end of the text, so the check after the loop reports the missing
            // bracket.
            if (p >= rx_end) break;
            const char letter = *p++;
            // With "[a-\d]" the "a" has already been added as a possible range start. Adding the
            // "-" and dropping the pending range gives "a", "-" and the digits.
            if (cls.add_escape_set(letter)) {
                // A set cannot end a range: its start and the "-" are members.
                if (in_range) cls.add('-');
                in_range = false;
                continue;
            }
            const int simple = simple_escape(letter);
            if (simple >= 0)
                c = static_cast<unsigned>(simple);
            else if (letter == 'b')
                c = 8;
            else if (letter == 'x')
                c = hex_escape(p);
            else if (letter == 'c')
                c = control_char(p);
            else if (rx_is_digit(static_cast<U8>(letter))) {
                // Steps back so that octal_escape sees the first digit as well.
                --p;
                c = octal_escape(p);
            } else
                c = static_cast<U8>(letter);
        }
        // Here c is the upper end of a range. The `continue` skips the range test below, so an end
        // cannot start another range: "[a-c-e]" holds a to c, "-" and "e".
        if (in_range) {
            if (c < range_start) rx_fail("invalid [] range in regexp");
            for (unsigned x = range_start; x <= c; ++x) cls.add(x);
            in_range = false;
            continue;
        }
        cls.add(c);
        // A "-" just before the closing bracket starts no range, so "[a-]" holds "a" and "-".
        if (rx_end - p >= 2 && p[0] == '-' && p[1] != ']') {
            ++p;
            in_range = true;
            range_start = c;
        }
    }
    if (p >= rx_end) rx_fail("unmatched [] in regexp");
    if (sizing()) {
        count_bytes(sizeof cls.bits);
    } else {
        reserve_bytes(sizeof cls.bits);
        memcpy(rx_emit, cls.bits, sizeof cls.bits);
        rx_emit += sizeof cls.bits;
    }
    // p is at the closing bracket; rx_skip steps over it and over the ignorable text behind it.
    rx_parse = p;
    rx_skip();
    return ret;
}

// A run of literal characters, at most 127, that stops before a character
// under a quantifier so that the quantifier applies to that one alone.
__attribute__((noinline)) U8 *parse_literal(int *flagp) {
    U8 *ret = rx_emit_node(RX_LITERAL);
    rx_emit_byte(0);  // length, written below
    const bool fold = (rx_flags & PM_NOCASE) != 0;
    I32 len = 0;
    const char *p = rx_parse;
    while (p < rx_end && len < 127) {
        // Remembers where this character starts, escapes included, so that a quantified one can be
        // handed back whole.
        const char *oldp = p;
        U8 c;
        switch (*p) {
        case '^': case '$': case '.': case '[': case '(': case ')': case '|':
            goto done;
        case '\\': {
            if (p + 1 >= rx_end) rx_fail("trailing \\ in regexp");
            const char letter = p[1];
            // strchr also finds the terminating NUL of its list, so the second test keeps an
            // escaped NUL character from counting as one of these letters.
            if (strchr("ABDGSWZbdsw", letter) && letter) goto done;
            const int simple = simple_escape(letter);
            if (simple >= 0) {
                c = static_cast<U8>(simple);
                p += 2;
            } else if (letter == 'x') {
                p += 2;
                c = hex_escape(p);
            } else if (letter == 'c') {
                p += 2;
                c = control_char(p);
            } else if (rx_is_digit(static_cast<U8>(letter))) {
                const char *q = p + 1;
                // A back reference ends the literal and is left for parse_atom. Both places must
                // use the same names_backref test, or the two would pass the same text back and
                // forth without consuming it. "\0" is taken as octal in any case.
                if (letter != '0' && names_backref(read_number(q))) goto done;
                ++p;
                c = octal_escape(p);
            } else {
                c = static_cast<U8>(letter);
                p += 2;
            }
            break;
        }
        default:
            c = static_cast<U8>(*p++);
            break;
        }
        // Under the i modifier the stored text is lower case.
        if (fold && c >= 'A' && c <= 'Z') c = static_cast<U8>(c + 32);
        // Ignorable text is skipped before looking for a quantifier, so under x the "+" in "a +"
        // still applies to the "a".
        p = skip_ignorable(p);
        if (quantifier_at(p)) {
            // Nothing has been emitted for this character yet, so going back is enough: "abc*"
            // yields the literal "ab", and the next piece starts at "c*". When the character comes
            // first it is emitted alone and the quantifier applies to that node.
            if (len > 0) {
                p = oldp;
                break;
            }
            rx_emit_byte(c);
            ++len;
            break;
        }
        rx_emit_byte(c);
        ++len;
    }
done:
    rx_parse = p;
    // Fills in the placeholder emitted after the header. The limit of 127 characters keeps the
    // length well inside one byte.
    if (ret != rx_dummy) ret[3] = static_cast<U8>(len);
    rx_emit_byte(0);
    *flagp = len == 1 ? PIECE_WIDTH | PIECE_SINGLE : len > 1 ? PIECE_WIDTH : 0;
    return ret;
}

// After "(": a capturing group, or one of the "(?" forms.
U8 *parse_group(int *flagp) {
    // Without a "?" this is a capture, passed on as paren 1. The "(?:", "(?=" and "(?!" forms pass
    // their own character, from which parse_alternation picks the closing nodes.
    if (rx_parse >= rx_end || *rx_parse != '?') return parse_alternation(1, flagp);
    ++rx_parse;
    if (rx_parse >= rx_end) croak("Sequence (?...) not recognized");
    const char kind = *rx_parse;
    switch (kind) {
    case '#':
        while (rx_parse < rx_end && *rx_parse != ')') ++rx_parse;
        if (rx_parse >= rx_end) croak("Sequence (?#... not terminated");
        rx_skip();
        *flagp = PIECE_RETRY;
        return nullptr;
    case ':': case '=': case '!':
        ++rx_parse;
        return parse_alternation(kind, flagp);
    case '$': case '@':
        croak("Sequence (?%c...) not implemented", kind);
    default:
        while (rx_parse < rx_end && is_modifier(*rx_parse)) apply_modifier(*rx_parse++);
        if (rx_parse >= rx_end) croak("Sequence (?...) not recognized");
        if (*rx_parse != ')') croak("Sequence (?%c...) not recognized", *rx_parse);
        // The modifiers took effect as they were read and leave no node behind. The null result
        // with PIECE_RETRY tells parse_atom to go on with whatever follows.
        rx_skip();
        *flagp = PIECE_RETRY;
        return nullptr;
    }
}

// ^ and $ follow m (line anchors) first, then s (string anchors).
U8 anchor_kind(U8 plain, U8 line, U8 string) {
    return (rx_flags & PM_LINE_ANCHORS) ? line : (rx_flags & PM_DOT_ANY) ? string : plain;
}

U8 *simple_atom(U8 kind, int flags, int *flagp) {
    *flagp = flags;
    return rx_emit_node(kind);
}

// Chooses by the first character and returns a single node. Constructs that emit nothing, such as
// "(?i)", are consumed in the loop, so the next atom becomes part of the same piece. A null result
// with PIECE_RETRY means such a construct was the last thing in its branch.
U8 *parse_atom(int *flagp) {
    *flagp = 0;
    bool retried = false;  // a construct before this one produced no node
    for (;;) {
        // parse_branch does not call in at an end, "|" or ")", so this is reached normally only
        // after a construct without a node, as at the end of "a(?i)".
        if (rx_parse >= rx_end || *rx_parse == '|' || *rx_parse == ')') {
            if (retried) {
                *flagp = PIECE_RETRY;
                return nullptr;
            }
            croak("internal urp in regexp at /%.*s/", static_cast<int>(rx_end - rx_parse), rx_parse);
        }
        switch (*rx_parse) {
        case '^':
            rx_skip();
            // Reports no PIECE_SINGLE, so a quantifier after "^" takes the group form of repeat,
            // unlike one after "\A".
            return simple_atom(anchor_kind(RX_LINE_START, RX_MLINE_START, RX_STRING_START), 0, flagp);
        case '$':
            rx_skip();
            return simple_atom(anchor_kind(RX_LINE_END, RX_MLINE_END, RX_STRING_END), 0, flagp);
        case '.':
            rx_skip();
            add_weight(1);
            return simple_atom((rx_flags & PM_DOT_ANY) ? RX_ANY_CHAR : RX_ANY_BUT_NL,
                               PIECE_WIDTH | PIECE_SINGLE, flagp);
        case '[':
            ++rx_parse;
            *flagp = PIECE_WIDTH | PIECE_SINGLE;
            return parse_class();
        case '(': {
            rx_skip();
            int group_flags = 0;
            U8 *ret = parse_group(&group_flags);
            if (!ret) {
                if (!(group_flags & PIECE_RETRY)) return nullptr;
                retried = true;
                continue;
            }
            *flagp = group_flags & (PIECE_WIDTH | PIECE_OPTIONAL_START);
            return ret;
        }
        // A quantifier behind an atom is consumed by parse_piece, so one seen here has nothing to
        // repeat.
        case '*': case '+': case '?':
            rx_fail("?+* follows nothing in regexp");
        case '#':
            if (rx_flags & PM_FREE_SPACING) {
                // Only reachable where no token skipping ran; the comment
                // hides nothing but itself.
                while (rx_parse < rx_end && *rx_parse != '\n') ++rx_parse;
                rx_parse = skip_ignorable(rx_parse < rx_end ? rx_parse + 1 : rx_parse);
                retried = true;
                continue;
            }
            return parse_literal(flagp);
        case '\\': {
            if (rx_parse + 1 >= rx_end) rx_fail("trailing \\ in regexp");
            const char letter = rx_parse[1];
            U8 kind = RX_END;
            // The default suits the escapes that match one character. The assertions override it:
            // they can still sit under a simple repeat but consume nothing.
            int flags = PIECE_WIDTH | PIECE_SINGLE;
            switch (letter) {
            case 'A': kind = RX_STRING_START; flags = PIECE_SINGLE; break;
            case 'G': kind = RX_SEARCH_START; flags = PIECE_SINGLE; break;
            case 'Z': kind = RX_STRING_END; flags = PIECE_SINGLE; break;
            case 'b': kind = RX_WORD_EDGE; flags = PIECE_SINGLE; break;
            case 'B': kind = RX_NOT_WORD_EDGE; flags = PIECE_SINGLE; break;
            case 'w': kind = RX_WORD_CHAR; break;
            case 'W': kind = RX_NONWORD_CHAR; break;
            case 's': kind = RX_SPACE_CHAR; break;
            case 'S': kind = RX_NONSPACE_CHAR; break;
            case 'd': kind = RX_DIGIT_CHAR; break;
            case 'D': kind = RX_NONDIGIT_CHAR; break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
                const char *p = rx_parse + 1;
                const I32 n = read_number(p);
                // "\12" is a back reference once twelve groups have been opened. Before that it is
                // the octal escape for character 10 and goes to parse_literal.
                if (!names_backref(n)) return parse_literal(flagp);
                // Stops on the last digit because rx_skip moves one character on before it skips
                // ignorable text.
                rx_parse = p - 1;
                rx_skip();
                rx_saw_backref = true;
                if (n > rx_max_backref) rx_max_backref = n;
                *flagp = PIECE_WIDTH;
                return rx_emit_arg_node(RX_BACKREF, static_cast<U16>(n));
            }
            default:
                return parse_literal(flagp);
            }
            ++rx_parse;
            rx_skip();
            return simple_atom(kind, flags, flagp);
        }
        default:
            return parse_literal(flagp);
        }
    }
}

// An atom and its quantifier.
U8 *parse_piece(int *flagp) {
    const char *piece_start = rx_parse;
    int flags = 0;
    U8 *ret = parse_atom(&flags);
    if (!ret) {
        *flagp |= flags & PIECE_RETRY;
        return nullptr;
    }
    if (!quantifier_at(rx_parse)) {
        *flagp = flags;
        return ret;
    }
    const char op = *rx_parse;
    I32 min = 0;
    I32 max = RX_UNLIMITED;
    if (op == '{') {
        const char *p = rx_parse + 1;
        // "{2}" gives 2 and 2, "{2,}" gives 2 and RX_UNLIMITED, and "{2,5}" gives 2 and 5.
        min = read_number(p);
        if (*p == ',') {
            ++p;
            max = is_digit_at(p) ? read_number(p) : RX_UNLIMITED;
        } else {
            max = min;
        }
        rx_parse = p;  // at "}"
    } else if (op == '+') {
        min = 1;
    } else if (op == '?') {
        max = 1;
    }
    // Taken before rx_skip, so the text quoted in the warning below stops at the quantifier
    // itself.
    const char *quantifier_end = rx_parse + 1;
    rx_skip();

    const bool single = flags & PIECE_SINGLE;
    if (op == '*' && single) {
        rx_insert_node(RX_STAR_SIMPLE, ret);
        add_weight(4);
        *flagp = PIECE_OPTIONAL_START;
    } else if (op == '+' && single) {
        rx_insert_node(RX_PLUS_SIMPLE, ret);
        add_weight(3);
        *flagp = PIECE_WIDTH;
    } else {
        if (max > 0 && max < min) croak("Can't do {n,m} with n > m");
        // read_number saturates far above this limit, so even an overlong count is refused here
        // and not wrapped by the U16 casts below.
        if (min > RX_UNLIMITED || max > RX_UNLIMITED) rx_fail("quantifier too big in regexp");
        if (single) {
            rx_insert_node(RX_REPEAT_SIMPLE, ret);
            add_weight(2 + rx_weight / 2);
        } else {
            // The order matters. The tail node is linked while ret still names the body; the
            // insertion then shifts body and tail together and leaves ret on a repeat node with no
            // successor; the last link gives that node the join behind the loop.
            rx_link_tail(ret, rx_emit_node(RX_REPEAT_TAIL));
            rx_insert_node(RX_REPEAT_GROUP, ret);
            rx_link_tail(ret, rx_emit_node(RX_NOTHING));
            // Doubles the whole running weight and not just the share of this group. Testing
            // against half the cap first keeps the doubling in range.
            rx_weight = rx_weight > WEIGHT_CAP / 2 ? WEIGHT_CAP : 2 * rx_weight + 4;
        }
        if (!sizing()) {
            // The counts go into the four bytes after the repeat node's header, which
            // rx_insert_node reserved and cleared.
            const U16 lo = static_cast<U16>(min), hi = static_cast<U16>(max);
            memcpy(ret + 3, &lo, sizeof lo);
            memcpy(ret + 5, &hi, sizeof hi);
        }
        *flagp = (op == '*' || op == '?') ? PIECE_OPTIONAL_START
                 : (op == '+' || min > 0) ? PIECE_WIDTH
                                          : 0;
    }
    if (!sizing() && dowarn && !(flags & PIECE_WIDTH) && max > 10000) {
        // The hook may overwrite the file-wide state, so it is saved around the call and put back
        // before parsing goes on.
        const compiler_state saved = compiler_state::current();
        warn("%.*s matches null string many times", static_cast<int>(quantifier_end - piece_start),
             piece_start);
        saved.restore();
    }

    // A "?" after a quantifier marks the repeat as minimal. The marker takes four bytes and links
    // to the repeat directly behind it. For "a*?" the marker is at offset 5, the star at 9, the
    // literal at 13 and the end node at 19, 22 bytes in all.
    if (rx_parse < rx_end && *rx_parse == '?') {
        rx_skip();
        rx_insert_node(RX_MINIMAL, ret);
        if (!sizing()) rx_set_next_offset(ret, 4);
    }
    if (quantifier_at(rx_parse)) rx_fail("nested *?+ in regexp");
    return ret;
}

// One alternative: an RX_ALT whose operand is the chain of its pieces.
U8 *parse_branch(int *flagp) {
    int flags = 0;
    U8 *ret = rx_emit_node(RX_ALT);
    U8 *chain = nullptr;
    // The text at the start of a pattern has not been through rx_skip yet, so leading comments and
    // white space are dropped here.
    rx_parse = skip_ignorable(rx_parse);
    while (rx_parse < rx_end && *rx_parse != '|' && *rx_parse != ')') {
        int piece_flags = 0;
        U8 *latest = parse_piece(&piece_flags);
        if (!latest) {
            // The construct consumed text but made no node. The loop goes on at the new position
            // and leaves the chain as it was.
            if (piece_flags & PIECE_RETRY) continue;
            return nullptr;
        }
        // One piece with width is enough to give the branch width, but an optional start counts
        // only for the first piece, because later pieces do not begin the text.
        flags |= piece_flags & PIECE_WIDTH;
        if (!chain) {
            flags |= piece_flags & PIECE_OPTIONAL_START;
        } else {
            add_weight(1);
            rx_link_tail(chain, latest);
        }
        // Linking resumes from the newest piece, whose last inner node takes the next link, so the
        // chain is not walked again from its start.
        chain = latest;
    }
    // An empty alternative, as after the bar in "a|", still gets an operand, so its RX_ALT has
    // something to link to the closing node.
    if (!chain) rx_emit_node(RX_NOTHING);
    *flagp = flags;
    return ret;
}

// The whole pattern (paren 0), a capturing group (1), or the body of
// "(?:", "(?=" or "(?!" (the character after "?").
U8 *parse_alternation(int paren, int *flagp) {
    int flags = PIECE_WIDTH;
    U8 *ret = nullptr;
    I32 group = 0;
    rx_pending += closing_bytes(paren);
    if (paren == 1) {
        // Numbered at the opening parenthesis, so an outer group gets a lower number than the
        // groups inside it.
        group = rx_next_group++;
        ret = rx_emit_arg_node(RX_GROUP_OPEN, static_cast<U16>(group));
    }
    int branch_flags = 0;
    U8 *branch = parse_branch(&branch_flags);
    if (!branch) return nullptr;
    if (ret)
        rx_link_tail(ret, branch);
    else
        ret = branch;
    for (;;) {
        if (!(branch_flags & PIECE_WIDTH)) flags &= ~PIECE_WIDTH;
        flags |= branch_flags & PIECE_OPTIONAL_START;
        if (rx_parse >= rx_end || *rx_parse != '|') break;
        rx_skip();
        U8 *previous = branch;
        branch = parse_branch(&branch_flags);
        if (!branch) return nullptr;
        // The previous RX_ALT has no successor yet, so this links alternative to alternative and
        // leaves the pieces inside it alone.
        rx_link_tail(previous, branch);
    }

    // The reservation is released just before the closing nodes are counted for real, otherwise
    // they would be charged twice.
    rx_pending -= closing_bytes(paren);
    U8 *ender;
    switch (paren) {
    case 0: ender = rx_emit_node(RX_END); break;
    case 1: ender = rx_emit_arg_node(RX_GROUP_CLOSE, static_cast<U16>(group)); break;
    case ':': ender = rx_emit_node(RX_NOTHING); break;
    default:
        // A lookahead consumes nothing, whatever its body matches, so it must not report width.
        ender = rx_emit_node(RX_SUCCEED);
        flags &= ~PIECE_WIDTH;
        break;
    }
    rx_link_tail(ret, ender);
    // The walk runs over the optional open node, each alternative and the closing node. Just the
    // RX_ALT nodes are acted on, and it ends because the closing node has no successor yet.
    for (U8 *b = ret; b; b = rx_next_node(b)) rx_link_branch_tail(b, ender);

    // Done after the body is fully linked, since the insertion moves it as one block. The
    // lookahead's own link then goes to the join, past the body and its RX_SUCCEED.
    if (paren == '=' || paren == '!') {
        rx_insert_node(paren == '=' ? RX_LOOKAHEAD : RX_NEG_LOOKAHEAD, ret);
        rx_link_tail(ret, rx_emit_node(RX_NOTHING));
    }

    if (paren) {
        if (rx_parse >= rx_end || *rx_parse != ')') rx_fail("unmatched () in regexp");
        rx_skip();
    } else if (rx_parse < rx_end) {
        rx_fail(*rx_parse == ')' ? "unmatched () in regexp" : "junk on end of regexp");
    }
    *flagp = flags;
    return ret;
}

// ---------------------------------------------------------------- search hints

bool is_single_char_kind(U8 kind) {
    switch (kind) {
    case RX_ANY_BUT_NL: case RX_ANY_CHAR: case RX_CHAR_CLASS: case RX_WORD_CHAR:
    case RX_NONWORD_CHAR: case RX_SPACE_CHAR: case RX_NONSPACE_CHAR: case RX_DIGIT_CHAR:
    case RX_NONDIGIT_CHAR:
        return true;
    default:
        return false;
    }
}

// Kinds that derive_hints may record as start_class. The two dot kinds are excluded; the two word
// edges are added although they consume no character.
bool is_first_class_kind(U8 kind) {
    return kind == RX_WORD_EDGE || kind == RX_NOT_WORD_EDGE ||
           (kind != RX_ANY_BUT_NL && kind != RX_ANY_CHAR && is_single_char_kind(kind));
}

// Past one of these nodes the distance from the start of the match is no longer known, and the
// text before it does not touch the text after it.
bool is_variable_width_kind(U8 kind) {
    switch (kind) {
    case RX_ALT: case RX_RESERVED: case RX_STAR_SIMPLE: case RX_PLUS_SIMPLE:
    case RX_REPEAT_SIMPLE: case RX_REPEAT_GROUP: case RX_BACKREF: case RX_REPEAT_TAIL:
        return true;
    default:
        return false;
    }
}

bool is_end_anchor(const U8 *node) { return node && rx_class_of(node) == RX_LINE_END; }

// Kind of a node reached through `next`; a missing node reads as the end.
U8 kind_or_end(const U8 *node) { return node ? rx_kind_of(node) : static_cast<U8>(RX_END); }

// Gives a literal value its fast-search body, with a skip table when it is
// long enough to pay for one.  Without a table the rarest character is
// still recorded: a studied search relies on it.
void prepare_literal(SV *sv, STRLEN len, STRLEN table_threshold, bool fold) {
    // With a threshold of 0 any non-empty text gets a table; with 1 a single character does not.
    // The later steps test what this one left undone, so the order has to stay.
    if (len > table_threshold) bm_compile(sv, fold);
    if (SvTYPE(sv) < SVt_SEARCHABLE) sv_upgrade(sv, SVt_SEARCHABLE);
    if (!(SvFLAGS(sv) & SVf_BM_VALID)) bm_choose_rare(sv, fold);
}

// A string value holding exactly these bytes (the length may be 0).
SV *literal_value(const char *text, STRLEN len) {
    SV *sv = new_sv(len);
    sv_setpvn(sv, text, len);
    return sv;
}

// The candidate texts of the longest-literal walk.
struct literal_run {
    char *text;
    I32 len;
    // Distance from the start of the match to the text, negative when it is not fixed.
    I32 offset;
};

// Works on a finished program with one top-level alternative. The first part walks down to the
// node that decides the first character and sets the start hints. The second follows the links
// through the whole pattern to find the longest text every match contains and a lower bound on the
// match length. It reads rx_flags, rx_size and rx_saw_backref, so it must run before that state is
// reused.
void derive_hints(compiled_pattern *rx) {
    U8 *const top = rx->program + 1;
    const bool fold = (rx_flags & PM_NOCASE) != 0;

    // Nodes that do not decide the first character.
    U8 *first = rx_operand(top);
    bool saw_open = false, saw_plus = false;
    for (;;) {
        const U8 kind = rx_kind_of(first);
        if (kind == RX_GROUP_OPEN) {
            saw_open = true;
            first = rx_operand(first) + rx_operand_bytes(kind);
        } else if (kind == RX_ALT && kind_or_end(rx_next_node(first)) != RX_ALT) {
            first = rx_operand(first);
        } else if (kind == RX_PLUS_SIMPLE) {
            saw_plus = true;
            // One occurrence is certain under "+", so its operand still decides the first
            // character. The same holds for a counted repeat whose minimum is above zero.
            first = rx_operand(first);
        } else if (kind == RX_MINIMAL || (rx_class_of(first) == RX_REPEAT_SIMPLE && rx_repeat_min(first) > 0)) {
            first = rx_operand(first) + rx_operand_bytes(kind);
        } else {
            break;
        }
    }

    for (;;) {
        const U8 kind = rx_kind_of(first);
        if (kind == RX_LITERAL) {
            const I32 len = rx_literal_length(first);
            rx->start_literal = literal_value(rx_literal_text(first), static_cast<STRLEN>(len));
            prepare_literal(rx->start_literal, static_cast<STRLEN>(len), (study_used || fold) ? 0 : 1, fold);
            break;
        }
        if (is_first_class_kind(kind)) {
            // Points into the program itself, so it lives as long as rx and is not freed
            // separately.
            rx->start_class = first;
            break;
        }
        // Goes on past the anchor, so "^abc" is marked anchored and also gets "abc" as its start
        // literal.
        if (rx_class_of(first) == RX_LINE_START) {
            rx->anchor_flags = RXA_ANCHORED;
            first = rx_operand(first);
            continue;
        }
        // A leading ".*" already reaches later starting points on its own, so it counts as an
        // anchor, with a flag of its own to tell it from a written one. The walk then moves onto
        // the dot, where no case applies and the loop ends.
        if (kind == RX_STAR_SIMPLE && rx_class_of(rx_operand(first)) == RX_ANY_BUT_NL &&
            !(rx->anchor_flags & RXA_ANCHORED)) {
            rx->anchor_flags = RXA_ANCHORED | RXA_LEADING_DOTSTAR;
            first = rx_operand(first);
            continue;
        }
        break;
    }
    // If a match fails at the head of a run, starting later in the same run normally fails too. A
    // captured run that is referred to again breaks this: "(a+)b\1" fails at the start of "aaba"
    // but matches from the second "a".
    if (saw_plus && (!saw_open || !rx_saw_backref)) rx->anchor_flags |= RXA_SKIP_RUNS;

    // Longest literal every match contains.  No run is longer than the
    // program, so buffers of that size hold any candidate.
    const size_t room = static_cast<size_t>(rx_size) + 1;
    literal_run cur{alloc_array<char>(room), 0, 0};
    literal_run best{alloc_array<char>(room), 0, 0};
    // Keeps the earlier text on equal length. It leaves cur untouched, so the caller clears it
    // where the run is broken.
    auto keep_longer = [&]() {
        if (cur.len > best.len) {
            memcpy(best.text, cur.text, static_cast<size_t>(cur.len));
            best.len = cur.len;
            best.offset = cur.offset;
        }
    };
    I32 min_length = 0;
    I32 offset = 0;
    U8 *last = first;
    U8 *scan = rx_operand(top);
    while (kind_or_end(scan) != RX_END) {
        const U8 kind = rx_kind_of(scan);
        if (kind == RX_ALT) {
            // None of several alternatives is certain to match, so the walk steps over all of them
            // to the node that closes the group. What follows has no fixed offset.
            if (kind_or_end(rx_next_node(scan)) == RX_ALT) {
                offset = OFFSET_UNKNOWN;
                while (kind_or_end(scan) == RX_ALT) scan = rx_next_node(scan);
            } else {
                scan = rx_operand(scan);
            }
            continue;
        }
        // Text in a negative lookahead must not be required of a match, so its body is stepped
        // over.
        if (kind == RX_NEG_LOOKAHEAD) {
            offset = OFFSET_UNKNOWN;
            scan = rx_next_node(scan);
            continue;
        }
        if (kind == RX_LITERAL) {
            const I32 len = rx_literal_length(scan);
            last = scan;
            // Skips closing nodes so that text inside a group can join the text behind it, and so
            // that the end anchor in "(ab)$" is seen.
            U8 *after = rx_next_node(scan);
            while (kind_or_end(after) == RX_GROUP_CLOSE) after = rx_next_node(after);
            min_length += len;
            // True when this literal starts exactly where the collected text ends. In "ab(cd)" the
            // offset is 2 and cur holds two characters from offset 0, so the run becomes "abcd".
            // It works at an unknown offset too, because both values carry the same large negative
            // base.
            if (cur.len == offset - cur.offset) {
                memcpy(cur.text + cur.len, rx_literal_text(scan), static_cast<size_t>(len));
                cur.len += len;
                offset += len;
                last = after;
            } else if (len >= cur.len + (offset >= 0 ? 1 : 0)) {
                memcpy(cur.text, rx_literal_text(scan), static_cast<size_t>(len));
                cur.len = len;
                cur.offset = offset;
                offset += len;
                last = after;
            } else {
                offset += len;
            }
            scan = after;
            continue;
        }
        // Variable-width nodes end the run. Repeats of a one-character node raise the minimum
        // length by their lower count; other repeats add nothing, which keeps min_length a lower
        // bound.
        if (is_variable_width_kind(kind)) {
            keep_longer();
            cur.len = 0;
            offset = OFFSET_UNKNOWN;
            if (kind == RX_PLUS_SIMPLE && is_single_char_kind(rx_kind_of(rx_operand(scan))))
                min_length += 1;
            else if (rx_class_of(scan) == RX_REPEAT_SIMPLE && is_single_char_kind(rx_kind_of(rx_repeat_body(scan))))
                min_length += rx_repeat_min(scan);
        } else if (is_single_char_kind(kind)) {
            offset += 1;
            min_length += 1;
            keep_longer();
            cur.len = 0;
        }
        scan = rx_next_node(scan);
    }
    const bool ends_anchored = is_end_anchor(last);
    // Text that ends at an end anchor wins a tie. In "ab.*cd" the first text "ab" stays best, but
    // in "ab.*cd$" the comparison is 3 against 2 and "cd" is taken.
    if (cur.len + (ends_anchored ? 1 : 0) > best.len) {
        memcpy(best.text, cur.text, static_cast<size_t>(cur.len));
        best.len = cur.len;
        best.offset = cur.offset;
    } else {
        // A zero length records that the best text is not the one at the end, so the tail flag
        // below is not set for it.
        cur.len = 0;
    }

    bool in_start_literal = false;
    // Text already contained in the start literal adds no further condition, so no separate value
    // is made for it.
    if (best.len > 0 && rx->start_literal) {
        char *s = SvPVX(rx->start_literal);
        in_start_literal = substr_search(s, s + SvCUR(rx->start_literal), best.text, best.text + best.len);
    }
    if (best.len > 0 && !in_start_literal) {
        SV *must = literal_value(best.text, static_cast<STRLEN>(best.len));
        rx->must_literal = must;
        rx->must_offset = best.offset >= 0 ? best.offset : -1;
        prepare_literal(must, static_cast<STRLEN>(best.len), (study_used || fold || ends_anchored) ? 0 : 1, fold);
        SvBM(must)->search_gain = 100;
        if (ends_anchored && cur.len > 0) SvFLAGS(must) |= SVf_BM_TAIL;
    }
    free_bytes(cur.text);
    free_bytes(best.text);
    rx->min_length = min_length;
}

// ---------------------------------------------------------------- listing

struct text_buffer {
    char *data = nullptr;
    size_t len = 0;
    size_t cap = 0;
    void append(const char *s, size_t n) {
        // The extra byte is for the NUL, which len does not count. Capacity doubles beyond the
        // need, so repeated short appends seldom reallocate.
        if (len + n + 1 > cap) {
            cap = (len + n + 1) * 2;
            data = data ? static_cast<char *>(realloc_bytes(data, cap)) : static_cast<char *>(alloc_bytes(cap));
        }
        memcpy(data + len, s, n);
        len += n;
        data[len] = '\0';
    }
    void append(const char *s) { append(s, strlen(s)); }
    void append_number(long n) {
        char digits[24];
        const int used = snprintf(digits, sizeof digits, "%ld", n);
        append(digits, static_cast<size_t>(used));
    }
    void append_char(U8 c, const char *special) {
        // The backslash is escaped as well, so an escape in the output cannot be confused with
        // text from the pattern.
        if (c < 32 || c > 126 || c == '\\' || (special && strchr(special, c))) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            append(escaped);
        } else {
            const char one = static_cast<char>(c);
            append(&one, 1);
        }
    }
};

// Bytes a node occupies before any pad that follows it.
size_t node_bytes(const U8 *node) {
    // Must match what the parser emits: a literal is its header, a length byte, the text and a
    // NUL; a class is 3 + 32 bytes. Nodes inserted with a four-byte gap count as 3 here, and their
    // fourth byte is a pad that the dump skips.
    switch (rx_kind_of(node)) {
    case RX_LITERAL: return 4 + static_cast<size_t>(rx_literal_length(node)) + 1;
    case RX_CHAR_CLASS: return 35;
    case RX_BACKREF: case RX_GROUP_OPEN: case RX_GROUP_CLOSE: return 5;
    case RX_REPEAT_SIMPLE: case RX_REPEAT_GROUP: return 8;
    default: return 3;
    }
}

// Lists the accepted characters, even when the pattern wrote the class negated. Two neighbours are
// printed side by side as "ab", three or more as a range such as "a-c".
void describe_class(text_buffer &out, const U8 *node) {
    out.append("[");
    unsigned c = 0;
    while (c < 256) {
        if (rx_class_rejects(node, static_cast<U8>(c))) {
            ++c;
            continue;
        }
        unsigned end = c;
        while (end + 1 < 256 && !rx_class_rejects(node, static_cast<U8>(end + 1))) ++end;
        out.append_char(static_cast<U8>(c), "]-");
        if (end > c) {
            if (end > c + 1) out.append("-");
            out.append_char(static_cast<U8>(end), "]-");
        }
        c = end + 1;
    }
    out.append("]");
}

}  // namespace

// ---------------------------------------------------------------- public

U8 *rx_next_node(U8 *node) {
    // The size pass has no links to follow, so each chain looks as if it ended at once and the
    // linking loops do nothing.
    if (node == rx_dummy) return nullptr;
    const I16 offset = rx_next_offset(node);
    return offset ? node + offset : nullptr;
}

// Parses once to count and once to write. The caller owns the result and releases it with
// pattern_free. Errors leave as exceptions after the cleanup below; pm may be null, which means no
// modifiers to start from.
compiled_pattern *pattern_compile(const char *text, const char *text_end, op_pattern *pm) {
    if (!text) croak("NULL regexp argument");
    rx_end = text_end;
    rx_parse = text;
    rx_flags = pm ? pm->pm_flags : 0;
    if (rx_flags & PM_NOCASE) saw_fold_pattern = true;
    // Belongs to this function until it is stored in rx->source; from then on pattern_free
    // releases it.
    rx_source = dup_string_n(text, static_cast<size_t>(text_end - text));
    rx_weight = 0;
    rx_saw_backref = false;
    rx_max_backref = 0;
    rx_next_group = 1;
    rx_size = 0;
    rx_pending = 0;
    rx_emit = rx_dummy;
    rx_emit_limit = nullptr;
    rx_program = nullptr;

    compiled_pattern *rx = nullptr;
    // Warnings belong to the emit pass only, so that each is given once.
    const bool warnings = dowarn;
    try {
        int flags = 0;
        dowarn = false;
        // Takes offset 0, so the first node lands at the odd offset 1 that start_node expects.
        rx_emit_byte(RX_MAGIC);
        if (!parse_alternation(0, &flags)) {
            dowarn = warnings;
            free_bytes(rx_source);
            rx_source = nullptr;
            return nullptr;
        }
        dowarn = warnings;

        const size_t fixed = offsetof(compiled_pattern, program);
        rx = static_cast<compiled_pattern *>(alloc_bytes(fixed + static_cast<size_t>(rx_size)));
        if (!rx) rx_fail("regexp out of space");
        // Clears the pointers before anything else can fail, so pattern_free can be called on a
        // half-built pattern.
        memset(rx, 0, fixed);
        rx->source_length = static_cast<I32>(text_end - text);
        rx->source = rx_source;
        rx->must_offset = -1;

        // Resets what the second run recomputes. rx_size is kept for the emit limit, and rx_flags
        // and rx_saw_backref carry over from the size pass.
        rx_parse = text;
        rx_next_group = 1;
        rx_weight = 0;
        rx_max_backref = 0;
        rx_pending = 0;
        rx_program = rx->program;
        rx_emit = rx->program;
        rx_emit_limit = rx->program + rx_size;
        rx_emit_byte(RX_MAGIC);
        if (!parse_alternation(0, &flags)) {
            pattern_free(rx);
            rx_source = nullptr;
            return nullptr;
        }
        // Hands modifiers found inside the pattern back to the operator, next to those it was
        // given.
        if (pm) pm->pm_flags = rx_flags;
        rx->expensive = rx_weight > 9;
        U8 *top = rx->program + 1;
        // True when the first RX_ALT is followed directly by the end node, so the pattern has a
        // single top-level alternative. With more than one, no hints are made and the cleared
        // fields stand.
        if (rx_kind_of(rx_next_node(top)) == RX_END) derive_hints(rx);
        rx->folds_case = (rx_flags & PM_NOCASE) != 0;
        rx->group_count = static_cast<U32>(rx_next_group - 1);
        // A back reference may name a group the pattern never opens; the
        // arrays reach it too, so that it reads as unset.
        const size_t slots = static_cast<size_t>(rx_max_backref >= rx_next_group ? rx_max_backref + 1 : rx_next_group);
        // The arrays are indexed by group number. "(a)" needs two slots, 0 and 1; "(a)\3" has a
        // highest reference of 3 and needs four.
        rx->group_start = alloc_zeroed<char *>(slots);
        rx->group_end = alloc_zeroed<char *>(slots);
    } catch (...) {
        dowarn = warnings;
        // Once rx exists it owns the source copy, so just one of the two branches frees it.
        if (rx)
            pattern_free(rx);
        else
            free_bytes(rx_source);
        rx_source = nullptr;
        rx_emit = rx_dummy;
        throw;
    }
    rx_source = nullptr;
    rx_emit = rx_dummy;
    return rx;
}

// Accepts null, and also patterns abandoned during compilation. start_class needs no release
// because it points into the program in the same block.
void pattern_free(compiled_pattern *rx) {
    if (!rx) return;
    free_bytes(rx->source);
    free_bytes(rx->saved_subject);
    if (rx->must_literal) sv_free(rx->must_literal);
    if (rx->start_literal) sv_free(rx->start_literal);
    free_bytes(rx->group_start);
    free_bytes(rx->group_end);
    free_bytes(rx);
}

// Walks the nodes in storage order, not along the links, so operands are listed too. The caller
// owns the returned text. "a*?" gives 1:ALT>19 5:MINIMAL>9 9:STAR_SIMPLE>19 13:LITERAL"a" 19:END,
// where the number after ">" is the offset the link leads to.
char *pattern_dump(const compiled_pattern *rx) {
    text_buffer out;
    out.append("");
    const U8 *program = rx->program;
    const U8 *node = program + 1;
    for (;;) {
        while (*node == RX_PAD) ++node;
        const U8 kind = rx_kind_of(node);
        if (out.len) out.append(" ");
        out.append_number(static_cast<long>(node - program));
        out.append(":");
        // The size of an unknown node cannot be worked out, so the listing stops here.
        if (kind > RX_LAST_KIND) {
            out.append("?");
            out.append_number(kind);
            break;
        }
        out.append(rx_kind_name[kind]);
        switch (kind) {
        case RX_LITERAL: {
            out.append("\"");
            const I32 len = rx_literal_length(node);
            for (I32 i = 0; i < len; ++i) out.append_char(static_cast<U8>(rx_literal_text(node)[i]), "\"");
            out.append("\"");
            break;
        }
        case RX_CHAR_CLASS: describe_class(out, node); break;
        case RX_BACKREF: case RX_GROUP_OPEN: case RX_GROUP_CLOSE:
            out.append("(");
            out.append_number(rx_group_arg(node));
            out.append(")");
            break;
        case RX_REPEAT_SIMPLE: case RX_REPEAT_GROUP:
            out.append("{");
            out.append_number(rx_repeat_min(node));
            out.append(",");
            out.append_number(rx_repeat_max(node));
            out.append("}");
            break;
        default: break;
        }
        const I16 next = rx_next_offset(node);
        if (next) {
            out.append(">");
            out.append_number(static_cast<long>(node + next - program));
        }
        // The outermost closing node is emitted last, so RX_END marks the end of the program.
        if (kind == RX_END) break;
        node += node_bytes(node);
    }
    return out.data;
}
