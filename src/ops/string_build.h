// Appending to a string value with room grown geometrically, for the
// operators that assemble a result piece by piece.
#pragma once

#include <cstring>

#include "base/diag.h"
#include "values/sv.h"
#include "values/sv_store.h"

class string_builder {
public:
    // Starts `sv` as the empty plain string (only its string flags remain).
    explicit string_builder(SV *sv) : sv_(sv) {
        sv_setpvn(sv, "", 0);
        buf_ = SvPVX(sv);
        cap_ = SvLEN(sv);
        if (cap_ == 0) grow(0);
    }
    string_builder(const string_builder &) = delete;
    string_builder &operator=(const string_builder &) = delete;

    // Room for n more bytes (and the final NUL); returns where they go.
    char *reserve(STRLEN n) {
        if (n >= cap_ - cur_) grow(n);
        return buf_ + cur_;
    }
    // Takes in n bytes written at reserve(n).  The value is a complete
    // string after every step, so a fatal error raised while the result is
    // being built leaves nothing half-made.
    void commit(STRLEN n) {
        cur_ += n;
        buf_[cur_] = '\0';
        SvCUR(sv_) = cur_;
    }
    void append(const char *s, STRLEN n) {
        if (!n) return;
        std::memcpy(reserve(n), s, n);
        commit(n);
    }
    void append_byte(char c) {
        *reserve(1) = c;
        commit(1);
    }
    void pad(char c, STRLEN n) {
        if (!n) return;
        std::memset(reserve(n), c, n);
        commit(n);
    }
    // Marks the value tainted when tainted data went into it.
    void finish() { sv_taint_store(sv_); }

private:
    void grow(STRLEN n) {
        if (n > STRLEN(-1) / 2 - cur_) out_of_memory();
        STRLEN want = cur_ + n + 1;
        STRLEN doubled = cap_ < STRLEN(-1) / 4 ? cap_ * 2 : want;
        if (doubled > want) want = doubled;
        if (want < 16) want = 16;
        SvCUR(sv_) = cur_;
        buf_ = sv_grow(sv_, want);
        cap_ = SvLEN(sv_);
    }

    SV *sv_;
    char *buf_;
    STRLEN cap_;
    STRLEN cur_ = 0;
};
