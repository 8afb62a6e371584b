// Whole arithmetic expressions run as one step.
//
// The first time the first op of an expression over scalar numbers runs
// (pad scalars, constants, package scalars and elements of pad arrays,
// combined by + - * /, negation, sqrt and the numeric comparisons), the ops
// up to the expression's root are read into a small program of steps kept
// in a table, and the first op's run function becomes one that computes the
// whole expression in floats and stores the result as the root op would:
// into its target, into the left operand of `op=`, or, for a comparison, as
// true or false on the stack, deciding at once the `and` or `or` that tests
// it.  When any operand is not a plain number ready for use (magic, a
// reference, a string, undef, a missing element) or a division by zero or
// a square root of a negative number is due, nothing has been changed and
// the ops run one by one as before.
#pragma once

#include "compiler/op.h"
#include "base/link.h"

// The run function for `first` when it starts such an expression (the
// program is recorded in first->o_form), else null.  `fallback` is the run
// function `first` has otherwise.
run_fn numeric_region_form(OP *first, run_fn fallback) VESK_LINK(numeric_region_form);
// The same for a statement boundary followed by such an expression: the
// program begins the statement and then computes the expression; when it
// cannot, the statement's ops run one by one.
run_fn statement_region_form(OP *nextstate) VESK_LINK(statement_region_form);
