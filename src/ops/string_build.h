// Appending to a string value with room grown geometrically, for the
// operators that assemble a result piece by piece.
#pragma once

#include <cstring>

#include "driver/diag.h"
#include "values/sv.h"
#include "values/sv_store.h"

class string_builder {
public:
    // Starts `sv` as the empty plain string (only its string flags remain).
    explicit string_builder(SV *sv) : sv_(sv) {
        sv_setpvn(sv, "", 0);
        buf_ = SvPVX(sv);
        cap_ = SvLEN(sv);
    }
    string_builder(const string_builder &) = delete;
    string_builder &operator=(const string_builder &) = delete;

    // Room for n more bytes (and the final NUL); returns where they go.
    char *reserve(STRLEN n) {
        if (n >= cap_ - cur_ || cap_ == 0) grow(n);
        return buf_ + cur_;
    }
    void commit(STRLEN n) { cur_ += n; }
    void append(const char *s, STRLEN n) {
        if (!n) return;
        std::memcpy(reserve(n), s, n);
        cur_ += n;
    }
    void append_byte(char c) {
        *reserve(1) = c;
        ++cur_;
    }
    void pad(char c, STRLEN n) {
        if (!n) return;
        std::memset(reserve(n), c, n);
        cur_ += n;
    }
    // Writes the length and the terminating NUL into the value, and the
    // taint mark when tainted data went into it.
    void finish() {
        reserve(0)[0] = '\0';
        SvCUR(sv_) = cur_;
        sv_taint_store(sv_);
    }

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
