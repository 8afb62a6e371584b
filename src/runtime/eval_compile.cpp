// Code compiled at run time: eval STRING, require and do FILE, all sharing
// one compile step that runs inside an eval context already pushed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/masked_build.h"
#include "compiler/construct.h"
#include "compiler/context.h"
#include "compiler/pad.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "io/record_io.h"
#include "magic/taint.h"
#include "runtime/eval.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

SV *error_value() { return GvSV(error_glob); }

void use_default_separator_at_exit(void *) { use_default_separator(); }

// The compiler's pad state, put back when the eval's scope is left.
void save_pad_state() {
    save_I32(&pad_index);
    save_I32(&pad_index_floor);
    save_sv_slot(reinterpret_cast<SV **>(&curpad));
    save_av_slot(&compile_pad);
    save_av_slot(&compile_pad_names);
    save_I32(&pad_name_fill);
    save_I32(&pending_my_first);
    save_I32(&pending_my_last);
    save_sv_slot(&compile_cv);
}

// What a failed compile does: the eval context goes, and the error is in $@.
OP *compile_failed(OP *saved_op, U8 want, bool is_require) {
    op = saved_op;
    if (eval_tree) {
        op_destroy(eval_tree);
        eval_tree = nullptr;
    }
    CONTEXT *cx = pop_context();
    pop_return();
    if (is_require && cx->eval.required_name) forget_required_file(cx->eval.required_name);
    scope_leave();
    if (is_require) return die_op("%s", SvPV_nolen(error_value()));
    if (want == G_SCALAR) push_with_room(&sv_undef);
    return op->o_next;
}

// Compiles the lexer's current input in the eval context just pushed and
// returns the first op of the compiled code (or where to go on failure).
OP *compile_eval(U8 want) {
    OP *saved_op = op;
    bool is_require = context_stack[context_index].eval.entry_op_type == OP_REQUIRE;
    eval_mode = 1;
    save_pad_state();
    pad_new_compile_cv();
    save_free_value(compile_cv);
    HV *statement_package = cur_statement ? cur_statement->st_stash : nullptr;
    if (statement_package && statement_package != cur_package) {
        save_hv_slot(&cur_package);
        cur_package = statement_package;
    }
    save_av_slot(&begin_blocks);
    begin_blocks = newAV();
    save_free_value(begin_blocks);
    eval_tree = nullptr;
    syntax_errors = 0;
    cur_statement = &compiling_statement;
    compiling_statement.st_index_base = 0;
    sv_setpvn(error_value(), "", 0);
    // The lexer reads the text with its own separator; the readers get $/'s
    // back however the compile ends (a fatal error in a BEGIN block too).
    save_call_at_exit(use_default_separator_at_exit, nullptr);
    masked_build_string_eval = context_stack[context_index].eval.entry_op_type == OP_ENTEREVAL;
    int failed = yyparse();
    use_default_separator();
    OP *start = assign_rhs_pending;  // the finished eval tree's first op
    assign_rhs_pending = nullptr;
    if (failed || syntax_errors || !eval_tree) return compile_failed(saved_op, want, is_require);
    compiling_statement.st_line = 0;
    save_free_op(eval_tree);
    if (want == G_ARRAY) ctx_list(eval_tree);
    else ctx_scalar(eval_tree);
    return start;
}

void push_eval_context(SV **base, U8 want, I32 entry_type, SV *name, SV *text) {
    CONTEXT *cx = push_context(CXt_EVAL, base, want);
    cx->eval.saved_eval_mode = eval_mode;
    cx->eval.entry_op_type = entry_type;
    cx->eval.required_name = name;
    cx->eval.saved_eval_tree = eval_tree;
    cx->eval.eval_text = text;
}

// Each line of an eval's source, for the debugger.
void record_source_lines(GV *file, SV *source) {
    AV *lines = GvAV(gv_AVadd(file));
    STRLEN len;
    const char *s = SvPV(source, &len), *end = s + len;
    I32 index = 1;
    while (s < end) {
        const char *nl = static_cast<const char *>(memchr(s, '\n', end - s));
        const char *stop = nl ? nl + 1 : end;
        SV *line = new_sv(0);
        sv_setpvn(line, s, stop - s);
        av_store(lines, index++, line);
        s = stop;
    }
}

}  // namespace

OP *pp_entereval() {
    U8 want = op_call_want(op);
    SV *source = *stack_sp;
    STRLEN len = 0;
    if (SvOK(source)) SvPV(source, &len);
    if (len == 0) {
        --stack_sp;
        if (want == G_SCALAR) push_with_room(&sv_undef);
        return op->o_next;
    }
    taint_proper("Insecure dependency in %s%s", "eval");
    scope_enter();
    lex_begin_unit(source);
    save_temps();
    char name[32];
    snprintf(name, sizeof name, "_<(eval %d)", static_cast<int>(++eval_sequence));
    save_sv_slot(&compiling_statement.st_file);
    compiling_statement.st_file = gv_file_glob(name + 2);
    compiling_statement.st_line = 1;
    save_hash_delete(main_package, name, static_cast<I32>(strlen(name)));
    save_int_var(&compile_hints);
    compile_hints = static_cast<int>(op->o_target);
    push_return(op->o_next);
    push_eval_context(stack_sp - 1, want, OP_ENTEREVAL, nullptr, source);
    if (debugger_on && cur_package != debugger_package) record_source_lines(compiling_statement.st_file, source);
    --stack_sp;
    return compile_eval(want);
}

OP *pp_leaveeval() {
    CONTEXT *cx = pop_context();
    OP *next = pop_return();
    // the record's fields are read first: testing or copying a tied result
    // runs code that may reuse the record
    const I32 entry = cx->eval.entry_op_type;
    SV *name = cx->eval.required_name;
    const I32 base_sp = cx->base_sp;
    const U8 want = cx->call_want;
    OP *match = cx->saved_match;
    SV **base = stack_base + base_sp;
    bool failed_file = false;
    if (entry == OP_REQUIRE || entry == OP_DOFILE) {
        if (want == G_ARRAY) failed_file = stack_sp == base;
        else failed_file = stack_sp == base || !SvTRUE(*stack_sp);
    }
    copy_results_out(base_sp, want, SVf_MORTAL, false);
    cur_match = match;
    if (failed_file && name) {
        hv_delete(GvHV(inc_glob), SvPVX(name), static_cast<I32>(SvCUR(name)), HV_DISCARD);
        // the die unwinds the scope; the name is still alive for the message
        if (entry == OP_REQUIRE) return die_op("%s did not return a true value", SvPVX(name));
    }
    scope_leave();
    sv_setpvn(error_value(), "", 0);
    return next;
}

// ---------------------------------------------------------------- require and do FILE

namespace {

bool opens_directly(const char *name) {
    return name[0] == '/' || strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0;
}

// Finds and opens a file for require / do FILE; `path` receives where.
FILE *open_library_file(const char *name, SV *path) {
    if (opens_directly(name)) {
        sv_setpv(path, name);
        return fopen(name, "r");
    }
    AV *inc = GvAV(gv_AVadd(inc_glob));
    for (I32 i = 0; i <= av_len(inc); ++i) {
        SV **dir = av_fetch(inc, i, true);
        sv_setpv(path, SvPV_nolen(*dir));
        sv_catpv(path, "/");
        sv_catpv(path, name);
        if (FILE *fp = fopen(SvPVX(path), "r")) {
            if (strncmp(SvPVX(path), "./", 2) == 0) sv_chop(path, SvPVX(path) + 2);
            return fp;
        }
    }
    return nullptr;
}

// Names the directories a failed search went through, so that the message
// shows where the module was looked for.
static void append_search_list(SV *message) {
    AV *inc = GvAV(gv_AVadd(inc_glob));
    sv_catpv(message, " (@INC contains:");
    for (I32 i = 0; i <= av_len(inc); ++i) {
        SV **dir = av_fetch(inc, i, false);
        sv_catpv(message, " ");
        if (dir) sv_catpv(message, SvPV_nolen(*dir));
    }
    sv_catpv(message, ")");
}

OP *require_or_do(bool is_require) {
    SV *operand = *stack_sp;
    if ((operand->flags & (SVf_INT_PRIV | SVf_NUM_PRIV)) && !(operand->flags & SVf_STR_PRIV)) {
        if (atof(version_string) + 0.00000999 < SvNV(operand))
            return die_op("Vesk %s required--this is only version %s, stopped", SvPV_nolen(operand), version_string);
        *stack_sp = &sv_yes;
        return op->o_next;
    }
    STRLEN len;
    const char *name = SvPV(operand, &len);
    if (len == 0) return die_op("Null filename used");
    taint_proper("Insecure dependency in %s%s", "require");
    if (is_require) {
        SV **loaded = hv_fetch(GvHV(gv_HVadd(inc_glob)), name, static_cast<I32>(len), false);
        if (loaded && *loaded != &sv_undef) {
            *stack_sp = &sv_yes;
            return op->o_next;
        }
    }
    SV *path = sv_newmortal();
    save_sv_slot(&compiling_statement.st_file);
    FILE *fp = open_library_file(name, path);
    if (!fp) {
        if (!is_require) {
            *stack_sp = &sv_undef;
            return op->o_next;
        }
        SV *message = sv_2mortal(newSVpv("Can't locate ", 0));
        sv_catpv(message, name);
        sv_catpv(message, " in @INC");
        if (strstr(SvPVX(message), ".h ")) sv_catpv(message, " (change .h to .vh maybe?)");
        if (strstr(SvPVX(message), ".vh ")) sv_catpv(message, " (did you run h2vh?)");
        if (!opens_directly(name)) append_search_list(message);
        return die_op("%s", SvPVX(message));
    }
    SV *recorded = newSVsv(path);  // a plain copy: the temporary keeps its buffer
    hv_store(GvHV(gv_HVadd(inc_glob)), name, static_cast<I32>(len), recorded, 0);
    scope_enter();
    save_temps();
    SV *name_copy = sv_2mortal(newSVpv(name, len));
    save_free_value(sv_refcnt_inc(name_copy));
    lex_begin_stream(fp, SvPVX(path));
    save_int_var(&compile_hints);
    compile_hints = 0;
    push_return(op->o_next);
    push_eval_context(stack_sp - 1, G_SCALAR, is_require ? OP_REQUIRE : OP_DOFILE, name_copy, nullptr);
    --stack_sp;
    compiling_statement.st_line = 0;
    return compile_eval(G_SCALAR);
}

}  // namespace

OP *pp_require() { return require_or_do(true); }
OP *pp_dofile() { return require_or_do(false); }
