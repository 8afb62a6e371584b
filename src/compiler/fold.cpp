// What every operator needs from compile-time evaluation: scalar context
// when its kind always yields a scalar, and a pad target when it needs one.
#include "compiler/fold.h"

#include "compiler/context.h"
#include "compiler/optable.h"
#include "compiler/pad.h"
#include "values/sv.h"

OP *op_fold(OP *o) {
    unsigned type = o->o_type;
    if (op_has_kind(type, OPK_SCALAR)) ctx_scalar(o);
    if (op_has_kind(type, OPK_TARGET) && !o->o_target) o->o_target = pad_alloc(type, SVf_PAD_TEMP);
    return o;
}
