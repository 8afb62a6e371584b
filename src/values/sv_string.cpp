// String primitives on one scalar: buffer growth, appending, in-place
// replacement, comparison, increment and decrement, and reading records.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "values/sv.h"
#include "values/sv_store.h"

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_plain_string(SV *sv) { return (sv->flags & (SVf_STR | SVf_REF | SVf_FROZEN)) == SVf_STR; }

// The string of a value for comparison: its public string, else its string
// form; a missing value is empty.
const char *string_of(SV *sv, STRLEN *n) {
    if (!sv) {
        *n = 0;
        return "";
    }
    if (sv->flags & SVf_STR) {
        *n = SvCUR(sv);
        return SvPVX(sv);
    }
    return sv_2pv(sv, n);
}

// Bytes about to be written into sv that come from sv's own string are
// copied aside first when the write may move or overwrite them.
const char *set_aside_if_own(SV *sv, const char *s, STRLEN len) {
    if (!len || !sv_points_into(sv, s)) return s;
    SV *copy = sv_2mortal(newSVpv(s, len));
    return SvPVX(copy);
}

// The result of a float step of ++ or --: only the float stays valid.
void store_step_result(SV *sv, NV n) {
    sv_make_nv_slot(sv);
    sv_value_off(sv);
    SvNVX(sv) = n;
    sv->flags |= SVf_NUM | SVf_NUM_PRIV;
}

// Steps a value holding a number by delta (+1 or -1); false when it holds
// none.  Past the end of the integers the count goes on in floating point.
bool step_number(SV *sv, int delta) {
    U32 f = sv->flags;
    if (f & SVf_INT_PRIV) {
        IV i = SvIVX(sv);
        if (i == (delta > 0 ? INT64_MAX : INT64_MIN)) {
            store_step_result(sv, static_cast<NV>(i) + delta);
        } else {
            sv_value_off(sv);
            SvIVX(sv) = i + delta;
            sv->flags |= SVf_INT | SVf_INT_PRIV;
        }
        return true;
    }
    if (f & SVf_NUM_PRIV) {
        store_step_result(sv, SvNVX(sv) + delta);
        return true;
    }
    return false;
}

// Letters then digits, all ASCII: the string steps alphanumerically.
bool is_magic_increment_string(const char *s, STRLEN n) {
    const char *end = s + n;
    while (s < end && is_alpha(*s)) ++s;
    while (s < end && is_digit(*s)) ++s;
    return s == end;
}

// "az" -> "ba", "zz" -> "aaa", "a9" -> "b0", "99" -> "100", in place.
void increment_string(SV *sv) {
    STRLEN n = SvCUR(sv);
    char *s = sv_grow_buffer(sv, n + 1);  // owned and writable
    for (char *d = s + n - 1;; --d) {
        if (is_digit(*d)) {
            if (++*d <= '9') return;
            *d = '0';
        } else {
            ++*d;
            if (is_alpha(*d)) return;
            *d -= 26;
        }
        if (d == s) break;
    }
    // The carry ran off the front: one more leading digit or letter.
    char first = is_digit(s[0]) ? '1' : s[0];
    s = sv_grow_buffer(sv, n + 2);
    bytes_move(s + 1, s, n + 1);
    s[0] = first;
    SvCUR(sv) = n + 1;
}

// An overloaded ++ or -- on an object; false when the class does not handle it.
bool overloaded_step(SV *sv, int method) {
    return (sv->flags & SVf_OVERLOADED) && sv_overload_hook &&
           sv_overload_hook(sv, &sv_undef, method, OVERLOAD_UNARY_FLAGS);
}

// Common start of ++ and --: false when nothing more is to be done.
bool prepare_step(SV *sv, int method) {
    if (!sv) return false;
    if (sv->flags & SVf_FROZEN) croak_read_only();
    if (sv->flags & SVf_REF) {
        if (overloaded_step(sv, method)) return false;
        sv_unref(sv);
    }
    if (sv->flags & SVf_GET_MAGIC) mg_get(sv);
    return true;
}

constexpr STRLEN read_chunk = 8192;

// The first chunk of a record replaces the string, or goes after the first
// `append` bytes; later chunks are appended.
void store_chunk(SV *sv, const char *buf, STRLEN n, bool first, STRLEN append) {
    if (first && append == 0) {
        sv_setpvn(sv, buf, n);
        return;
    }
    if (first) {
        STRLEN have;
        sv_force_string(sv, &have);
        if (have > append) {
            SvCUR(sv) = append;
            SvPVX(sv)[append] = '\0';
        }
    }
    sv_catpvn(sv, buf, n);
}

// Skips newlines, leaving the first other byte unread; false at end of file.
bool skip_newlines(FILE *fp) {
    for (;;) {
        int c = getc_unlocked(fp);
        if (c == EOF) return false;
        if (c != '\n') {
            ungetc(c, fp);
            return true;
        }
    }
}

void read_all(SV *sv, FILE *fp, STRLEN append) {
    char buf[read_chunk];
    bool first = true;
    for (;;) {
        STRLEN n = std::fread(buf, 1, sizeof buf, fp);
        store_chunk(sv, buf, n, first, append);
        first = false;
        // fread comes back short only at end of file or on an error
        if (n < sizeof buf) return;
    }
}

// Reads up to and including the separator; true when the record ended at
// end of file.
bool ends_with(SV *sv, const char *sep, STRLEN seplen) {
    STRLEN cur = SvCUR(sv);
    return cur >= seplen && std::memcmp(SvPVX(sv) + cur - seplen, sep, seplen) == 0;
}

#if defined(__GLIBC__)
// A plain string with room for `n` more bytes than it has: a record can be
// copied straight into its buffer.
bool takes_record_in_place(SV *sv, STRLEN n) {
    return SvTYPE(sv) >= SVt_STR && SvTYPE(sv) <= SVt_MAGICAL &&
           !(sv->flags & (SVf_FROZEN | SVf_REF | SVf_OFFSET)) && SvLEN(sv) > n;
}

// Replaces the string of such a value by the n bytes at p.
[[gnu::always_inline]] inline void copy_record_in_place(SV *sv, const char *p, STRLEN n) {
    std::memcpy(SvPVX(sv), p, n);
    SvPVX(sv)[n] = '\0';
    SvCUR(sv) = n;
    set_string_flags_only(sv);
    sv_taint_store(sv);
}

// The stream's buffered bytes are searched in place with memchr and copied
// in one piece per record instead of a byte at a time.
bool read_separated_from_buffer(SV *sv, FILE *fp, STRLEN append, const char *sep, STRLEN seplen) {
    const char last = sep[seplen - 1];
    bool first = true;
    for (;;) {
        char *p = fp->_IO_read_ptr, *end = fp->_IO_read_end;
        if (p < end) {
            char *hit = static_cast<char *>(std::memchr(p, last, static_cast<size_t>(end - p)));
            char *stop = hit ? hit + 1 : end;
            const STRLEN n = static_cast<STRLEN>(stop - p);
            if (first && append == 0 && takes_record_in_place(sv, n)) {
                // the common case, a whole line already buffered
                copy_record_in_place(sv, p, n);
            } else {
                store_chunk(sv, p, n, first, append);
            }
            first = false;
            fp->_IO_read_ptr = stop;
            if (hit && (seplen == 1 || ends_with(sv, sep, seplen))) return false;
            continue;
        }
        int c = getc_unlocked(fp);  // refills the buffer
        if (c == EOF) {
            if (first) store_chunk(sv, "", 0, true, append);
            return true;
        }
        char byte = static_cast<char>(c);
        store_chunk(sv, &byte, 1, first, append);
        first = false;
        if (byte == last && (seplen == 1 || ends_with(sv, sep, seplen))) return false;
    }
}
#endif

bool read_separated(SV *sv, FILE *fp, STRLEN append, const char *sep, STRLEN seplen) {
#if defined(__GLIBC__)
    return read_separated_from_buffer(sv, fp, append, sep, seplen);
#endif
    char buf[read_chunk];
    int last = static_cast<unsigned char>(sep[seplen - 1]);
    bool first = true;
    for (;;) {
        STRLEN n = 0;
        bool at_end = false;
        while (n < sizeof buf) {
            int c = getc_unlocked(fp);
            if (c == EOF) {
                at_end = true;
                break;
            }
            buf[n++] = static_cast<char>(c);
            if (c == last) break;
        }
        store_chunk(sv, buf, n, first, append);
        first = false;
        if (at_end) return true;
        STRLEN cur = SvCUR(sv);
        if (cur >= seplen && std::memcmp(SvPVX(sv) + cur - seplen, sep, seplen) == 0) return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- growth and appending

char *sv_grow_buffer(SV *sv, STRLEN size) {
    U32 type = SvTYPE(sv);
    if (type < SVt_STR)
        sv_upgrade(sv, SVt_STR);
    else if (type == SVt_ARRAY || type == SVt_HASH)
        sv_croak_coerce(sv, "string");
    if (sv->flags & SVf_OFFSET) {
        sv_undo_offset(sv);
        // A string that is being chopped at the front and grown again will
        // likely grow more: ask for ten times the shortfall on top.
        if (SvLEN(sv) < size) {
            STRLEN extra = size - SvCUR(sv);
            if (extra <= (STRLEN(-1) - size) / 10) size += 10 * extra;
        }
    }
    if (SvLEN(sv) >= size) return SvPVX(sv);
    if (size == 0) size = 1;
    char *pv = SvPVX(sv);
    if (SvLEN(sv)) {
        pv = static_cast<char *>(realloc_bytes(pv, size));
    } else {
        // Not owned (or none): take a private copy of what is there.
        STRLEN keep = pv ? SvCUR(sv) : 0;
        if (keep + 1 > size) size = keep + 1;
        char *fresh = static_cast<char *>(alloc_bytes(size));
        if (keep) std::memcpy(fresh, pv, keep);
        fresh[keep] = '\0';
        pv = fresh;
    }
    SvPVX(sv) = pv;
    SvLEN(sv) = size;
    return pv;
}

char *sv_grow(SV *sv, STRLEN size) {
    sv_check_store(sv);
    return sv_grow_buffer(sv, size);
}

char *sv_force_string(SV *sv, STRLEN *lp) {
    STRLEN ignored;
    if (!lp) lp = &ignored;
    if (sv->flags & SVf_FROZEN) croak_read_only();
    if (sv->flags & SVf_STR) {
        *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    U32 type = SvTYPE(sv);
    if (type == SVt_GLOB) {
        if (!(sv->flags & SVf_COPY)) sv_croak_coerce(sv, "string");
        // The glob's name (which its get callback leaves in the glob's own
        // string) becomes the string of the plain scalar it turns into.
        STRLEN n;
        const char *s = sv_2pv(sv, &n);
        bool own = s == SvPVX(sv);
        sv_unglob(sv);
        if (!own) {
            char *buf = sv_grow_buffer(sv, n + 1);
            bytes_move(buf, s, n);
            buf[n] = '\0';
            SvCUR(sv) = n;
        }
    } else if (type <= SVt_LVALUE || type == SVt_FORMAT) {
        STRLEN n;
        const char *s = sv_2pv(sv, &n);
        bool own = SvTYPE(sv) >= SVt_STR && !(sv->flags & SVf_REF) && s == SvPVX(sv);
        if (!own) {
            // A reference's description lives in a temporary, which survives
            // dropping the reference.
            if (sv->flags & SVf_REF) sv_unref(sv);
            char *buf = sv_grow_buffer(sv, n + 1);
            bytes_move(buf, s, n);
            buf[n] = '\0';
            SvCUR(sv) = n;
        }
    } else {
        sv_croak_coerce(sv, "string");
    }
    if (!(sv->flags & SVf_STR)) sv->flags |= SVf_STR | SVf_STR_PRIV;
    *lp = SvCUR(sv);
    return SvPVX(sv);
}

void sv_catpvn(SV *sv, const char *s, STRLEN len) {
    if (!s) return;
    if (!is_plain_string(sv)) {
        s = set_aside_if_own(sv, s, len);
        sv_force_string(sv, nullptr);
    }
    bool own = sv_points_into(sv, s);
    STRLEN at = own ? static_cast<STRLEN>(s - SvPVX(sv)) : 0;
    STRLEN cur = SvCUR(sv);
    char *buf = sv_grow_buffer(sv, cur + len + 1);
    if (own) s = buf + at;
    bytes_move(buf + cur, s, len);
    cur += len;
    buf[cur] = '\0';
    SvCUR(sv) = cur;
    sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    sv_taint_store(sv);
}

void sv_catpv(SV *sv, const char *s) {
    if (s) sv_catpvn(sv, s, std::strlen(s));
}

void sv_catsv(SV *dst, SV *src) {
    if (!src) return;
    STRLEN n;
    const char *s = string_of(src, &n);
    sv_catpvn(dst, s, n);
}

void sv_chop(SV *sv, const char *ptr) {
    if (!ptr || !(sv->flags & SVf_STR_PRIV)) return;
    if (sv->flags & SVf_FROZEN) croak_read_only();
    if (ptr < SvPVX(sv)) return;
    STRLEN delta = static_cast<STRLEN>(ptr - SvPVX(sv));
    if (delta > SvCUR(sv)) delta = SvCUR(sv);
    if (SvTYPE(sv) < SVt_STRINT) sv_upgrade(sv, SVt_STRINT);
    if (!SvLEN(sv)) sv_grow_buffer(sv, SvCUR(sv) + 1);
    if (!(sv->flags & SVf_OFFSET)) {
        sv->flags |= SVf_OFFSET;
        SvIVX(sv) = 0;
    }
    sv->flags &= ~(SVf_INT | SVf_NUM | SVf_INT_PRIV | SVf_NUM_PRIV);
    SvPVX(sv) += delta;
    SvCUR(sv) -= delta;
    SvLEN(sv) -= delta;
    SvIVX(sv) += static_cast<IV>(delta);
}

void sv_insert(SV *big, STRLEN offset, STRLEN len, const char *little, STRLEN littlelen) {
    if (!big) croak("Can't modify non-existent substring");
    STRLEN curlen;
    if (is_plain_string(big))
        curlen = SvCUR(big);
    else
        sv_force_string(big, &curlen);
    if (offset > curlen || len > curlen - offset) croak("panic: sv_insert");
    little = set_aside_if_own(big, little, littlelen);
    char *pv = SvPVX(big);
    if (littlelen > len) {
        STRLEN growth = littlelen - len;
        pv = sv_grow_buffer(big, curlen + growth + 1);
        bytes_move(pv + offset + littlelen, pv + offset + len, curlen - offset - len);
        pv[curlen + growth] = '\0';
        bytes_move(pv + offset, little, littlelen);
        SvCUR(big) = curlen + growth;
    } else if (littlelen == len) {
        bytes_move(pv + offset, little, len);
    } else {
        STRLEN tail = curlen - offset - len;
        if (tail < offset) {
            bytes_move(pv + offset, little, littlelen);
            bytes_move(pv + offset + littlelen, pv + offset + len, tail);
            STRLEN now = curlen - (len - littlelen);
            pv[now] = '\0';
            SvCUR(big) = now;
        } else {
            // The head is the shorter part: move it up and start the string
            // later instead of moving the tail down.
            STRLEN shift = len - littlelen;
            bytes_move(pv + shift, pv, offset);
            bytes_move(pv + shift + offset, little, littlelen);
            sv_chop(big, pv + shift);
        }
    }
    big->flags = (big->flags & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    if (big->flags & SVf_SET_MAGIC) mg_set(big);
}

STRLEN sv_len(SV *sv) {
    if (!sv) return 0;
    if (sv->flags & SVf_GET_MAGIC) return mg_len(sv);
    STRLEN n;
    string_of(sv, &n);
    return n;
}

// ---------------------------------------------------------------- comparison

bool sv_eq(SV *a, SV *b) {
    STRLEN n1;
    const char *s1 = string_of(a, &n1);
    if (!b) return n1 == 0;
    if (a == b) return true;
    STRLEN n2;
    const char *s2 = string_of(b, &n2);
    return n1 == n2 && std::memcmp(s1, s2, n1) == 0;
}

int sv_cmp(SV *a, SV *b) {
    STRLEN n1;
    const char *s1 = string_of(a, &n1);
    if (!b) return n1 != 0;
    if (a == b) return 0;
    STRLEN n2;
    const char *s2 = string_of(b, &n2);
    if (!n1) return n2 ? -1 : 0;
    if (!n2) return 1;
    if (n1 < n2) return std::memcmp(s1, s2, n1) <= 0 ? -1 : 1;
    int r = std::memcmp(s1, s2, n2);
    if (r) return r < 0 ? -1 : 1;
    return n1 > n2 ? 1 : 0;
}

// ---------------------------------------------------------------- ++ and --

namespace {

// Only an integer, with nothing attached: it steps in place.
bool plain_integer(const SV *sv) {
    constexpr U32 looked_at = SVf_ANY_VALUE | SVf_MAGIC_MASK | SVf_FROZEN | SVf_OFFSET;
    return (sv->flags & looked_at) == (SVf_INT | SVf_INT_PRIV);
}

}  // namespace

void sv_inc(SV *sv) {
    if (sv && plain_integer(sv) && SvIVX(sv) != INT64_MAX) {
        ++SvIVX(sv);
        return;
    }
    if (sv && sv_is_plain_float(sv)) {
        SvNVX(sv) += 1.0;
        return;
    }
    if (!prepare_step(sv, OVERLOAD_INC) || step_number(sv, 1)) return;
    if ((sv->flags & SVf_STR_PRIV) && SvPVX(sv) && SvCUR(sv) && !(SvPVX(sv)[0] & 0x80)) {
        if (is_magic_increment_string(SvPVX(sv), SvCUR(sv)))
            increment_string(sv);
        else
            sv_setnv(sv, str_to_nv(SvPVX(sv)) + 1.0);
        return;
    }
    store_step_result(sv, 1.0);
}

void sv_dec(SV *sv) {
    if (sv && plain_integer(sv) && SvIVX(sv) != INT64_MIN) {
        --SvIVX(sv);
        return;
    }
    if (sv && sv_is_plain_float(sv)) {
        SvNVX(sv) -= 1.0;
        return;
    }
    if (!prepare_step(sv, OVERLOAD_DEC) || step_number(sv, -1)) return;
    if ((sv->flags & SVf_STR_PRIV) && SvPVX(sv)) {
        sv_setnv(sv, str_to_nv(SvPVX(sv)) - 1.0);
        return;
    }
    store_step_result(sv, -1.0);
}

// ---------------------------------------------------------------- records

bool sv_gets_buffered_line(SV *sv, FILE *fp) {
#if defined(__GLIBC__)
    SV *rs = input_record_separator;
    if (!rs || rs == sv || (rs->flags & (SVf_STR | SVf_GET_MAGIC)) != SVf_STR || SvCUR(rs) != 1) return false;
    char *p = fp->_IO_read_ptr, *end = fp->_IO_read_end;
    if (p >= end) return false;
    char *hit = static_cast<char *>(std::memchr(p, *SvPVX(rs), static_cast<size_t>(end - p)));
    if (!hit) return false;
    const STRLEN n = static_cast<STRLEN>(hit + 1 - p);
    if (!takes_record_in_place(sv, n)) return false;
    copy_record_in_place(sv, p, n);
    fp->_IO_read_ptr = hit + 1;
    return true;
#else
    (void)sv;
    (void)fp;
    return false;
#endif
}

char *sv_gets(SV *sv, FILE *fp, STRLEN append) {
    if (!fp) return nullptr;
    SV *rs = input_record_separator;
    const char *sep = nullptr;
    STRLEN seplen = 0;
    bool paragraph = false;
    if (rs && SvOK(rs)) {
        sep = SvPV(rs, &seplen);
        if (seplen == 0) {
            sep = "\n\n";
            seplen = 2;
            paragraph = true;
        } else if (rs == sv) {
            // Reading into the separator's own value would overwrite it.
            sep = SvPVX(sv_2mortal(newSVpv(sep, seplen)));
        }
    }
    if (paragraph && !skip_newlines(fp)) return nullptr;
    if (!sep) {
        read_all(sv, fp, append);
    } else {
        bool at_end = read_separated(sv, fp, append, sep, seplen);
        if (paragraph && !at_end) skip_newlines(fp);
    }
    return SvCUR(sv) == append ? nullptr : SvPVX(sv);
}
