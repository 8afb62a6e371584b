// Pads and the compile-time definition of code values.
//
// A `my` variable is visible to the statements whose sequence number s
// satisfies visible_from < s <= visible_until; a name is declared with the
// bounds (999999999, 0) and opened at the end of its statement.  An inner
// sub naming an outer `my` variable gets a slot of its own holding the
// outer value (a capture, flagged SVf_COPY on the name); anonymous subs
// with captures are prototypes that the run time clones, so that each
// evaluation of `sub {...}` captures the variables of the running instance
// of the code around it.
#include "compiler/pad.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/fold.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "frontend/lexer.h"
#include "io/record_io.h"
#include "runtime/args_on_stack.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

CV *compile_cv = nullptr;
AV *compile_pad = nullptr;
AV *compile_pad_names = nullptr;
I32 pad_name_fill = 0;
I32 pad_index = 0;
I32 pad_index_floor = 0;
int pad_reuse_pending = 0;
I32 pending_my_first = 0;
I32 pending_my_last = 0;
I32 sub_start_line = 0;
SV *cur_sub_name = nullptr;

namespace {

SV **slots_of(AV *av) { return SvAV(av)->array; }
bool is_real(const SV *sv) { return sv && sv != &sv_undef; }

// The pad functions run only against the pad being compiled.
void check_curpad(const char *panic_text) {
    if (!compile_pad || curpad != slots_of(compile_pad)) croak("%s", panic_text);
}

void refresh_curpad() { curpad = slots_of(compile_pad); }

void refresh_curpad_at_exit(void *) {
    if (compile_pad) refresh_curpad();
}

// A pad name: the name's string, visible-until in the integer and
// visible-from in the float.
SV *new_pad_name(const char *name, IV visible_until, NV visible_from) {
    SV *sv = new_sv(0);
    sv_upgrade(sv, SVt_STRNUM);
    sv_setpv(sv, name);
    SvIVX(sv) = visible_until;
    SvNVX(sv) = visible_from;
    return sv;
}

// An `our` name holds the package variable's qualified name after its own
// terminator.
SV *new_our_name(const char *name, const char *qualified, IV visible_until, NV visible_from) {
    SV *sv = new_pad_name(name, visible_until, visible_from);
    sv_catpvn(sv, "", 1);
    sv_catpv(sv, qualified);
    return sv;
}

const char *our_target_of(SV *name) {
    if (!is_real(name) || !SvPOK(name)) return nullptr;
    STRLEN n = std::strlen(SvPVX(name));
    return n < SvCUR(name) ? SvPVX(name) + n + 1 : nullptr;
}

bool name_visible(SV *name, U32 seq) {
    return seq <= SvIVX(name) && static_cast<NV>(seq) > SvNVX(name);
}

// The highest slot of `names` naming `name` visibly at `seq`, or 0.
I32 find_name(AV *names, const char *name, U32 seq) {
    SV **svp = slots_of(names);
    for (I32 off = av_len(names); off > 0; --off) {
        SV *sv = svp[off];
        if (is_real(sv) && SvPOK(sv) && name_visible(sv, seq) && !std::strcmp(SvPVX(sv), name)) return off;
    }
    return 0;
}

AV *padlist_of(CV *cv) { return SvCV(cv)->padlist; }
AV *padlist_entry(CV *cv, I32 index) {
    AV *padlist = padlist_of(cv);
    if (!padlist) return nullptr;
    SV **svp = av_fetch(padlist, index, 0);
    return svp && is_real(*svp) ? *svp : nullptr;
}

// The value of slot `off` in the pad of the code value's current depth.
SV *value_at_depth(CV *cv, I32 off) {
    I32 depth = SvCV(cv)->depth > 0 ? static_cast<I32>(SvCV(cv)->depth) : 1;
    AV *pad = padlist_entry(cv, depth);
    if (!pad) pad = padlist_entry(cv, 1);
    return pad ? *av_fetch(pad, off, 1) : nullptr;
}

// A code value whose body is still being compiled (an enclosing sub).
bool still_compiling(CV *cv) { return !SvCV(cv)->root && !SvCV(cv)->xsub && padlist_of(cv); }

// Gives an enclosing sub that is being compiled a capture of `value`, so
// that a closure inside it can capture the variable from its instances.
void add_capture_to(CV *cv, SV *name, SV *value) {
    AV *names = padlist_entry(cv, 0), *pad = padlist_entry(cv, 1);
    if (!names || !pad) return;
    I32 off = av_len(pad) + 1;
    if (av_len(names) >= off) off = av_len(names) + 1;
    SV *copy = new_pad_name(SvPVX(name), PAD_SEQ_OPEN, static_cast<NV>(cur_statement->st_seq));
    copy->flags |= SVf_COPY;
    av_store(names, off, copy);
    av_store(pad, off, sv_refcnt_inc(value));
    SvCV(cv)->cv_flags |= CVF_NEEDS_CLONE;
}

bool is_string_eval(const CONTEXT *cx) {
    return cx->eval.entry_op_type == OP_ENTEREVAL || cx->eval.entry_op_type == OP_ENTERTRY;
}

U32 entry_seq(I32 cx_index) {
    const COP *cop = context_stack[cx_index].saved_statement;
    return cop ? cop->st_seq : 0;
}

SV *find_outer_value(const char *name, U32 seq, CV *cv, I32 cx_index, bool compile_time, SV **name_out);

// At the end of the lexical chain: code compiled by a string eval at run
// time (the debugger's too) sees the `my` variables of the sub or program
// running the eval.
SV *find_through_contexts(const char *name, I32 cx_index, bool compile_time, SV **name_out) {
    I32 seen_eval = -1;
    for (I32 i = cx_index; i >= 0; --i) {
        CONTEXT *cx = &context_stack[i];
        if (cx->type == CXt_EVAL) {
            if (!is_string_eval(cx)) return nullptr;
            seen_eval = i;
        } else if (cx->type == CXt_SUB) {
            if (seen_eval < 0) return nullptr;
            CV *sub = cx->sub.cv;
            if (debugger_package && SvCV(sub)->cv_stash == debugger_package) {
                seen_eval = i;
                continue;
            }
            return find_outer_value(name, entry_seq(seen_eval), sub, i - 1, compile_time, name_out);
        }
        if (i == 0 && seen_eval >= 0 && main_cv)
            return find_outer_value(name, entry_seq(seen_eval), main_cv, -1, compile_time, name_out);
    }
    return nullptr;
}

// Looks `name` up in `cv` and the code values around it, then through the
// running contexts.  At compile time every enclosing sub between the one
// that holds the variable and the one being compiled captures it too: each
// of them may be cloned, and a closure made inside a clone must reach the
// clone's instance.
// The walk is a loop, not a recursion: subs may nest as deeply as the
// program text does.
SV *find_outer_value(const char *name, U32 seq, CV *cv, I32 cx_index, bool compile_time, SV **name_out) {
    std::vector<CV *> passed;  // the subs walked through, innermost first (compiling only)
    SV *value = nullptr;
    for (;; cv = SvCV(cv)->outside) {
        if (!cv) {
            value = find_through_contexts(name, cx_index, compile_time, name_out);
            break;
        }
        if (AV *names = padlist_entry(cv, 0)) {
            if (I32 off = find_name(names, name, seq)) {
                *name_out = slots_of(names)[off];
                value = value_at_depth(cv, off);
                break;
            }
        }
        if (compile_time) passed.push_back(cv);
    }
    // Each sub passed while compiling captures it, the outermost first.
    if (!value || passed.empty() || our_target_of(*name_out)) return value;
    for (auto it = passed.rbegin(); it != passed.rend(); ++it)
        if (still_compiling(*it)) add_capture_to(*it, *name_out, value);
    return value;
}

// Stores the captured value into `newslot` of the pad being built (a new
// slot with a capture name when 0).
I32 install_capture(SV *name, I32 newslot, SV *value) {
    if (!newslot) {
        newslot = pad_alloc(OP_PADSV, SVf_PAD_MY);
        SV *copy = new_pad_name(SvPVX(name), PAD_SEQ_OPEN, static_cast<NV>(cur_statement->st_seq));
        copy->flags |= SVf_COPY;
        av_store(compile_pad_names, newslot, copy);
    }
    av_store(compile_pad, newslot, sv_refcnt_inc(value));
    refresh_curpad();
    SvCV(compile_cv)->cv_flags |= CVF_NEEDS_CLONE;
    return newslot;
}


}  // namespace

// ---------------------------------------------------------------- slots

I32 pad_alloc(I32 optype, U32 kind) {
    (void)optype;
    check_curpad("panic: pad_alloc");
    if (pad_reuse_pending) pad_reset();
    SV *sv;
    I32 slot;
    if (kind == SVf_PAD_MY) {
        slot = av_len(compile_pad);
        do sv = *av_fetch(compile_pad, ++slot, 1);
        while (sv->flags & SVf_PAD_INUSE);
    } else {
        do sv = *av_fetch(compile_pad, ++pad_index, 1);
        while (sv->flags & (SVf_PAD_TEMP | SVf_PAD_MY));
        slot = pad_index;
    }
    if (is_real(sv)) sv->flags |= kind;
    refresh_curpad();
    return slot;
}

SV *pad_sv(I32 slot) {
    if (!slot) croak("panic: pad_sv po");
    return curpad[slot];
}

// Releasing a slot lowers the temporary index below it, so the slot is
// handed out again by the next temporary allocation.
static void lower_pad_index(U32 slot) {
    if (static_cast<I32>(slot) < pad_index) pad_index = static_cast<I32>(slot) - 1;
}

void pad_free(U32 slot) {
    if (!curpad) return;
    check_curpad("panic: pad_free curpad");
    if (!slot) croak("panic: pad_free po");
    if (static_cast<I32>(slot) > av_len(compile_pad)) return;
    SV *sv = curpad[slot];
    if (is_real(sv)) sv->flags &= ~SVf_PAD_TEMP;
    lower_pad_index(slot);
}

void pad_swipe(U32 slot) {
    if (!curpad) return;
    check_curpad("panic: pad_swipe curpad");
    if (!slot) croak("panic: pad_swipe po");
    if (static_cast<I32>(slot) > av_len(compile_pad)) return;
    // The old value now belongs to whoever took it (a folded constant).
    if (is_real(curpad[slot])) curpad[slot]->flags &= ~SVf_PAD_TEMP;
    SV *fresh = new_sv(0);
    fresh->flags |= SVf_PAD_INUSE | SVf_PAD_TEMP;
    curpad[slot] = fresh;
    lower_pad_index(slot);
}

void pad_reset() {
    check_curpad("panic: pad_reset curpad");
    // With taint checks on, temporaries are never shared between statements.
    if (!tainting) {
        for (I32 off = av_len(compile_pad); off > pad_index_floor; --off)
            if (is_real(curpad[off])) curpad[off]->flags &= ~SVf_PAD_TEMP;
        pad_index = pad_index_floor;
    }
    pad_reuse_pending = 0;
}

// ---------------------------------------------------------------- `my` variables

namespace {

// `my` and `our` declare names of letters, digits and "_", not the
// punctuation variables.
void refuse_global_name(const char *name, const char *declarator) {
    unsigned char first = static_cast<unsigned char>(name[1]);
    if (std::isalpha(first) || (first == '_' && std::strlen(name) > 2)) return;
    char shown[4] = {name[0], static_cast<char>(first), 0, 0};
    if (!std::isprint(first)) {
        shown[1] = '^';
        shown[2] = static_cast<char>(first ^ 64);
    }
    croak("Can't use global %s in \"%s\"", first && !std::isprint(first) ? shown : name, declarator);
}

// A declared name becomes visible at the next statement (or the end of a
// loop or conditional head).
I32 add_pending_name(SV *name) {
    I32 slot = pad_alloc(OP_PADSV, SVf_PAD_MY);
    av_store(compile_pad_names, slot, name);
    if (!pending_my_first) pending_my_first = slot;
    pending_my_last = slot;
    return slot;
}

}  // namespace

I32 pad_add_our(const char *name, const char *qualified) {
    refuse_global_name(name, "our");
    I32 slot = add_pending_name(new_our_name(name, qualified, 0, static_cast<NV>(PAD_SEQ_OPEN)));
    refresh_curpad();
    return slot;
}

const char *pad_our_target(I32 slot) {
    SV **name = slot > 0 && compile_pad_names ? av_fetch(compile_pad_names, slot, 0) : nullptr;
    return name ? our_target_of(*name) : nullptr;
}

I32 pad_add_lexical(const char *name) {
    refuse_global_name(name, "my");
    I32 slot = add_pending_name(new_pad_name(name, 0, static_cast<NV>(PAD_SEQ_OPEN)));
    if (name[0] == '@') av_store(compile_pad, slot, newAV());
    else if (name[0] == '%') av_store(compile_pad, slot, newHV());
    refresh_curpad();
    curpad[slot]->flags |= SVf_PAD_INUSE | SVf_PAD_MY;
    return slot;
}

I32 pad_lookup_lexical(const char *name) {
    U32 seq = stmt_seq_next;
    if (!compile_pad_names) return 0;
    if (I32 off = find_name(compile_pad_names, name, seq)) return off;
    return pad_find_outer(name, 0, seq, compile_cv ? SvCV(compile_cv)->outside : nullptr, context_index);
}

I32 pad_find_outer(const char *name, I32 newslot, U32 seq, CV *cv, I32 cx_index) {
    SV *found_name = nullptr;
    SV *value = find_outer_value(name, seq, cv, cx_index, newslot == 0, &found_name);
    if (!value) return 0;
    if (const char *qualified = our_target_of(found_name)) {
        // An `our` of enclosing code names a package variable: nothing is
        // captured, the code being compiled gets the declaration too.
        I32 slot = pad_alloc(OP_PADSV, SVf_PAD_MY);
        av_store(compile_pad_names, slot,
                 new_our_name(name, qualified, PAD_SEQ_OPEN, static_cast<NV>(cur_statement->st_seq)));
        refresh_curpad();
        return slot;
    }
    return install_capture(found_name, newslot, value);
}

void pad_close_scope(I32 fill) {
    if (!compile_pad_names) return;
    SV **names = slots_of(compile_pad_names);
    if (pending_my_first && fill < pending_my_first) {
        for (I32 off = pending_my_last; off >= pending_my_first; --off)
            if (is_real(names[off])) warn("%s never introduced", SvPVX(names[off]));
    }
    for (I32 off = av_len(compile_pad_names); off > fill; --off) {
        SV *sv = names[off];
        if (is_real(sv) && SvIVX(sv) == PAD_SEQ_OPEN) SvIVX(sv) = stmt_seq_next;
    }
    // Code after the block within the same statement (`do {...} + $x`) must
    // no longer see the block's variables.
    ++stmt_seq_next;
}

void pad_new_compile_cv() {
    pad_init();
    compile_cv = new_sv(0);
    sv_upgrade(compile_cv, SVt_CODE);
    compile_pad = newAV();
    av_store(compile_pad, 0, nullptr);
    compile_pad_names = newAV();
    AV *padlist = newAV();
    av_store(padlist, 0, compile_pad_names);
    av_store(padlist, 1, compile_pad);
    SvCV(compile_cv)->padlist = padlist;
    refresh_curpad();
    pad_name_fill = 0;
    pad_index = 0;
    pad_index_floor = 0;
    pending_my_first = pending_my_last = 0;
    pad_reuse_pending = 0;
}

// ---------------------------------------------------------------- definitions

I32 begin_sub_compile() {
    I32 floor = save_index;
    // Restored last (the save stack unwinds in reverse): the pad may have
    // grown while an inner sub captured through it.
    save_call_at_exit(refresh_curpad_at_exit, nullptr);
    save_I32(&sub_start_line);
    if (!cur_sub_name) cur_sub_name = newSVpv("main", 0);
    save_value_copy(cur_sub_name);  // the lexer writes the new name into it
    save_I32(&pad_index);
    save_I32(&pad_index_floor);
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    save_av_slot(&compile_pad);
    save_av_slot(&compile_pad_names);
    save_sv_slot(&compile_cv);
    save_I32(&pad_name_fill);
    save_I32(&pending_my_first);
    save_I32(&pending_my_last);
    save_int_var(&pad_reuse_pending);
    CV *outer = compile_cv;
    pad_new_compile_cv();
    SvCV(compile_cv)->outside = sv_refcnt_inc(outer);
    sub_start_line = compiling_statement.st_line;
    return floor;
}

namespace {

const char *last_name_component(const char *name) {
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Warnings about a definition are reported at the line it started on.
void warn_at_pending_line(const char *pattern, const char *name) {
    U16 line = cur_statement->st_line;
    if (pending_line != LINE_UNSET) cur_statement->st_line = pending_line;
    warn(pattern, name);
    cur_statement->st_line = line;
}


// No temporary of a finished code value is shared with code compiled
// later; the name array covers every slot.
void close_pad(AV *pad, AV *names) {
    SV **svp = slots_of(pad);
    for (I32 off = av_len(pad); off > 0; --off)
        if (is_real(svp[off]) && !(svp[off]->flags & SVf_PAD_MY)) svp[off]->flags |= SVf_PAD_INUSE | SVf_PAD_TEMP;
    if (av_len(names) < av_len(pad)) av_fill(names, av_len(pad));
}

// A fresh `@_`: it lists the arguments without owning them until modified.
AV *new_args_array() {
    AV *args = newAV();
    av_set_ownership(args, AVf_CAN_OWN);
    av_extend(args, 0);
    return args;
}

void finish_body(CV *cv, I32 leave_type, OP *block) {
    OP *root = op_new_unary(leave_type, 0, block_seq_finish(block));
    SvCV(cv)->root = root;
    masked_build_adopt(root);
    SvCV(cv)->start = op_thread(root);
    root->o_next = nullptr;
    op_peephole(SvCV(cv)->start);
}

// Makes `to` the code value being compiled in place of compile_cv: the
// pads and the enclosing code move over.  Closures compiled inside still
// name the old value as their enclosing code; it then leads on to `to`.
void move_compiled_body(CV *to_cv) {
    xpvcv *to = SvCV(to_cv), *from = SvCV(compile_cv);
    to->padlist = from->padlist;
    from->padlist = nullptr;
    to->outside = from->outside;
    from->outside = nullptr;
    to->cv_flags = from->cv_flags;
    if (SvREFCNT(compile_cv) > 1) from->outside = sv_refcnt_inc(to_cv);
    sv_free(compile_cv);
    compile_cv = to_cv;
}

// The existing code of a named sub's glob, reused when it is only a
// forward declaration; null when the new definition takes the slot.
CV *take_over_existing(GV *gv, const char *name) {
    CV *old = GvCV(gv);
    if (!old) return nullptr;
    if (GvCVGEN(gv)) {
        // only a cached method
        GvCV(gv) = nullptr;
        sv_free(old);
        return nullptr;
    }
    if (SvCV(old)->root || SvCV(old)->xsub || (GvFLAGS(gv) & GVf_CODE_SET)) {
        if (dowarn) warn_at_pending_line("Subroutine %s redefined", name);
        GvCV(gv) = nullptr;
        sv_free(old);
        return nullptr;
    }
    // A forward declaration: references taken to it must see the body.
    cv_discard(old);
    move_compiled_body(old);
    return old;
}

void run_begin_block(CV *cv, GV *gv) {
    U16 line = compiling_statement.st_line;
    I32 base = save_index;
    save_sv_slot(&compiling_statement.st_file);
    save_int_var(&debugger_on);
    save_input_separator();
    if (!begin_blocks) begin_blocks = newAV();
    av_push(begin_blocks, cv);  // the glob's reference moves to the queue
    GvCV(gv) = nullptr;
    use_default_separator();
    run_block_list(begin_blocks);
    cur_statement = &compiling_statement;
    compiling_statement.st_line = line;
    leave_scope(base);
}

void queue_end_block(SV *block) {
    if (!end_blocks) end_blocks = newAV();
    av_unshift(end_blocks, 1);
    av_store(end_blocks, 0, sv_refcnt_inc(block));
}

// Under the debugger, %DB::sub maps each sub's full name to
// "file:first-last".
void record_sub_lines(GV *gv) {
    GV *file = compiling_statement.st_file;
    const char *file_name = file && GvGP(file) && GvSV(file) && SvPOK(GvSV(file)) ? SvPVX(GvSV(file)) : "";
    char lines[64];
    SV *text = newSVpv(file_name, 0);
    std::snprintf(lines, sizeof lines, ":%ld", static_cast<long>(sub_start_line));
    sv_catpv(text, lines);
    sv_catpv(text, "-");
    std::snprintf(lines, sizeof lines, "%ld", static_cast<long>(compiling_statement.st_line));
    sv_catpv(text, lines);
    SV *full = new_sv(0);
    gv_fullname(full, gv);
    GV *db_sub = gv_HVadd(gv_fetch_name("DB::sub", GVL_CREATE | GVL_MULTI, SVt_HASH));
    if (!hv_store(GvHV(db_sub), SvPVX(full), static_cast<I32>(SvCUR(full)), text, 0)) sv_free(text);
    sv_free(full);
}

}  // namespace

void set_code_prototype(CV *cv, const char *text) {
    STRLEN len = std::strlen(text);
    char *buf = dup_string_n(text, len);
    if (SvPVX(cv) && SvLEN(cv)) free_bytes(SvPVX(cv));
    SvPVX(cv) = buf;
    SvCUR(cv) = len;
    SvLEN(cv) = len + 1;
    SvPOK_on(cv);
}

// A sub whose compile scope is already gone: it began inside an
// interpolated string and the lexer left the string's scopes before the
// sub's end was parsed, which only a syntax error allows.  Its parts are
// dropped; an anonymous one leaves an empty sub for the op that takes it.
static CV *drop_orphaned_sub(OP *name_op, OP *proto_op, OP *block) {
    op_destroy(block);
    op_destroy(proto_op);
    bool named = name_op != nullptr;
    op_destroy(name_op);
    pending_line = LINE_UNSET;
    if (named) return nullptr;
    CV *empty = new_sv(0);
    sv_upgrade(empty, SVt_CODE);
    return empty;
}

CV *define_sub(I32 floor, OP *name_op, OP *proto_op, OP *block) {
    if (save_index < floor) return drop_orphaned_sub(name_op, proto_op, block);
    const char *name = name_op ? op_const_text(name_op) : "__ANON__";
    GV *gv = gv_fetch_name(name, GVL_CREATE | GVL_MULTI, SVt_CODE);
    CV *cv = nullptr;
    if (name_op) {
        ++method_generation;
        cv = take_over_existing(gv, name);
    }
    if (!cv) {
        cv = compile_cv;
        if (name_op) GvCV(gv) = cv;  // the glob takes the compile-time reference
    }
    if (name_op) GvCVGEN(gv) = 0;
    xpvcv *body = SvCV(cv);
    body->cv_filegv = compiling_statement.st_file;
    if (body->cv_gv) sv_free(body->cv_gv);
    body->cv_gv = sv_refcnt_inc(gv);
    body->cv_stash = cur_package;
    if (!name_op) body->cv_flags |= CVF_ANONYMOUS;

    if (proto_op) {
        const char *proto = op_const_text(proto_op);
        if (SvPOK(cv) && std::strcmp(SvPVX(cv), proto))
            warn("Prototype mismatch: (%s) vs (%s)", SvPVX(cv), proto);
        set_code_prototype(cv, proto);
        op_destroy(proto_op);
    }

    if (syntax_errors) {
        op_destroy(block);
        block = nullptr;
    }
    if (!block) {
        body->root = nullptr;
        op_destroy(name_op);
        pending_line = LINE_UNSET;
        leave_scope(floor);
        return cv;
    }

    av_store(compile_pad, 0, new_args_array());
    refresh_curpad();
    close_pad(compile_pad, compile_pad_names);
    finish_body(cv, OP_LEAVESUB, block);
    note_argument_reads(cv);

    if (name_op && !syntax_errors) {
        const char *last = last_name_component(name);
        if (!std::strcmp(last, "BEGIN")) {
            // the block has run and is gone; a failing one unwinds past the
            // end of this function, so the name goes first
            op_destroy(name_op);
            name_op = nullptr;
            run_begin_block(cv, gv);
            cv = nullptr;
        }
        else if (!std::strcmp(last, "END")) queue_end_block(cv);
    }
    if (debugger_on && cur_package != debugger_package) record_sub_lines(gv);

    op_destroy(name_op);
    pending_line = LINE_UNSET;
    leave_scope(floor);
    return cv;
}

OP *define_anon_sub(I32 floor, OP *proto_op, OP *block) {
    return op_new_unary(OP_REFGEN, 0, op_new_sv(OP_ANONCODE, 0, define_sub(floor, nullptr, proto_op, block)));
}

void define_format(I32 floor, OP *name_op, OP *block) {
    const char *name = name_op ? op_const_text(name_op) : "STDOUT";
    GV *gv = gv_fetch_name(name, GVL_CREATE | GVL_MULTI, SVt_FORMAT);
    GvFLAGS(gv) |= GVf_SEEN_TWICE;
    if (CV *old = GvFORM(gv)) {
        if (dowarn) warn_at_pending_line("Format %s redefined", name);
        GvFORM(gv) = nullptr;
        sv_free(old);
    }
    // A format is a code body plus its line count.
    CV *cv = new_sv(0);
    sv_upgrade(cv, SVt_FORMAT);
    move_compiled_body(cv);
    GvFORM(gv) = cv;
    SvCV(cv)->cv_gv = sv_refcnt_inc(gv);
    SvCV(cv)->cv_filegv = compiling_statement.st_file;
    close_pad(compile_pad, compile_pad_names);
    if (syntax_errors) {
        op_destroy(block);
    } else {
        finish_body(cv, OP_LEAVEWRITE, block);
    }
    SvFM(cv)->fm_lines = 0;
    op_destroy(name_op);
    pending_line = LINE_UNSET;
    leave_scope(floor);
}

namespace {

// `Module->method(args)`, with args a list (or null for none).
OP *class_method_call(SV *module_name, const char *method, OP *args) {
    OP *module = op_new_sv(OP_CONST, 0, newSVsv(module_name));
    OP *method_op = op_new_unary(OP_METHOD, 0, op_new_sv(OP_CONST, 0, newSVpv(method, 0)));
    return op_new_listop(OP_ENTERSUB, OPF_EXTRA_OPERAND | OPF_VARIANT,
                         list_append(OP_LIST, list_prepend(OP_LIST, module, args), method_op));
}

// `use Module 1.2`: a lone number written as a number is the least version
// wanted, not an import list.
bool is_version_literal(OP *args) {
    if (!args || args->o_type != OP_CONST) return false;
    SV *sv = svop(args)->o_sv;
    return SvNIOK(sv) && !SvPOKp(sv);
}

// The version the lexer marked at the front of the list of
// `use Module VERSION LIST`, taken out of the list.
OP *take_marked_version(OP *list) {
    if (!list || list->o_type != OP_LIST) return nullptr;
    OP *before = nullptr;
    OP *kid = unop(list)->o_first;
    if (kid && kid->o_type == OP_PUSHMARK) {
        before = kid;
        kid = kid->o_sibling;
    }
    if (!kid || kid->o_type != OP_CONST || !(kid->o_private & OPP_USE_VERSION)) return nullptr;
    if (before) before->o_sibling = kid->o_sibling;
    else unop(list)->o_first = kid->o_sibling;
    if (listop(list)->o_last == kid) listop(list)->o_last = before;
    listop(list)->o_nkids--;
    kid->o_sibling = nullptr;
    return kid;
}

}  // namespace

void use_module(I32 is_use, I32 floor, OP *name_op, OP *args) {
    if (!name_op || name_op->o_type != OP_CONST) croak("Module name must be constant");
    SV *module_name = svop(name_op)->o_sv;
    OP *version_check = nullptr;
    if (is_version_literal(args)) {
        version_check = class_method_call(module_name, "VERSION", ctx_list(args));
        args = nullptr;
    } else if (OP *version = take_marked_version(args)) {
        version_check = class_method_call(module_name, "VERSION", ctx_list(version));
        // `use Module VERSION ()` still imports nothing
        OP *rest = unop(args)->o_first;
        if (rest && rest->o_type == OP_PUSHMARK) rest = rest->o_sibling;
        if (rest && rest->o_type == OP_STUB && !rest->o_sibling) {
            op_destroy(args);
            args = op_new(OP_STUB, 0);
        }
    }
    OP *import = nullptr;
    // `use Module ()` loads the module without importing.
    if (!args || args->o_type != OP_STUB) {
        import = class_method_call(module_name, is_use ? "import" : "unimport", args ? ctx_list(args) : nullptr);
    } else {
        op_destroy(args);
    }
    OP *load = op_new_unary(OP_REQUIRE, 0, name_op);
    OP *body = list_append(OP_LINESEQ, op_new_statement(0, nullptr, load),
                           version_check ? op_new_statement(0, nullptr, version_check) : nullptr);
    body = list_append(OP_LINESEQ, body, import ? op_new_statement(0, nullptr, import) : nullptr);
    define_sub(floor, op_new_sv(OP_CONST, 0, newSVpv("BEGIN", 0)), nullptr, body);
    pending_line = LINE_UNSET;
    lex.expect = EXPECT_STATEMENT;
}

CV *newXS(const char *name, void (*function)(CV *), const char *file) {
    pad_init();
    GV *gv = gv_fetch_name(name ? name : "__ANON__", GVL_CREATE | GVL_MULTI, SVt_CODE);
    CV *cv = nullptr;
    if (name) {
        ++method_generation;
        if (CV *old = GvCV(gv)) {
            if (GvCVGEN(gv)) {
                GvCV(gv) = nullptr;
                sv_free(old);
            } else if (SvCV(old)->root || SvCV(old)->xsub) {
                if (dowarn) warn("Subroutine %s redefined", name);
                GvCV(gv) = nullptr;
                sv_free(old);
            } else {
                cv = old;  // a forward declaration is filled in
            }
        }
    }
    if (!cv) {
        cv = new_sv(0);
        sv_upgrade(cv, SVt_CODE);
        if (name) GvCV(gv) = cv;
    }
    xpvcv *body = SvCV(cv);
    if (name) GvCVGEN(gv) = 0;
    if (body->cv_gv) sv_free(body->cv_gv);
    body->cv_gv = sv_refcnt_inc(gv);
    body->cv_filegv = file ? gv_file_glob(file) : nullptr;
    body->xsub = function;
    if (!name) {
        body->cv_flags |= CVF_ANONYMOUS;
        return cv;
    }
    const char *last = last_name_component(name);
    if (!std::strcmp(last, "BEGIN")) {
        if (!begin_blocks) begin_blocks = newAV();
        av_push(begin_blocks, sv_refcnt_inc(cv));
    } else if (!std::strcmp(last, "END")) {
        queue_end_block(cv);
    }
    return cv;
}

// ---------------------------------------------------------------- closures

CV *cv_prototype(CV *cv) {
    if (!cv || SvTYPE(cv) != SVt_CODE) return nullptr;
    xpvcv *body = SvCV(cv);
    return (body->cv_flags & CVF_IS_CLONE) && !body->xsub ? static_cast<CV *>(body->xsub_data) : nullptr;
}

// The instance of `outer` that is running now: the innermost sub context
// running it or one of its clones.  Outside any such call, `outer` itself.
static CV *running_instance(CV *outer) {
    if (!outer) return nullptr;
    for (I32 i = context_index; i >= 0; --i) {
        const CONTEXT *cx = &context_stack[i];
        if (cx->type == CXt_SUB && (cx->sub.cv == outer || cv_prototype(cx->sub.cv) == outer)) return cx->sub.cv;
    }
    return outer;
}

CV *cv_clone(CV *proto) {
    I32 base = save_index;
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    save_av_slot(&compile_pad);
    save_sv_slot(&compile_cv);

    xpvcv *from = SvCV(proto);
    CV *clone = new_sv(0);
    sv_upgrade(clone, SVt_CODE);
    compile_cv = clone;
    xpvcv *to = SvCV(clone);
    to->cv_flags = static_cast<U8>(CVF_IS_CLONE | (from->cv_flags & CVF_ANONYMOUS));
    to->cv_filegv = from->cv_filegv;
    to->cv_stash = from->cv_stash;
    to->root = from->root;
    to->start = from->start;
    to->cv_gv = sv_refcnt_inc(from->cv_gv);
    // A closure parses as its source says: `sub () { $x }` stays a term.
    if (SvPOK(proto)) set_code_prototype(clone, SvPVX(proto));
    // The clone shares the prototype's tree: it keeps the prototype alive.
    to->xsub_data = sv_refcnt_inc(proto);
    CV *outer = running_instance(from->outside);
    to->outside = sv_refcnt_inc(outer);

    AV *names = padlist_entry(proto, 0);
    AV *proto_pad = padlist_entry(proto, 1);
    AV *padlist = newAV();
    av_store(padlist, 0, sv_refcnt_inc(names));
    compile_pad = newAV();
    av_store(padlist, 1, compile_pad);
    to->padlist = padlist;
    I32 fill = proto_pad ? av_len(proto_pad) : 0;
    av_extend(compile_pad, fill);
    av_store(compile_pad, 0, new_args_array());
    refresh_curpad();

    I32 names_fill = names ? av_len(names) : -1;
    for (I32 off = fill; off > 0; --off) {
        SV *name = off <= names_fill ? slots_of(names)[off] : nullptr;
        if (is_real(name) && SvPOK(name)) {
            if (name->flags & SVf_COPY) {
                I32 got = pad_find_outer(SvPVX(name), off, cur_statement->st_seq, outer, context_index);
                if (got != off) croak("panic: cv_clone: %s", SvPVX(name));
                continue;
            }
            char sigil = SvPVX(name)[0];
            SV *fresh = sigil == '@' ? newAV() : sigil == '%' ? newHV() : new_sv(0);
            fresh->flags |= SVf_PAD_INUSE | SVf_PAD_MY;
            av_store(compile_pad, off, fresh);
        } else {
            SV *fresh = new_sv(0);
            fresh->flags |= SVf_PAD_INUSE | SVf_PAD_TEMP;
            av_store(compile_pad, off, fresh);
        }
        refresh_curpad();
    }
    leave_scope(base);
    return clone;
}

void cv_discard(CV *cv) {
    xpvcv *body = SvCV(cv);
    if (body->root && !body->xsub) {
        if (body->depth) croak("Can't undef active subroutine");
        // The tree's targets live in this code value's pads, freed below.
        SV **saved = curpad;
        curpad = nullptr;
        if (!(body->cv_flags & CVF_IS_CLONE)) op_destroy(body->root);
        curpad = saved;
        body->root = nullptr;
        body->start = nullptr;
    }
    if ((body->cv_flags & CVF_IS_CLONE) && !body->xsub && body->xsub_data) {
        sv_free(static_cast<CV *>(body->xsub_data));
        body->xsub_data = nullptr;
    }
    if (body->cv_gv) sv_free(body->cv_gv);
    body->cv_gv = nullptr;
    if (body->outside) sv_free(body->outside);
    body->outside = nullptr;
    if (body->padlist) sv_free(body->padlist);
    body->padlist = nullptr;
}

void cv_free_contents(CV *cv) {
    xpvcv *body = SvCV(cv);
    // A value being freed is not running; its tree goes regardless of depth.
    body->depth = 0;
    cv_discard(cv);
}

void pad_init() {
    sv_release_contents[SVt_CODE] = cv_free_contents;
    sv_release_contents[SVt_FORMAT] = cv_free_contents;
    if (!cur_sub_name) cur_sub_name = newSVpv("main", 0);
    if (!cur_package_name) cur_package_name = newSVpv("main", 0);
}
