// Helpers shared by the unit tests.
#pragma once

#include <functional>
#include <string>

// Runs `body` as if inside an eval: returns the text of the fatal error it
// raised, or "" when it returned normally.
std::string fatal_message_of(const std::function<void()> &body);

// Runs `body` and returns what it wrote on standard error.
std::string stderr_of(const std::function<void()> &body);
