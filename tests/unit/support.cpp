// Test support: one constructed interpreter per test program, and ways to
// observe fatal errors and warnings.
#include "support.h"

#include <gtest/gtest.h>

#include "compiler/op.h"
#include "driver/diag.h"
#include "driver/interp.h"

namespace {

class InterpreterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { interp_construct(interp_alloc()); }
};

const ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

std::string caught;
op_base resume_point = {};

OP *capture_message(const char *message, size_t len) {
    caught.assign(message, len);
    return &resume_point;
}

}  // namespace

std::string fatal_message_of(const std::function<void()> &body) {
    caught.clear();
    int saved_mode = eval_mode;
    auto *saved_hook = unwind_to_eval_hook;
    eval_mode = 1;
    unwind_to_eval_hook = capture_message;
    with_catch_point([&](int code) {
        if (code == 0) body();
    });
    eval_mode = saved_mode;
    unwind_to_eval_hook = saved_hook;
    restartop = nullptr;
    return caught;
}

std::string stderr_of(const std::function<void()> &body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}
