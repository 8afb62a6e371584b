// write: runs a handle's format like a call, then pages and prints what it
// collected.  enterwrite starts the format; leavewrite, the last op of
// every format, starts a page header when the record does not fit and
// writes the accumulator to the handle.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "format/format.h"
#include "io/handle_access.h"
#include "io/handles.h"
#include "magic/predefined_vars.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "values/sv_store.h"

namespace {

// A handle that has no top-of-page format never pages again.
constexpr IV NO_PAGING = 100000000;

SV *top_accumulator = nullptr;

SV *header_accumulator() {
    if (!top_accumulator) top_accumulator = new_accumulator();
    return top_accumulator;
}

I32 &lines_in(SV *accumulator) { return SvFM(accumulator)->fm_lines; }

bool has_format(GV *gv) { return gv && SvTYPE(gv) == SVt_GLOB && GvGP(gv) && GvFORM(gv); }

GV *format_glob_named(const char *name) { return gv_fetch_name(name, 0, SVt_FORMAT); }

// Chooses the top-of-page format name: "<format>_TOP" when that format
// exists or there is no format "top", else "top".
void choose_top_name(GV *gv, xpvio *x) {
    if (!x->format_name) x->format_name = dup_string(GvNAME(gv));
    SV *name = sv_2mortal(newSVpv(x->format_name, 0));
    sv_catpvn(name, "_TOP", 4);
    const bool own = has_format(format_glob_named(SvPVX(name)));
    x->top_format_name = dup_string(own || !format_glob_named("top") ? SvPVX(name) : "top");
}

// Writes the first `n` lines of the accumulator to the stream and drops
// them: the part of a tall record that still fits on the page.
void write_fitting_lines(SV *acc, IV n, FILE *fp) {
    char *s = SvPVX(acc);
    char *end = s + SvCUR(acc);
    IV seen = 0;
    char *p = s;
    while (p < end && seen < n) {
        char *nl = static_cast<char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!nl) return;
        p = nl + 1;
        ++seen;
    }
    if (seen < n) return;
    if (fp) std::fwrite(s, 1, static_cast<size_t>(p - s), fp);
    sv_chop(acc, p);
    lines_in(acc) -= static_cast<I32>(n);
}

// Starts a new page on the handle: form feed from the second page on,
// then the header format.  Returns the header's first op, or null when
// the record is to be written as it is.
OP *start_page(GV *gv, xpvio *x, SV *acc) {
    if (!x->top_format_glob) {
        if (!x->top_format_name) choose_top_name(gv, x);
        GV *top = format_glob_named(x->top_format_name);
        if (!has_format(top)) {
            x->page_lines_left = NO_PAGING;
            return nullptr;
        }
        x->top_format_glob = top;
    }
    FILE *fp = static_cast<FILE *>(x->out_stream);
    if (x->handle_flags & IOf_TOP_PRINTED) {
        if (x->page_lines_left < 1) return nullptr;
        write_fitting_lines(acc, x->page_lines_left, fp);
    }
    if (x->page_lines_left >= 0 && x->page > 0 && fp && form_feed_value) {
        STRLEN len = 0;
        const char *ff = SvPV(form_feed_value, &len);
        if (ff) std::fwrite(ff, 1, len, fp);
    }
    x->page_lines_left = x->page_length;
    x->page += 1;
    x->handle_flags |= IOf_TOP_PRINTED;
    GV *top = x->top_format_glob;
    if (!top) return die_op("bad top format reference");
    if (!has_format(top)) {
        SV *name = sv_newmortal();
        gv_effective_fullname(name, top);
        return die_op("Undefined top format \"%s\" called", SvPVX(name));
    }
    format_accumulator = header_accumulator();
    return format_start(GvFORM(top), gv, op);
}

// Writes the collected record to the handle; false when it cannot.
bool output_record(GV *gv, SV *acc) {
    IO *io = glob_handle(gv);
    xpvio *x = io ? SvIO(io) : nullptr;
    FILE *fp = x ? static_cast<FILE *>(x->out_stream) : nullptr;
    if (!fp) {
        if (dowarn) warn(x && x->in_stream ? "Filehandle only opened for input" : "Write on closed filehandle");
        return false;
    }
    // a page length set to an extreme value stays at the extreme
    if (__builtin_sub_overflow(x->page_lines_left, static_cast<IV>(lines_in(acc)), &x->page_lines_left))
        x->page_lines_left = INT64_MIN;
    if (x->page_lines_left < 0 && dowarn) warn("page overflow");
    const STRLEN len = SvPOK(acc) ? SvCUR(acc) : 0;
    if ((len && std::fwrite(SvPVX(acc), 1, len, fp) != len) || std::ferror(fp)) return false;
    if (len) SvCUR(acc) = 0;
    lines_in(acc) = 0;
    if (x->handle_flags & IOf_FLUSH) std::fflush(fp);
    return true;
}

}  // namespace

OP *format_start(CV *cv, GV *gv, OP *return_op) {
    const U8 want = op_call_want(op);
    scope_enter();
    save_temps();
    push_return(return_op);
    CONTEXT *cx = push_context(CXt_SUB, stack_sp, want);
    cx->sub.cv = cv;
    cx->sub.gv = gv;
    cx->sub.saved_default_output = default_output ? sv_refcnt_inc(default_output) : nullptr;
    cx->sub.saved_args_array = nullptr;
    cx->sub.args_array = nullptr;
    cx->sub.temps_floor = temps_boundary;
    cx->sub.saved_depth = SvCV(cv)->depth;
    cx->sub.built_args = 0;
    if (SvCV(cv)->depth++ == 0) sv_refcnt_inc(cv);
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    // a format left by a fatal error leaves formline collecting where it did
    save_sv_slot(&format_accumulator);
    if (AV *padlist = SvCV(cv)->padlist) curpad = SvAV(SvAV(padlist)->array[1])->array;
    set_default_output(gv);
    return SvCV(cv)->start;
}

OP *pp_enterwrite() {
    GV *gv = op_arg_count() > 0 ? pop_value() : nullptr;
    if (!gv) gv = default_output;
    IO *io = glob_handle(gv);
    if (!io) {
        push_with_room(&sv_no);
        return op->o_next;
    }
    xpvio *x = SvIO(io);
    GV *fgv = x->format_glob ? x->format_glob : gv;
    if (!has_format(fgv)) {
        SV *name = sv_newmortal();
        gv_effective_fullname(name, gv);
        return die_op("Undefined format \"%s\" called", SvPVX(name));
    }
    x->handle_flags &= ~IOf_TOP_PRINTED;
    return format_start(GvFORM(fgv), gv, op->o_next);
}

OP *pp_leavewrite() {
    CONTEXT *cx = &context_stack[context_index];
    GV *gv = cx->sub.gv;
    IO *io = glob_handle(gv);
    SV *acc = format_accumulator ? format_accumulator : body_accumulator();
    if (io && acc != top_accumulator && SvIO(io)->page_lines_left < lines_in(acc)) {
        if (OP *header = start_page(gv, SvIO(io), acc)) return header;
    }
    // leaving the format puts back the default output handle
    cx = pop_context();
    const I32 base = cx->base_sp;
    scope_leave();
    const bool written = output_record(gv, acc);
    stack_sp = stack_base + base;
    push_with_room(written ? &sv_yes : &sv_no);
    format_accumulator = body_accumulator();
    return pop_return();
}
