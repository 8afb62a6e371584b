// Subroutine calls: what other operations reuse from the calling convention.
#pragma once

#include "base/link.h"

// Resolves the item a call names to a code value; *skip is set instead when
// the call is not made (a missing import) or failed with a die_op result.
CV *resolve_call_item(SV *item, OP **skip) VESK_LINK(resolve_call_item);

// The context index of the running sort comparison, or -1.
extern I32 sort_context_index VESK_LINK(sort_context_index);
// Where the running sort's comparisons start on the sorting stack: above the
// values of the comparison a nested sort runs inside, else 0.
extern I32 sort_stack_floor VESK_LINK(sort_stack_floor);
// The tree of the running comparison (the sort block, or the sub's body).
extern OP *sort_tree VESK_LINK(sort_tree);
// `return` inside a sort block: stores the comparison result and ends the
// comparison's run loop; false when the return belongs to a sub instead.
bool return_from_sort_block(SV **mark) VESK_LINK(return_from_sort_block);

// goto &sub: replaces the running call by a call of the referenced sub.
OP *goto_sub() VESK_LINK(goto_sub);
