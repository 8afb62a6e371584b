// Transliteration (tr/// and y///), chop and chomp, and storing through a
// vec lvalue.
#include <cstring>

#include "ops/transliterate.h"
#include "magic/mg.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv_store.h"

namespace {

// Edits scalar strings in place for tr///, chop and chomp, and writes numbers into a string
// through a vec lvalue. The pp_ functions take operands from the interpreter stack and hand them
// to trans_apply, chop_value or chomp_value, the last two of which walk arrays and hashes through
// for_each_scalar. Whoever changes bytes must also drop the value's numeric flags and afterwards
// run its set magic, so the small helpers at the top are shared by all of these paths. vec_store
// is reached only through vtbl_vec, so the init function at the end must run before a vec lvalue
// is assigned to.
void run_set_magic_of(SV *sv) {
    if (SvSMAGICAL(sv)) mg_set(sv);
}

// Leaves only the string flags among a value's value flags.
void keep_string_flags_only(SV *sv) {
    // A number cached from the old bytes must not outlive them: after "12" is chopped to "1", a
    // numeric read could otherwise still give 12.
    sv->flags &= ~(SVf_INT | SVf_NUM | SVf_INT_PRIV | SVf_NUM_PRIV);
}

// The writable bytes of a scalar made a plain string.
char *plain_string(SV *sv, STRLEN *len) {
    char *s = sv_force_string(sv, len);
    keep_string_flags_only(sv);
    return s;
}

// Calls `each` on every element of an array or value of a hash, or on the
// scalar itself.
template <class Each>
void for_each_scalar(SV *sv, Each each) {
    if (SvTYPE(sv) == SVt_ARRAY) {
        xpvav *body = SvAV(sv);
        // fill is the highest index, not a count, hence the <=. Empty slots and the shared
        // sv_undef are passed over, since writing to sv_undef would change it for every holder.
        for (IV i = 0; i <= body->fill; ++i)
            if (body->array[i] && body->array[i] != &sv_undef) each(body->array[i]);
        return;
    }
    if (SvTYPE(sv) == SVt_HASH) {
        hv_iterinit(sv);
        while (HENT *entry = hv_iternext(sv)) each(hv_iterval(sv, entry));
        return;
    }
    each(sv);
}

// A table that maps every byte it matches to itself, with no squeezing,
// leaves the string as it was: the operation only counts.
bool only_counts(const I16 *table, U8 flags) {
    // Squeezing can shorten the string even when each byte maps to itself: "aa" becomes "a".
    if (flags & OPP_TRANS_SQUEEZE) return false;
    // A deletion entry is negative but not -1, so it fails this test as well and the caller takes
    // the rewriting path.
    for (int c = 0; c < 256; ++c)
        if (table[c] != -1 && table[c] != c) return false;
    return true;
}

// The number of bytes of s[0, len) that the table matches.
IV count_matched(const U8 *s, STRLEN len, const I16 *table) {
    U8 matched[256];
    // Each entry becomes 0 or 1, so the loops below can add without branching on the table.
    for (int c = 0; c < 256; ++c) matched[c] = table[c] >= 0;
    // four sums break the dependency between consecutive additions
    size_t sum[4] = {0, 0, 0, 0};
    STRLEN i = 0;
    for (; i + 4 <= len; i += 4) {
        sum[0] += matched[s[i]];
        sum[1] += matched[s[i + 1]];
        sum[2] += matched[s[i + 2]];
        sum[3] += matched[s[i + 3]];
    }
    // Takes the up to three bytes left over: with len 10 the loop above handles eight and this one
    // two.
    for (; i < len; ++i) sum[0] += matched[s[i]];
    return static_cast<IV>(sum[0] + sum[1] + sum[2] + sum[3]);
}

// Long strings are worth checking the table for: counting does not write.
constexpr STRLEN count_check_length = 1024;

}  // namespace

// ---------------------------------------------------------------- tr///

IV trans_apply(SV *sv, const I16 *table, U8 flags) {
    if (SvREADONLY(sv)) croak("Modification of a read-only value attempted");
    STRLEN len;
    // The length is read before the value is forced to a string, so an empty one returns without
    // being altered and without running set magic.
    SvPV(sv, &len);
    if (len == 0) return 0;
    U8 *s = reinterpret_cast<U8 *>(plain_string(sv, &len));
    if (!table || !s) croak("panic: do_trans");
    IV count = 0;
    // only_counts may read all 256 entries, which pays off only when the string is long.
    if (len >= count_check_length && only_counts(table, flags)) {
        count = count_matched(s, len, table);
    } else if (!(flags & (OPP_TRANS_COMPLEMENT | OPP_TRANS_DELETE | OPP_TRANS_SQUEEZE))) {
        for (STRLEN i = 0; i < len; ++i)
            if (table[s[i]] >= 0) {
                s[i] = static_cast<U8>(table[s[i]]);
                ++count;
            }
    } else {
        bool squeeze = flags & OPP_TRANS_SQUEEZE;
        STRLEN out = 0;
        // -1 can never equal a replacement, as those are 0 or more.
        int last_replacement = -1;  // the previous byte written by a replacement
        for (STRLEN i = 0; i < len; ++i) {
            I16 entry = table[s[i]];
            if (entry >= 0) {
                // The comparison is between replacement bytes, not source bytes: if a and b both
                // map to x, "aab" becomes "x" with a count of 3.
                if (squeeze && entry == last_replacement) {
                    ++count;  // squeezed away
                    continue;
                }
                s[out++] = static_cast<U8>(entry);
                last_replacement = entry;
                ++count;
            } else if (entry == -1) {
                s[out++] = s[i];
                // An unmatched byte ends the run: squeezing with a mapped to x turns "aaba" into
                // "xbx". A deleted byte leaves last_replacement alone, so a run continues across
                // it.
                last_replacement = -1;
            } else {
                ++count;  // deleted
            }
        }
        // out never passes the read position, so the rewrite needs no second buffer and the
        // terminator falls within the string's old extent.
        s[out] = '\0';
        SvCUR(sv) = out;
    }
    run_set_magic_of(sv);
    return count;
}

OP *pp_trans() {
    SV *sv = (op->o_flags & OPF_EXTRA_OPERAND) ? pop_value() : GvSV(underscore_glob);
    IV count = trans_apply(sv, reinterpret_cast<const I16 *>(pvop(op)->o_pv), op->o_private);
    // When the operand was the default scalar nothing was popped, so the push has to make sure of
    // a free slot itself.
    push_with_room(sv_2mortal(newSViv(count)));
    return op->o_next;
}

// ---------------------------------------------------------------- chop and chomp

void chop_value(SV *result, SV *value) {
    // result is overwritten for each element, so for an array or hash it ends up holding the byte
    // of the last one visited.
    for_each_scalar(value, [result](SV *sv) {
        STRLEN len = 0;
        if (SvOK(sv)) SvPV(sv, &len);
        if (len == 0) {
            sv_setpvn(result, "", 0);
            run_set_magic_of(sv);
            return;
        }
        char *s = plain_string(sv, &len);
        // The byte must be copied out before the terminator replaces it.
        sv_setpvn(result, s + len - 1, 1);
        s[len - 1] = '\0';
        SvCUR(sv) = len - 1;
        run_set_magic_of(sv);
    });
}

IV chomp_value(SV *value) {
    SV *rs = input_record_separator;
    // An undefined separator means that nothing is removed and the operands are not even looked
    // at.
    if (!rs || !SvOK(rs)) return 0;
    STRLEN rs_len;
    const char *separator = SvPV(rs, &rs_len);
    IV total = 0;
    for_each_scalar(value, [&](SV *sv) {
        STRLEN len = 0;
        if (SvOK(sv)) SvPV(sv, &len);
        if (len == 0) return;
        char *s = (sv->flags & SVf_STR_PRIV) ? SvPVX(sv) : plain_string(sv, &len);
        if (SvREADONLY(sv)) croak_read_only();
        STRLEN removed = 0;
        // An empty separator strips every trailing newline, so "a\n\n\n" loses three bytes; the
        // other cases remove one copy of the separator at most.
        if (rs_len == 0) {
            while (removed < len && s[len - 1 - removed] == '\n') ++removed;
        } else if (rs_len == 1) {
            if (s[len - 1] == separator[0]) removed = 1;
        } else if (len >= rs_len && memcmp(s + len - rs_len, separator, rs_len) == 0) {
            removed = rs_len;
        }
        if (removed) {
            s = SvPVX(sv);
            s[len - removed] = '\0';
            SvCUR(sv) = len - removed;
            // Done only after a removal, so a value that already had its string keeps its numeric
            // flags when nothing was cut.
            keep_string_flags_only(sv);
        }
        total += static_cast<IV>(removed);
        run_set_magic_of(sv);
    });
    return total;
}

OP *pp_schop() {
    SV *target = op_target();
    chop_value(target, *stack_sp);
    run_set_magic_of(target);
    *stack_sp = target;
    return op->o_next;
}

OP *pp_chop() {
    SV **mark = pop_mark_slot();
    SV *target = op_target();
    // Cleared first so that an empty list yields an empty string.
    sv_setpvn(target, "", 0);
    // Runs from the top of the stack down to the mark, so target ends with the byte taken from the
    // first item of the list.
    for (SV **item = stack_sp; item > mark; --item) chop_value(target, *item);
    stack_sp = mark;
    push_with_room(target);
    return op->o_next;
}

OP *pp_schomp() {
    SV *target = op_target();
    sv_setiv(target, chomp_value(*stack_sp));
    *stack_sp = target;
    return op->o_next;
}

OP *pp_chomp() {
    SV **mark = pop_mark_slot();
    SV *target = op_target();
    IV total = 0;
    for (SV **item = mark + 1; item <= stack_sp; ++item) total += chomp_value(*item);
    sv_setiv(target, total);
    stack_sp = mark;
    push_with_room(target);
    return op->o_next;
}

// ---------------------------------------------------------------- vec as an lvalue

namespace {

// Set callback of the proxy: the number assigned to it is written into the target at
// target_offset. Offset and width are both in bits here, and a proxy bound to nothing ignores the
// store.
int vec_store(SV *proxy, MG *) {
    xpvlv *lv = SvLV(proxy);
    SV *target = lv->target;
    if (!target) return 0;
    IV value = SvIV(proxy);
    STRLEN offset = lv->target_offset, width = lv->target_length;
    // Rounds up to whole bytes: offset 12 with width 4 gives (12 + 4 + 7) / 8 = 2.
    STRLEN needed = (offset + width + 7) / 8;
    STRLEN len = 0;
    if (SvOK(target)) SvPV(target, &len);
    char *s = plain_string(target, &len);
    if (len < needed) {
        s = sv_grow(target, needed + 2);
        // Clears the gap and the terminator together: growing from 1 byte to 4 zeroes indexes 1 to
        // 4.
        memset(s + len, 0, needed + 1 - len);
        SvCUR(target) = needed;
    }
    // Fetched again because growing may have moved the buffer.
    U8 *bytes = reinterpret_cast<U8 *>(SvPVX(target));
    STRLEN b = offset / 8;
    switch (width) {
    case 8: bytes[b] = static_cast<U8>(value); break;
    case 16:
        // Wider units are stored with the high byte first, whatever the host's byte order: 0x1234
        // becomes 0x12, 0x34.
        bytes[b] = static_cast<U8>(value >> 8);
        bytes[b + 1] = static_cast<U8>(value);
        break;
    case 32:
        for (int i = 0; i < 4; ++i) bytes[b + i] = static_cast<U8>(value >> (24 - 8 * i));
        break;
    default:
        if (width < 8) {
            unsigned shift = offset % 8;
            // Narrow units are counted from the low bit of the byte. For offset 12 and width 4 the
            // shift is 4 and the mask 0xF0, so storing 5 sets the high half to 0x50 and keeps the
            // low half.
            U8 mask = static_cast<U8>(((1u << width) - 1) << shift);
            bytes[b] = static_cast<U8>((bytes[b] & ~mask) | ((static_cast<unsigned>(value) << shift) & mask));
        }
        break;
    }
    sv_taint_store(target);
    // This is the target's own magic, separate from the proxy's magic that led here.
    run_set_magic_of(target);
    return 0;
}

}  // namespace

void init_transliteration_magic() { vtbl_vec.set = vec_store; }
