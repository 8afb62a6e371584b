// Op tree construction: the constructors the grammar actions call, the
// list-joining functions, the compound forms (logical operators,
// conditionals, ranges, loops, assignment), statement records, block scopes
// at compile time, and threading a finished tree in execution order.
//
// Flags arguments: the low byte goes to o_flags, the second byte to
// o_private.  Every constructor returns the op that stands for the
// construct, which may differ from the op it allocated.
#pragma once

#include "compiler/masked_build.h"
#include "compiler/op.h"
#include "compiler/optable.h"
#include "base/diag.h"
#include "symbols/gv.h"

// ---------------------------------------------------------------- compile-time state
// (compile_hints, syntax_errors and debugger_on are declared with the symbol
// tables, which read them first.)

enum : int {
    HINTS_USE_INTEGER = 0x1,
    HINTS_STRICT_REFS = 0x2,
    HINTS_NEEDS_SCOPE = 0x100,  // the block being compiled needs a run-time scope
    HINTS_STRICT_SUBS = 0x200,
    HINTS_FEATURE_SAY = 0x20000,  // `use feature 'say'`: `say` is a keyword
};

// pending_line value meaning "use the current line".
constexpr U16 LINE_UNSET = 0xFFFF;

// Line to record in the next statement record.
extern U16 pending_line VESK_LINK(pending_line);
// Next statement sequence number (visibility of `my` variables).
extern U32 stmt_seq_next VESK_LINK(stmt_seq_next);
// Scalar lvalues counted by the lvalue pass of the last list assignment;
// LVALUE_COUNT_UNBOUNDED or more when an array, hash or slice was among them.
extern int lvalue_count VESK_LINK(lvalue_count);
constexpr int LVALUE_COUNT_UNBOUNDED = 10000;
// Right operand of the assignment being built (`$[ = constant` consumes it).
extern OP *assign_rhs_pending VESK_LINK(assign_rhs_pending);
// Name of the package in force (cur_package is its table).
extern SV *cur_package_name VESK_LINK(cur_package_name);
// Set by the lexer after `my`, cleared when the declaration is finished.
extern bool declaring_my VESK_LINK(declaring_my);
// One byte per op type; a non-zero byte forbids compiling that op.  Null
// when no mask is in force.
extern U8 *op_mask VESK_LINK(op_mask);

// ---------------------------------------------------------------- the operation mask
// Every op record is allocated or retyped through these, so no path of the
// compiler builds an op the mask forbids.

// True when the mask in force forbids ops of `type`.
inline bool op_masked(unsigned type) { return op_mask && op_mask[type]; }
// Raises "%s trapped by operation mask" when the mask in force forbids `type`.
void check_op_mask(unsigned type) VESK_LINK(check_op_mask);
// Changes an op's type (and run function); a type the operation mask
// forbids is refused as if the op were being built.
void op_retype_masked(OP *o, unsigned type) VESK_LINK(op_retype_masked);
// A zero-filled record of kind R for `type` with its run function, after the
// mask test; the caller links it.
template <class R>
R *op_alloc_record(unsigned type) {
    check_op_mask(type);
    R *o = alloc_zeroed<R>();
    o->o_type = static_cast<U16>(type);
    o->o_run = op_run[type];
    if (masked_builds) masked_build_note(o);
    return o;
}

// ---------------------------------------------------------------- constructors

OP *op_new(I32 type, I32 flags) VESK_LINK(op_new);
OP *op_new_unary(I32 type, I32 flags, OP *first) VESK_LINK(op_new_unary);
OP *op_new_binary(I32 type, I32 flags, OP *first, OP *last) VESK_LINK(op_new_binary);
// A list op without check routine, mask test or folding.
OP *op_new_list(I32 type, I32 flags, OP *first, OP *last) VESK_LINK(op_new_list);
// A list operator over an operand list (check routine and folding).
OP *op_new_listop(I32 type, I32 flags, OP *operands) VESK_LINK(op_new_listop);
OP *op_new_logical(I32 type, I32 flags, OP *first, OP *other) VESK_LINK(op_new_logical);
// The operator numbers the lexer gives `//` and `//=` in place of op
// numbers: op_new_logical and op_new_assign build them as `or` and
// `orassign` that test whether the left value is defined.
constexpr I32 DEFINED_OR = 0x10000;
constexpr I32 DEFINED_OR_ASSIGN = 0x10001;
// The number the lexer gives `say`: op_new_listop builds it as a `print`
// that ends its output with a newline.
constexpr I32 SAY = 0x10002;
OP *op_new_cond(I32 flags, OP *cond, OP *on_true, OP *on_false) VESK_LINK(op_new_cond);
OP *op_new_range(I32 flags, OP *left, OP *right) VESK_LINK(op_new_range);
// `BODY while COND` (`until` passes a negated condition).
OP *op_new_modifier_loop(I32 flags, I32 debuggable, OP *cond, OP *body) VESK_LINK(op_new_modifier_loop);
// `while`/`until` loops and bare blocks (no condition).
OP *op_new_while(I32 flags, I32 debuggable, OP *loop, OP *cond, OP *body, OP *cont) VESK_LINK(op_new_while);
OP *op_new_foreach(I32 flags, char *label, I32 line, OP *var, OP *list, OP *body, OP *cont)
    VESK_LINK(op_new_foreach);
// `BODY for LIST`: a foreach over `$_` that loop exits pass over, so that
// `last` and `next` act on the enclosing loop as with the other modifiers.
OP *op_new_foreach_modifier(I32 line, OP *list, OP *body) VESK_LINK(op_new_foreach_modifier);
// `$code->(ARGS)`, `$h{name}(ARGS)`: the call `&$code(ARGS)` of the code
// a term refers to.
OP *op_new_call_through(OP *code, OP *args) VESK_LINK(op_new_call_through);
// `last`, `next`, `redo`, `dump`, `goto` with an operand.
OP *op_new_loopexit(I32 type, OP *label) VESK_LINK(op_new_loopexit);
// `=`, `op=` (optype the operator, 0 for plain `=`), list assignment.
OP *op_new_assign(I32 flags, OP *left, I32 optype, OP *right) VESK_LINK(op_new_assign);
OP *op_new_listslice(I32 flags, OP *subscripts, OP *list) VESK_LINK(op_new_listslice);
// A statement record in front of `o`; the label string is kept, not copied.
OP *op_new_statement(I32 flags, char *label, OP *o) VESK_LINK(op_new_statement);
OP *op_new_sv(I32 type, I32 flags, SV *sv) VESK_LINK(op_new_sv);
// Adds a reference to the glob.
OP *op_new_gv(I32 type, I32 flags, GV *gv) VESK_LINK(op_new_gv);
// Takes over the bytes.
OP *op_new_pv(I32 type, I32 flags, char *pv) VESK_LINK(op_new_pv);
OP *op_new_pattern(I32 type, I32 flags) VESK_LINK(op_new_pattern);
OP *op_new_anonlist(OP *list) VESK_LINK(op_new_anonlist);
OP *op_new_anonhash(OP *list) VESK_LINK(op_new_anonhash);

// `$`, `@`, `%`, `&`, `*` dereferences.
OP *deref_sv(OP *o) VESK_LINK(deref_sv);
OP *deref_av(OP *o) VESK_LINK(deref_av);
OP *deref_hv(OP *o) VESK_LINK(deref_hv);
OP *deref_cv(I32 flags, OP *o) VESK_LINK(deref_cv);
OP *deref_gv(I32 type, OP *o) VESK_LINK(deref_gv);
// Re-interprets `$x` as `@x` / `%x` before a subscript.
OP *oopsAV(OP *o) VESK_LINK(oopsAV);
OP *oopsHV(OP *o) VESK_LINK(oopsHV);
// `=~` (type OP_MATCH) and `!~` (type OP_NOT): binds `target` to a match,
// substitution or transliteration.
OP *op_bind_pattern(I32 type, OP *target, OP *pattern) VESK_LINK(op_bind_pattern);
// `$h{1,2}`: a list subscript is joined with `$;`.
OP *op_multikey(OP *subscript) VESK_LINK(op_multikey);
// The check made before an implicit-arrow subscript `term[...]`, `term{...}`:
// the term must be an element.  Returns the term.
OP *op_subscript_check(OP *term) VESK_LINK(op_subscript_check);
// `package NAME;` (null name: `package;`).
void op_set_package(OP *name) VESK_LINK(op_set_package);

// The string of a constant op's value (a name, a label, a prototype).
const char *op_const_text(OP *o) VESK_LINK(op_const_text);

// ---------------------------------------------------------------- blocks

// Returns the save-stack floor of a new block.
I32 compile_block_enter() VESK_LINK(compile_block_enter);
// `my` variables declared in the head of a loop or conditional (the loop
// variable, the init of a C-style `for`, a condition) are visible from the
// end of that part of the head to the end of the construct.  The first
// makes them visible now and returns what the second needs to end their
// scope (-1: nothing was declared).
I32 head_lexicals_intro() VESK_LINK(head_lexicals_intro);
void head_lexicals_close(I32 fill) VESK_LINK(head_lexicals_close);
OP *compile_block_leave(I32 line, I32 floor, OP *seq) VESK_LINK(compile_block_leave);
OP *block_seq_finish(OP *seq) VESK_LINK(block_seq_finish);
OP *block_scope(OP *o) VESK_LINK(block_scope);
// Finishes the main program (or the tree of a string eval).
void op_finish_main(OP *seq) VESK_LINK(op_finish_main);

// ---------------------------------------------------------------- lists

OP *list_append(I32 type, OP *list, OP *o) VESK_LINK(list_append);
OP *list_prepend(I32 type, OP *o, OP *list) VESK_LINK(list_prepend);
OP *list_concat(I32 type, OP *first, OP *last) VESK_LINK(list_concat);
// Wraps an operand in a list and nulls the list (pushmark kept).
OP *list_wrap(OP *o) VESK_LINK(list_wrap);

// ---------------------------------------------------------------- threading

bool assign_is_list(OP *o) VESK_LINK(assign_is_list);
// Links a subtree in execution order; returns its start (the first op to run).
OP *op_thread(OP *o) VESK_LINK(op_thread);
