// join: the values' strings with a separator between them, built in one
// buffer sized before the first byte is appended.
#include "ops/join.h"

#include <cstring>

#include "magic/mg.h"
#include "ops/string_build.h"
#include "runtime/pp.h"

namespace {

// What one pass over the items finds: the room the joined string will
// need from the items whose strings are at hand (the others are converted
// only once, while appending), whether every item's bytes can be read as
// they are (nothing runs and nothing can fail while they are copied), and
// whether converting one may run code (magic, overloading) that could
// change the separator, whose bytes are then read from a copy.
struct item_survey {
    STRLEN length;
    bool all_plain_strings;
    bool may_run_code;
};

item_survey survey_items(SV *separator, STRLEN separator_length, SV **first, SV **last) {
    const STRLEN items = static_cast<STRLEN>(last - first);
    item_survey survey{items > 1 ? checked_size(items - 1, separator_length) : 0, true, false};
    for (SV **p = first + 1; p <= last; ++p) {
        SV *sv = *p;
        if (!sv) {
            survey.all_plain_strings = false;
            continue;
        }
        const U32 f = sv->flags;
        if ((f & SVf_STR) && __builtin_add_overflow(survey.length, SvCUR(sv), &survey.length)) out_of_memory();
        if ((f & (SVf_STR | SVf_GET_MAGIC | SVf_REF)) != SVf_STR) survey.all_plain_strings = false;
        if (sv == separator || (f & (SVf_GET_MAGIC | SVf_REF))) survey.may_run_code = true;
    }
    if (!separator || SvREADONLY(separator)) survey.may_run_code = false;
    return survey;
}

// Copies the items and separators into `out`, which has room for them all.
void copy_joined(char *out, const char *sep, STRLEN seplen, SV **first, SV **last) {
    for (SV **p = first + 1; p <= last; ++p) {
        if (p > first + 1) {
            if (seplen == 1)
                *out++ = *sep;
            else
                out = static_cast<char *>(std::memcpy(out, sep, seplen)) + seplen;
        }
        STRLEN n = SvCUR(*p);
        std::memcpy(out, SvPVX(*p), n);
        out += n;
    }
}

bool is_among(SV *sv, SV *separator, SV **first, SV **last) {
    if (sv == separator) return true;
    for (SV **p = first + 1; p <= last; ++p)
        if (*p == sv) return true;
    return false;
}

void join_into(SV *result, SV *separator, SV **first, SV **last) {
    STRLEN seplen = 0;
    const char *sep = separator ? SvPV(separator, &seplen) : "";
    const item_survey survey = survey_items(separator, seplen, first, last);
    if (seplen && survey.may_run_code) sep = SvPVX(sv_2mortal(newSVpv(sep, seplen)));
    string_builder out(result);
    char *room = out.reserve(survey.length);
    if (survey.all_plain_strings) {
        copy_joined(room, sep, seplen, first, last);
        out.commit(survey.length);
        out.finish();
        return;
    }
    for (SV **p = first + 1; p <= last; ++p) {
        if (p > first + 1) out.append(sep, seplen);
        if (!*p) continue;
        STRLEN n;
        const char *s = SvPV(*p, &n);
        out.append(s, n);
    }
    out.finish();
}

}  // namespace

void join_values(SV *result, SV *separator, SV **first, SV **last) {
    if (last < first) last = first;
    hold_if_reading_calls_back(first, last);
    if (is_among(result, separator, first, last)) {
        SV *scratch = sv_newmortal();
        join_into(scratch, separator, first, last);
        sv_setsv(result, scratch);
    } else {
        join_into(result, separator, first, last);
    }
    if (SvSMAGICAL(result)) mg_set(result);
}

OP *pp_join() {
    SV **mark = pop_mark_slot();
    SV *target = op_target();
    SV *separator = stack_sp > mark ? mark[1] : &sv_no;
    join_values(target, separator, mark + 1, stack_sp);
    stack_sp = mark;
    push_with_room(target);
    return op->o_next;
}
