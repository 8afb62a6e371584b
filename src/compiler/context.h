// Context propagation and lvalue marking: pushes down a freshly built
// subtree whether each op's value is wanted as a list, a scalar or not at
// all, whether it is the base of a dereference, and whether it is modified.
// Every function returns its operand (possibly changed in place) and does
// nothing on a null operand or after syntax errors.
#pragma once

#include "compiler/op.h"

OP *ctx_scalar(OP *o) VESK_LINK(ctx_scalar);
OP *ctx_void(OP *o) VESK_LINK(ctx_void);
OP *ctx_list(OP *o) VESK_LINK(ctx_list);
OP *ctx_boolean(OP *o) VESK_LINK(ctx_boolean);
// `o` is the base of a dereference of kind `type` (an op number such as
// OP_RV2AV, OP_AELEM, OP_DEFINED).
OP *ctx_ref(OP *o, I32 type) VESK_LINK(ctx_ref);
// `o` will be modified by an op of kind `type` (0 for `local`).
OP *ctx_lvalue(OP *o, I32 type) VESK_LINK(ctx_lvalue);
// Marks the variables of a `my` declaration.
OP *ctx_my(OP *o) VESK_LINK(ctx_my);
// Finishes `my EXPR` (is_my true) or `local EXPR`.
OP *op_declare(OP *o, I32 is_my) VESK_LINK(op_declare);
// Records that the expression was written in parentheses.
OP *op_mark_parens(OP *o) VESK_LINK(op_mark_parens);
