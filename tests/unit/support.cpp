// Shared set-up for the unit-test programs: one constructed interpreter per
// process, as the program itself has (stacks, immortal values, outermost
// scope), so that value, stack and magic code can run as it does at run time.
#include <gtest/gtest.h>

#include "driver/interp.h"

namespace {

class InterpreterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { interp_construct(interp_alloc()); }
};

const auto *const interpreter_environment =
    ::testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

}  // namespace
