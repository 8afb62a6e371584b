// Test support: one constructed interpreter per test program, and ways to
// observe fatal errors and warnings.
#include "support.h"

#include <gtest/gtest.h>

#include "compiler/op.h"
#include "base/diag.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/sv.h"

namespace {

class InterpreterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        interp_construct(interp_alloc());
        create_main_package();
    }
};

const ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

op_base resume_point = {};

}  // namespace

std::string fatal_message_of(const std::function<void()> &body) {
    // a real eval around the body, as eval BLOCK sets it up
    int saved_mode = eval_mode;
    I32 saved_context = context_index;
    scope_enter();
    push_return(&resume_point);
    CONTEXT *cx = push_context(CXt_EVAL, stack_sp, G_SCALAR);
    cx->eval.saved_eval_mode = eval_mode;
    cx->eval.entry_op_type = OP_ENTERTRY;
    cx->eval.saved_eval_tree = eval_tree;
    eval_mode = 1;
    sv_setpvn(GvSV(error_glob), "", 0);
    bool raised = with_catch_point([&](int code) {
        if (code == 0) body();
        return code == 3;
    });
    // die_op unwinds to the eval and returns where to resume instead of
    // jumping when the die happens in the outermost run loop
    if (!raised && context_index == saved_context) raised = true;
    if (!raised) {
        // the body returned: take the eval down as leaving it would
        context_index = saved_context;
        pop_return();
        scope_leave();
        eval_mode = saved_mode;
        return "";
    }
    stack_sp = stack_base + cx->base_sp;
    restartop = nullptr;
    STRLEN len;
    const char *text = SvPV(GvSV(error_glob), &len);
    return std::string(text, len);
}

std::string stderr_of(const std::function<void()> &body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}
