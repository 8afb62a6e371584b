// The op table: numbers, names, descriptions, check routines, run functions
// and kind words of every op, all expanded from optable.def.
#pragma once

#include "compiler/op.h"

enum opcode : U16 {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) OP_##NAME,
#include "compiler/optable.def"
    OP_max
};

// The number of op types.
constexpr unsigned MAXO = OP_max;

// Tables indexed by op number.
extern const char *const op_names[MAXO] VESK_LINK(op_names);
extern const char *const op_descs[MAXO] VESK_LINK(op_descs);
extern const check_fn op_check[MAXO] VESK_LINK(op_check);
extern const run_fn op_run[MAXO] VESK_LINK(op_run);
extern const U32 op_flags[MAXO] VESK_LINK(op_flags);

// Every run function and check routine.  Each has a weak default that a
// definition elsewhere in the core replaces: the default run function
// raises "panic: pp_<name> unimplemented", the default check routine
// returns its op unchanged.
#define OPDEF(number, NAME, name, desc, check, kinds, operands) OP *pp_##name() VESK_LINK(pp_##name);
#define CKDEF(check) OP *check(OP *o) VESK_LINK(check);
#include "compiler/optable.def"

// `//` and `//=` build `or` and `orassign` records that test definedness
// instead of truth, with these run functions.
OP *pp_defined_or() VESK_LINK(pp_defined_or);
OP *pp_defined_or_assign() VESK_LINK(pp_defined_or_assign);

// The default run function of an op, whether or not a real one replaced it.
run_fn op_default_run(unsigned type) VESK_LINK(op_default_run);
// False while the op still runs its default; constant folding skips such ops.
inline bool op_run_is_built(unsigned type) { return op_run[type] != op_default_run(type); }

// Name and description of an op type, for diagnostics ("Useless use of %s
// in void context" takes the description).
const char *op_name_text(unsigned type) VESK_LINK(op_name_text);
const char *op_desc_text(unsigned type) VESK_LINK(op_desc_text);

// Kind-word queries.
inline bool op_has_kind(unsigned type, U32 flag) { return (op_flags[type] & flag) != 0; }
// The group of operand n (0 = first): its class plus OPA_OPTIONAL, or 0
// when the op takes fewer operands.
inline U32 op_operand(unsigned type, unsigned n) {
    return n < OPA_MAX_OPERANDS ? (op_flags[type] >> (OPA_FIRST_SHIFT + n * OPA_GROUP_BITS)) & 0xf : 0;
}
