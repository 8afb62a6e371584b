// Operations that run user code from inside an op (sort, grep, map), the
// introspection ops caller and reset, and the debugger's statement hook.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "magic/mg.h"
#include "ops/numeric.h"
#include "runtime/call.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

// ---------------------------------------------------------------- sort

OP *sort_tree = nullptr;

namespace {

OP *sort_start = nullptr;
HV *sort_package = nullptr;
GV *sort_glob_a = nullptr;
GV *sort_glob_b = nullptr;

// ---------------------------------------------------------------- merging

// Scratch room for a merge sort, released however the sort ends (a
// comparison block may die).
template <class T>
struct merge_buffer {
    T *data;
    explicit merge_buffer(size_t n) : data(alloc_array<T>(n)) {}
    ~merge_buffer() { free_bytes(data); }
    merge_buffer(const merge_buffer &) = delete;
    merge_buffer &operator=(const merge_buffer &) = delete;
};

// Merges the sorted runs [lo, mid) and [mid, hi) into `out`, taking from
// the right run only when its element is strictly less: equal elements keep
// their order.
template <class T, class Less>
void merge_runs(const T *lo, const T *mid, const T *hi, T *out, Less &less) {
    const T *i = lo, *j = mid;
    while (i < mid && j < hi) *out++ = less(*j, *i) ? *j++ : *i++;
    while (i < mid) *out++ = *i++;
    while (j < hi) *out++ = *j++;
}

// Merges runs of `width` elements, then of twice that and so on, with the
// passes alternating between the items and one buffer.  With
// `skip_ordered`, two runs already in order are copied without merging
// (one comparison instead of up to the length of both).
template <class T, class Less>
void merge_passes(T *items, size_t n, size_t width, Less &less, bool skip_ordered) {
    if (n <= width) return;
    merge_buffer<T> buffer(n);
    T *from = items, *to = buffer.data;
    for (; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            if (mid == hi || (skip_ordered && !less(from[mid], from[mid - 1])))
                std::copy(from + lo, from + hi, to + lo);
            else
                merge_runs(from + lo, from + mid, from + hi, to + lo, less);
        }
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);
}

// A bottom-up merge sort (stable).  The comparison may be inconsistent
// (user code) or raise a fatal error, so no library sort with a callback is
// used, and each pair is compared only while merging.
template <class T, class Less>
void merge_sort(T *items, size_t n, Less less) {
    merge_passes(items, n, 1, less, false);
}

// The same order for a cheap comparison that cannot fail: short runs are
// sorted by insertion first.  Any stable sort gives the same result as
// merge_sort.
template <class T, class Less>
void stable_sort(T *items, size_t n, Less less) {
    constexpr size_t run = 16;
    for (size_t lo = 0; lo < n; lo += run) {
        T *first = items + lo, *last = items + std::min(lo + run, n);
        for (T *p = first + 1; p < last; ++p) {
            T value = *p;
            T *q = p;
            for (; q > first && less(value, q[-1]); --q) *q = q[-1];
            *q = value;
        }
    }
    merge_passes(items, n, run, less, true);
}

// ---------------------------------------------------------------- comparing strings

int compare_strings(SV *a, SV *b) {
    bool has_a = a->flags & SVf_STR_PRIV, has_b = b->flags & SVf_STR_PRIV;
    if (!has_a || !has_b) return has_a == has_b ? 0 : (has_a ? 1 : -1);
    STRLEN la = SvCUR(a), lb = SvCUR(b);
    int c = memcmp(SvPVX(a), SvPVX(b), la < lb ? la : lb);
    if (c) return c < 0 ? -1 : 1;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

// A value with an unsigned integer that orders it (its number, or the
// first bytes of its string).
struct ordered_value {
    uint64_t order;
    SV *sv;
};

// A stable least-significant-digit radix sort on the keys, eleven bits a
// pass; a pass in which every key has the same digit is skipped (the low
// bits of whole numbers are all zero).
void radix_sort(ordered_value *items, size_t n) {
    constexpr unsigned bits = 11, buckets = 1u << bits, passes = (64 + bits - 1) / bits;
    merge_buffer<size_t> counts(passes * buckets);
    bytes_zero(counts.data, passes * buckets * sizeof(size_t));
    for (size_t i = 0; i < n; ++i)
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts.data[pass * buckets + ((items[i].order >> (pass * bits)) & (buckets - 1))];
    merge_buffer<ordered_value> buffer(n);
    ordered_value *from = items, *to = buffer.data;
    for (unsigned pass = 0; pass < passes; ++pass) {
        size_t *count = counts.data + pass * buckets;
        unsigned shift = pass * bits;
        if (count[(from[0].order >> shift) & (buckets - 1)] == n) continue;
        size_t next = 0;
        for (unsigned b = 0; b < buckets; ++b) {
            size_t here = count[b];
            count[b] = next;
            next += here;
        }
        for (size_t i = 0; i < n; ++i) to[count[(from[i].order >> shift) & (buckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);
}

// Sorts by the keys, stably: below a few thousand values a merge sort
// beats the radix sort's setup.
void sort_by_order(ordered_value *items, size_t n) {
    if (n >= 2048)
        radix_sort(items, n);
    else
        stable_sort(items, n, [](const ordered_value &x, const ordered_value &y) { return x.order < y.order; });
}

// The first eight bytes of a string as a big-endian integer (zeros past
// the end): unequal prefixes order two strings as their bytes do.
uint64_t string_prefix(SV *sv) {
    STRLEN len = SvCUR(sv);
    const U8 *s = reinterpret_cast<const U8 *>(SvPVX(sv));
    uint64_t prefix = 0;
    for (STRLEN i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < len ? s[i] : 0);
    return prefix;
}

// Sorts values that all have a string by their bytes, in ascending or
// descending order: by their prefixes first, then each run of equal
// prefixes by the whole strings.
void sort_by_string(SV **items, size_t n, bool descending) {
    merge_buffer<ordered_value> keys(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t prefix = string_prefix(items[i]);
        keys.data[i] = {descending ? ~prefix : prefix, items[i]};
    }
    sort_by_order(keys.data, n);
    auto ascending = [](const ordered_value &x, const ordered_value &y) { return compare_strings(x.sv, y.sv) < 0; };
    auto descending_order = [](const ordered_value &x, const ordered_value &y) {
        return compare_strings(y.sv, x.sv) < 0;
    };
    for (size_t lo = 0, hi; lo < n; lo = hi) {
        for (hi = lo + 1; hi < n && keys.data[hi].order == keys.data[lo].order;) ++hi;
        if (hi - lo < 2) continue;
        if (descending)
            stable_sort(keys.data + lo, hi - lo, descending_order);
        else
            stable_sort(keys.data + lo, hi - lo, ascending);
    }
    for (size_t i = 0; i < n; ++i) items[i] = keys.data[i].sv;
}

// The sort without comparison code: values without a string come first
// (in their order), then the others by their bytes.
void sort_default(SV **items, size_t n) {
    auto has_string = [](SV *sv) { return (sv->flags & SVf_STR_PRIV) != 0; };
    size_t without = static_cast<size_t>(std::count_if(items, items + n, [&](SV *sv) { return !has_string(sv); }));
    if (without == n) return;
    if (without) {
        merge_buffer<SV *> strings(n - without);
        size_t front = 0, back = 0;
        for (size_t i = 0; i < n; ++i) {
            if (has_string(items[i]))
                strings.data[back++] = items[i];
            else
                items[front++] = items[i];
        }
        std::copy(strings.data, strings.data + back, items + front);
    }
    sort_by_string(items + without, n - without, false);
}

// ---------------------------------------------------------------- comparisons done directly

// A sort block that is one comparison of $a and $b is done without running
// it when the values allow (see sort_directly).
enum class block_kind { general, number_ascending, number_descending, string_ascending, string_descending };

HV *sort_block_package() { return cur_statement ? cur_statement->st_stash : main_package; }

// The globs $a and $b of the package the sort runs in.
void find_sort_globs() {
    HV *package = sort_block_package();
    if (package != sort_package) {
        remember_glob(sort_glob_a, gv_fetch_name("a", GVL_MULTI, SVt_STR));
        remember_glob(sort_glob_b, gv_fetch_name("b", GVL_MULTI, SVt_STR));
        sort_package = package;
    }
}

bool reads_glob_scalar(const OP *o, GV *gv) {
    return o && o->o_type == OP_GVSV && !(o->o_private & OPP_LOCALIZE) && gvop(const_cast<OP *>(o))->o_gv == gv;
}

// Recognises the blocks { $a <=> $b }, { $b <=> $a }, { $a cmp $b } and
// { $b cmp $a }: leading null ops, the two variables, the comparison and
// at most a block end after it.
block_kind classify_block(OP *start) {
    OP *o = start;
    while (o && o->o_type == OP_NULL) o = o->o_next;
    if (!o || o->o_type != OP_GVSV || !o->o_next) return block_kind::general;
    OP *second = o->o_next, *compare = second->o_next;
    if (!compare || (compare->o_type != OP_NCMP && compare->o_type != OP_SCMP)) return block_kind::general;
    if (compare->o_flags & OPF_EXTRA_OPERAND) return block_kind::general;
    OP *tail = compare->o_next;
    if (tail && !(tail->o_type == OP_SCOPE && !tail->o_next)) return block_kind::general;
    find_sort_globs();
    bool numeric = compare->o_type == OP_NCMP;
    if (reads_glob_scalar(o, sort_glob_a) && reads_glob_scalar(second, sort_glob_b))
        return numeric ? block_kind::number_ascending : block_kind::string_ascending;
    if (reads_glob_scalar(o, sort_glob_b) && reads_glob_scalar(second, sort_glob_a))
        return numeric ? block_kind::number_descending : block_kind::string_descending;
    return block_kind::general;
}

// A value whose number or string is read without running code: no magic,
// no reference, no overloading.
bool plain_scalar(const SV *sv) {
    return SvTYPE(sv) <= SVt_STRNUM && SvTYPE(sv) != SVt_REF &&
           !(sv->flags & (SVf_MAGIC_MASK | SVf_REF | SVf_OVERLOADED));
}

// A plain scalar holding a number and no string that may take a string
// form of its own.
bool is_writable_plain_number(const SV *sv) {
    return plain_scalar(sv) && !(sv->flags & (SVf_FROZEN | SVf_STR_PRIV)) &&
           (sv->flags & (SVf_INT_PRIV | SVf_NUM_PRIV));
}

// True when taking the number of a plain scalar cannot warn: it has one,
// or warnings are off, or its string is a number.
bool number_is_quiet(SV *sv) {
    U32 f = sv->flags;
    if (!dowarn || (f & SVf_NUM)) return true;
    if ((f & SVf_INT_PRIV) && !(f & SVf_FROZEN)) return true;
    return (f & SVf_STR_PRIV) && looks_numeric(sv);
}

// The sign bit is set for a positive number and all bits are inverted for
// a negative one.  Negative zero is made positive first: <=> has the two
// zeros equal.
uint64_t number_order(NV number) {
    if (number == 0) number = 0;
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// `<=>` on every pair: the numbers are taken once per value, as the
// comparisons would take them (the values cache them the same way).  False,
// with nothing reordered, when a value is unusual or a number is NaN (which
// compares inconsistently).
bool sort_by_number(SV **items, size_t n, bool descending) {
    for (size_t i = 0; i < n; ++i)
        if (!plain_scalar(items[i]) || !number_is_quiet(items[i])) return false;
    merge_buffer<ordered_value> keys(n);
    for (size_t i = 0; i < n; ++i) {
        NV number = number_read_once(items[i]);
        if (number != number) return false;
        uint64_t order = number_order(number);
        keys.data[i] = {descending ? ~order : order, items[i]};
    }
    sort_by_order(keys.data, n);
    for (size_t i = 0; i < n; ++i) items[i] = keys.data[i].sv;
    return true;
}

// `cmp` on every pair when each value is a plain scalar with a string.
bool sort_by_string_if_plain(SV **items, size_t n, bool descending) {
    for (size_t i = 0; i < n; ++i)
        if (!plain_scalar(items[i]) || !(items[i]->flags & SVf_STR)) return false;
    sort_by_string(items, n, descending);
    return true;
}

// Sorts as the recognised block would (the comparison has no side effects
// on these values, and a stable sort with a consistent comparison has one
// result); false when the block has to run.
bool sort_directly(SV **items, size_t n, block_kind kind) {
    switch (kind) {
    case block_kind::number_ascending: return sort_by_number(items, n, false);
    case block_kind::number_descending: return sort_by_number(items, n, true);
    case block_kind::string_ascending: return sort_by_string_if_plain(items, n, false);
    case block_kind::string_descending: return sort_by_string_if_plain(items, n, true);
    case block_kind::general: break;
    }
    return false;
}

// ---------------------------------------------------------------- running the comparison code

// Runs the comparison code once with $a and $b aliased to the two values.
IV run_comparison(SV *a, SV *b) {
    I32 saved_save = save_index;
    I32 saved_scope = scope_index;
    GvSV(sort_glob_a) = a;
    GvSV(sort_glob_b) = b;
    SV **base = stack_base + sort_stack_floor;
    stack_sp = base;
    run_nested_loop(sort_start);
    base = stack_base + sort_stack_floor;  // the code may have grown the stack
    if (stack_sp != base + 1) croak("Sort subroutine didn't return single value");
    SV *result = *stack_sp;
    if (!(result->flags & (SVf_INT_PRIV | SVf_NUM_PRIV))) croak("Sort subroutine didn't return a numeric value");
    IV value = SvIV(result);
    while (scope_index > saved_scope) scope_leave();
    leave_scope(saved_save);
    return value;
}

// The first op of a sort block: ops run in postfix order, so it is the
// leftmost leaf; the entry of a block whose leave was nulled is skipped.
OP *sort_block_start(OP *wrapper) {
    OP *o = wrapper;
    while (o->o_flags & OPF_CHILDREN) o = unop(o)->o_first;
    return o->o_type == OP_ENTER ? o->o_next : o;
}

const char *glob_full_name(GV *gv) {
    SV *name = sv_newmortal();
    gv_effective_fullname(name, gv);
    return SvPVX(name);
}

// Resolves a comparison sub; returns a die_op result on failure.
OP *prepare_sort_sub(SV *item) {
    HV *stash;
    GV *gv;
    CV *cv = sv_2cv(item, &stash, &gv, false);
    if (!cv) {
        if (gv) return die_op("Undefined sort subroutine \"%s\" called", glob_full_name(gv));
        return die_op("Not a CODE reference in sort");
    }
    if (!SvCV(cv)->start) {
        GV *named = SvCV(cv)->cv_gv;
        if (SvCV(cv)->xsub) {
            if (named) return die_op("Xsub \"%s\" called in sort", glob_full_name(named));
            return die_op("Xsub called in sort");
        }
        if (named) return die_op("Undefined sort subroutine \"%s\" called", glob_full_name(named));
        return die_op("Undefined subroutine in sort");
    }
    // the sort keeps the sub alive: a comparison may redefine it
    save_free_value(sv_refcnt_inc(cv));
    sort_start = SvCV(cv)->start;
    OP *root = SvCV(cv)->root;
    sort_tree = root;
    save_sv_slot(reinterpret_cast<SV **>(&root->o_run));
    root->o_run = op_run[OP_NULL];
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    curpad = SvAV(SvAV(SvCV(cv)->padlist)->array[1])->array;
    return nullptr;
}

void sort_with_comparison(SV **items, size_t n) {
    save_temps();
    save_sv_slot(reinterpret_cast<SV **>(&op));
    if (!sorting_stack) {
        sorting_stack = new_argument_stack(32);
    }
    AV *previous = active_stack;
    // A sort run by a comparison (in its block, a sub it calls, a signal
    // handler) compares above the values the outer comparison has on the
    // sorting stack.  Its own values sit there too, where the stack may move
    // as it grows: they are sorted in a copy and put back afterwards.
    save_I32(&sort_stack_floor);
    SV **sorted = items;
    IV items_at = 0;
    if (sort_context_index >= 0) {
        if (previous == sorting_stack) {
            sort_stack_floor = static_cast<I32>(stack_sp - stack_base);
            items_at = items - stack_base;
            sorted = alloc_array<SV *>(n);
            std::memcpy(sorted, items, n * sizeof *sorted);
            save_free_bytes(sorted);
        } else {
            sort_stack_floor = static_cast<I32>(SvAV(sorting_stack)->fill);
        }
    } else {
        sort_stack_floor = 0;
    }
    switch_stack(sorting_stack);
    stack_sp = stack_base + sort_stack_floor;
    find_sort_globs();
    save_sv_slot(&GvSV(sort_glob_a));
    save_sv_slot(&GvSV(sort_glob_b));
    CONTEXT *cx = push_context(CXt_LOOP, stack_sp, G_ARRAY);
    cx->loop.label = nullptr;
    save_I32(&sort_context_index);
    sort_context_index = context_index;
    merge_sort(sorted, n, [](SV *x, SV *y) { return run_comparison(x, y) < 0; });
    CONTEXT *popped = pop_context();
    cur_match = popped->saved_match;
    if (sorted != items) {
        stack_sp = stack_base + sort_stack_floor;
        std::memcpy(stack_base + items_at, sorted, n * sizeof *sorted);
    }
    switch_stack(previous);
}

}  // namespace

OP *pp_sort() {
    SV **mark = pop_mark_slot();
    if (!op_in_list_context()) {
        stack_sp = mark;
        push_with_room(&sv_undef);
        return op->o_next;
    }
    I32 base_scope = scope_index;
    SV **first = mark + 1;
    bool with_comparison = op->o_flags & OPF_EXTRA_OPERAND;
    const bool with_block = with_comparison && (op->o_flags & OPF_VARIANT);
    if (with_comparison) {
        scope_enter();
        // a comparison may sort too: the outer sort's code is put back
        save_sv_slot(reinterpret_cast<SV **>(&sort_start));
        save_sv_slot(reinterpret_cast<SV **>(&sort_tree));
        if (with_block) {
            sort_tree = unop(op)->o_first->o_sibling;
            sort_start = sort_block_start(sort_tree);
        } else {
            if (OP *failure = prepare_sort_sub(*first)) return failure;
            ++first;
        }
    }
    const block_kind kind = with_block ? classify_block(sort_start) : block_kind::general;
    const bool by_number = kind == block_kind::number_ascending || kind == block_kind::number_descending;
    // code the sort runs (the comparison, an overloaded stringification, a
    // tie method) may empty the array the values came from: the values are
    // held from the first such code on
    bool held = false;
    SV **to = mark + 1;
    for (SV **item = first; item <= stack_sp; ++item) {
        SV *value = *item;
        if (!value) continue;
        if (by_number && is_writable_plain_number(value)) {
            // its string form would change nothing the sort or the program
            // sees: the form is made when something asks for it
        } else if (value->flags & SVf_STR_PRIV) {
            value->flags &= ~SVf_MORTAL;
        } else {
            if (!held && (value->flags & (SVf_MAGIC_MASK | SVf_OVERLOADED))) {
                hold_list_for_statement(mark + 1, to - 1);  // those already taken
                hold_list_for_statement(item, stack_sp);
                held = true;
            }
            SvPV_nolen(value);
            if (!(value->flags & SVf_STR_PRIV)) {
                // a read-only value cannot keep its string form: sort a copy
                SV *copy = sv_newmortal();
                sv_setsv(copy, value);
                SvPV_nolen(copy);
                value = copy;
            }
            // it has a string now, and loses its temporary's mark as such a
            // value does: a comparison copying $a or $b must copy the string,
            // not take it away from the value being sorted
            value->flags &= ~SVf_MORTAL;
        }
        *to++ = value;
    }
    size_t n = static_cast<size_t>(to - (mark + 1));
    stack_sp = to - 1;
    if (n > 1) {
        if (!with_comparison) {
            extend_stack(20);
            sort_default(mark + 1, n);
        } else if (!with_block || !sort_directly(mark + 1, n, kind)) {
            if (!held) hold_list_for_statement(mark + 1, stack_sp);
            IV offset = mark - stack_base;
            sort_with_comparison(mark + 1, n);
            mark = stack_base + offset;
        }
    }
    while (scope_index > base_scope) scope_leave();
    stack_sp = mark + n;
    return op->o_next;
}

// ---------------------------------------------------------------- grep and map
// Above the list's own mark three entries keep the state: the destination
// (next slot for a kept result), the source (the element being processed)
// and, for map, the top (where the current evaluation's results begin).

namespace {

// Whether the innermost grep or map running holds the values it has still
// to visit (saved and set by each, so a nested one leaves it as it was).
I32 filter_holds = 0;
// Whether its block can change nothing a scope restores: it only computes
// and matches no pattern (so the last match stays), and whether the
// element being visited got a scope of its own all the same (set as each
// is reached).  Saved and set by each filter as filter_holds is.
I32 filter_block_is_pure = 0;
I32 element_has_scope = 0;

// A plain element of a pure block needs no scope: nothing the block runs
// saves anything or changes the last match.  Reading a tied or overloaded
// one may run code that does.
void start_element(SV *element, bool plain) {
    element_has_scope = !(filter_block_is_pure && plain);
    if (element_has_scope) {
        scope_enter();
        save_sv_slot(reinterpret_cast<SV **>(&cur_match));
    }
    element->flags &= ~SVf_MORTAL;
    GvSV(underscore_glob) = element;
}

void leave_element() {
    if (element_has_scope) scope_leave();
}

// Starts the block on `element`, the first of those at [element, last] the
// filter has still to visit; grep's results so far, which are values of the
// list too, are at [kept, kept_last].  A filter whose block only computes
// holds its values from the first one whose reading may run code on:
// checked here, as the element is reached, it costs no pass over the list.
void start_element(SV **element, SV **last, SV **kept = nullptr, SV **kept_last = nullptr) {
    const bool plain = !((*element)->flags & (SVf_MAGIC_MASK | SVf_OVERLOADED));
    if (!filter_holds && !plain) {
        if (kept) hold_list_for_statement(kept, kept_last);
        hold_list_for_statement(element, last);
        filter_holds = 1;
    }
    start_element(*element, plain);
}

// Whether a grep or map block only computes: it reads nothing but `$_` and
// constants, through operators that run none of the program's code.  Then,
// unless a value of the list is tied or overloaded, the block cannot free a
// value of the list, and the values need no count held on them (holding one
// on each of a million elements costs a fifth of a simple map's time).
bool block_only_computes(const OP *start, const OP *end, bool *matches) {
    int budget = 32;
    *matches = false;
    for (const OP *o = start; o != end; o = o->o_next) {
        if (!o || --budget == 0) return false;
        switch (o->o_type) {
        case OP_MATCH:
            *matches = true;
            break;
        case OP_NULL: case OP_SCOPE: case OP_CONST: case OP_PUSHMARK: case OP_LIST:
        case OP_LENGTH: case OP_LC: case OP_UC: case OP_LCFIRST: case OP_UCFIRST: case OP_INT: case OP_ABS:
            break;
        case OP_GVSV:
            if (gvop(const_cast<OP *>(o))->o_gv != underscore_glob || (o->o_private & OPP_LOCALIZE)) return false;
            break;
        default:
            // the arithmetic, comparison and string operators
            if (o->o_type < OP_POW || o->o_type > OP_COMPLEMENT) return false;
        }
    }
    return true;
}

// Ends grep or map: the kept results stay above the list's mark.
OP *finish_filter(I32 destination) {
    scope_leave();  // the outer scope
    markstack_ptr -= 2;
    I32 list_mark = pop_mark();
    I32 items = destination - (list_mark + 1);
    if (op_in_list_context()) {
        stack_sp = stack_base + list_mark + items;
    } else {
        SV *target = op_target();
        sv_setiv(target, items);
        stack_sp = stack_base + list_mark;
        push_with_room(target);
    }
    return op->o_next;
}

}  // namespace

OP *pp_grepstart() {
    I32 list_mark = top_mark();
    if (stack_sp == stack_base + list_mark) {
        pop_mark();
        if (!op_in_list_context()) push_with_room(&sv_no);
        return op->o_next->o_next;  // past the grepwhile / mapwhile
    }
    SV **top = stack_sp;
    SV **first = stack_base + list_mark + 1;
    bool matches;
    const bool only_computes = block_only_computes(logop(op->o_next)->o_other, op->o_next, &matches);
    stack_sp = stack_base + list_mark + 1;
    push_mark();  // destination
    push_mark();  // source
    stack_sp = top;
    scope_enter();
    save_temps();
    save_sv_slot(&GvSV(underscore_glob));
    save_I32(&filter_holds);
    save_I32(&filter_block_is_pure);
    save_I32(&element_has_scope);
    filter_holds = !only_computes;
    filter_block_is_pure = only_computes && !matches;
    // the block may empty or replace the array the values came from
    if (!only_computes) hold_list_for_statement(first, top);
    start_element(first, top);
    if (op->o_next->o_type == OP_MAPWHILE) push_mark();  // top
    return logop(op->o_next)->o_other;
}

OP *pp_mapstart() { return die_op("panic: mapstart"); }

OP *pp_grepwhile() {
    SV *verdict = pop_value();
    I32 &source = markstack_ptr[0];
    I32 &destination = markstack_ptr[-1];
    if (SvTRUE(verdict)) stack_base[destination++] = stack_base[source];
    ++source;
    leave_element();
    if (stack_base + source > stack_sp) return finish_filter(destination);
    start_element(stack_base + source, stack_sp, stack_base + markstack_ptr[-2] + 1, stack_base + destination - 1);
    return logop(op)->o_other;
}

OP *pp_mapwhile() {
    I32 &top = markstack_ptr[0];
    I32 &source = markstack_ptr[-1];
    I32 &destination = markstack_ptr[-2];
    I32 results = static_cast<I32>(stack_sp - stack_base) - top;
    ++source;
    if (results > 0) {
        I32 room = source - destination;
        if (results > room) {
            // the results would overwrite elements still to be processed:
            // move those (and the results) up, by at least their count
            I32 count = static_cast<I32>(stack_sp - stack_base) - source + 1;
            I32 shift = results - room;
            if (shift < count) shift = count;
            extend_stack(shift);
            bytes_move(stack_base + source + shift, stack_base + source, static_cast<size_t>(count) * sizeof(SV *));
            source += shift;
            top += shift;
            stack_sp += shift;
        }
        for (I32 i = 0; i < results; ++i) {
            SV *value = stack_base[top + 1 + i];
            stack_base[destination++] = SvTEMP(value) ? value : temp_copy(value);
        }
        stack_sp = stack_base + top;
    }
    leave_element();
    if (source > top) {
        pop_mark();  // top
        return finish_filter(destination);
    }
    start_element(stack_base + source, stack_base + top);
    return logop(op)->o_other;
}

// ---------------------------------------------------------------- caller

namespace {

bool is_debugger_sub(const CONTEXT &cx) {
    if (cx.type != CXt_SUB || !cx.sub.cv) return false;
    GV *db_sub = gv_fetch_name("DB::sub", 0, SVt_CODE);
    return db_sub && GvGP(db_sub) && GvCV(db_sub) == cx.sub.cv;
}

SV *mortal_text(const char *text) {
    SV *sv = sv_newmortal();
    sv_setpv(sv, text ? text : "");
    return sv;
}

const char *package_of(const COP *statement) {
    if (!statement || !statement->st_stash || !SvHV(statement->st_stash)->name) return "main";
    return SvHV(statement->st_stash)->name;
}

const char *file_of(const COP *statement) {
    if (!statement || !statement->st_file) return "";
    GV *file = statement->st_file;
    const char *name = GvNAME(file);
    return (name[0] == '_' && name[1] == '<') ? name + 2 : name;
}

// @DB::args becomes the arguments of the call `cx`, counting those its @_
// has shifted off (or those the call left on the stack).
void copy_args_for_debugger(const CONTEXT &cx) {
    SV *const *args;
    IV count;
    if (cx.sub.built_args == 2) {
        count = cx.sub.args_below;
        args = SvAV(cx.sub.args_stack)->array + cx.base_sp - count + 1;
    } else {
        if (!cx.sub.args_array) return;
        const xpvav *body = SvAV(cx.sub.args_array);
        args = av_slot_start(cx.sub.args_array);
        count = (body->array - args) + body->fill + 1;
    }
    GV *gv = gv_fetch_name("DB::args", GVL_MULTI, SVt_ARRAY);
    AV *db_args = GvAV(gv_AVadd(gv));
    av_set_ownership(db_args, 0);
    av_extend(db_args, static_cast<I32>(count));
    for (IV i = 0; i < count; ++i) SvAV(db_args)->array[i] = args[i];
    SvAV(db_args)->fill = count - 1;
}

}  // namespace

OP *pp_caller() {
    bool has_operand = op->o_flags & OPF_CHILDREN;
    IV count = has_operand ? SvIV(pop_value()) : 0;
    bool list = op_in_list_context();
    // a negative count names no frame
    I32 index = count < 0 ? -1 : find_sub_context(context_index);
    for (;;) {
        if (index < 0) {
            if (!list) push_with_room(&sv_undef);
            return op->o_next;
        }
        if (is_debugger_sub(context_stack[index]) && count < INT64_MAX) ++count;
        if (count == 0) break;
        --count;
        index = find_sub_context(index - 1);
    }
    const CONTEXT &cx = context_stack[index];
    const CONTEXT *site = &cx;
    if (cx.type == CXt_SUB) {
        I32 outer = find_sub_context(index - 1);
        if (outer >= 0 && is_debugger_sub(context_stack[outer])) site = &context_stack[outer];
    }
    const COP *statement = site->saved_statement;
    if (!list) {
        SV *target = op_target();
        sv_setpv(target, package_of(statement));
        push_with_room(target);
        return op->o_next;
    }
    extend_stack(8);
    push_value(mortal_text(package_of(statement)));
    push_value(mortal_text(file_of(statement)));
    push_value(sv_2mortal(newSViv(statement ? statement->st_line : 0)));
    if (!has_operand) return op->o_next;
    if (cx.type == CXt_SUB) {
        SV *name = sv_newmortal();
        if (cx.sub.cv && SvCV(cx.sub.cv)->cv_gv) gv_effective_fullname(name, SvCV(cx.sub.cv)->cv_gv);
        push_value(name);
        push_value(sv_2mortal(newSViv(cx.sub.built_args != 0)));
    } else {
        push_value(mortal_text("(eval)"));
        push_value(sv_2mortal(newSViv(0)));
    }
    push_value(sv_2mortal(newSViv(site->call_want)));
    if (cx.type == CXt_EVAL) {
        if (cx.eval.entry_op_type == OP_ENTEREVAL && cx.eval.eval_text) {
            push_value(cx.eval.eval_text);
            push_value(&sv_no);
        } else if (cx.eval.required_name) {
            push_value(cx.eval.required_name);
            push_value(&sv_yes);
        }
    }
    if (cx.type == CXt_SUB && cx.sub.built_args && cur_statement && cur_statement->st_stash == debugger_package)
        copy_args_for_debugger(cx);
    return op->o_next;
}

// ---------------------------------------------------------------- reset and dbstate

OP *pp_reset() {
    const char *letters = (op->o_flags & OPF_CHILDREN) ? SvPV_nolen(pop_value()) : "";
    sv_reset(letters, cur_statement ? cur_statement->st_stash : main_package);
    push_with_room(&sv_yes);
    return op->o_next;
}

I32 debug_flags = 0;

OP *pp_dbstate() {
    OP *next = pp_nextstate();
    bool breakpoint = op->o_private != 0;
    auto flag_set = [](const char *name) {
        GV *gv = gv_fetch_name(name, 0, SVt_STR);
        return gv && GvGP(gv) && GvSV(gv) && SvTRUE(GvSV(gv));
    };
    if (!breakpoint && !flag_set("DB::single") && !flag_set("DB::signal") && !flag_set("DB::trace")) return next;
    GV *db = gv_fetch_name("DB::DB", 0, SVt_CODE);
    CV *cv = db && GvGP(db) ? GvCV(db) : nullptr;
    if (!cv || (!SvCV(cv)->start && !SvCV(cv)->xsub)) return die_op("No DB::DB routine defined");
    if (SvCV(cv)->depth >= 1 && !(debug_flags & (1 << 30))) return next;
    scope_enter();
    save_temps();
    save_I32(&debug_flags);
    save_sv_slot(reinterpret_cast<SV **>(&stack_sp));
    debug_flags = 0;
    push_return(next);
    CONTEXT *cx = push_context(CXt_SUB, stack_sp, G_ARRAY);
    cx->sub = {};
    cx->sub.cv = cv;
    cx->sub.temps_floor = temps_boundary;
    cx->sub.saved_depth = SvCV(cv)->depth;
    if (++SvCV(cv)->depth == 1) sv_refcnt_inc(cv);
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    curpad = SvAV(SvAV(SvCV(cv)->padlist)->array[1])->array;
    return SvCV(cv)->start;
}
