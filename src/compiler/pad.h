// Pads: the per-code-value arrays in which ops find their targets and `my`
// variables by slot number.  Slot allocation, visibility of `my` variables
// by statement sequence numbers, capture of outer variables by inner subs
// (closures) and their cloning, and the compile-time definition of subs,
// formats, native subs and `use`/`no`.
//
// A pad list (a code value's padlist) holds the pad-name array at index 0
// and the pad of recursion depth n at index n.  A name is a string value
// holding the variable's name with its sigil; its integer is the
// visible-until and its float the visible-from sequence number.
#pragma once

#include "compiler/op.h"
#include "values/sv.h"

// Visibility bound meaning "still in scope" / "not yet introduced".
constexpr IV PAD_SEQ_OPEN = 999999999;

// ---------------------------------------------------------------- compile-time pad state

extern CV *compile_cv VESK_LINK(compile_cv);                // code value being compiled
extern AV *compile_pad VESK_LINK(compile_pad);              // its first pad (curpad is its slots)
extern AV *compile_pad_names VESK_LINK(compile_pad_names);  // its pad-name array
extern I32 pad_name_fill VESK_LINK(pad_name_fill);          // highest name index of enclosing blocks
extern I32 pad_index VESK_LINK(pad_index);                  // highest slot handed out as a temporary
extern I32 pad_index_floor VESK_LINK(pad_index_floor);      // pad_index at the start of the block
extern int pad_reuse_pending VESK_LINK(pad_reuse_pending);  // flag: temporaries may be reused
extern I32 pending_my_first VESK_LINK(pending_my_first);    // `my` slots not yet visible (0 = none)
extern I32 pending_my_last VESK_LINK(pending_my_last);
extern I32 sub_start_line VESK_LINK(sub_start_line);        // line where the sub being compiled began
extern SV *cur_sub_name VESK_LINK(cur_sub_name);            // full name of the sub being compiled

// ---------------------------------------------------------------- slots

// Allocates a slot of compile_pad; kind is SVf_PAD_TEMP or SVf_PAD_MY.
I32 pad_alloc(I32 optype, U32 kind) VESK_LINK(pad_alloc);
SV *pad_sv(I32 slot) VESK_LINK(pad_sv);
void pad_free(U32 slot) VESK_LINK(pad_free);
// Takes the value out of a target slot (folding keeps it as a constant).
void pad_swipe(U32 slot) VESK_LINK(pad_swipe);
void pad_reset() VESK_LINK(pad_reset);

// ---------------------------------------------------------------- `my` variables

// Declares `name` (with its sigil); visible from the next statement.
I32 pad_add_lexical(const char *name) VESK_LINK(pad_add_lexical);
// Declares `our` `name` (with its sigil) for the package variable named
// `qualified`; visible from the next statement.
I32 pad_add_our(const char *name, const char *qualified) VESK_LINK(pad_add_our);
// For the slot of an `our` declaration, the qualified name of its package
// variable; null for a `my` variable.
const char *pad_our_target(I32 slot) VESK_LINK(pad_our_target);
// The slot of the visible `my` or `our` declaration of `name`, capturing it from an
// enclosing sub when needed; 0 when there is none.
I32 pad_lookup_lexical(const char *name) VESK_LINK(pad_lookup_lexical);
I32 pad_find_outer(const char *name, I32 newslot, U32 seq, CV *cv, I32 cx_index) VESK_LINK(pad_find_outer);
// Block end: names above `fill` go out of scope.
void pad_close_scope(I32 fill) VESK_LINK(pad_close_scope);
// Makes a fresh compile-time code value with an empty pad (slot 0 null) and
// name array the current compilation target (the main program, a string
// eval, a sub).
void pad_new_compile_cv() VESK_LINK(pad_new_compile_cv);

// ---------------------------------------------------------------- definitions

// Starts compiling a sub body; returns the save-stack floor.
I32 begin_sub_compile() VESK_LINK(begin_sub_compile);
// Finishes a sub body begun by begin_sub_compile and stores it under its
// name; returns the code value (null for a BEGIN block, which has run and
// is gone).
CV *define_sub(I32 floor, OP *name_op, OP *proto_op, OP *block) VESK_LINK(define_sub);
OP *define_anon_sub(I32 floor, OP *proto_op, OP *block) VESK_LINK(define_anon_sub);
void define_format(I32 floor, OP *name_op, OP *block) VESK_LINK(define_format);
void use_module(I32 is_use, I32 floor, OP *name_op, OP *args) VESK_LINK(use_module);
// Gives a code value the prototype `text` ("" makes its name read as a
// term), replacing any it had.
void set_code_prototype(CV *cv, const char *text) VESK_LINK(set_code_prototype);
// Registers a native sub (null name: anonymous).
CV *newXS(const char *name, void (*function)(CV *), const char *file) VESK_LINK(newXS);

// ---------------------------------------------------------------- closures

// A new instance of a closure prototype capturing the variables of the
// running instance of its enclosing code.
CV *cv_clone(CV *proto) VESK_LINK(cv_clone);
// Undefines a code value: its tree, pads and links.
void cv_discard(CV *cv) VESK_LINK(cv_discard);
// The prototype a clone was made from (the clone holds a reference to it,
// keeping the shared tree alive); null for other code values.
CV *cv_prototype(CV *cv) VESK_LINK(cv_prototype);
// Releases what a code value or format body owns (its tree unless it is a
// clone, its pads, the references to its glob, enclosing code and
// prototype); the value-freeing code calls it for SVt_CODE and SVt_FORMAT.
void cv_free_contents(CV *cv) VESK_LINK(cv_free_contents);
// Installs cv_free_contents as the releaser of code and format bodies and
// creates the compile-time name values (cur_sub_name, cur_package_name).
// Called at interpreter construction; starting a compilation unit and
// registering a native sub make sure of it too, as code values exist from
// then on.
void pad_init() VESK_LINK(pad_init);
