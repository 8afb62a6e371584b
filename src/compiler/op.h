// Operation records.  Every op starts with the same base fields; the other
// kinds append theirs.  Field order and widths are part of the design (the
// run loop and the separately built run unit read them).
#pragma once

#include <cstdio>

#include "base/link.h"

typedef OP *(*run_fn)();

struct op_base {
    OP *o_next;       // the op to run after this one
    OP *o_sibling;    // next child of the same parent
    run_fn o_run;     // run function, copied from the run-function table
    U32 o_target;     // pad slot of the target scalar, 0 = none
    U16 o_type;       // op number
    U16 o_seq;        // sequence number set by the peephole pass
    U8 o_flags;       // public flags (OPF_*)
    U8 o_private;     // per-op bits
    U32 o_form;       // combined form chosen at first run (runtime/quicken), 0 = none
};
// o_form sits in what was the record's tail padding: no other field moved.
static_assert(sizeof(op_base) == 40);

struct op_unary : op_base {
    OP *o_first;
};

struct op_binary : op_unary {
    OP *o_last;
};

struct op_logical : op_unary {
    OP *o_other;  // the op that runs when the alternative path is taken
};

struct op_cond : op_unary {
    OP *o_true;   // first op of the true branch
    OP *o_false;  // first op of the false branch
};

struct op_list : op_binary {
    U32 o_nkids;
};

struct op_pattern : op_list {
    OP *pm_repl_root;
    OP *pm_repl_start;
    OP *pm_chain;               // next pattern op of the same package
    compiled_pattern *pm_regex;
    SV *pm_fixed;               // fixed substring every match must contain
    U16 pm_flags;
    U16 pm_source_flags;
    I8 pm_fixed_len;
};

struct op_sv : op_base {
    SV *o_sv;
};

struct op_gv : op_base {
    GV *o_gv;
};

struct op_pv : op_base {
    char *o_pv;
};

struct op_loop : op_list {
    OP *lp_redo;
    OP *lp_next;
    OP *lp_last;
};

struct op_stmt : op_base {
    char *st_label;
    HV *st_stash;
    GV *st_file;
    U32 st_seq;
    I32 st_index_base;
    U16 st_line;
};

// Public flags (o_flags).
enum : U8 {
    OPF_CTX_LIST = 0x01,
    OPF_CTX_KNOWN = 0x02,
    OPF_CHILDREN = 0x04,
    OPF_PARENTHESISED = 0x08,
    OPF_CONTAINER = 0x10,
    OPF_LVALUE = 0x20,
    OPF_EXTRA_OPERAND = 0x40,
    OPF_VARIANT = 0x80,
};

// Private bits with a name shared across ops (o_private).
enum : U8 {
    OPP_LOCALIZE = 0x80,
    OPP_STRICT_REFS = 0x02,
    OPP_AMPERSAND = 0x08,
    OPP_DEBUG_CALL = 0x10,
    OPP_VIVIFY_ARRAY = 0x20,
    OPP_VIVIFY_HASH = 0x40,
    OPP_OVERLAP = 0x40,
    OPP_TARGET_FIRST = 0x40,
    OPP_VOID = 0x40,
    OPP_LIST_REPEAT = 0x40,
    OPP_BAREWORD = 0x40,
    OPP_USE_VERSION = 0x08,    // const: the VERSION of `use Module VERSION LIST`
    OPP_INDEX_BASE = 0x20,
    OPP_NAME_ENTERED = 0x10,
    OPP_ITER_MODIFIER = 0x04,  // enteriter of `EXPR for LIST`
    OPP_DECLARED = 0x04,       // rv2sv/rv2av/rv2hv of an `our` declaration
    OPP_NEW_HANDLE = 0x20,     // rv2gv of open's handle: an undefined scalar gets a new glob
    OPP_OPEN_LIST = 0x20,      // open with a mode and a name (and more): a mark precedes them
    OPP_SAY = 0x20,            // print of `say`: a newline in place of the record separator
    OPP_DELETE_SLICE = 0x20,   // delete of a hash slice: the keys follow a mark
    OPP_NO_SCOPE = 0x01,  // unstack: the loop has no scope of its own to leave
};

// Pattern-op flags (pm_flags, pm_source_flags).
enum : U16 {
    PM_SPENT = 0x0001,
    PM_ONE_SHOT = 0x0002,
    PM_FIND_FIXED = 0x0004,
    PM_SKIP_LEADING = 0x0010,
    PM_NOCASE = 0x0020,
    PM_CONST_REPL = 0x0040,
    PM_COMPILE_ONCE = 0x0080,
    PM_ALL_MATCHES = 0x0100,
    PM_DYNAMIC = 0x0200,
    PM_EVAL_REPL = 0x0400,
    PM_SPLIT_SPACE = 0x0800,
    PM_LINE_ANCHORS = 0x1000,
    PM_DOT_ANY = 0x2000,
    PM_KEEP_POSITION = 0x4000,  // m//gc: a failed match leaves pos() where it was
    PM_FREE_SPACING = 0x8000,
};

// Typed views of an op.
inline op_unary *unop(OP *o) { return static_cast<op_unary *>(o); }
inline op_binary *binop(OP *o) { return static_cast<op_binary *>(o); }
inline op_logical *logop(OP *o) { return static_cast<op_logical *>(o); }
inline op_cond *condop(OP *o) { return static_cast<op_cond *>(o); }
inline op_list *listop(OP *o) { return static_cast<op_list *>(o); }
inline op_pattern *pmop(OP *o) { return static_cast<op_pattern *>(o); }
inline op_sv *svop(OP *o) { return static_cast<op_sv *>(o); }
inline op_gv *gvop(OP *o) { return static_cast<op_gv *>(o); }
inline op_pv *pvop(OP *o) { return static_cast<op_pv *>(o); }
inline op_loop *loopop(OP *o) { return static_cast<op_loop *>(o); }
inline op_stmt *stmtop(OP *o) { return static_cast<op_stmt *>(o); }

// ---------------------------------------------------------------- op kinds
// Each op's word in the kind table: flags in the low byte, then one 4-bit
// group per operand from bit 8 upward (first operand lowest, a 0 group ends
// the list).

typedef OP *(*check_fn)(OP *o);

// Kind flags (low byte of the kind word).
enum : U32 {
    OPK_MARK = 0x01,         // a mark precedes the operands on the stack
    OPK_FOLDABLE = 0x02,     // may be evaluated at compile time
    OPK_SCALAR = 0x04,       // always yields a scalar
    OPK_TARGET = 0x08,       // needs a pad temporary in o_target
    OPK_INTEGER = 0x10,      // the result is always an integer
    OPK_INT_VARIANT = 0x20,  // the integer form is the next op number
    OPK_NAMED_DATA = 0x40,   // reads or writes named variables
    OPK_DEFAULT_TOPIC = 0x80,  // with no operand, uses $_
};

// Operand groups: the class in the low three bits, plus the optional bit.
enum : U32 {
    OPA_SCALAR = 1,
    OPA_LIST = 2,
    OPA_ARRAY = 3,
    OPA_HASH = 4,
    OPA_CODE = 5,
    OPA_FILEHANDLE = 6,
    OPA_MODIFIED = 7,        // a scalar that will be modified
    OPA_CLASS_MASK = 7,
    OPA_OPTIONAL = 8,
    OPA_FIRST_SHIFT = 8,     // bit position of the first operand's group
    OPA_GROUP_BITS = 4,
    OPA_MAX_OPERANDS = 6,
};

// Private bits of trans (the tr/// modifiers) and of the range ops.
enum : U8 {
    OPP_TRANS_COMPLEMENT = 0x40,
    OPP_TRANS_DELETE = 0x20,
    OPP_TRANS_SQUEEZE = 0x10,
    OPP_FLIP_LINE = 0x40,    // flip: the left operand is a constant line number
    OPP_FLOP_LINE = 0x40,    // flop: the right operand is a constant line number
};

// ---------------------------------------------------------------- op records

// Frees an op, its children and everything it owns.  Null is allowed.
void op_destroy(OP *o) VESK_LINK(op_destroy);
// File tests, stat and lstat given a bareword handle are glob ops (built
// childless, with OPF_CONTAINER) holding a reference to the handle's glob;
// one with an operand may carry OPF_CONTAINER from lvalue marking (`\-e $f`).
bool op_is_filetest_glob(const OP *o) VESK_LINK(op_is_filetest_glob);
// Frees the combined form an op was given when it first ran (o_form).
void release_op_form(OP *o) VESK_LINK(release_op_form);
// Turns an op into a null op in place: the former type moves to o_target,
// children, flags and private bits stay.
void op_nullify(OP *o) VESK_LINK(op_nullify);
// Changes an op's type together with its run function.
void op_retype(OP *o, U16 type) VESK_LINK(op_retype);
// Writes an indented listing of a tree (types, flags, private bits,
// targets, children and execution links) for compiler tests and debugging.
void op_dump(OP *root, std::FILE *out) VESK_LINK(op_dump);
