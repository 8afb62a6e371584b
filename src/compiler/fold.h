// Compile-time evaluation of operators: context and targets for every
// operator the constructors build, constant folding, constant lists, and the
// peephole pass over a finished execution chain.
#pragma once

#include "compiler/op.h"

// Imposes scalar context and allocates the target when the op's kind asks
// for them; returns the op that stands for it.
OP *op_fold(OP *o) VESK_LINK(op_fold);
// Expands a constant list (`(1..10)`) in place.  Optional: absent, a list
// stays as built.
OP *op_fold_list(OP *o) VESK_LINK(op_fold_list) __attribute__((weak));
// Numbers and optimises the execution chain from `start`.  Optional: absent,
// the chain runs as threaded.
void op_peephole(OP *start) VESK_LINK(op_peephole) __attribute__((weak));
