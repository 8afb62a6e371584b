// pos: the match position of a string, read as a number and assigned
// through a proxy.
#include "runtime/pp.h"
#include "values/sv.h"

namespace {

// The position record the pattern operators keep on a string.
MG *position_record(SV *sv) { return sv && SvTYPE(sv) >= SVt_MAGICAL ? mg_find(sv, 'g') : nullptr; }

// Proxy get: the target's position + `$[`, or undefined without one.
int get_position_proxy(SV *proxy, MG *) {
    MG *record = position_record(SvLV(proxy)->target);
    if (record && record->len >= 0)
        sv_setiv(proxy, record->len + statement_index_base());
    else
        sv_setsv(proxy, &sv_undef);
    return 0;
}

// Proxy set: the new position, counted from the end when negative and kept
// within the string; undefined forgets the position.
int set_position_proxy(SV *proxy, MG *) {
    SV *target = SvLV(proxy)->target;
    if (!target) return 0;
    IV position = -1;
    if (SvOK(proxy)) {
        const IV length = static_cast<IV>(sv_len(target));
        position = SvIV(proxy) - statement_index_base();
        if (position < 0) position = position + length < 0 ? 0 : position + length;
        if (position > length) position = length;
    }
    MG *record = position_record(target);
    if (!record) {
        sv_magic(target, nullptr, 'g', nullptr, 0);
        record = position_record(target);
    }
    record->len = static_cast<I32>(position);
    return 0;
}

// The proxy's callbacks belong with the op that makes proxies.
[[maybe_unused]] const bool position_proxy_installed = [] {
    vtbl_pos.get = get_position_proxy;
    vtbl_pos.set = set_position_proxy;
    return true;
}();

}  // namespace

OP *pp_pos() {
    SV *sv = *stack_sp;
    SV *target = op_target();
    if (op->o_flags & OPF_LVALUE) {
        if (SvTYPE(target) < SVt_LVALUE) sv_upgrade(target, SVt_LVALUE);
        if (!mg_find(target, '.')) sv_magic(target, nullptr, '.', nullptr, 0);
        SvLV(target)->lvalue_kind = '.';
        SvLV(target)->target = sv;
        *stack_sp = target;
        return op->o_next;
    }
    MG *record = position_record(sv);
    if (record && record->len >= 0) {
        sv_setiv(target, record->len + statement_index_base());
        *stack_sp = target;
    } else {
        *stack_sp = &sv_undef;
    }
    return op->o_next;
}
