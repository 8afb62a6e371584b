// Building small trees the way the grammar does, and writing them down
// compactly for comparison: shape() gives the tree as nested names,
// chain() the execution order.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "symbols/gv.h"
#include "values/sv.h"

inline GV *glob_named(const char *name, U32 kind = SVt_STR) { return gv_fetch_name(name, GVL_CREATE, kind); }
inline OP *scalar_var(const char *name) { return deref_sv(op_new_gv(OP_GV, 0, glob_named(name))); }
inline OP *array_var(const char *name) { return deref_av(op_new_gv(OP_GV, 0, glob_named(name, SVt_ARRAY))); }
inline OP *hash_var(const char *name) { return deref_hv(op_new_gv(OP_GV, 0, glob_named(name, SVt_HASH))); }
inline OP *int_const(IV value) { return op_new_sv(OP_CONST, 0, newSViv(value)); }
inline OP *num_const(NV value) { return op_new_sv(OP_CONST, 0, newSVnv(value)); }
inline OP *str_const(const char *text) { return op_new_sv(OP_CONST, 0, newSVpv(text, 0)); }
inline OP *bareword(const char *text) {
    OP *o = str_const(text);
    o->o_private |= OPP_BAREWORD;
    return o;
}
// `$name[index]`.
inline OP *element_of(const char *name, OP *index) {
    return op_new_binary(OP_AELEM, 0, oopsAV(scalar_var(name)), ctx_scalar(index));
}

// A constant's value: 3, 2.5 or "text".
inline std::string constant_text(SV *sv) {
    if (!sv) return "-";
    char buf[64];
    if (SvROK(sv)) return "REF";
    if (SvPOK(sv)) return '"' + std::string(SvPVX(sv), SvCUR(sv)) + '"';
    if (SvIOK(sv)) {
        format_iv(buf, SvIVX(sv));
        return buf;
    }
    if (SvNOK(sv)) {
        std::snprintf(buf, sizeof buf, "%.17g", SvNVX(sv));
        std::string text = buf;
        return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
    }
    return "undef";
}

// The tree as nested names: "add(const=2,rv2sv(gv=x))"; a nulled op shows
// as ex-<former name>.
inline std::string shape(OP *o) {
    if (!o) return "-";
    std::string text;
    if (o->o_type == OP_NULL) text = o->o_target ? std::string("ex-") + op_name_text(o->o_target) : "null";
    else text = op_name_text(o->o_type);
    if (o->o_type == OP_CONST) text += "=" + constant_text(svop(o)->o_sv);
    if (o->o_type == OP_GV || o->o_type == OP_GVSV || o->o_type == OP_AELEMFAST) text += std::string("=") + GvNAME(gvop(o)->o_gv);
    if (o->o_flags & OPF_CHILDREN) {
        text += '(';
        for (OP *kid = unop(o)->o_first; kid; kid = kid->o_sibling) {
            text += shape(kid);
            if (kid->o_sibling) text += ',';
        }
        text += ')';
    }
    return text;
}

// Op names met following o_next from `start`, up to `stop` or `limit` ops.
inline std::string chain(OP *start, OP *stop = nullptr, int limit = 40) {
    std::string names;
    for (OP *o = start; o && limit-- > 0; o = o->o_next) {
        if (!names.empty()) names += ' ';
        names += op_name_text(o->o_type);
        if (o == stop) break;
    }
    return names;
}

// The n-th child.
inline OP *kid_at(OP *o, int n) {
    OP *k = unop(o)->o_first;
    while (n-- > 0 && k) k = k->o_sibling;
    return k;
}

// A tree built as the grammar would build a construct, and its expected shape.
struct shape_case {
    const char *code;
    std::function<OP *()> build;
    const char *shape;
};

// Builds each case, compares its shape, runs `also` on it, frees it.
inline void expect_shapes(std::initializer_list<shape_case> cases,
                          const std::function<void(OP *, const char *)> &also = nullptr) {
    for (const shape_case &c : cases) {
        OP *o = c.build();
        EXPECT_EQ(shape(o), c.shape) << c.code;
        if (also) also(o, c.code);
        op_destroy(o);
    }
}
