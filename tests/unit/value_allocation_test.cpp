// Heap allocations of the value layer's hot paths: reading a conversion
// already made, converting again into a buffer the value already has,
// lookups, iteration, and storing a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "base/diag.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

using alloc_counter::allocations_of;

std::string text_of(SV *sv) {
    STRLEN len;
    const char *pv = SvPV(sv, &len);
    return std::string(pv, len);
}

// Each value gets its first conversion outside the count; reading it again,
// through the inline readers and the converters alike, allocates nothing.
TEST(ValueAllocation, CachedConversionsAllocateNothing) {
    struct conversion_case {
        const char *name;
        std::function<SV *()> make;
        std::function<void(SV *)> read;
    };
    const conversion_case cases[] = {
        {"integer as text", [] { return newSViv(-1234567); },
         [](SV *sv) { EXPECT_EQ(text_of(sv), "-1234567"); EXPECT_STREQ(sv_2pv(sv, nullptr), "-1234567"); }},
        {"float as text", [] { return newSVnv(0.1); },
         [](SV *sv) { EXPECT_EQ(text_of(sv), "0.1"); }},
        {"decimal text as integer", [] { return newSVpv(" 42abc", 6); },
         [](SV *sv) { EXPECT_EQ(SvIV(sv), 42); EXPECT_EQ(sv_2iv(sv), 42); }},
        {"decimal text as float", [] { return newSVpv("2.5e3", 5); },
         [](SV *sv) { EXPECT_EQ(SvNV(sv), 2500.0); EXPECT_EQ(sv_2nv(sv), 2500.0); }},
        {"integer as float", [] { return newSViv(7); },
         [](SV *sv) { EXPECT_EQ(SvNV(sv), 7.0); }},
        {"float as integer", [] { return newSVnv(-3.75); },
         [](SV *sv) { EXPECT_EQ(SvIV(sv), -3); }},
    };
    for (const conversion_case &c : cases) {
        SCOPED_TRACE(c.name);
        SV *sv = c.make();
        c.read(sv);  // the first conversion may allocate
        EXPECT_EQ(allocations_of([&] { c.read(sv); }), 0u);
        sv_free(sv);
    }
}

// A value that is set to a new number and printed over and over (a loop
// counter) reuses the body and text buffer it got the first time.
TEST(ValueAllocation, RepeatedFormattingReusesTheBuffer) {
    SV *sv = newSViv(1);
    sv_2pv(sv, nullptr);
    sv_setnv(sv, 0.5);
    sv_2pv(sv, nullptr);
    EXPECT_EQ(allocations_of([&] {
                  for (IV i = 0; i < 1000; ++i) {
                      sv_setiv(sv, i * 1000003);
                      sv_2pv(sv, nullptr);
                      sv_setnv(sv, static_cast<NV>(i) + 0.25);
                      sv_2pv(sv, nullptr);
                  }
              }),
              0u);
    EXPECT_EQ(text_of(sv), "999.25");
    sv_free(sv);
}

TEST(ValueAllocation, LookupsAndIterationAllocateNothing) {
    HV *hv = newHV();
    AV *av = newAV();
    for (int i = 0; i < 100; ++i) {
        const std::string key = "key" + std::to_string(i);
        hv_store(hv, key.data(), static_cast<I32>(key.size()), newSViv(i), 0);
        av_push(av, newSViv(i));
    }
    IV sum = 0;
    EXPECT_EQ(allocations_of([&] {
                  for (int i = 0; i < 100; ++i) {
                      const std::string key = "key" + std::to_string(i);  // short: no heap
                      SV **slot = hv_fetch(hv, key.data(), static_cast<I32>(key.size()), 0);
                      if (slot) sum += SvIV(*slot);
                      if (hv_exists(hv, key.data(), static_cast<I32>(key.size()))) ++sum;
                      if (SV **element = av_fetch(av, i, 0)) sum += SvIV(*element);
                  }
                  if (!hv_fetch(hv, "absent", 6, 0) && !av_fetch(av, 1000, 0)) ++sum;
                  hv_iterinit(hv);
                  char *key;
                  I32 len;
                  while (SV *val = hv_iternext_pair(hv, &key, &len)) sum += SvIV(val) + len;
              }),
              0u);
    // 2 * (0 + ... + 99) + 100 exists + 1 absent + the values and key lengths
    EXPECT_EQ(sum, 2 * 4950 + 100 + 1 + 4950 + (10 * 4 + 90 * 5));
    sv_free(hv);
    sv_free(av);
}

// A new key costs one allocation, its entry and its key together; replacing
// the value of a key costs none.  The buckets are grown first, so that no
// split takes part in the count.
TEST(ValueAllocation, StoringAKeyAllocatesOnce) {
    HV *hv = newHV();
    auto key_of = [](int i) { return std::string(i % 2 ? "a longer key of forty bytes, number " : "k") + std::to_string(i); };
    for (int i = 0; i < 512; ++i) {
        const std::string key = key_of(i);
        hv_store(hv, key.data(), static_cast<I32>(key.size()), nullptr, 0);
    }
    for (int i = 0; i < 512; ++i) {
        const std::string key = key_of(i);
        hv_delete(hv, key.data(), static_cast<I32>(key.size()), HV_DISCARD);
    }
    const STRLEN buckets = SvHV(hv)->max;
    std::vector<std::string> keys;
    for (int i = 0; i < 512; ++i) keys.push_back(key_of(i));
    EXPECT_EQ(allocations_of([&] {
                  for (const std::string &key : keys)
                      hv_store(hv, key.data(), static_cast<I32>(key.size()), &sv_yes, 0);
              }),
              512u);
    EXPECT_EQ(allocations_of([&] {
                  for (const std::string &key : keys)
                      hv_store(hv, key.data(), static_cast<I32>(key.size()), &sv_no, 0);
              }),
              0u);
    EXPECT_EQ(SvHV(hv)->max, buckets);
    for (const std::string &key : keys) {
        SV **slot = hv_fetch(hv, key.data(), static_cast<I32>(key.size()), 0);
        ASSERT_NE(slot, nullptr) << key;
        EXPECT_EQ(*slot, &sv_no);
    }
    sv_free(hv);
}

}  // namespace

// Heads and small bodies come from arenas cut out of large blocks: making
// a hundred thousand integers takes a handful of allocations, not one per
// arena.  A released arena is the next one handed out.
TEST(ValueAllocation, ArenasComeFromLargeBlocks) {
    std::vector<SV *> values;
    values.reserve(100000);
    EXPECT_LT(allocations_of([&] {
                  for (int i = 0; i < 100000; ++i) values.push_back(newSViv(i));
              }),
              8u);
    for (size_t i = 0; i < values.size(); i += 997) EXPECT_EQ(SvIV(values[i]), static_cast<IV>(i));
    for (SV *sv : values) sv_free(sv);

    void *arena = alloc_arena();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena) % 16, 0u);
    release_arena(arena);
    EXPECT_EQ(alloc_arena(), arena);
    release_arena(arena);
}
