// A fresh compilation unit for compiler tests: the main package in force,
// an empty compile-time code value with its pad, no errors, no warnings;
// everything put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "compiler/construct.h"
#include "compiler/pad.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "values/sv.h"

class CompileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pad_init();
        cur_package = main_package;
        compiling_statement.st_stash = main_package;
        floor_ = save_index;
        pad_new_compile_cv();
        syntax_errors = 0;
        compile_hints = 0;
        dowarn = false;
        pending_line = LINE_UNSET;
        op_mask = nullptr;
    }
    void TearDown() override {
        leave_scope(floor_);
        syntax_errors = 0;
        dowarn = false;
        op_mask = nullptr;
        assign_rhs_pending = nullptr;
        cur_statement = &compiling_statement;
        sv_free(compile_cv);
        compile_cv = nullptr;
        compile_pad = compile_pad_names = nullptr;
        curpad = nullptr;
    }
    I32 floor_ = 0;
};
