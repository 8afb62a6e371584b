// Number text: format_nv writes what the C library's "%.15g" writes and
// format_iv what "%ld" writes, checked against snprintf over edge values and
// large pseudo-random sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "values/sv.h"

namespace {

std::string c_library_text(NV n) {
    char buf[40];
    const int len = std::snprintf(buf, sizeof buf, "%.15g", n);
    return std::string(buf, static_cast<size_t>(len));
}

// Returns the first value whose text differs, with both texts, or "".
template <class Next>
std::string first_difference(size_t count, Next next) {
    for (size_t i = 0; i < count; ++i) {
        const NV n = next();
        char buf[32];
        const STRLEN len = format_nv(buf, n);
        const std::string ours(buf, len);
        if (ours != c_library_text(n) || std::strlen(buf) != len) {
            char bits[32];
            std::snprintf(bits, sizeof bits, "%a", n);
            return std::string(bits) + ": " + ours + " vs " + c_library_text(n);
        }
    }
    return "";
}

TEST(FloatText, AgreesWithTheCLibraryOnEdgeValues) {
    const NV edges[] = {
        0.0, -0.0, 0.1, 0.5, 2.5, -2.5, 1e15, -1e15, 1e15 - 1, 1e15 + 1, 999999999999999.5, 1e16, 1e21,
        1e100, 1e-4, 1e-5, 0.0001234, 123456789012345.6, 1234567890123456.0, 9007199254740993.0,
        0.30000000000000004, 1.0000000000000002, 0.999999999999999944, 9.999999999999995, 9.9999999999999953,
        std::numeric_limits<NV>::max(), std::numeric_limits<NV>::min(), std::numeric_limits<NV>::denorm_min(),
        -std::numeric_limits<NV>::max(), std::numeric_limits<NV>::infinity(), -std::numeric_limits<NV>::infinity(),
        std::numeric_limits<NV>::quiet_NaN(), -std::numeric_limits<NV>::quiet_NaN(),
    };
    size_t i = 0;
    EXPECT_EQ(first_difference(std::size(edges), [&] { return edges[i++]; }), "");
}

TEST(FloatText, AgreesWithTheCLibraryOnASweep) {
    std::mt19937_64 rng(20240601);
    // any bit pattern: every exponent, subnormals, NaNs with payloads
    EXPECT_EQ(first_difference(300000, [&] {
                  const uint64_t bits = rng();
                  NV n;
                  std::memcpy(&n, &bits, sizeof n);
                  return n;
              }),
              "");
    // numbers as programs make them: decimal fractions, money, ratios
    std::uniform_real_distribution<NV> spread(-1e6, 1e6);
    size_t k = 0;
    EXPECT_EQ(first_difference(300000, [&] {
                  const NV d = spread(rng);
                  switch (k++ % 3) {
                  case 0: return d;
                  case 1: return std::round(d * 100) / 100;
                  default: return d / 7e9;
                  }
              }),
              "");
    // halfway cases at the fifteenth digit, where the rounding decides
    int64_t m = 100000000000000;
    EXPECT_EQ(first_difference(100000, [&] { return (static_cast<NV>(m++) + 0.5) / 1e5; }), "");
}

// Returns the first integer whose text differs from "%ld", with both texts, or "".
template <class Next>
std::string first_integer_difference(size_t count, Next next) {
    for (size_t i = 0; i < count; ++i) {
        const IV n = next();
        char ours[32], theirs[32];
        const STRLEN len = format_iv(ours, n);
        std::snprintf(theirs, sizeof theirs, "%ld", static_cast<long>(n));
        if (std::string(ours, len) != theirs || std::strlen(ours) != len)
            return std::string(theirs) + ": " + std::string(ours, len);
    }
    return "";
}

TEST(IntegerText, AgreesWithTheCLibrary) {
    std::vector<IV> edges = {std::numeric_limits<IV>::min(), std::numeric_limits<IV>::max(),
                             std::numeric_limits<IV>::min() + 1};
    // every power of ten and its neighbours, both signs: each digit count
    for (IV p = 1; p <= std::numeric_limits<IV>::max() / 10; p *= 10)
        for (IV n : {p - 1, p, p + 1, 10 * p - 1})
            for (IV sign : {1, -1}) edges.push_back(sign * n);
    size_t i = 0;
    EXPECT_EQ(first_integer_difference(edges.size(), [&] { return edges[i++]; }), "");
    std::mt19937_64 rng(20270104);
    EXPECT_EQ(first_integer_difference(300000,
                                       [&] {
                                           // spread over the digit counts: shift away a random number of bits
                                           const uint64_t bits = rng();
                                           return static_cast<IV>(bits) >> (rng() % 64);
                                       }),
              "");
}

}  // namespace
