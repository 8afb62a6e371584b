// The Safe extension.  A mask is a string of one byte per op type in op
// number order; a non-zero byte forbids compiling that op while the mask is
// in force (the op constructors test op_mask).  safe_call_sv runs code with
// a mask and another package standing in for main; everything it changes is
// put back by the save stack, whether the code returns or dies.
#include "ext/safe.h"

#include <cstring>

#include "compiler/construct.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "driver/callback.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "ext/native_call.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"

namespace {

// ---------------------------------------------------------------- helpers

// The op named `text`, also matching descriptions when asked; -1 when none.
I32 op_number(const char *text, bool descriptions) {
    for (unsigned type = 0; type < MAXO; ++type)
        if (strcmp(op_names[type], text) == 0 || (descriptions && strcmp(op_descs[type], text) == 0))
            return static_cast<I32>(type);
    return -1;
}

// The op number an argument gives, range-checked.
unsigned op_number_argument(SV *sv) {
    IV number = SvIV(sv);
    if (number < 0 || number >= static_cast<IV>(MAXO)) croak("opcode out of range");
    return static_cast<unsigned>(number);
}

// The bytes of a mask argument, which must be one per op type.
const U8 *mask_argument(SV *sv) {
    STRLEN len;
    const char *bytes = SvPV(sv, &len);
    if (len != MAXO) croak("Bad mask length");
    return reinterpret_cast<const U8 *>(bytes);
}

// A new temporary mask with every op allowed.
SV *empty_mask() {
    static const char zeros[MAXO] = {};
    SV *mask = sv_newmortal();
    sv_setpvn(mask, zeros, MAXO);
    return mask;
}

// Makes room for `n` results stored from the mark upward (the stack may
// move, so the mark is re-pointed) and leaves stack_sp on the last.
void reserve_results(native_args &args, I32 n) {
    I32 base = static_cast<I32>(args.mark - stack_base);
    stack_sp = args.mark + args.count;
    if (n > args.count) extend_stack(n - args.count);
    args.mark = stack_base + base;
    stack_sp = args.mark + n;
}

// ---------------------------------------------------------------- the compartment

// Points the name "main::" of the compartment's root at the root itself, so
// that names qualified with main:: resolve inside the compartment.
void link_main_name(HV *root) {
    GV *self = gv_fetch_name("main::", GVL_MULTI, SVt_HASH);
    if (GvHV(self) == root) return;
    HV *old = GvHV(self);
    GvHV(self) = static_cast<HV *>(sv_refcnt_inc(root));
    sv_free(old);
}

// Puts the compartment in force until the current scope ends: the mask,
// the root package as main, and an END list of its own.  The values the
// compartment owns are released after the old state is back in place.
// The mask in force is the union of the one given and any mask already in
// force, so code inside a compartment cannot lift its own restrictions by
// opening another compartment.
void enter_compartment(SV *package, const U8 *mask) {
    HV *root = gv_stashsv(package, true);
    save_free_value(sv_refcnt_inc(root));  // held even if its name is deleted meanwhile
    AV *end_list = newAV();
    save_free_value(end_list);
    U8 *buffer = alloc_array<U8>(MAXO);
    save_free_bytes(buffer);
    for (unsigned type = 0; type < MAXO; ++type) buffer[type] = mask[type] | (op_mask ? op_mask[type] : 0);

    save_hv_slot(&main_package);
    save_av_slot(&end_blocks);
    save_char_slot(reinterpret_cast<char **>(&op_mask));
    op_mask = buffer;
    main_package = root;
    end_blocks = end_list;
    link_main_name(root);
}

void safe_call_sv(CV *) {
    native_args args;
    if (args.count != 3) croak("Usage: Safe::safe_call_sv(package, mask, codesv)");
    const U8 *mask = mask_argument(args[1]);
    const I32 base = static_cast<I32>(args.mark - stack_base);
    SV *code = args[2];

    scope_enter();
    save_temps();
    // A die of the code is appended to $@ (which keeps what an eval inside
    // the code left there).  The record of messages already appended starts
    // empty for each call, so that every failing call shows its error.
    save_global_hash(error_glob);
    enter_compartment(args[0], mask);
    push_mark();
    I32 count = call_value(code, CALL_EVAL | CALL_KEEP_ERROR);
    // owned here until the compartment's temporaries are gone
    SV *result = newSVsv(count > 0 ? *stack_sp : &sv_undef);
    stack_sp -= count;
    temps_free();
    scope_leave();

    stack_sp = stack_base + base + 1;
    *stack_sp = sv_2mortal(result);
}

// ---------------------------------------------------------------- masks and op names

void safe_op_mask(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: Safe::op_mask()");
    reserve_results(args, 1);
    args.mark[1] = op_mask ? sv_2mortal(newSVpv(reinterpret_cast<const char *>(op_mask), MAXO)) : sv_newmortal();
}

void safe_mask_to_ops(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Safe::mask_to_ops(mask)");
    const U8 *mask = mask_argument(args[0]);
    I32 masked = 0;
    for (unsigned type = 0; type < MAXO; ++type) masked += mask[type] != 0;
    reserve_results(args, masked);
    SV **result = args.mark;
    for (unsigned type = 0; type < MAXO; ++type)
        if (mask[type]) *++result = sv_2mortal(newSVpv(op_names[type], 0));
}

void safe_ops_to_mask(CV *) {
    native_args args;
    SV *mask = empty_mask();
    char *bytes = SvPVX(mask);
    for (I32 i = 0; i < args.count; ++i) {
        const char *name = SvPV_nolen(args[i]);
        I32 type = op_number(name, false);
        if (type < 0) croak("bad op name \"%s\" in mask", name);
        bytes[type] = 1;
    }
    reserve_results(args, 1);
    args.mark[1] = mask;
}

// opname and opdesc: one text per op number, in place of the arguments.
void replace_numbers_by(const char *const table[]) {
    native_args args;
    for (I32 i = 0; i < args.count; ++i) args.mark[1 + i] = sv_2mortal(newSVpv(table[op_number_argument(args[i])], 0));
}

void safe_opname(CV *) { replace_numbers_by(op_names); }
void safe_opdesc(CV *) { replace_numbers_by(op_descs); }

void safe_opcode(CV *) {
    native_args args;
    for (I32 i = 0; i < args.count; ++i) {
        const char *text = SvPV_nolen(args[i]);
        I32 type = op_number(text, true);
        if (type < 0) croak("bad op name \"%s\"", text);
        args.mark[1 + i] = sv_2mortal(newSViv(type));
    }
}

void safe_maxo(CV *) {
    native_args args;
    if (args.count != 0) croak("Usage: Safe::MAXO()");
    reserve_results(args, 1);
    args.mark[1] = sv_2mortal(newSViv(MAXO));
}

}  // namespace

void boot_Safe(CV *) {
    native_args args;
    extension_check_version(args);
    newXS("Safe::safe_call_sv", safe_call_sv, "Safe");
    newXS("Safe::op_mask", safe_op_mask, "Safe");
    newXS("Safe::mask_to_ops", safe_mask_to_ops, "Safe");
    newXS("Safe::ops_to_mask", safe_ops_to_mask, "Safe");
    newXS("Safe::opname", safe_opname, "Safe");
    newXS("Safe::opdesc", safe_opdesc, "Safe");
    newXS("Safe::opcode", safe_opcode, "Safe");
    newXS("Safe::MAXO", safe_maxo, "Safe");
    args.return_one(&sv_yes);
}
