// The pattern matcher.
//
// pattern_exec picks the positions a match may start at from the compiled
// pattern's hints (a literal every match contains, a literal or a character
// class every match starts with, anchoring) and runs the backtracking
// interpreter of the node program at each of them.
//
// The interpreter recurses at choice points (alternatives, repeats, group
// iterations).  Its depth is bounded by the machine stack that is left: the
// first match measures the stack, and an attempt that would go deeper than
// what remains (less a safety margin) fails with an error instead of
// crashing.  All working storage (group scratch arrays, the saved group
// states of greedy group repeats) lives in buffers that persist across
// calls, so an attempt allocates nothing.  A case-blind pattern holds its
// literals and classes in lower case and is run against the subject
// itself, lowering each subject byte as it is compared: no copy of the
// subject is made, so repeated searches over a long string stay linear.
#include "regex/regexec.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/stack_room.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

// ---------------------------------------------------------------- state of one search

char *rx_input;       // current position
char *rx_bol;         // start of the searched text
char *rx_eol;         // end of the subject
char *rx_till;        // a match must end at or after this
char rx_prev_char;    // the byte before rx_bol (see prev_char_for)
char **rx_group_start;
char **rx_group_end;
U32 rx_last;          // highest group closed during this attempt
I32 rx_max_open;      // highest group opened during this attempt
const char *rx_source;
U32 rx_group_total;
bool rx_fold;         // case-blind: the program's literals are lower case

// One active group repeat.
struct repeat_frame {
    U32 floor;        // rx_last when the repeat was entered
    I32 count;        // iterations completed, -1 before the first
    U16 min, max;
    bool minimal;
    U8 *body;
    U8 *next;
    char *last_pos;   // input position at the start of the latest iteration
    repeat_frame *outer;
};
repeat_frame *rx_repeat_frame;

// Persistent buffers.
char **scratch_groups;        // start array, then end array
size_t scratch_capacity;      // entries per array
uintptr_t *saved_groups;      // stack of saved group states
size_t saved_used, saved_capacity;

// Lowest address the interpreter may recurse to.
uintptr_t stack_floor;

constexpr size_t STACK_MARGIN = 256 * 1024;
constexpr size_t STACK_BUDGET_CAP = size_t(1) << 30;
// A search that needs more stack than the interpreter's own thread has
// left is run again on a thread with a stack this large (reserved, and
// committed only as far as it is used).
constexpr size_t SIDE_STACK_SIZE = size_t(1) << 30;

const char *const TOO_DEEP = "pattern too complex for this subject (backtracking too deep)";

// Thrown when the recursion reaches stack_floor.
struct stack_exhausted {};
// Thrown on the side thread in place of a fatal error, which is raised
// again on the interpreter's thread.
struct side_failure {
    const char *message;
};
bool on_side_stack = false;

[[noreturn]] void rx_fatal(const char *message) {
    if (on_side_stack) throw side_failure{message};
    croak("/%.127s/: %s", rx_source, message);
}

// The lowest address this thread may recurse to, leaving a margin.
uintptr_t measure_stack_floor() { return machine_stack_floor(STACK_MARGIN, STACK_BUDGET_CAP); }

inline void check_depth() {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < stack_floor) throw stack_exhausted{};
}

inline U8 *next_node(U8 *node) {
    const I16 offset = rx_next_offset(node);
    return offset ? node + offset : nullptr;
}

inline U8 *skip_pad(U8 *node) {
    while (*node == RX_PAD) ++node;
    return node;
}

inline U8 char_at(const char *p) { return p < rx_eol ? static_cast<U8>(*p) : 0; }

inline U8 lower(U8 c) { return (c >= 'A' && c <= 'Z') ? static_cast<U8>(c + ('a' - 'A')) : c; }
// The subject byte as the program's literals see it.
inline U8 seen(U8 c) { return rx_fold ? lower(c) : c; }

inline bool same_bytes(const char *a, const char *b, size_t len) {
    return rx_fold ? bytes_differ_fold(a, b, len) == 0 : memcmp(a, b, len) == 0;
}

// Leftmost occurrence of [little, little + len) in [s, end), ignoring ASCII
// case when the search is case-blind (little is then lower case).
char *find_literal(char *s, char *end, const char *little, size_t len) {
    if (!rx_fold) return substr_search(s, end, little, little + len);
    if (len == 0) return s;
    const U8 lo = static_cast<U8>(little[0]);
    const U8 up = (lo >= 'a' && lo <= 'z') ? static_cast<U8>(lo - ('a' - 'A')) : lo;
    for (; static_cast<size_t>(end - s) >= len; ++s) {
        const U8 c = static_cast<U8>(*s);
        if ((c == lo || c == up) && bytes_differ_fold(s + 1, little + 1, len - 1) == 0) return s;
    }
    return nullptr;
}

// True when the single-character node accepts byte c at a position that is
// not the end of the subject.
inline bool single_accepts(const U8 *node, U8 c) {
    switch (rx_kind_of(node)) {
    case RX_ANY_BUT_NL: return c != '\n';
    case RX_ANY_CHAR: return true;
    case RX_CHAR_CLASS: return !rx_class_rejects(node, seen(c));
    case RX_LITERAL: return seen(c) == static_cast<U8>(rx_literal_text(node)[0]);
    case RX_WORD_CHAR: return rx_is_word(c);
    case RX_NONWORD_CHAR: return !rx_is_word(c);
    case RX_SPACE_CHAR: return rx_is_space(c);
    case RX_NONSPACE_CHAR: return c != 0 && !rx_is_space(c);
    case RX_DIGIT_CHAR: return rx_is_digit(c);
    case RX_NONDIGIT_CHAR: return !rx_is_digit(c);
    default: return false;
    }
}

// How many times the single-character node matches from rx_input, at most
// `max` (RX_UNLIMITED: no limit); rx_input moves past them.
I32 rx_repeat(const U8 *node, I32 max) {
    char *scan = rx_input;
    char *limit = (max == RX_UNLIMITED || rx_eol - scan <= max) ? rx_eol : scan + max;
    switch (rx_kind_of(node)) {
    case RX_ANY_CHAR: scan = limit; break;
    case RX_ANY_BUT_NL: {
        void *nl = memchr(scan, '\n', static_cast<size_t>(limit - scan));
        scan = nl ? static_cast<char *>(nl) : limit;
        break;
    }
    case RX_LITERAL: {
        const U8 c = static_cast<U8>(rx_literal_text(node)[0]);
        if (rx_fold) {
            while (scan < limit && lower(static_cast<U8>(*scan)) == c) ++scan;
        } else {
            while (scan < limit && static_cast<U8>(*scan) == c) ++scan;
        }
        break;
    }
    default:
        while (scan < limit && single_accepts(node, static_cast<U8>(*scan))) ++scan;
        break;
    }
    const I32 n = static_cast<I32>(scan - rx_input);
    rx_input = scan;
    return n;
}

// ---------------------------------------------------------------- saved group states

void reserve_saved(size_t more) {
    if (saved_used + more <= saved_capacity) return;
    size_t capacity = saved_capacity ? saved_capacity : 256;
    while (capacity < saved_used + more) capacity *= 2;
    saved_groups = realloc_array(saved_groups, capacity);
    saved_capacity = capacity;
}

// Saves the groups above `floor` that this attempt has touched, with the
// attempt's counters, before a further greedy iteration.
void push_group_state(U32 floor) {
    const I32 top = rx_max_open;
    const size_t entries = top > static_cast<I32>(floor) ? 2 * static_cast<size_t>(top - static_cast<I32>(floor)) : 0;
    reserve_saved(entries + 4);
    uintptr_t *p = saved_groups + saved_used;
    for (I32 i = top; i > static_cast<I32>(floor); --i) {
        *p++ = reinterpret_cast<uintptr_t>(rx_group_end[i]);
        *p++ = reinterpret_cast<uintptr_t>(rx_group_start[i]);
    }
    *p++ = static_cast<uintptr_t>(floor);
    *p++ = static_cast<uintptr_t>(rx_max_open);
    *p++ = static_cast<uintptr_t>(rx_last);
    *p++ = reinterpret_cast<uintptr_t>(rx_input);
    saved_used += entries + 4;
}

void pop_group_state() {
    uintptr_t *p = saved_groups + saved_used;
    rx_input = reinterpret_cast<char *>(*--p);
    rx_last = static_cast<U32>(*--p);
    rx_max_open = static_cast<I32>(*--p);
    const U32 floor = static_cast<U32>(*--p);
    for (I32 i = static_cast<I32>(floor) + 1; i <= rx_max_open; ++i) {
        rx_group_start[i] = reinterpret_cast<char *>(*--p);
        char *end = reinterpret_cast<char *>(*--p);
        if (static_cast<U32>(i) <= rx_last) rx_group_end[i] = end;
    }
    saved_used = static_cast<size_t>(p - saved_groups);
    for (U32 i = rx_last + 1; i <= rx_group_total; ++i) {
        rx_group_end[i] = nullptr;
        if (static_cast<I32>(i) > rx_max_open) rx_group_start[i] = nullptr;
    }
}

// ---------------------------------------------------------------- the interpreter

bool rx_match(U8 *node);

// Leaves the group repeat f and runs what follows it; on failure f is the
// current repeat again, with the outer repeat's state as it was.
bool repeat_rest(repeat_frame *f) {
    repeat_frame *outer = f->outer;
    I32 outer_count = outer ? outer->count : 0;
    char *outer_last = outer ? outer->last_pos : nullptr;
    rx_repeat_frame = outer;
    if (rx_match(f->next)) return true;
    if (outer) {
        outer->count = outer_count;
        outer->last_pos = outer_last;
    }
    rx_repeat_frame = f;
    return false;
}

// One more iteration of f's body, starting at p.
bool repeat_again(repeat_frame *f, I32 n, char *p) {
    char *previous = f->last_pos;
    f->count = n;
    f->last_pos = p;
    if (rx_match(f->body)) return true;
    f->count = n - 1;
    f->last_pos = previous;
    return false;
}

bool repeat_tail(repeat_frame *f) {
    const I32 n = f->count + 1;
    char *p = rx_input;
    if (p == f->last_pos) return repeat_rest(f);  // an iteration matched nothing: stop iterating
    if (n < f->min) return repeat_again(f, n, p);
    if (f->minimal) {
        if (repeat_rest(f)) return true;
        if (n >= f->max) return false;
        rx_input = p;
        return repeat_again(f, n, p);
    }
    if (n < f->max) {
        const size_t mark = saved_used;
        push_group_state(f->floor);
        if (repeat_again(f, n, p)) return true;
        pop_group_state();
        saved_used = mark;
        rx_input = p;
    }
    if (repeat_rest(f)) return true;
    return false;
}

bool simple_repeat(U8 *node, U8 *body, I32 min, I32 max, bool minimal) {
    U8 *next = next_node(node);
    if (!next) rx_fatal("corrupted regexp pointers");
    next = skip_pad(next);
    const bool next_literal = rx_kind_of(next) == RX_LITERAL;
    const U8 c1 = next_literal ? static_cast<U8>(rx_literal_text(next)[0]) : 0;
    if (minimal) {
        if (min > 0) {
            if (rx_repeat(body, min) < min) return false;
        }
        I32 count = min;
        for (;;) {
            if (max != RX_UNLIMITED && count > max) return false;
            if (!next_literal || seen(char_at(rx_input)) == c1) {
                char *here = rx_input;
                if (rx_match(next)) return true;
                rx_input = here;
            }
            if (rx_repeat(body, 1) == 0) return false;
            ++count;
        }
    }
    char *from = rx_input;
    I32 n = rx_repeat(body, max);
    if (n < min) return false;
    if (n > min && rx_class_of(next) == RX_LINE_END && (!multiline_mode || rx_kind_of(next) == RX_STRING_END))
        min = n;
    for (; n >= min; --n) {
        char *p = from + n;
        if (next_literal && seen(char_at(p)) != c1) continue;
        rx_input = p;
        if (rx_match(next)) return true;
    }
    return false;
}

inline bool at_end() { return rx_input >= rx_eol; }

inline bool previous_is_word() {
    const U8 prev = rx_input == rx_bol ? static_cast<U8>(rx_prev_char) : static_cast<U8>(rx_input[-1]);
    return rx_is_word(prev);
}

bool rx_match(U8 *node) {
    check_depth();
    bool minimal = false;
    for (;;) {
        if (!node) rx_fatal("corrupted regexp pointers");
        node = skip_pad(node);
        const U8 kind = rx_kind_of(node);
        const U8 c = char_at(rx_input);
        switch (kind) {
        case RX_END:
        case RX_SUCCEED:
            return true;
        case RX_LINE_START:
        case RX_MLINE_START:
            if (rx_input == rx_bol) {
                if (rx_prev_char != '\n') return false;
            } else if (at_end() || rx_input[-1] != '\n') {
                return false;
            }
            break;
        case RX_STRING_START:
            if (rx_input != rx_bol || rx_prev_char != '\n') return false;
            break;
        case RX_SEARCH_START:
            if (rx_input != rx_bol) return false;
            break;
        case RX_LINE_END:
            if (multiline_mode) {
                if (c != '\n' && !at_end()) return false;
            } else if (!at_end() && !(c == '\n' && rx_input + 1 == rx_eol)) {
                return false;
            }
            break;
        case RX_MLINE_END:
            if (c != '\n' && !at_end()) return false;
            break;
        case RX_STRING_END:
            if (!at_end() && !(c == '\n' && rx_input + 1 == rx_eol)) return false;
            break;
        case RX_ANY_BUT_NL:
            if (at_end() || c == '\n') return false;
            ++rx_input;
            break;
        case RX_ANY_CHAR:
        case RX_CHAR_CLASS:
        case RX_WORD_CHAR:
        case RX_NONWORD_CHAR:
        case RX_SPACE_CHAR:
        case RX_DIGIT_CHAR:
        case RX_NONDIGIT_CHAR:
            if (at_end() || !single_accepts(node, c)) return false;
            ++rx_input;
            break;
        case RX_NONSPACE_CHAR:
            if (c == 0 || rx_is_space(c)) return false;
            ++rx_input;
            break;
        case RX_WORD_EDGE:
        case RX_NOT_WORD_EDGE: {
            const bool edge = previous_is_word() != (!at_end() && rx_is_word(c));
            if (edge != (kind == RX_WORD_EDGE)) return false;
            break;
        }
        case RX_LITERAL: {
            const char *text = rx_literal_text(node);
            const I32 len = rx_literal_length(node);
            if (at_end() || seen(c) != static_cast<U8>(text[0]) || rx_eol - rx_input < len) return false;
            if (len > 1 && !same_bytes(rx_input + 1, text + 1, static_cast<size_t>(len - 1))) return false;
            rx_input += len;
            break;
        }
        case RX_BACKREF: {
            const U16 n = rx_group_arg(node);
            if (n > rx_group_total) return false;
            const char *s = rx_group_start[n], *e = rx_group_end[n];
            if (!s || !e) return false;
            if (s != e) {
                const ptrdiff_t len = e - s;
                if (at_end() || seen(c) != seen(static_cast<U8>(*s)) || rx_eol - rx_input < len) return false;
                if (len > 1 && !same_bytes(rx_input + 1, s + 1, static_cast<size_t>(len - 1))) return false;
                rx_input += len;
            }
            break;
        }
        case RX_GROUP_OPEN: {
            const U16 n = rx_group_arg(node);
            rx_group_start[n] = rx_input;
            if (n > rx_max_open) rx_max_open = n;
            break;
        }
        case RX_GROUP_CLOSE: {
            const U16 n = rx_group_arg(node);
            rx_group_end[n] = rx_input;
            if (n > rx_last) rx_last = n;
            break;
        }
        case RX_ALT: {
            U8 *next = next_node(node);
            if (!next || rx_kind_of(skip_pad(next)) != RX_ALT) {
                node = rx_operand(node);
                continue;
            }
            const U32 last = rx_last;
            char *position = rx_input;
            for (U8 *alt = node; alt && rx_kind_of(alt) == RX_ALT;) {
                rx_input = position;
                if (rx_match(rx_operand(alt))) return true;
                for (U32 i = last + 1; i <= rx_last; ++i) rx_group_end[i] = nullptr;
                rx_last = last;
                alt = next_node(alt);
                if (alt) alt = skip_pad(alt);
            }
            return false;
        }
        case RX_LOOKAHEAD:
        case RX_NEG_LOOKAHEAD: {
            char *position = rx_input;
            const bool found = rx_match(rx_operand(node));
            rx_input = position;
            if (found != (kind == RX_LOOKAHEAD)) return false;
            break;
        }
        case RX_MINIMAL:
            minimal = true;
            node = next_node(node);
            continue;
        case RX_NOTHING:
        case RX_RESERVED:
            break;
        case RX_STAR_SIMPLE:
            return simple_repeat(node, rx_operand(node), 0, RX_UNLIMITED, minimal);
        case RX_PLUS_SIMPLE:
            return simple_repeat(node, rx_operand(node), 1, RX_UNLIMITED, minimal);
        case RX_REPEAT_SIMPLE:
            return simple_repeat(node, rx_repeat_body(node), rx_repeat_min(node), rx_repeat_max(node), minimal);
        case RX_REPEAT_GROUP: {
            U8 *next = next_node(node);
            if (!next || rx_kind_of(next - 4) != RX_REPEAT_TAIL) rx_fatal("corrupted regexp pointers");
            repeat_frame frame{rx_last, -1, rx_repeat_min(node), rx_repeat_max(node), minimal,
                               rx_repeat_body(node), next, nullptr, rx_repeat_frame};
            rx_repeat_frame = &frame;
            const size_t mark = saved_used;
            const bool found = rx_match(next - 4);
            saved_used = mark;
            rx_repeat_frame = frame.outer;
            return found;
        }
        case RX_REPEAT_TAIL:
            if (!rx_repeat_frame) rx_fatal("corrupted regexp pointers");
            return repeat_tail(rx_repeat_frame);
        default:
            fprintf(stderr, "%lx %d\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(node)), node[1]);
            rx_fatal("regexp memory corruption");
        }
        minimal = false;
        node = next_node(node);
        if (!node) rx_fatal("corrupted regexp pointers");
    }
}

// ---------------------------------------------------------------- one attempt

compiled_pattern *rx_current;

bool rx_try(char *position) {
    rx_input = position;
    rx_last = 0;
    rx_max_open = 0;
    rx_repeat_frame = nullptr;
    saved_used = 0;
    for (U32 i = 0; i <= rx_group_total; ++i) rx_group_start[i] = rx_group_end[i] = nullptr;
    if (!rx_match(rx_current->program + 1)) return false;
    if (rx_input < rx_till) return false;
    rx_group_start[0] = position;
    rx_group_end[0] = rx_input;
    return true;
}

void ensure_scratch(U32 groups) {
    const size_t need = static_cast<size_t>(groups) + 1;
    if (need > scratch_capacity) {
        size_t capacity = scratch_capacity ? scratch_capacity : 16;
        while (capacity < need) capacity *= 2;
        scratch_groups = realloc_array(scratch_groups, 2 * capacity);
        scratch_capacity = capacity;
    }
    rx_group_start = scratch_groups;
    rx_group_end = scratch_groups + scratch_capacity;
}

// A set of bytes, one bit each.
struct byte_set {
    U8 bits[32];
    void add(U8 c) { bits[c >> 3] |= static_cast<U8>(1u << (c & 7)); }
    bool has(U8 c) const { return bits[c >> 3] & (1u << (c & 7)); }
};

// The bytes a class-like node accepts (the kinds with a fixed set).
const byte_set &kind_bytes(U8 kind) {
    static byte_set tables[RX_LAST_KIND + 1];
    static bool built = false;
    if (!built) {
        const U8 kinds[] = {RX_WORD_CHAR, RX_NONWORD_CHAR, RX_SPACE_CHAR, RX_NONSPACE_CHAR, RX_DIGIT_CHAR,
                            RX_NONDIGIT_CHAR};
        for (U8 k : kinds) {
            U8 node[40] = {};
            node[0] = k;
            for (unsigned c = 0; c < 256; ++c)
                if (single_accepts(node, static_cast<U8>(c))) tables[k].add(static_cast<U8>(c));
        }
        built = true;
    }
    return tables[kind];
}

// Adds to `first` every byte a match starting at `node` can begin with;
// false when that cannot be told (a match may begin with any byte, or be
// empty).
bool collect_first_bytes(U8 *node, byte_set &first, int depth) {
    if (depth > 8) return false;
    for (;;) {
        if (!node) return false;
        node = skip_pad(node);
        const U8 kind = rx_kind_of(node);
        switch (kind) {
        case RX_ALT: {
            U8 *next = next_node(node);
            if (!next || rx_kind_of(skip_pad(next)) != RX_ALT) {
                node = rx_operand(node);
                continue;
            }
            for (U8 *alt = node; alt && rx_kind_of(alt) == RX_ALT;) {
                if (!collect_first_bytes(rx_operand(alt), first, depth + 1)) return false;
                alt = next_node(alt);
                if (alt) alt = skip_pad(alt);
            }
            return true;
        }
        case RX_GROUP_OPEN:
        case RX_NOTHING:
            node = next_node(node);
            continue;
        case RX_PLUS_SIMPLE:
            node = rx_operand(node);
            continue;
        case RX_REPEAT_SIMPLE:
        case RX_REPEAT_GROUP:
            if (rx_repeat_min(node) == 0) return false;
            node = rx_repeat_body(node);
            continue;
        case RX_LITERAL: {
            const U8 c = static_cast<U8>(rx_literal_text(node)[0]);
            first.add(c);
            if (rx_fold && c >= 'a' && c <= 'z') first.add(static_cast<U8>(c - ('a' - 'A')));
            return true;
        }
        case RX_CHAR_CLASS:
            for (int i = 0; i < 32; ++i) first.bits[i] |= static_cast<U8>(~node[3 + i]);
            if (rx_fold)
                for (U8 c = 'a'; c <= 'z'; ++c)
                    if (!rx_class_rejects(node, c)) first.add(static_cast<U8>(c - ('a' - 'A')));
            return true;
        case RX_WORD_CHAR:
        case RX_NONWORD_CHAR:
        case RX_SPACE_CHAR:
        case RX_NONSPACE_CHAR:
        case RX_DIGIT_CHAR:
        case RX_NONDIGIT_CHAR: {
            const byte_set &set = kind_bytes(kind);
            for (int i = 0; i < 32; ++i) first.bits[i] |= set.bits[i];
            return true;
        }
        default:
            return false;
        }
    }
}

// Tries the start positions the pattern's hints allow, from s; true on a match.
bool search_positions(compiled_pattern *rx, char *text, char *text_end, char *s, I32 min_length) {
    const I32 dontbother = min_length > 0 ? min_length - 1 : 0;
    char *last_start = text_end - dontbother;
    if (rx->anchor_flags & RXA_ANCHORED) {
        if (rx_try(s)) return true;
        if (multiline_mode || (rx->anchor_flags & RXA_LEADING_DOTSTAR)) {
            if (s > text) --s;
            while (s < last_start) {
                char *nl = static_cast<char *>(memchr(s, '\n', static_cast<size_t>(last_start - s)));
                if (!nl) break;
                s = nl + 1;
                if (s < last_start && rx_try(s)) return true;
            }
        }
        return false;
    }
    if (rx->start_literal) {
        SV *lit = rx->start_literal;
        const char *ltext = SvPVX(lit);
        const STRLEN llen = SvCUR(lit);
        if (rx->anchor_flags & RXA_SKIP_RUNS) {
            const U8 first = static_cast<U8>(ltext[0]);
            while (s < text_end) {
                char *p = find_literal(s, text_end, ltext, 1);
                if (!p) return false;
                if (rx_try(p)) return true;
                s = p;
                while (s < text_end && seen(static_cast<U8>(*s)) == first) ++s;
            }
            return false;
        }
        while (s <= text_end) {
            char *p = find_literal(s, text_end, ltext, llen);
            if (!p) return false;
            if (rx_try(p)) return true;
            s = p + 1;
        }
        return false;
    }
    if (const U8 *cls = rx->start_class) {
        const U8 kind = rx_kind_of(cls);
        if (kind == RX_WORD_EDGE || kind == RX_NOT_WORD_EDGE) {
            char *end = min_length > 0 ? last_start - 1 : last_start;
            bool word = rx_is_word(static_cast<U8>(s == text ? rx_prev_char : s[-1]));
            const bool on_change = kind == RX_WORD_EDGE;
            for (; s < end; ++s) {
                const bool changes = rx_is_word(static_cast<U8>(*s)) != word;
                if (changes) word = !word;
                if (changes == on_change && rx_try(s)) return true;
            }
            if ((min_length > 0 || word == on_change) && rx_try(s)) return true;
            return false;
        }
        const bool try_every = !(rx->anchor_flags & RXA_SKIP_RUNS);
        bool may_try = true;
        for (; s < last_start; ++s) {
            if (single_accepts(cls, static_cast<U8>(*s))) {
                if (may_try && rx_try(s)) return true;
                may_try = try_every;
            } else {
                may_try = true;
            }
        }
        return false;
    }
    byte_set first{};
    if (collect_first_bytes(rx->program + 1, first, 0)) {
        // every match consumes a byte, and must begin with one of these
        for (; s < last_start; ++s)
            if (first.has(static_cast<U8>(*s)) && rx_try(s)) return true;
        return false;
    }
    for (; s <= last_start; ++s)
        if (rx_try(s)) return true;
    return false;
}

struct side_search {
    compiled_pattern *rx;
    char *text, *text_end, *s;
    I32 min_length;
    bool found;
    const char *failure;
};

void *run_side_search(void *argument) {
    side_search *job = static_cast<side_search *>(argument);
    stack_floor = measure_stack_floor();
    on_side_stack = true;
    try {
        job->found = search_positions(job->rx, job->text, job->text_end, job->s, job->min_length);
    } catch (const stack_exhausted &) {
        job->failure = TOO_DEEP;
    } catch (const side_failure &failure) {
        job->failure = failure.message;
    }
    on_side_stack = false;
    return nullptr;
}

// Runs the search on this thread's stack, and again on a large side stack
// when that is not deep enough.  The interpreter's thread waits meanwhile,
// so the matcher's state is never shared.
bool search_with_enough_stack(compiled_pattern *rx, char *text, char *text_end, char *s, I32 min_length) {
    try {
        return search_positions(rx, text, text_end, s, min_length);
    } catch (const stack_exhausted &) {
    }
    const uintptr_t own_floor = stack_floor;
    side_search job{rx, text, text_end, s, min_length, false, nullptr};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attr, SIDE_STACK_SIZE) == 0 &&
                  pthread_create(&thread, &attr, run_side_search, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) rx_fatal(TOO_DEEP);
    pthread_join(thread, nullptr);
    stack_floor = own_floor;
    if (job.failure) rx_fatal(job.failure);
    return job.found;
}

char prev_char_for(char previous) { return previous == '\n' && !multiline_mode ? '\0' : previous; }

// Moves the successful attempt's groups from the scratch arrays into the
// pattern, mapping a pointer q in [text, ...) to base + (q - text).
void publish_groups(compiled_pattern *rx, char *text, char *base) {
    for (U32 i = 0; i <= rx->group_count; ++i) {
        char *s = rx_group_start[i], *e = rx_group_end[i];
        rx->group_start[i] = s && e ? base + (s - text) : nullptr;
        rx->group_end[i] = s && e ? base + (e - text) : nullptr;
    }
    rx->last_group = rx_last;
}

int exec_common(compiled_pattern *rx, char *start, char *subject_end, char *subject_begin, I32 min_end,
                SV *studied, int keep_in_place, char previous) {
    if (!rx || !start) croak("NULL regexp parameter");
    if (!stack_floor) stack_floor = measure_stack_floor();
    rx_source = rx->source ? rx->source : "";
    rx_group_total = rx->group_count;
    if (rx->program[0] != RX_MAGIC) rx_fatal("corrupted regexp program");
    rx_prev_char = previous;
    ensure_scratch(rx->group_count);
    rx_current = rx;

    char *text = start, *text_end = subject_end;
    rx_fold = rx->folds_case;
    char *s = text;
    I32 min_length = 0;
    SV *must = rx->must_literal;
    if (must && (!(rx->anchor_flags & RXA_ANCHORED) || (multiline_mode && rx->must_offset >= 0))) {
        char *p;
        if (start == subject_begin && studied) {
            if (studied_lacks_rare(must)) {
                ++SvBM(must)->search_gain;
                return 0;
            }
            p = studied_search(studied, must);
        } else if (rx_fold && !(SvTYPE(must) == SVt_SEARCHABLE && (SvFLAGS(must) & SVf_BM_VALID) &&
                                (SvFLAGS(must) & SVf_BM_FOLD))) {
            p = find_literal(s, text_end, SvPVX(must), SvCUR(must));
        } else {
            p = bm_search(s, text_end, must);
        }
        if (!p) {
            ++SvBM(must)->search_gain;
            return 0;
        }
        const I32 len = static_cast<I32>(SvCUR(must));
        if (rx->must_offset >= 0) {
            s = p - text > rx->must_offset ? p - rx->must_offset : text;
            min_length = rx->must_offset + len;
        } else if (!rx->expensive && --SvBM(must)->search_gain < 0) {
            sv_free(must);
            rx->must_literal = nullptr;
        } else {
            min_length = len;
        }
    }

    rx_bol = text;
    rx_eol = text_end;
    rx_till = text + min_end;
    if (!search_with_enough_stack(rx, text, text_end, s, min_length)) return 0;

    rx->subject_begin = subject_begin;
    rx->subject_end = subject_end;
    publish_groups(rx, text, start);
    match_start_offset = static_cast<I32>(rx->group_start[0] - subject_begin);
    match_end_offset = static_cast<I32>(rx->group_end[0] - subject_begin);
    if (!keep_in_place && (rx->group_count > 0 || saw_match_vars)) pattern_keep_subject(rx);
    return 1;
}

}  // namespace

I32 match_start_offset = 0;
I32 match_end_offset = 0;

int pattern_exec(compiled_pattern *rx, char *start, char *subject_end, char *subject_begin, I32 min_end,
                 SV *studied, int keep_in_place) {
    const char previous = start && start != subject_begin ? prev_char_for(start[-1]) : '\n';
    return exec_common(rx, start, subject_end, subject_begin, min_end, studied, keep_in_place, previous);
}

int pattern_exec_after(compiled_pattern *rx, char *start, char *subject_end, char *subject_begin, I32 min_end,
                       int keep_in_place, char previous) {
    previous = start != subject_begin ? prev_char_for(previous) : '\n';
    return exec_common(rx, start, subject_end, subject_begin, min_end, nullptr, keep_in_place, previous);
}

void pattern_keep_subject(compiled_pattern *rx) {
    char *begin = rx->subject_begin, *end = rx->subject_end;
    if (!begin || !rx->group_start[0]) return;
    // With $`, $& and $' in use the whole subject is kept; otherwise only
    // the span the groups cover, so that a loop of matches over a long
    // string copies no more than it matched.
    char *low = begin, *high = end;
    if (!saw_match_vars) {
        low = high = rx->group_start[0];
        for (U32 i = 0; i <= rx->group_count; ++i) {
            if (!rx->group_start[i] || !rx->group_end[i]) continue;
            if (rx->group_start[i] < low) low = rx->group_start[i];
            if (rx->group_end[i] > high) high = rx->group_end[i];
            if (rx->group_start[i] > high) high = rx->group_start[i];
        }
    }
    const size_t len = static_cast<size_t>(high - low);
    char *copy = static_cast<char *>(alloc_bytes(len + 1));
    memcpy(copy, low, len);
    copy[len] = '\0';
    for (U32 i = 0; i <= rx->group_count; ++i) {
        if (!rx->group_start[i] || !rx->group_end[i]) continue;
        rx->group_start[i] = copy + (rx->group_start[i] - low);
        rx->group_end[i] = copy + (rx->group_end[i] - low);
    }
    free_bytes(rx->saved_subject);
    rx->saved_subject = copy;
    rx->subject_begin = copy;
    rx->subject_end = copy + len;
}
