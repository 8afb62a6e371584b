// A hash tied while an iteration of its own entries is under way: the tie's
// iteration starts from its first key and leaves the hash's entries intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "magic/mg.h"
#include "values/hv.h"
#include "value_test_support.h"

namespace {

// The tie's keys: "x" first, then "y", then the end.
bool next_tie_key(HV *, MG *, SV *key) {
    if (!SvOK(key)) {
        sv_setpvn(key, "x", 1);
        return true;
    }
    if (std::string(SvPV_nolen(key)) == "x") {
        sv_setpvn(key, "y", 1);
        return true;
    }
    return false;
}

// The keys the iteration has still to give.
std::vector<std::string> remaining_keys(HV *hv) {
    std::vector<std::string> keys;
    char *key;
    I32 len;
    while (hv_iternext_pair(hv, &key, &len)) keys.emplace_back(key, static_cast<size_t>(len));
    return keys;
}

TEST(HashTieIteration, TyingMidIterationStartsTheTiesIterationAfresh) {
    scoped_vtable tie{vtbl_pack}, element{vtbl_packelem};
    auto saved_hook = tied_hash_next_key_hook;
    tied_hash_next_key_hook = next_tie_key;

    HV *hv = newHV();
    const std::vector<std::string> own = {"alpha", "beta", "gamma", "delta"};
    for (size_t i = 0; i < own.size(); ++i)
        hv_store(hv, own[i].data(), static_cast<I32>(own[i].size()), newSViv(static_cast<IV>(i)), 0);
    hv_iterinit(hv);
    ASSERT_NE(hv_iternext(hv), nullptr);  // the iterator stands on an entry of the hash

    SV *tie_object = new_sv(0);
    sv_magic(hv, tie_object, 'P', nullptr, 0);
    EXPECT_EQ(remaining_keys(hv), (std::vector<std::string>{"x", "y"}));
    sv_unmagic(hv, 'P');

    // Every entry of the hash is still there with its own key and value.
    hv_iterinit(hv);
    std::vector<std::string> after = remaining_keys(hv);
    std::sort(after.begin(), after.end());
    std::vector<std::string> expected = own;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    for (size_t i = 0; i < own.size(); ++i) {
        SV **slot = hv_fetch(hv, own[i].data(), static_cast<I32>(own[i].size()), 0);
        ASSERT_NE(slot, nullptr) << own[i];
        EXPECT_EQ(SvIV(*slot), static_cast<IV>(i));
    }

    // Tied again while standing on an entry deleted from under the iterator.
    hv_iterinit(hv);
    HENT *current = hv_iternext(hv);
    ASSERT_NE(current, nullptr);
    const std::string deleted(current->key, static_cast<size_t>(current->klen));
    hv_delete(hv, deleted.data(), static_cast<I32>(deleted.size()), HV_DISCARD);
    sv_magic(hv, tie_object, 'P', nullptr, 0);
    EXPECT_EQ(remaining_keys(hv), (std::vector<std::string>{"x", "y"}));
    sv_unmagic(hv, 'P');
    EXPECT_EQ(SvHV(hv)->keys, 3);

    tied_hash_next_key_hook = saved_hook;
    sv_free(hv);
    sv_free(tie_object);
}

}  // namespace
