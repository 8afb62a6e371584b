// Default run functions and check routines.  Every pp_<name> and ck_<word>
// is defined here weakly; a real definition in another object of the core
// replaces it at link time.
//
// A default run function is a weak alias of a local function, so the local
// one keeps its address after a real definition took over the public name:
// comparing the two tells whether the op has a real run function.
#include "compiler/optable.h"
#include "base/diag.h"

namespace {

[[noreturn, gnu::noinline]] void run_unbuilt_op(unsigned type) {
    croak("panic: pp_%s unimplemented", op_names[type]);
}

}  // namespace

#define OPDEF(number, NAME, name, desc, check, kinds, operands)                 \
    static OP *default_pp_##name() __asm__("vesk_default_pp_" #name);           \
    static OP *default_pp_##name() { run_unbuilt_op(OP_##NAME); }               \
    OP *pp_##name() __attribute__((weak, alias("vesk_default_pp_" #name)));
#include "compiler/optable.def"

static const run_fn default_runs[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) default_pp_##name,
#include "compiler/optable.def"
};

run_fn op_default_run(unsigned type) { return type < MAXO ? default_runs[type] : nullptr; }

#define CKDEF(check) \
    __attribute__((weak)) OP *check(OP *o) { return o; }
#include "compiler/optable.def"
