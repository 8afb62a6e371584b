// Picture compilation and formline: a picture line with its fields is
// compiled once into a list of codes kept in the picture's own buffer, and
// running the codes appends the filled-in lines to the accumulator.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "format/format.h"
#include "magic/predefined_vars.h"
#include "runtime/pp.h"
#include "values/sv_store.h"

SV *format_accumulator = nullptr;

namespace {

enum format_code : U32 {
    FC_STOP,
    FC_LINE_START,
    FC_TEXT,
    FC_SKIP_TEXT,
    FC_NEXT_ARG,
    FC_MEASURE_LINE,
    FC_MEASURE_WORDS,
    FC_PAD,
    FC_CENTER,
    FC_EMIT,
    FC_CONSUME,
    FC_MULTILINE,
    FC_NUMBER,
    FC_END_LINE,
    FC_DROP_BLANK,
    FC_ELLIPSIS,
};

constexpr U32 NUMBER_HAS_POINT = 256;
constexpr U32 NUMBER_BLANK_UNDEF = 512;
constexpr U32 COMPILED_MARK = 0x464f524d;
// A "~~" line that keeps giving the same text is stopped after this many lines.
constexpr I32 RUNAWAY_LINES = 200;

// What sits in the picture's buffer after its text: a header that tells
// whether the codes still belong to the text, then the codes.  Codes are
// 32 bits wide so that no field or text run is too long for them.
struct compiled_header {
    U32 mark;
    U32 count;
    STRLEN length;
    uint64_t digest;
};

uint64_t text_digest(const char *s, STRLEN len) {
    uint64_t h = 1469598103934665603ULL;
    for (STRLEN i = 0; i < len; ++i) h = (h ^ static_cast<U8>(s[i])) * 1099511628211ULL;
    return h;
}

// Room for the codes of a picture of `len` bytes.  A byte gives at most
// ten codes (a one-byte field after a pending pad: pad, text, field and its
// measuring, padding, emitting, ellipsis and consuming; a newline: pad,
// text, skip, end of line, blank-line test and the next line's start), and
// the end of the picture a few more.
size_t code_room(STRLEN len) { return 10 * static_cast<size_t>(len) + 16; }

STRLEN codes_offset(STRLEN len) { return (len + 1 + 3) & ~static_cast<STRLEN>(3); }

// Pictures whose buffer may also hold a search table keep no codes.
bool can_keep_codes(SV *picture) { return SvTYPE(picture) >= SVt_STR && SvTYPE(picture) <= SVt_MAGICAL; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The compiler proper: reads the picture (rewriting its "~" to spaces) and
// fills `out`, which has room for code_room(len) codes.
class picture_compiler {
public:
    picture_compiler(char *text, STRLEN len, U32 *out) : s_(text), len_(len), out_(out) {}

    U32 run() {
        if (len_ > 0) line_start();
        for (STRLEN i = 0; i <= len_; ++i) {
            const char c = i < len_ ? s_[i] : '\0';
            if (c == ' ' || c == '\t') {
                ++skip_;
            } else if (c == '~') {
                tilde(i);
            } else if (c == '\n' || c == '\0') {
                if (!line_end(i)) break;
            } else if (c == '@' || c == '^') {
                i = field(i) - 1;
            } else {
                skip_ = 0;
            }
        }
        emit(FC_STOP);
        return count_;
    }

private:
    void emit(U32 code) { out_[count_++] = code; }
    void emit(U32 code, U32 arg) {
        emit(code);
        emit(arg);
    }
    void line_start() {
        linestart_ = count_;
        emit(FC_LINE_START);
    }
    void pending_space() {
        if (postspace_) emit(FC_PAD);
        postspace_ = false;
    }
    void tilde(STRLEN i) {
        s_[i] = ' ';
        noblank_ = true;
        if (i + 1 < len_ && s_[i + 1] == '~') {
            s_[i + 1] = ' ';
            repeat_ = true;
        }
        ++skip_;
    }
    // A newline (or the end of the picture): the pending text without its
    // trailing blanks, then the line's end.  False when scanning is over.
    bool line_end(STRLEN i) {
        const bool terminator = i == len_;
        const STRLEN n = i - base_ - skip_;
        if (i > base_ + skip_ && n > 0) {
            if (postspace_) emit(FC_PAD);
            emit(FC_TEXT, static_cast<U32>(n));
        }
        postspace_ = false;
        if (terminator) {
            emit(FC_SKIP_TEXT, static_cast<U32>(skip_ + 1));
        } else {
            if (skip_ > 0) emit(FC_SKIP_TEXT, static_cast<U32>(skip_));
            emit(FC_END_LINE);
        }
        if (noblank_) emit(FC_DROP_BLANK, repeat_ ? count_ + 1 - linestart_ : 0);
        skip_ = 0;
        if (terminator) return false;
        // after the picture's final newline nothing remains to compile
        if (i + 1 >= len_) return false;
        line_start();
        noblank_ = repeat_ = false;
        base_ = i + 1;
        return true;
    }
    STRLEN run_of(STRLEN j, char c) const {
        while (j < len_ && s_[j] == c) ++j;
        return j;
    }
    // A field starting at i; returns the index just past it.
    STRLEN field(STRLEN i) {
        const bool chop = s_[i] == '^';
        pending_space();
        if (i > base_) emit(FC_TEXT, static_cast<U32>(i - base_));
        STRLEN j = i + 1;
        const char kind = j < len_ ? s_[j] : '\0';
        if (kind == '*') {
            j += 1;
            emit(FC_NEXT_ARG, static_cast<U32>(j - i));
            emit(FC_MULTILINE);
        } else if (kind == '#' || (kind == '.' && j + 1 < len_ && s_[j + 1] == '#')) {
            U32 flags = chop ? NUMBER_BLANK_UNDEF : 0;
            j = run_of(j, '#');
            if (j < len_ && s_[j] == '.') {
                const STRLEN digits_from = j + 1;
                j = run_of(digits_from, '#');
                flags |= NUMBER_HAS_POINT + static_cast<U32>((j - digits_from) & 255);
            }
            emit(FC_NEXT_ARG, static_cast<U32>(j - i));
            emit(FC_NUMBER, flags);
        } else {
            U32 prespace = 0;
            if (kind == '>') {
                j = run_of(j, '>');
                prespace = FC_PAD;
            } else if (kind == '|') {
                j = run_of(j, '|');
                prespace = FC_CENTER;
                postspace_ = true;
            } else {
                j = run_of(j, '<');
                postspace_ = true;
            }
            const bool more = j + 2 < len_ && s_[j] == '.' && s_[j + 1] == '.' && s_[j + 2] == '.';
            if (more) j += 3;
            emit(FC_NEXT_ARG, static_cast<U32>(j - i));
            emit(chop ? FC_MEASURE_WORDS : FC_MEASURE_LINE);
            if (prespace) emit(prespace);
            emit(FC_EMIT);
            if (more) emit(FC_ELLIPSIS);
            if (chop) emit(FC_CONSUME);
        }
        base_ = j;
        skip_ = 0;
        return j;
    }

    char *s_;
    STRLEN len_;
    U32 *out_;
    U32 count_ = 0;
    STRLEN base_ = 0;
    STRLEN skip_ = 0;
    U32 linestart_ = 0;
    bool postspace_ = false;
    bool noblank_ = false;
    bool repeat_ = false;
};

// The codes kept in a compiled picture, or null when there are none or they
// no longer match its text.
const U32 *kept_codes(SV *picture) {
    if (!(SvFLAGS(picture) & SVf_FORM_COMPILED) || !can_keep_codes(picture) || !SvPOK(picture)) return nullptr;
    const STRLEN len = SvCUR(picture);
    const STRLEN at = codes_offset(len);
    if (SvLEN(picture) < at + sizeof(compiled_header)) return nullptr;
    compiled_header h;
    std::memcpy(&h, SvPVX(picture) + at, sizeof h);
    if (h.mark != COMPILED_MARK || h.length != len) return nullptr;
    if (SvLEN(picture) < at + sizeof h + static_cast<STRLEN>(h.count) * sizeof(U32)) return nullptr;
    if (h.digest != text_digest(SvPVX(picture), len)) return nullptr;
    return reinterpret_cast<const U32 *>(SvPVX(picture) + at + sizeof h);
}

// Compiles the picture's text into `codes` (room for code_room(len)).
U32 compile_into(SV *picture, U32 *codes) {
    STRLEN len = 0;
    sv_force_string(picture, &len);
    picture_compiler compiler(SvPVX(picture), len, codes);
    return compiler.run();
}

SV *current_accumulator() {
    if (!format_accumulator) format_accumulator = body_accumulator();
    return format_accumulator;
}

// The state of one formline run over its codes.
class line_filler {
public:
    line_filler(SV *accumulator, SV **first_value, SV **last_value, STRLEN picture_len)
        : acc_(accumulator), next_(first_value), last_(last_value), grow_by_(picture_len + 1) {
        STRLEN have = 0;
        // a program may have left $^A undefined
        if (!SvOK(acc_)) sv_setpvn(acc_, "", 0);
        sv_force_string(acc_, &have);
        char *buf = sv_grow_buffer(acc_, have + grow_by_);
        t_ = buf + have;
        run_start_ = have;
        linemark_ = t_;
        const char *breaks = format_line_break_characters ? format_line_break_characters : " \n-";
        breaks_ = breaks;
        chopspace_ = std::strchr(breaks, ' ') != nullptr;
    }

    // Runs the codes from the picture's text `f`.  Returns the op to go on
    // with: null to finish normally, or the first op of the formline to run
    // it again for a "~~" line.
    bool run(const U32 *pc, const char *f, OP **again) {
        *again = nullptr;
        for (;;) {
            switch (*pc++) {
            case FC_STOP: finish(); return true;
            case FC_LINE_START:
                linemark_ = t_;
                ++lines_;
                gotsome_ = false;
                break;
            case FC_TEXT: {
                const U32 n = *pc++;
                std::memcpy(t_, f, n);
                t_ += n;
                f += n;
                break;
            }
            case FC_SKIP_TEXT: f += *pc++; break;
            case FC_NEXT_ARG: {
                const U32 w = *pc++;
                f += w;
                fieldsize_ = w;
                keeping_place([&] { next_value(); });
                break;
            }
            case FC_MEASURE_LINE: keeping_place([&] { measure_line(); }); break;
            case FC_MEASURE_WORDS: keeping_place([&] { measure_words(); }); break;
            case FC_PAD: pad(fieldsize_ > itemsize_ ? fieldsize_ - itemsize_ : 0); break;
            case FC_CENTER: pad(fieldsize_ > itemsize_ ? (fieldsize_ - itemsize_) / 2 : 0); break;
            case FC_EMIT: emit_item(); break;
            case FC_CONSUME: keeping_place([&] { consume(); }); break;
            case FC_MULTILINE:
                keeping_place([&] { fetch_lines(); });
                multiline();
                break;
            case FC_NUMBER: {
                const U32 flags = *pc++;
                keeping_place([&] { fetch_number(flags); });
                number(flags);
                break;
            }
            case FC_END_LINE:
                f += 1;
                while (t_ > linemark_ && t_[-1] == ' ') --t_;
                *t_++ = '\n';
                break;
            case FC_DROP_BLANK: {
                const U32 repeat = *pc++;
                if (!gotsome_) {
                    t_ = linemark_;
                    --lines_;
                } else if (repeat) {
                    repeat_line();
                    *again = op;
                    return true;
                }
                break;
            }
            case FC_ELLIPSIS: ellipsis(); break;
            default: return false;
            }
        }
    }

private:
    char *start() { return SvPVX(acc_); }
    // Reading a value may run code (a tied FETCH, a warning hook) that
    // changes the accumulator: the output position is kept as an offset
    // across such calls and the room for the rest of the line restored.
    template <class F> void keeping_place(F step) {
        const STRLEN at = static_cast<STRLEN>(t_ - start());
        const STRLEN mark_at = static_cast<STRLEN>(linemark_ - start());
        step();
        char *buf = SvLEN(acc_) >= at + grow_by_ ? start() : sv_grow_buffer(acc_, at + grow_by_);
        t_ = buf + at;
        linemark_ = buf + (mark_at <= at ? mark_at : at);
    }
    void set_length() {
        *t_ = '\0';
        SvCUR(acc_) = static_cast<STRLEN>(t_ - start());
        sv_taint_store(acc_);
    }
    void finish() {
        set_length();
        SvFM(acc_)->fm_lines += lines_;
    }
    void next_value() {
        if (next_ <= last_) {
            value_ = *next_++;
            return;
        }
        value_ = &sv_no;
        if (dowarn) warn("Not enough format arguments");
    }
    void measure_line() {
        STRLEN len = 0;
        item_ = SvPV(value_, &len);
        if (!item_) item_ = "";
        STRLEN i = 0;
        for (; i < len && i < fieldsize_; ++i) {
            const U8 c = static_cast<U8>(item_[i]);
            if (c == '\n') break;
            if (c >= 32) gotsome_ = true;
        }
        itemsize_ = i;
    }
    void measure_words() {
        STRLEN len = 0;
        item_ = SvPV(value_, &len);
        if (!item_) item_ = "";
        if (len <= fieldsize_) {
            chophere_ = len;
            itemsize_ = len;
            for (STRLEN i = 0; i < len; ++i) {
                const U8 c = static_cast<U8>(item_[i]);
                if (c == '\r') {
                    itemsize_ = i;
                    break;
                }
                if (c >= 32) gotsome_ = true;
            }
            return;
        }
        chophere_ = fieldsize_;
        for (STRLEN i = 0; i < fieldsize_ || (i == fieldsize_ && is_blank(item_[i])); ++i) {
            const char c = item_[i];
            if (is_blank(c)) {
                if (chopspace_) chophere_ = i;
                if (c == '\r') break;
            } else {
                if (static_cast<U8>(c) >= 32) gotsome_ = true;
                if (c && std::strchr(breaks_, c)) chophere_ = i + 1;
            }
        }
        itemsize_ = chophere_;
    }
    void pad(STRLEN n) {
        if (n == 0) return;
        fieldsize_ -= n;
        std::memset(t_, ' ', n);
        t_ += n;
    }
    void emit_item() {
        for (STRLEN i = 0; i < itemsize_; ++i) {
            const U8 c = static_cast<U8>(item_[i]);
            *t_++ = c < 32 ? ' ' : static_cast<char>(c);
        }
    }
    // A "^" field takes what it printed (and the blanks after it) off its value.
    void consume() {
        STRLEN at = chophere_;
        if (chopspace_) {
            STRLEN len = 0;
            const char *s = SvPV(value_, &len);
            while (s && at < len && s[at] && is_blank(s[at])) ++at;
        }
        if (SvREADONLY(value_) || sv_is_immortal(value_)) return;
        STRLEN len = 0;
        sv_force_string(value_, &len);
        if (at > len) at = len;
        sv_chop(value_, SvPVX(value_) + at);
        if (SvSMAGICAL(value_)) mg_set(value_);
    }
    // The text of an "@*" field, copied: it may be the accumulator's own.
    void fetch_lines() {
        STRLEN len = 0;
        const char *s = SvPV(value_, &len);
        lines_text_ = s && len ? sv_2mortal(newSVpv(s, len)) : nullptr;
    }
    void multiline() {
        if (!lines_text_) return;
        const char *s = SvPVX(lines_text_);
        STRLEN len = SvCUR(lines_text_);
        gotsome_ = true;
        for (STRLEN i = 0; i < len; ++i)
            if (s[i] == '\n' && i + 1 < len) ++lines_;
        if (s[len - 1] == '\n') --len;
        const STRLEN at = static_cast<STRLEN>(t_ - start());
        const STRLEN mark_at = static_cast<STRLEN>(linemark_ - start());
        SvCUR(acc_) = at;
        char *buf = sv_grow_buffer(acc_, at + len + grow_by_);
        std::memcpy(buf + at, s, len);
        t_ = buf + at + len;
        linemark_ = buf + mark_at;
    }
    void fetch_number(U32 flags) {
        if (SvGMAGICAL(value_)) mg_get(value_);
        const U32 any = SVf_INT | SVf_NUM | SVf_STR | SVf_REF | SVf_PRIVATE_OK;
        blank_number_ = (flags & NUMBER_BLANK_UNDEF) && !(SvFLAGS(value_) & any);
        if (!blank_number_) number_ = sv_2nv(value_);
    }
    void number(U32 flags) {
        if (blank_number_) {
            std::memset(t_, ' ', fieldsize_);
            t_ += fieldsize_;
            return;
        }
        gotsome_ = true;
        const NV n = number_;
        const int width = static_cast<int>(fieldsize_);
        const int precision = static_cast<int>(flags & 255);
        char small[512];
        int need = (flags & NUMBER_HAS_POINT) ? std::snprintf(small, sizeof small, "%#*.*f", width, precision, n)
                                             : std::snprintf(small, sizeof small, "%*.0f", width, n);
        const char *text = small;
        SV *big = nullptr;
        if (need >= static_cast<int>(sizeof small)) {
            big = sv_2mortal(new_sv(static_cast<STRLEN>(need) + 1));
            char *b = SvPVX(big);
            if (flags & NUMBER_HAS_POINT)
                std::snprintf(b, static_cast<size_t>(need) + 1, "%#*.*f", width, precision, n);
            else
                std::snprintf(b, static_cast<size_t>(need) + 1, "%*.0f", width, n);
            text = b;
        }
        std::memcpy(t_, text, fieldsize_);
        t_ += fieldsize_;
    }
    void repeat_line() {
        set_length();
        const I32 before = SvFM(acc_)->fm_lines;
        lines_ += before;
        // A "~~" line producing the same text over and over is a format that
        // never ends.  Each time the line count passes a multiple of the
        // limit, this run's text (all the lines of the picture) is compared
        // with the run's before it, so neither a picture of several lines
        // nor what the accumulator held before can hide the repetition.
        if (lines_ >= RUNAWAY_LINES && lines_ / RUNAWAY_LINES != before / RUNAWAY_LINES) {
            const STRLEN n = static_cast<STRLEN>(t_ - start()) - run_start_;
            if (n > 0 && run_start_ >= n && std::memcmp(start() + run_start_, start() + run_start_ - n, n) == 0)
                croak("Runaway format");
        }
        SvFM(acc_)->fm_lines = lines_;
    }
    void ellipsis() {
        if (itemsize_ == 0) return;
        pad(fieldsize_ > itemsize_ ? fieldsize_ - itemsize_ : 0);
        char *s = t_ - 3;
        if (std::memcmp(s, "   ", 3) == 0)
            while (s > start() && is_blank(s[-1])) --s;
        std::memcpy(s, "...", 3);
    }

    SV *acc_;
    SV **next_;
    SV **last_;
    STRLEN grow_by_;
    char *t_ = nullptr;
    char *linemark_ = nullptr;
    STRLEN run_start_ = 0;  // where this run's text begins in the accumulator
    const char *breaks_ = " \n-";
    bool chopspace_ = true;
    bool gotsome_ = false;
    I32 lines_ = 0;
    SV *value_ = &sv_no;
    NV number_ = 0;
    SV *lines_text_ = nullptr;
    bool blank_number_ = false;
    const char *item_ = "";
    STRLEN itemsize_ = 0;
    STRLEN fieldsize_ = 0;
    STRLEN chophere_ = 0;
};

}  // namespace

void format_compile(SV *picture) {
    STRLEN len = 0;
    sv_force_string(picture, &len);
    U32 *scratch = alloc_array<U32>(code_room(len));
    const U32 count = compile_into(picture, scratch);
    len = SvCUR(picture);
    const STRLEN at = codes_offset(len);
    const STRLEN need = at + sizeof(compiled_header) + static_cast<STRLEN>(count) * sizeof(U32);
    char *buf = sv_grow_buffer(picture, need);
    compiled_header h{COMPILED_MARK, count, len, text_digest(buf, len)};
    std::memcpy(buf + at, &h, sizeof h);
    std::memcpy(buf + at + sizeof h, scratch, static_cast<size_t>(count) * sizeof(U32));
    free_bytes(scratch);
    SvFLAGS(picture) |= SVf_FORM_COMPILED;
}

namespace {

// The codes to run for a picture, compiling it when it has none yet.  A
// picture that cannot keep codes in its buffer is compiled into `scratch`.
const U32 *codes_for(SV *picture, SV *scratch) {
    if (can_keep_codes(picture)) {
        if (const U32 *codes = kept_codes(picture)) return codes;
        format_compile(picture);
        if (const U32 *codes = kept_codes(picture)) return codes;
    }
    const STRLEN len = SvCUR(picture);
    U32 *codes = reinterpret_cast<U32 *>(sv_grow_buffer(scratch, code_room(len) * sizeof(U32)));
    compile_into(picture, codes);
    return codes;
}

// A picture that running code could change (a variable rather than the
// constant of a format line) is run from a copy of its text and codes.
const U32 *stable_copy(SV *picture, const U32 *codes, SV *keep, const char **text) {
    const STRLEN len = SvCUR(picture);
    const U32 *end = codes;
    while (true) {
        const U32 c = *end++;
        if (c == FC_STOP) break;
        if (c == FC_TEXT || c == FC_SKIP_TEXT || c == FC_NEXT_ARG || c == FC_NUMBER || c == FC_DROP_BLANK) ++end;
    }
    const STRLEN code_bytes = static_cast<STRLEN>(end - codes) * sizeof(U32);
    const STRLEN at = codes_offset(len);
    char *buf = sv_grow_buffer(keep, at + code_bytes);
    std::memcpy(buf, SvPVX(picture), len + 1);
    std::memcpy(buf + at, codes, code_bytes);
    *text = buf;
    return reinterpret_cast<const U32 *>(buf + at);
}

}  // namespace

OP *pp_formline() {
    SV **mark = pop_mark_slot();
    SV *picture = mark + 1 <= stack_sp ? mark[1] : &sv_no;
    if (sv_is_immortal(picture) || SvROK(picture) || SvTYPE(picture) > SVt_LVALUE)
        picture = sv_2mortal(newSVsv(picture));
    // compiling rewrites the picture's "~" even when it is a constant
    const bool frozen = SvREADONLY(picture);
    SvREADONLY_off(picture);
    sv_force_string(picture, nullptr);
    SV *scratch = sv_newmortal();
    const U32 *codes = codes_for(picture, scratch);
    if (frozen) SvREADONLY_on(picture);
    const char *text = SvPVX(picture);
    if (!frozen) codes = stable_copy(picture, codes, sv_newmortal(), &text);
    line_filler filler(current_accumulator(), mark + 2, stack_sp, SvCUR(picture));
    OP *again = nullptr;
    if (!filler.run(codes, text, &again)) return die_op("panic: formline");
    stack_sp = mark;
    if (again) return unop(op)->o_first;
    push_with_room(&sv_yes);
    return op->o_next;
}
