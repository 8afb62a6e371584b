// Run functions of the string operators: concatenation, the string
// comparisons, length, substr (with its lvalue proxy), vec as a
// value, index and rindex, sprintf, ord and chr, crypt, the case
// conversions and quotemeta.
#include "ops/string_ops.h"

#include <climits>
#include <cstring>

#include "magic/mg.h"
#include "ops/sprintf.h"
#include "regex/fbm.h"
#include "runtime/pp.h"
#include "symbols/overload.h"
#include "values/sv_store.h"

namespace {

constexpr U32 number_flags = SVf_INT | SVf_NUM | SVf_INT_PRIV | SVf_NUM_PRIV;

inline bool assigns_to_left() { return op->o_flags & OPF_EXTRA_OPERAND; }

// The result of an overloaded binary operator on the two values, or null
// when neither operand's class overloads it.
SV *overloaded_binary(SV *left, SV *right, int method) {
    if (!overload_applies(left, right)) return nullptr;
    return overload_call(left, right, method, assigns_to_left() ? OVF_ASSIGN : 0);
}

// A binary operator's target: the left operand for the assigning form.
inline SV *binary_target(SV *left) { return assigns_to_left() ? left : op_target(); }

// Replaces both operands by `target` holding a copy of an overloaded result.
OP *finish_with_overload_result(SV *target, SV *result) {
    sv_setsv(target, result);
    run_set_magic(target);
    --stack_sp;
    return set_top_and_next(target);
}

// Replaces the top value by `result` after its set-magic has run.
OP *finish_unary(SV *result) {
    run_set_magic(result);
    return set_top_and_next(result);
}

// The value's string, forced to a plain string buffer that may be written.
char *writable_string(SV *sv, STRLEN *n) {
    char *s = sv_force_string(sv, n);
    if (!SvLEN(sv)) s = sv_grow(sv, *n + 1);
    return s;
}

// Keeps only the string flags once the bytes have changed.
inline void string_flags_only(SV *sv) { sv->flags &= ~number_flags; }

inline IV clamp(__int128 v, IV low, IV high) {
    if (v < low) return low;
    if (v > high) return high;
    return static_cast<IV>(v);
}

inline bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_word_byte(char c) {
    return is_ascii_lower(c) || is_ascii_upper(c) || (c >= '0' && c <= '9') || c == '_';
}

// ---------------------------------------------------------------- proxy magic

int proxy_release(SV *sv, MG *) {
    if (SvTYPE(sv) != SVt_LVALUE) return 0;  // the magic alone, on a plain value
    xpvlv *lv = SvLV(sv);
    SV *target = lv->target;
    lv->target = nullptr;
    if (target) sv_free(target);
    return 0;
}

// Storing into a substr proxy replaces the bytes it stands for.  The
// target may have shrunk since the proxy was made: the span is cut to
// what is there now.
int substr_proxy_store(SV *sv, MG *) {
    xpvlv *lv = SvLV(sv);
    SV *target = lv->target;
    if (!target) croak("Can't modify non-existent substring");
    STRLEN n;
    const char *s = SvPV(sv, &n);
    STRLEN have;
    sv_force_string(target, &have);
    STRLEN offset = lv->target_offset < have ? lv->target_offset : have;
    STRLEN length = lv->target_length < have - offset ? lv->target_length : have - offset;
    sv_insert(target, offset, length, s, n);
    sv_taint_store(target);
    return 0;
}

// ---------------------------------------------------------------- comparisons

template <class Test>
OP *compare_strings(int method, Test test) {
    SV *right = stack_at(0);
    SV *left = stack_at(1);
    --stack_sp;
    if (SV *result = overloaded_binary(left, right, method)) return set_top_and_next(result);
    return set_top_and_next(test(left, right) ? &sv_yes : &sv_no);
}

// ---------------------------------------------------------------- index, rindex

// The operands of index and rindex (the position is optional).
struct search_operands {
    SV *big;
    SV *little;
    bool has_position;
    IV position;
};

search_operands pop_search_operands() {
    search_operands in;
    in.has_position = op_operand_count() >= 3;
    in.position = in.has_position ? SvIV(pop_value()) : 0;
    in.little = pop_value();
    in.big = stack_at(0);
    return in;
}

// The result of a search of the string s: the match's offset, or one
// below the array base when there is none.
OP *found_at(const char *found, const char *s) {
    const IV base = statement_index_base();
    SV *target = op_target();
    set_integer_value(target, found ? (found - s) + base : base - 1);
    return set_top_and_next(target);
}

// ---------------------------------------------------------------- vec

// The bits-wide field at bit position bitpos of the string, as read by vec.
IV vec_field(const U8 *s, STRLEN n, IV bitpos, I32 bits) {
    const IV byte = bitpos / 8;
    const bool whole = (bitpos + bits + 7) / 8 <= static_cast<IV>(n);
    if (whole) {
        switch (bits) {
        case 8: return s[byte];
        case 16: return (s[byte] << 8) | s[byte + 1];
        case 32: {
            U32 v = (U32(s[byte]) << 24) | (U32(s[byte + 1]) << 16) | (U32(s[byte + 2]) << 8) | s[byte + 3];
            return static_cast<I32>(v);
        }
        default:
            if (bits < 8) return (s[byte] >> (bitpos % 8)) & ((1 << bits) - 1);
            return 0;
        }
    }
    // The field runs past the end: the bytes that exist are its high bytes.
    if (bits == 16) return byte < static_cast<IV>(n) ? s[byte] << 8 : 0;
    if (bits == 32) {
        U32 v = 0;
        for (IV i = 0; i < 4 && byte + i < static_cast<IV>(n); ++i) v |= U32(s[byte + i]) << (24 - 8 * i);
        return static_cast<I32>(v);
    }
    return 0;
}

// ---------------------------------------------------------------- case conversion

// The value a case conversion works on: its operand when that is an
// intermediate result, otherwise a copy in the target.
SV *case_subject() {
    SV *sv = stack_at(0);
    if ((sv->flags & (SVf_PAD_TEMP | SVf_FROZEN)) == SVf_PAD_TEMP) return sv;
    // The copy is of the string form, read from the operand itself (so an
    // undefined operand is reported as such).
    SV *target = op_target();
    STRLEN n;
    const char *s = SvPV(sv, &n);
    sv_setpvn(target, s, n);
    return target;
}

template <class Change>
OP *convert_case(Change change) {
    SV *sv = case_subject();
    STRLEN n;
    char *s = writable_string(sv, &n);
    change(s, n);
    string_flags_only(sv);
    return finish_unary(sv);
}

}  // namespace

// ---------------------------------------------------------------- proxies

void init_string_magic() {
    vtbl_substr.set = substr_proxy_store;
    vtbl_substr.free = proxy_release;
    vtbl_vec.free = proxy_release;
}

void lvalue_proxy_bind(SV *proxy, int type, char kind, SV *target, STRLEN offset, STRLEN length) {
    if (SvTYPE(proxy) < SVt_LVALUE) sv_upgrade(proxy, SVt_LVALUE);
    if (!mg_find(proxy, type)) sv_magic(proxy, nullptr, type, nullptr, 0);
    xpvlv *lv = SvLV(proxy);
    lv->lvalue_kind = kind;
    lv->target_offset = offset;
    lv->target_length = length;
    if (lv->target == target) return;
    SV *old = lv->target;
    lv->target = sv_refcnt_inc(target);
    if (old) sv_free(old);
}

// ---------------------------------------------------------------- concatenation

namespace {

// A value whose string body storing bytes changes in nothing else: plain,
// writable, without an offset, a reference or magic.
inline bool is_plain_string_body(const SV *sv) {
    constexpr U32 looked_at = SVf_REF | SVf_FROZEN | SVf_OFFSET | SVf_MAGIC_MASK;
    return !(sv->flags & looked_at) && SvTYPE(sv) >= SVt_STR && SvTYPE(sv) <= SVt_STRNUM;
}

// Such a value holding a string, which appending extends.
inline bool is_plain_append_target(const SV *sv) { return (sv->flags & SVf_STR) && is_plain_string_body(sv); }

// A string that can be read as it is: nothing to fetch.
inline bool is_readable_string(const SV *sv) { return (sv->flags & (SVf_STR | SVf_GET_MAGIC)) == SVf_STR; }

// Leaves `sv` holding only its string of `len` bytes.
inline void end_string(SV *sv, char *buf, STRLEN len) {
    buf[len] = '\0';
    SvCUR(sv) = len;
    sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
}

// The buffer size for appending `more` bytes to a string of `cur` bytes:
// exact up to 64 bytes, then half as much again, since appends come in
// loops.
inline STRLEN appending_size(STRLEN cur, STRLEN more) {
    const STRLEN want = cur + more + 1;
    return cur > 64 && want + (cur >> 1) > want ? want + (cur >> 1) : want;
}

// Room for `more` bytes after the string of `sv` and its NUL.
inline char *append_room(SV *sv, STRLEN more) {
    const STRLEN cur = SvCUR(sv);
    return SvLEN(sv) > cur + more ? SvPVX(sv) : sv_grow_buffer(sv, appending_size(cur, more));
}

// `$s .= EXPR` (and `$s = $s . EXPR`) when both are plain strings: the
// bytes are appended directly; false when the general path must decide.
bool append_plain_strings(SV *target, SV *right) {
    if (target == right || tainting || !is_plain_append_target(target) || !is_readable_string(right)) return false;
    const STRLEN n = SvCUR(right);
    char *buf = append_room(target, n);
    const STRLEN cur = SvCUR(target);
    std::memcpy(buf + cur, SvPVX(right), n);
    end_string(target, buf, cur + n);
    return true;
}

// `LEFT . RIGHT` into the op's own target when both are plain strings (an
// interpolation's pieces): both are copied in at once.
bool join_plain_strings(SV *target, SV *left, SV *right) {
    if (target == left || target == right || tainting || !is_plain_string_body(target) || !is_readable_string(left) ||
        !is_readable_string(right))
        return false;
    const STRLEN l = SvCUR(left), r = SvCUR(right);
    char *buf = SvLEN(target) > l + r ? SvPVX(target) : sv_grow_buffer(target, l + r + 1);
    std::memcpy(buf, SvPVX(left), l);
    std::memcpy(buf + l, SvPVX(right), r);
    end_string(target, buf, l + r);
    return true;
}

}  // namespace

OP *pp_concat() {
    SV *right = stack_at(0);
    SV *left = stack_at(1);
    SV *target = binary_target(left);
    if (SV *result = overloaded_binary(left, right, OV_CONCAT))
        return finish_with_overload_result(target, result);
    if (target == left ? append_plain_strings(target, right) : join_plain_strings(target, left, right)) {
        --stack_sp;
        return set_top_and_next(target);
    }
    if (target != left) {
        // The right operand's bytes must survive the target being set.
        if (target == right) right = sv_temp_copy(right);
        STRLEN n;
        const char *s = SvPV(left, &n);
        sv_setpvn(target, s, n);
    } else if (SvGMAGICAL(target)) {
        mg_get(target);
    } else if (!SvOK(target)) {
        sv_setpvn(target, "", 0);
    }
    STRLEN n;
    const char *s = SvPV(right, &n);
    // Appending in a loop: leave room to grow into.
    if (SvTYPE(target) >= SVt_STR && (target->flags & SVf_STR) && !(target->flags & SVf_FROZEN) && right != target &&
        SvLEN(target) <= SvCUR(target) + n)
        sv_grow(target, appending_size(SvCUR(target), n));
    sv_catpvn(target, s, n);
    run_set_magic(target);
    --stack_sp;
    return set_top_and_next(target);
}

// ---------------------------------------------------------------- comparisons

OP *pp_slt() {
    return compare_strings(OV_SLT, [](SV *a, SV *b) { return sv_cmp(a, b) < 0; });
}
OP *pp_sgt() {
    return compare_strings(OV_SGT, [](SV *a, SV *b) { return sv_cmp(a, b) > 0; });
}
OP *pp_sle() {
    return compare_strings(OV_SLE, [](SV *a, SV *b) { return sv_cmp(a, b) <= 0; });
}
OP *pp_sge() {
    return compare_strings(OV_SGE, [](SV *a, SV *b) { return sv_cmp(a, b) >= 0; });
}
OP *pp_sne() {
    return compare_strings(OV_SNE, [](SV *a, SV *b) { return !sv_eq(a, b); });
}

OP *pp_scmp() {
    SV *right = stack_at(0);
    SV *left = stack_at(1);
    --stack_sp;
    if (SV *result = overloaded_binary(left, right, OV_SCMP)) return set_top_and_next(result);
    SV *target = op_target();
    set_integer_value(target, sv_cmp(left, right));
    return set_top_and_next(target);
}

// ---------------------------------------------------------------- length, substr, vec

OP *pp_length() {
    SV *target = op_target();
    set_integer_value(target, static_cast<IV>(sv_len(stack_at(0))));
    return set_top_and_next(target);
}

OP *pp_substr() {
    const bool lvalue = op->o_flags & OPF_LVALUE;
    const bool has_length = op_operand_count() >= 3;
    // `substr EXPR, OFFSET, LENGTH, REPLACEMENT` replaces the part it gives
    SV *replacement = op_operand_count() >= 4 ? pop_value() : nullptr;
    IV length = has_length ? static_cast<I32>(SvIV(pop_value())) : 0;
    const IV position = static_cast<I32>(SvIV(pop_value()));
    SV *sv = stack_at(0);
    STRLEN n;
    const char *s = SvPV(sv, &n);
    const IV size = static_cast<IV>(n);

    IV p = position - statement_index_base();
    if (p < 0) p = position + size;  // from the end, not adjusted by $[
    if (p < 0 || p > size) {
        if (dowarn || lvalue) warn("substr outside of string");
        return set_top_and_next(&sv_undef);
    }
    if (!has_length)
        length = size;
    else if (length < 0)
        length = length + size - p < 0 ? 0 : length + size - p;
    const STRLEN taken = static_cast<STRLEN>(size - p < length ? size - p : length);

    SV *target = op_target();
    sv_setpvn(target, s + p, taken);
    if (replacement) {
        STRLEN replacement_len;
        const char *text = SvPV(replacement, &replacement_len);
        if (SvREADONLY(sv)) return die_op("Modification of a read-only value attempted");
        if (!SvOK(sv)) sv_setpvn(sv, "", 0);
        sv_insert(sv, static_cast<STRLEN>(p), taken, text, replacement_len);
    } else if (lvalue) {
        // The operand is written through the proxy: make it a plain string
        // now (a read-only one is left to refuse the store itself).
        if (!SvGMAGICAL(sv) && !SvREADONLY(sv)) {
            if (SvOK(sv)) {
                writable_string(sv, &n);
                string_flags_only(sv);
            } else {
                sv_setpvn(sv, "", 0);
            }
        }
        lvalue_proxy_bind(target, 'x', 's', sv, static_cast<STRLEN>(p), taken);
    }
    return set_top_and_next(target);
}

OP *pp_vec() {
    const I32 bits = static_cast<I32>(SvIV(pop_value()));
    const I32 offset = static_cast<I32>(SvIV(pop_value()));
    SV *src = stack_at(0);
    SV *target = op_target();
    const bool lvalue = op->o_flags & OPF_LVALUE;
    STRLEN n;
    const U8 *s = reinterpret_cast<const U8 *>(SvPV(src, &n));
    const IV bitpos = static_cast<IV>(offset) * bits;
    IV value = 0;
    if (bitpos < 0 || bits <= 0) {
        // No field: a store through the proxy writes nothing.
        if (lvalue) lvalue_proxy_bind(target, 'v', 'v', nullptr, 0, 0);
    } else {
        if (lvalue)
            lvalue_proxy_bind(target, 'v', 'v', src, static_cast<STRLEN>(bitpos), static_cast<STRLEN>(bits));
        value = vec_field(s, n, bitpos, bits);
    }
    sv_setiv(target, value);
    return set_top_and_next(target);
}

// ---------------------------------------------------------------- index, rindex

OP *pp_index() {
    const search_operands in = pop_search_operands();
    STRLEN n;
    char *s = SvPV(in.big, &n);
    IV start = 0;
    if (in.has_position)
        start = clamp(static_cast<__int128>(in.position) - statement_index_base(), 0, static_cast<IV>(n));
    // A constant substring carries a skip table; bm_search uses it when there.
    return found_at(bm_search(s + start, s + n, in.little), s);
}

OP *pp_rindex() {
    const search_operands in = pop_search_operands();
    STRLEN little_len;
    const char *l = SvPV(in.little, &little_len);
    // Fetching the string may run code that changes the substring's value.
    if (SvGMAGICAL(in.big)) l = SvPVX(sv_2mortal(newSVpv(l, little_len)));
    STRLEN n;
    char *s = SvPV(in.big, &n);
    IV limit = static_cast<IV>(n);
    if (in.has_position)
        limit = clamp(static_cast<__int128>(in.position) - statement_index_base() + little_len, 0, limit);
    return found_at(substr_rsearch(s, s + limit, l, l + little_len), s);
}

// ---------------------------------------------------------------- sprintf, ord, chr, crypt

OP *pp_sprintf() {
    SV **mark = pop_mark_slot();
    SV *target = op_target();
    format_sprintf(target, static_cast<I32>(stack_sp - mark), mark + 1);
    stack_sp = mark;
    push_with_room(target);
    return op->o_next;
}

OP *pp_ord() {
    STRLEN n;
    const char *s = SvPV(stack_at(0), &n);
    SV *target = op_target();
    set_integer_value(target, n ? static_cast<U8>(s[0]) : 0);
    return set_top_and_next(target);
}

OP *pp_chr() {
    const char byte = static_cast<char>(SvIV(stack_at(0)) & 0xff);
    SV *target = op_target();
    sv_setpvn(target, &byte, 1);
    return finish_unary(target);
}

OP *pp_crypt() { return die_op("The crypt() function is unimplemented due to excessive paranoia."); }

// ---------------------------------------------------------------- case conversion, quotemeta

OP *pp_ucfirst() {
    return convert_case([](char *s, STRLEN n) {
        if (n && is_ascii_lower(s[0])) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    });
}

OP *pp_lcfirst() {
    return convert_case([](char *s, STRLEN n) {
        if (n && is_ascii_upper(s[0])) s[0] = static_cast<char>(s[0] - 'A' + 'a');
    });
}

OP *pp_uc() {
    return convert_case([](char *s, STRLEN n) {
        for (char *end = s + n; s < end; ++s)
            if (is_ascii_lower(*s)) *s = static_cast<char>(*s - 'a' + 'A');
    });
}

OP *pp_lc() {
    return convert_case([](char *s, STRLEN n) {
        for (char *end = s + n; s < end; ++s)
            if (is_ascii_upper(*s)) *s = static_cast<char>(*s - 'A' + 'a');
    });
}

OP *pp_quotemeta() {
    SV *sv = stack_at(0);
    SV *target = op_target();
    STRLEN n;
    const char *s = SvPV(sv, &n);
    if (sv == target) s = SvPVX(sv_2mortal(newSVpv(s, n)));
    sv_setpvn(target, "", 0);
    if (n > (STRLEN(-1) - 1) / 2) out_of_memory();
    char *d = sv_grow(target, 2 * n + 1);
    char *const start = d;
    for (const char *end = s + n; s < end; ++s) {
        if (!is_word_byte(*s)) *d++ = '\\';
        *d++ = *s;
    }
    *d = '\0';
    SvCUR(target) = static_cast<STRLEN>(d - start);
    return finish_unary(target);
}
