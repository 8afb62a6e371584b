// Helpers shared by the value tests: catching a fatal error's message and
// isolating a magic callback table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/interp.h"
#include "magic/mg.h"

// What a fatal error raised by `fn` printed ("" when none was raised).
template <class Fn>
std::string fatal_message(Fn fn) {
    bool died = false;
    ::testing::internal::CaptureStderr();
    with_catch_point([&](int code) {
        if (code != 0) {
            died = true;
            return;
        }
        fn();
    });
    fflush(stderr);
    std::string printed = ::testing::internal::GetCapturedStderr();
    return died ? printed : std::string();
}

// Empties a callback table for the life of the object, so a test sees
// only the callbacks it installs itself.
class scoped_vtable {
public:
    explicit scoped_vtable(MGVTBL &table) : table_(table), saved_(table) { table = MGVTBL{}; }
    ~scoped_vtable() { table_ = saved_; }
    scoped_vtable(const scoped_vtable &) = delete;
    scoped_vtable &operator=(const scoped_vtable &) = delete;

private:
    MGVTBL &table_;
    MGVTBL saved_;
};
