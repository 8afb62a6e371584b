// Operator overloading: %OVERLOAD compiled into a per-package table of code
// values, and the dispatch of operators on objects of such packages.
#pragma once

#include "values/sv.h"

// Operator numbers: the index into a package's table and the keys of
// %OVERLOAD.  An operator with an assignment form is followed by it.
enum overload_method : int {
    OV_FALLBACK = 0, OV_ABS, OV_BOOL, OV_NOMETHOD, OV_STRING, OV_NUMBER,
    OV_ADD, OV_ADD_ASSIGN, OV_SUBTRACT, OV_SUBTRACT_ASSIGN, OV_MULTIPLY, OV_MULTIPLY_ASSIGN,
    OV_DIVIDE, OV_DIVIDE_ASSIGN, OV_MODULO, OV_MODULO_ASSIGN, OV_POWER, OV_POWER_ASSIGN,
    OV_LEFT_SHIFT, OV_LEFT_SHIFT_ASSIGN, OV_RIGHT_SHIFT, OV_RIGHT_SHIFT_ASSIGN,
    OV_BIT_AND, OV_BIT_AND_ASSIGN, OV_BIT_OR, OV_BIT_OR_ASSIGN, OV_BIT_XOR, OV_BIT_XOR_ASSIGN,
    OV_LT, OV_LE, OV_GT, OV_GE, OV_EQ, OV_NE, OV_NCMP, OV_SCMP,
    OV_SLT, OV_SLE, OV_SGT, OV_SGE, OV_SEQ, OV_SNE,
    OV_NOT, OV_COMPLEMENT, OV_INCREMENT, OV_DECREMENT,
    OV_ATAN2, OV_COS, OV_SIN, OV_EXP, OV_LOG, OV_SQRT,
    OV_REPEAT, OV_REPEAT_ASSIGN, OV_CONCAT, OV_CONCAT_ASSIGN, OV_COPY, OV_NEG,
    OV_COUNT  // 58
};

// Call flags of overload_call.
enum : int {
    OVF_NO_RIGHT = 1,   // no right operand
    OVF_NO_LEFT = 2,    // do not consult the left operand
    OVF_ASSIGN = 4,     // the assignment form (+= ...)
    OVF_UNARY = 8,      // a one-operand operator
};

// Bumped whenever %OVERLOAD or one of its elements is set or freed; while
// it is 0 no table is consulted.
extern U32 overload_generation VESK_LINK(overload_generation);

extern const char *const overload_names[OV_COUNT] VESK_LINK(overload_names);

// Builds or validates the package's table; true when the package overloads.
bool overload_update(HV *stash) VESK_LINK(overload_update);
// Performs an overloaded operator; null means the ordinary operation runs.
SV *overload_call(SV *left, SV *right, int method, int flags) VESK_LINK(overload_call);
// True when an operation must look for overloading on these operands.
inline bool overload_applies(const SV *left, const SV *right) {
    return overload_generation != 0 &&
           ((left && (left->flags & SVf_OVERLOADED)) || (right && (right->flags & SVf_OVERLOADED)));
}

// Installs the table callbacks and the values' hooks (start-up).
void overload_init() VESK_LINK(overload_init);
