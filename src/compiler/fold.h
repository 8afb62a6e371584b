// Compile-time evaluation of operators: context and targets for every
// operator the constructors build, constant folding, constant lists, and the
// peephole pass over a finished execution chain.
#pragma once

#include "compiler/op.h"

// Imposes the scalar context and allocates the target the op's kind asks
// for, picks integer variants and folds constant operators; returns the op
// that stands for it.
OP *op_fold(OP *o) VESK_LINK(op_fold);
// Expands a constant list (`(1..10)`) in place.
OP *op_fold_list(OP *o) VESK_LINK(op_fold_list);
// Numbers and optimises the execution chain from `start`.
void op_peephole(OP *start) VESK_LINK(op_peephole);
