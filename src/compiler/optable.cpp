// The op tables, expanded from optable.def.  The kind words are computed at
// compile time from the letters of each row, so a mistyped letter fails the
// build.
#include "compiler/optable.h"

namespace {

// Thrown only inside consteval functions, where reaching a throw is not a constant expression and
// so stops the build.
struct bad_letter {};

consteval U32 kind_flag(char letter) {
    switch (letter) {
    case 'M': return OPK_MARK;
    case 'F': return OPK_FOLDABLE;
    case 'S': return OPK_SCALAR;
    case 'T': return OPK_TARGET;
    case 'I': return OPK_INTEGER;
    case 'V': return OPK_INT_VARIANT;
    case 'D': return OPK_NAMED_DATA;
    case 'U': return OPK_DEFAULT_TOPIC;
    }
    throw bad_letter{};
}

// Each class fits in the low three bits of a group, leaving the fourth for OPA_OPTIONAL.
consteval U32 operand_class(char letter) {
    switch (letter) {
    case 'S': return OPA_SCALAR;
    case 'L': return OPA_LIST;
    case 'A': return OPA_ARRAY;
    case 'H': return OPA_HASH;
    case 'C': return OPA_CODE;
    case 'F': return OPA_FILEHANDLE;
    case 'R': return OPA_MODIFIED;
    }
    throw bad_letter{};
}

// "FST", "S S?" -> the kind word.
consteval U32 kind_word(const char *kinds, const char *operands) {
    // For "FST" and "S S?" the flags give 0x02 | 0x04 | 0x08 = 0x0e, the first operand adds 1 << 8
    // and the optional second 9 << 12, making 0x910e.
    U32 word = 0;
    for (const char *k = kinds; *k; ++k) word |= kind_flag(*k);
    unsigned shift = OPA_FIRST_SHIFT;
    for (const char *p = operands; *p;) {
        if (*p == ' ') { ++p; continue; }
        // Six groups fill bits 8 to 31, matching OPA_MAX_OPERANDS; a seventh would shift past the
        // word.
        if (shift >= 32) throw bad_letter{};
        U32 group = operand_class(*p++);
        if (*p == '?') { group |= OPA_OPTIONAL; ++p; }
        word |= group << shift;
        shift += OPA_GROUP_BITS;
    }
    return word;
}

// Rows out of order or missing would shift every later op.
#define OPDEF(number, NAME, name, desc, check, kinds, operands) \
    static_assert(OP_##NAME == number, "op table rows out of order");
#include "compiler/optable.def"

}  // namespace

const char *const op_names[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) #name,
#include "compiler/optable.def"
};

const char *const op_descs[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) desc,
#include "compiler/optable.def"
};

const check_fn op_check[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) check,
#include "compiler/optable.def"
};

// Holds whichever pp_ definition won at link time, which op_run_is_built compares with the
// default. op_nullify and op_retype copy entries from here into o_run.
const run_fn op_run[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) pp_##name,
#include "compiler/optable.def"
};

const U32 op_flags[MAXO] = {
#define OPDEF(number, NAME, name, desc, check, kinds, operands) kind_word(kinds, operands),
#include "compiler/optable.def"
};

// The bound check matters because callers pass numbers read from op records, such as the former
// type op_dump takes from a null op's o_target.
const char *op_name_text(unsigned type) { return type < MAXO ? op_names[type] : "unknown"; }

const char *op_desc_text(unsigned type) { return type < MAXO ? op_descs[type] : "unknown"; }
