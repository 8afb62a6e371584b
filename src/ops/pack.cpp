// pack and unpack: values to a byte string by a template and back.
//
// Addresses packed with "p"/"P" are those of private copies kept for the
// life of the process; unpack reads only addresses it handed out itself,
// so data from outside can never make it read arbitrary memory.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "magic/mg.h"
#include "runtime/pp.h"

namespace {

// The strings whose addresses pack has given out, by address.
std::unordered_map<const char *, SV *> &packed_strings() {
    // Built on the first call. address_of_copy adds to it and string_at_address looks up in it;
    // nothing here erases an entry, since packed data may hold the address at any later time.
    static std::unordered_map<const char *, SV *> strings;
    return strings;
}

// The copy is not made mortal, so it outlives the statement that packed it. The length is passed
// along, so embedded NULs are kept.
const char *address_of_copy(SV *value) {
    SV *copy = new_sv(0);
    STRLEN len;
    const char *text = SvPV(value, &len);
    sv_setpvn(copy, text, len);
    // The key is the copy's text buffer, not the SV itself. The copy must stay unmodified after
    // this, because a buffer that moved would leave the key stale.
    packed_strings()[SvPVX(copy)] = copy;
    return SvPVX(copy);
}

// The address is only a lookup key until it is found, and must be the exact start of a buffer
// handed out; one pointing into the middle gives undef. The length comes from the stored copy, not
// from a scan for NUL. Unless `whole` is set, count is an upper limit: 10 asked of a 3-byte string
// gives 3.
SV *string_at_address(const char *address, bool whole, STRLEN count) {
    auto &strings = packed_strings();
    auto found = strings.find(address);
    if (!address || found == strings.end()) return &sv_undef;
    SV *copy = sv_newmortal();
    STRLEN len = SvCUR(found->second);
    sv_setpvn(copy, address, whole ? len : (count < len ? count : len));
    return copy;
}

// strchr also matches the NUL that ends its list, so the test of c keeps a NUL byte in a template
// from passing as a letter.
bool is_template_letter(char c) { return strchr("aAbBhHcCsSnviIlLNVqQfFdDpPuxX@%", c) && c; }

// One template letter with its repeat count. For `*` the count still reads 1, so users test star
// before they rely on count.
struct template_item {
    char letter;
    bool star;
    bool counted;  // a count was written
    IV count;
};

// Reads the next item of a template; false at its end.
bool next_item(const char *&t, const char *end, template_item &item) {
    while (t < end && !is_template_letter(*t)) ++t;
    // Whatever is not a template letter was skipped above, so trailing blanks end the template
    // just as its last byte does.
    if (t >= end) return false;
    item.letter = *t++;
    item.star = false;
    item.counted = false;
    item.count = 1;
    if (t < end && *t == '*') {
        item.star = true;
        item.counted = true;
        ++t;
    } else if (t < end && *t >= '0' && *t <= '9') {
        IV n = 0;
        while (t < end && *t >= '0' && *t <= '9') {
            // Once n reaches 2^40, further digits are consumed but no longer added. The largest
            // result is near 1.1 * 10^13, so the multiplication cannot overflow an IV.
            if (n < (IV(1) << 40)) n = n * 10 + (*t - '0');
            ++t;
        }
        item.count = n;
        item.counted = true;
    }
    return true;
}

void append_bytes(SV *out, const void *bytes, size_t n) { sv_catpvn(out, static_cast<const char *>(bytes), n); }

// Writes the value in the machine's own byte order, and its type alone sets the width, so callers
// cast to the exact size the letter stands for.
template <class T>
void append_native(SV *out, T value) { append_bytes(out, &value, sizeof value); }

// Most significant byte first, keeping the low `bytes` bytes: 0x12345 in two bytes gives 23 45.
// The buffer limits bytes to 8.
void append_big_endian(SV *out, UV value, int bytes) {
    char buf[8];
    for (int i = 0; i < bytes; ++i) buf[i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
    append_bytes(out, buf, bytes);
}

// The same low bytes in the opposite order: 0x12345 in two bytes gives 45 23.
void append_little_endian(SV *out, UV value, int bytes) {
    char buf[8];
    for (int i = 0; i < bytes; ++i) buf[i] = static_cast<char>(value >> (8 * i));
    append_bytes(out, buf, bytes);
}

// "From the number": truncated toward zero to a 64-bit integer.
UV number_bits(SV *sv) {
    NV n = SvNV(sv);
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these cases
    // are settled before any cast.
    if (std::isnan(n)) return 0;
    // From 2^63 up to 2^64 the value fits only the unsigned type; from 2^64 on it saturates to all
    // ones.
    if (n >= 9223372036854775808.0) return n >= 18446744073709551616.0 ? ~UV(0) : static_cast<UV>(n);
    if (n < -9223372036854775808.0) return UV(1) << 63;
    // Going through the signed type gives a negative number its two's-complement bits: -1 becomes
    // all ones, of which `N` then writes the low 32.
    return static_cast<UV>(static_cast<IV>(n));
}

// Each character gives one bit, its own lowest, so '0' and '1' work as expected. Descending order
// fills a byte from its top bit: "101" gives 0xA0, and ascending 0x05.
void pack_bits(SV *out, SV *value, const template_item &item, bool descending) {
    STRLEN len;
    const char *s = SvPV(value, &len);
    IV bits = item.star ? static_cast<IV>(len) : item.count;
    // Rounded up to whole bytes. A count longer than the string leaves the remaining bits zero, so
    // "1" with a count of 16 in descending order gives 80 00.
    STRLEN grow = static_cast<STRLEN>((bits + 7) / 8);
    IV usable = bits < static_cast<IV>(len) ? bits : static_cast<IV>(len);
    std::string bytes(grow, '\0');
    for (IV i = 0; i < usable; ++i) {
        if (!(s[i] & 1)) continue;
        bytes[i / 8] = static_cast<char>(bytes[i / 8] | (descending ? 0x80 >> (i % 8) : 1 << (i % 8)));
    }
    append_bytes(out, bytes.data(), bytes.size());
}

// Letters of either case map through their low bits: 'a' is 97, and (97 + 9) & 15 is 10. There is
// no check for hex digits, so 'g' gives 0.
int nybble_of(char c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter ? (c + 9) & 15 : c & 15;
}

// Two characters make a byte, and an odd last one leaves the other half zero. "1f2" gives 1f 20
// with the high half first, and f1 02 with the low half first.
void pack_nybbles(SV *out, SV *value, const template_item &item, bool high_first) {
    STRLEN len;
    const char *s = SvPV(value, &len);
    IV nybbles = item.star ? static_cast<IV>(len) : item.count;
    STRLEN grow = static_cast<STRLEN>((nybbles + 1) / 2);
    IV usable = nybbles < static_cast<IV>(len) ? nybbles : static_cast<IV>(len);
    std::string bytes(grow, '\0');
    for (IV i = 0; i < usable; ++i) {
        int v = nybble_of(s[i]);
        bool first = i % 2 == 0;
        int shift = (first == high_first) ? 4 : 0;
        bytes[i / 2] = static_cast<char>(bytes[i / 2] | (v << shift));
    }
    append_bytes(out, bytes.data(), bytes.size());
}

// Zero is written as a backquote instead of a space; the decoder's (c - 32) & 63 turns it back
// into 0.
char uu_char(int v) { return v ? static_cast<char>(v + 32) : '`'; }

void pack_uuencoded(SV *out, SV *value, IV count) {
    STRLEN len;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(SvPV(value, &len));
    // The count is the number of data bytes per line, cut to a multiple of 3 so that only the last
    // line can hold a partial group: 10 gives 9. Counts up to 2 select the usual 45.
    STRLEN line = count <= 2 ? 45 : static_cast<STRLEN>(count / 3 * 3);
    for (STRLEN at = 0; at < len; at += line) {
        STRLEN n = len - at < line ? len - at : line;
        // A line opens with its data length plus 32, so a full 45-byte line starts with 'M'.
        std::string text(1, static_cast<char>(n + 32));
        for (STRLEN i = 0; i < n; i += 3) {
            // Bytes missing from the last group count as zero, and the length character tells the
            // decoder how many are real: "a" becomes "!80``".
            unsigned a = s[at + i], b = i + 1 < n ? s[at + i + 1] : 0, c = i + 2 < n ? s[at + i + 2] : 0;
            text += uu_char(a >> 2);
            text += uu_char(((a & 3) << 4) | (b >> 4));
            text += uu_char(((b & 15) << 2) | (c >> 6));
            text += uu_char(c & 63);
        }
        text += '\n';
        append_bytes(out, text.data(), text.size());
    }
}

}  // namespace

// The template lies just above the mark and the values follow it. Each pass of the loop reads one
// template item and appends to the target, taking values from the stack as it goes.
OP *pp_pack() {
    SV **mark = pop_mark_slot();
    SV *target = op_target();
    STRLEN tlen;
    const char *t = SvPV(mark[1], &tlen);
    const char *end = t + tlen;
    SV **next = mark + 2;
    // Running out of values is not an error: sv_no stands in for each one missing.
    auto value = [&]() -> SV * { return next <= stack_sp ? *next++ : &sv_no; };
    sv_setpvn(target, "", 0);
    template_item item;
    while (next_item(t, end, item)) {
        char letter = item.letter;
        switch (letter) {
        case '%': return die_op("%% may only be used in unpack");
        case '@': {
            // An absolute position in the output: `@4` adds two NULs to 2 bytes and drops the last
            // two of 6.
            IV position = item.star ? 0 : item.count;
            STRLEN cur = SvCUR(target);
            if (static_cast<STRLEN>(position) > cur) {
                std::string fill(static_cast<size_t>(position) - cur, '\0');
                append_bytes(target, fill.data(), fill.size());
            } else {
                SvCUR(target) = static_cast<STRLEN>(position);
                // The buffer keeps a NUL after its last byte, so shortening the string has to
                // write a new one.
                SvPVX(target)[position] = '\0';
            }
            continue;
        }
        case 'x': {
            std::string fill(static_cast<size_t>(item.star ? 0 : item.count), '\0');
            append_bytes(target, fill.data(), fill.size());
            continue;
        }
        case 'X': {
            IV back = item.star ? 0 : item.count;
            // Checked before the subtraction, because the length is unsigned and would wrap to a
            // huge value.
            if (static_cast<STRLEN>(back) > SvCUR(target)) return die_op("X outside of string");
            SvCUR(target) -= static_cast<STRLEN>(back);
            SvPVX(target)[SvCUR(target)] = '\0';
            continue;
        }
        case 'a':
        case 'A': {
            SV *v = value();
            STRLEN n;
            const char *s = SvPV(v, &n);
            // Here the count is a field width for one value, not a repetition: `a5` of "hi" gives
            // "hi" and three NULs, while `a1` gives "h". With `*` the width is the value's own
            // length.
            STRLEN width = item.star ? n : static_cast<STRLEN>(item.count);
            if (n >= width) {
                append_bytes(target, s, width);
            } else {
                append_bytes(target, s, n);
                std::string pad(width - n, letter == 'a' ? '\0' : ' ');
                append_bytes(target, pad.data(), pad.size());
            }
            continue;
        }
        case 'b':
        case 'B': pack_bits(target, value(), item, letter == 'B'); continue;
        case 'h':
        case 'H': pack_nybbles(target, value(), item, letter == 'H'); continue;
        // Zero for `*` makes pack_uuencoded choose its default line length.
        case 'u': pack_uuencoded(target, value(), item.star ? 0 : item.count); continue;
        // `P` takes one value whatever its count, while `p` in the loop below takes one per
        // repetition.
        case 'P': append_native(target, address_of_copy(value())); continue;
        default: break;
        }
        // For the remaining letters the count repeats the item, and `*` means as many times as
        // there are values left, which may be zero.
        IV count = item.star ? static_cast<IV>(stack_sp - next + 1) : item.count;
        for (IV i = 0; i < count; ++i) {
            SV *v = value();
            switch (letter) {
            case 'c':
            case 'C': {
                // Only the low byte is kept: 300 becomes 44, and -1 becomes 255.
                char byte = static_cast<char>(SvIV(v));
                append_bytes(target, &byte, 1);
                break;
            }
            case 's':
            // The signed and unsigned letters can share a case, because the bytes written are the
            // same; the difference appears only when unpack reads them.
            case 'S': append_native(target, static_cast<U16>(SvIV(v))); break;
            case 'n': append_big_endian(target, static_cast<UV>(SvIV(v)), 2); break;
            case 'v': append_little_endian(target, static_cast<UV>(SvIV(v)), 2); break;
            case 'i':
            case 'l': append_native(target, static_cast<U32>(SvIV(v))); break;
            case 'I':
            // Unlike `l`, this goes through number_bits, so a float too large for a signed 64-bit
            // integer is still converted by defined rules before its low 32 bits are taken.
            case 'L': append_native(target, static_cast<U32>(number_bits(v))); break;
            case 'N': append_big_endian(target, number_bits(v), 4); break;
            case 'V': append_little_endian(target, number_bits(v), 4); break;
            case 'q':
            case 'Q': append_native(target, static_cast<UV>(SvIV(v))); break;
            case 'f':
            case 'F': append_native(target, static_cast<float>(SvNV(v))); break;
            case 'd':
            case 'D': append_native(target, static_cast<double>(SvNV(v))); break;
            case 'p': append_native(target, address_of_copy(v)); break;
            default: break;
            }
        }
    }
    // Set magic runs once, when the string is complete, so it never sees a partial result.
    if (SvSMAGICAL(target)) mg_set(target);
    // The template and all values collapse into one slot holding the target.
    stack_sp = mark + 1;
    *stack_sp = target;
    return op->o_next;
}

// ---------------------------------------------------------------- unpack

namespace {

// Copied with memcpy because an item can start at any offset in the data, where a direct load
// through a T pointer could be misaligned.
template <class T>
T read_native(const unsigned char *p) {
    T value;
    memcpy(&value, p, sizeof value);
    return value;
}

UV read_big_endian(const unsigned char *p, int bytes) {
    UV v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

UV read_little_endian(const unsigned char *p, int bytes) {
    UV v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Bytes one item takes in the data, matching what pack writes. Zero means the letter is not a
// fixed-size item, and pp_unpack passes over it. A letter added here needs a case in read_number
// as well.
int item_size(char letter) {
    switch (letter) {
    case 'c': case 'C': return 1;
    case 's': case 'S': case 'n': case 'v': return 2;
    case 'i': case 'I': case 'l': case 'L': case 'N': case 'V': case 'f': case 'F': return 4;
    case 'q': case 'Q': case 'd': case 'D': case 'p': return 8;
    default: return 0;
    }
}

bool is_float_letter(char c) { return c == 'f' || c == 'F' || c == 'd' || c == 'D'; }

// One numeric item read at p: as an integer and as a float.
void read_number(char letter, const unsigned char *p, IV &as_int, NV &as_float, bool &is_float) {
    // For float letters as_int is left untouched, so the caller sets it beforehand and looks at
    // is_float to pick the value.
    is_float = false;
    switch (letter) {
    case 'c': as_int = static_cast<signed char>(*p); break;
    case 'C': as_int = *p; break;
    case 's': as_int = read_native<int16_t>(p); break;
    case 'S': as_int = read_native<uint16_t>(p); break;
    case 'n': as_int = static_cast<IV>(read_big_endian(p, 2)); break;
    case 'v': as_int = static_cast<IV>(read_little_endian(p, 2)); break;
    case 'i': case 'l': as_int = read_native<int32_t>(p); break;
    case 'I': as_int = read_native<uint32_t>(p); break;
    case 'L': as_float = read_native<uint32_t>(p); is_float = true; break;
    case 'N': as_float = static_cast<NV>(read_big_endian(p, 4)); is_float = true; break;
    case 'V': as_float = static_cast<NV>(read_little_endian(p, 4)); is_float = true; break;
    case 'q': case 'Q': as_int = read_native<int64_t>(p); break;
    case 'f': case 'F': as_float = read_native<float>(p); is_float = true; break;
    case 'd': case 'D': as_float = read_native<double>(p); is_float = true; break;
    default: as_int = 0; break;
    }
    // Integer letters also get their float form, so as_float is valid whichever letter was read.
    if (!is_float) as_float = static_cast<NV>(as_int);
}

// Outside list context only the first letter item (after x skips) is used.
std::string first_item_template(const char *t, const char *end) {
    std::string out;
    // A checksum consumes a whole run of items to make one value, so its item must keep its count
    // even outside list context.
    bool starts_with_checksum = t < end && *t == '%';
    const char *p = t;
    while (p < end) {
        char c = *p;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && c != 'x') {
            out.push_back(c);
            ++p;
            // For other letters the count is dropped so that a single value results: "x2 N4"
            // becomes "x2 N", while "a3 N" becomes "a3" and "%32C*" stays whole.
            if (strchr("aAbBhHP", c) || starts_with_checksum)
                while (p < end && (*p == '*' || (*p >= '0' && *p <= '9'))) out.push_back(*p++);
            return out;
        }
        out.push_back(c);
        ++p;
    }
    return out;
}

// Decodes line after line until a byte that cannot be a line's length character, and leaves s
// there, so that the next template item continues from that point.
void unpack_uudecoded(SV *out, const unsigned char *&s, const unsigned char *end) {
    while (s < end && *s >= '!' && *s <= '`') {
        int count = (*s - 32) & 63;
        ++s;
        std::string line;
        // Four characters make three bytes. A newline or the end of the data stops a group early,
        // and its missing characters count as zero.
        while (s < end && *s != '\n' && static_cast<int>(line.size()) < count) {
            int v[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4 && s < end && *s != '\n'; ++i) v[i] = (*s++ - 32) & 63;
            line += static_cast<char>((v[0] << 2) | (v[1] >> 4));
            line += static_cast<char>((v[1] << 4) | (v[2] >> 2));
            line += static_cast<char>((v[2] << 6) | v[3]);
        }
        // Cuts off the padding of the last group: "!80``" decodes to three bytes, of which the
        // length 1 keeps just "a".
        sv_catpvn(out, line.data(), line.size() < static_cast<size_t>(count) ? line.size() : count);
        while (s < end && *s != '\n') ++s;
        if (s < end) ++s;
    }
}

}  // namespace

OP *pp_unpack() {
    // The data was pushed last, so it comes off the stack first.
    SV *data = pop_value();
    SV *pattern = pop_value();
    STRLEN len, tlen;
    const unsigned char *start = reinterpret_cast<const unsigned char *>(SvPV(data, &len));
    const char *tstart = SvPV(pattern, &tlen);
    bool list = op_in_list_context();
    std::string scalar_template;
    if (!list) {
        scalar_template = first_item_template(tstart, tstart + tlen);
        // tstart now points into scalar_template, which must therefore live as long as the loop
        // that reads the template.
        tstart = scalar_template.data();
        tlen = scalar_template.size();
    }
    const char *t = tstart, *tend = tstart + tlen;
    const unsigned char *s = start, *end = start + len;
    // Remembered so that the end of the function can tell whether any value was pushed.
    SV **base = stack_sp;
    // Nonzero while a `%` item waits for the item it applies to; the branches that compute a sum
    // set it back to 0.
    int checksum_bits = 0;
    template_item item;
    while (next_item(t, tend, item)) {
        char letter = item.letter;
        IV remaining = end - s;
        if (letter == '%') {
            checksum_bits = item.counted && !item.star ? static_cast<int>(item.count) : 16;
            continue;
        }
        switch (letter) {
        case '@': {
            IV position = item.counted && !item.star ? item.count : 0;
            if (position > static_cast<IV>(len)) return die_op("@ outside of string");
            // An absolute position from the start of the data, so it can move backwards as well as
            // forwards. The position just past the last byte is allowed.
            s = start + position;
            continue;
        }
        case 'x':
            if (item.star ? false : item.count > remaining) return die_op("x outside of string");
            s += item.star ? 0 : item.count;
            continue;
        case 'X':
            if (item.count > s - start) return die_op("X outside of string");
            s -= item.star ? 0 : item.count;
            continue;
        case 'a':
        case 'A': {
            // A count beyond the data takes what is left instead of failing.
            IV n = item.star || item.count > remaining ? remaining : item.count;
            SV *v = sv_newmortal();
            sv_setpvn(v, reinterpret_cast<const char *>(s), static_cast<STRLEN>(n));
            if (letter == 'A') {
                STRLEN cur = SvCUR(v);
                // trailing NULs and white space, in any mix
                while (cur > 0 && (SvPVX(v)[cur - 1] == '\0' || strchr(" \t\n\v\f\r", SvPVX(v)[cur - 1]))) --cur;
                SvCUR(v) = cur;
                SvPVX(v)[cur] = '\0';
            }
            s += n;
            if (checksum_bits) {
                U32 sum = 0;
                // The sum runs over the string after any trimming, so with `A` the removed
                // trailing bytes do not count.
                for (STRLEN i = 0; i < SvCUR(v); ++i) sum += static_cast<unsigned char>(SvPVX(v)[i]);
                // The mask keeps the low checksum_bits bits: bytes 200 and 100 with 8 bits give
                // 300 & 255, which is 44. From 32 bits on it is skipped, since shifting a 32-bit 1
                // by 32 or more is undefined.
                push_with_room(sv_2mortal(newSVnv(checksum_bits < 32 ? sum & ((1u << checksum_bits) - 1) : sum)));
                checksum_bits = 0;
            } else {
                push_with_room(v);
            }
            continue;
        }
        case 'b':
        case 'B': {
            IV bits = item.star || item.count > remaining * 8 ? remaining * 8 : item.count;
            std::string text;
            U32 set_bits = 0;
            for (IV i = 0; i < bits; ++i) {
                unsigned byte = s[i / 8];
                bool bit = letter == 'B' ? (byte >> (7 - i % 8)) & 1 : (byte >> (i % 8)) & 1;
                text += bit ? '1' : '0';
                // The checksum of a bit string is its number of 1 bits: a byte 0x07 read in full
                // gives 3.
                set_bits += bit;
            }
            // A byte used in part is consumed whole, so the next item starts on a byte boundary.
            s += (bits + 7) / 8;
            if (checksum_bits) {
                push_with_room(sv_2mortal(newSVnv(checksum_bits < 32 ? set_bits & ((1u << checksum_bits) - 1) : set_bits)));
                checksum_bits = 0;
            } else {
                push_with_room(sv_2mortal(newSVpv(text.c_str(), text.size() ? text.size() : 0)));
                if (text.empty()) sv_setpvn(*stack_sp, "", 0);
            }
            continue;
        }
        case 'h':
        case 'H': {
            IV digits = item.star || item.count > remaining * 2 ? remaining * 2 : item.count;
            std::string text;
            for (IV i = 0; i < digits; ++i) {
                unsigned byte = s[i / 2];
                bool first = i % 2 == 0;
                // Picks the half of the byte this digit comes from: 0x1f reads as "1f" with `H`
                // and "f1" with `h`.
                unsigned v = (first == (letter == 'H')) ? byte >> 4 : byte & 15;
                text += "0123456789abcdef"[v & 15];
            }
            s += (digits + 1) / 2;
            SV *v = sv_newmortal();
            sv_setpvn(v, text.data(), text.size());
            push_with_room(v);
            continue;
        }
        case 'u': {
            SV *v = sv_newmortal();
            sv_setpvn(v, "", 0);
            unpack_uudecoded(v, s, end);
            push_with_room(v);
            continue;
        }
        case 'P': {
            // With fewer than 8 bytes left there is no whole address, and nothing is pushed.
            if (remaining < 8) continue;
            const char *address = read_native<const char *>(s);
            s += 8;
            // For `P` the count limits the bytes copied from the string: `P3` gives at most its
            // first three.
            push_with_room(string_at_address(address, false, static_cast<STRLEN>(item.count)));
            continue;
        }
        default: break;
        }
        int size = item_size(letter);
        if (!size) continue;
        // Only whole items are read: 10 bytes under `N*` give two values, and the last two bytes
        // stay for the next item.
        IV available = remaining / size;
        IV count = item.star || item.count > available ? available : item.count;
        U32 sum = 0;
        NV float_sum = 0;
        // the wider integer letters add up exactly in a float when more
        // than 32 bits are asked for; the others wrap at 32 bits
        bool sum_as_float = is_float_letter(letter) || (checksum_bits > 32 && strchr("iIlLNVqQ", letter));
        for (IV i = 0; i < count; ++i, s += size) {
            if (letter == 'p') {
                push_with_room(string_at_address(read_native<const char *>(s), true, 0));
                continue;
            }
            IV as_int = 0;
            NV as_float = 0;
            bool is_float = false;
            read_number(letter, s, as_int, as_float, is_float);
            if (checksum_bits) {
                // L, N and V read their unsigned value as a float
                if (sum_as_float) float_sum += is_float ? as_float : static_cast<NV>(as_int);
                else sum += is_float ? static_cast<U32>(static_cast<int64_t>(as_float)) : static_cast<U32>(as_int);
                // The loop header still advances s, so summed items are consumed like pushed ones.
                continue;
            }
            push_with_room(sv_2mortal(is_float ? newSVnv(as_float) : newSViv(as_int)));
        }
        // Reached even when no item was read, so a checksum over no data pushes 0.
        if (checksum_bits) {
            NV result;
            if (sum_as_float) {
                NV modulus = std::ldexp(1.0, checksum_bits);
                result = std::fmod(float_sum, modulus);
                // fmod keeps the sign of the sum, and adding the modulus brings the result into
                // range: a sum of -1 with 40 bits gives 2^40 - 1.
                if (result < 0) result += modulus;
            } else {
                result = checksum_bits < 32 ? (sum & ((1u << checksum_bits) - 1)) : sum;
            }
            push_with_room(sv_2mortal(newSVnv(result)));
            checksum_bits = 0;
        }
    }
    // Outside list context the op must leave a value, so undef stands in when the template
    // produced none.
    if (!list && stack_sp == base) push_with_room(&sv_undef);
    return op->o_next;
}
