// Hashes: the key hash, bucket splitting and the iteration order it gives,
// lookup with colliding keys, deletion (also while iterating), clearing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "values/hv.h"
#include "value_test_support.h"

namespace {

// The caller holds two counts on the result: one to hand to the hash, one to keep. Once the hash
// has dropped its share SvREFCNT reads 1 and the value can still be inspected, so each test ends
// by freeing its own count.
SV *watched_value() {
    SV *sv = new_sv(0);
    sv_refcnt_inc(sv);
    return sv;
}

// The length is passed explicitly, so empty keys and keys with zero bytes work. The hash takes
// over the caller's count on val, unless the result is null: then nothing was stored and val still
// belongs to the caller. With 0 as the last argument hv_store works out the key's hash itself.
SV **store(HV *hv, const std::string &key, SV *val) {
    return hv_store(hv, key.data(), static_cast<I32>(key.size()), val, 0);
}

// Returns the address of the entry's value pointer, or null for a missing key. With lval set, a
// missing key is created with an undefined value instead.
SV **fetch(HV *hv, const std::string &key, bool lval = false) {
    return hv_fetch(hv, key.data(), static_cast<I32>(key.size()), lval);
}

bool exists(HV *hv, const std::string &key) {
    return hv_exists(hv, key.data(), static_cast<I32>(key.size()));
}

// Rewinds the hash's single iterator first, so it must not be called in the middle of another
// iteration of the same hash. Keys are copied by length because they may contain zero bytes.
std::vector<std::string> iteration_order(HV *hv) {
    std::vector<std::string> keys;
    hv_iterinit(hv);
    while (HENT *entry = hv_iternext(hv)) {
        I32 len = 0;
        char *key = hv_iterkey(entry, &len);
        keys.emplace_back(key, static_cast<size_t>(len));
    }
    return keys;
}

// For "ab" the steps are 97, then 97 * 33 + 98 = 3299. Bytes from 0x80 up go in as negative
// numbers and the sum wraps: "\xff" gives -1, which is 4294967295 as a U32.
TEST(HashFunction, MultipliesBy33AndAddsSignedBytes) {
    // Expected values computed independently (h = h*33 + signed byte, mod 2^32).
    const struct {
        std::string key;
        U32 hash;
    } cases[] = {
        {"", 0u},
        {"a", 97u},
        {"ab", 3299u},
        {"\xff", 4294967295u},  // the byte 0xff counts as -1
        {"\x80" "abc", 4290476326u},
        {"hello world", 1239941340u},
        {std::string("\0", 1), 0u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hv_hash_key(c.key.data(), static_cast<I32>(c.key.size())), c.hash) << c.key;

    // The one-byte key 0xff lands in the last of 8 buckets, with its hash kept.
    HV *hv = newHV();
    store(hv, "\xff", new_sv(0));
    // A bucket index is the hash masked with max, here 4294967295 & 7 = 7.
    HENT *entry = SvHV(hv)->array[7];
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->hash, 4294967295u);
    EXPECT_EQ(entry->klen, 1);
    sv_free(hv);
}

// "aa" is 97 * 33 + 97 and "b@" is 98 * 33 + 64, both 3298, so only comparing the key bytes tells
// them apart. The empty key and the single zero byte both hash to 0 and differ by length alone.
TEST(HashLookup, CollidingKeysStayApart) {
    // "aa" and "b@" share a hash; "" and "\0" share one but not a length.
    const std::string keys[] = {"aa", "b@", "", std::string("\0", 1), std::string("a\0b", 3)};
    // The rest of the test depends on this collision, so it stops here if the hash function no
    // longer gives one.
    ASSERT_EQ(hv_hash_key("aa", 2), hv_hash_key("b@", 2));
    HV *hv = newHV();
    std::vector<SV *> values;
    for (const std::string &key : keys) {
        // The hash owns these values. The vector only remembers their addresses for comparison and
        // frees nothing.
        values.push_back(new_sv(0));
        store(hv, key, values.back());
    }
    EXPECT_EQ(SvHV(hv)->keys, 5);
    for (size_t i = 0; i < values.size(); ++i) {
        SV **slot = fetch(hv, keys[i]);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(*slot, values[i]) << i;
        EXPECT_TRUE(exists(hv, keys[i]));
    }
    // "a" is what "a\0b" would look like if cut at its zero byte, so finding it would mean that
    // lengths are being ignored.
    EXPECT_EQ(fetch(hv, "a"), nullptr);
    EXPECT_FALSE(exists(hv, "a"));
    EXPECT_EQ(fetch(hv, std::string("a\0c", 3)), nullptr);
    sv_free(hv);
}

TEST(HashLookup, MissingKeysAndNullHashes) {
    HV *hv = newHV();
    EXPECT_EQ(fetch(hv, "k"), nullptr);
    EXPECT_EQ(SvHV(hv)->array, nullptr);  // a plain lookup allocates nothing
    EXPECT_FALSE(exists(hv, "k"));
    EXPECT_EQ(hv_delete(hv, "k", 1, 0), nullptr);

    // The first fetch that may create is also what allocates the initial 8 buckets.
    SV **created = fetch(hv, "k", true);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(SvOK(*created));
    EXPECT_NE(SvHV(hv)->array, nullptr);
    EXPECT_EQ(SvHV(hv)->max, 7u);
    EXPECT_EQ(SvHV(hv)->keys, 1);
    // A second creating fetch finds the entry already there: same slot, no new key.
    EXPECT_EQ(fetch(hv, "k", true), created);

    // Fetch, store, exists and delete accept a null hash and report nothing found, but stepping an
    // iterator over one is a fatal error.
    EXPECT_EQ(hv_fetch(nullptr, "k", 1, 1), nullptr);
    EXPECT_EQ(hv_store(nullptr, "k", 1, &sv_yes, 0), nullptr);
    EXPECT_FALSE(hv_exists(nullptr, "k", 1));
    EXPECT_EQ(hv_delete(nullptr, "k", 1, 0), nullptr);
    // rfind with position 0 can match only at the start, so this checks the message's prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(fatal_message([] { hv_iternext(nullptr); }).rfind("Bad associative array", 0), 0u);
    sv_free(hv);
}

TEST(HashStore, ReplacingAValueDropsTheOldOne) {
    HV *hv = newHV();
    SV *first = watched_value();
    SV *second = watched_value();
    SV **slot = store(hv, "k", first);
    // The entry is reused and only its value pointer changes, so both stores return the same slot
    // and the key count stays 1.
    EXPECT_EQ(store(hv, "k", second), slot);
    EXPECT_EQ(SvREFCNT(first), 1u);
    EXPECT_EQ(SvHV(hv)->keys, 1);
    sv_free(hv);
    EXPECT_EQ(SvREFCNT(second), 1u);
    sv_free(first);
    sv_free(second);
}

// A split needs two things at once: the new key went into an empty bucket, and the number of keys
// now exceeds max. A key that joins an existing chain leaves the size alone, however many keys
// there are.
TEST(HashSplit, DoublesOnlyWhenANewKeyOpensABucket) {
    // One-byte keys hash to their byte: "a".."g" fill buckets 1..7.
    struct Case {
        const char *eighth_key;
        STRLEN max_after_eighth;
        const char *ninth_key;
        STRLEN max_after_ninth;
    };
    // With 8 buckets "h" (104) and "x" (120) mask to 0, "i" (105) to 1 and "j" (106) to 2. In the
    // first row the table has 16 buckets by the time "x" arrives, and 9 keys are not more than 15.
    const Case cases[] = {
        {"h", 15, "x", 15},  // "h" opens bucket 0: 8 keys > 7 splits at once
        {"i", 7, "h", 15},   // "i" joins bucket 1; the split waits for "h"
        {"i", 7, "j", 7},    // neither opens a bucket
    };
    for (const Case &c : cases) {
        HV *hv = newHV();
        for (char k = 'a'; k <= 'g'; ++k) store(hv, std::string(1, k), new_sv(0));
        // fill counts the buckets in use, not the keys; the two agree here because each key has a
        // bucket to itself.
        EXPECT_EQ(SvHV(hv)->fill, 7u);
        store(hv, c.eighth_key, new_sv(0));
        EXPECT_EQ(SvHV(hv)->max, c.max_after_eighth) << c.eighth_key;
        store(hv, c.ninth_key, new_sv(0));
        EXPECT_EQ(SvHV(hv)->max, c.max_after_ninth) << c.ninth_key;
        EXPECT_EQ(SvHV(hv)->keys, 9);
        for (char k = 'a'; k <= 'g'; ++k) EXPECT_TRUE(exists(hv, std::string(1, k)));
        EXPECT_TRUE(exists(hv, c.eighth_key));
        EXPECT_TRUE(exists(hv, c.ninth_key));
        sv_free(hv);
    }
}

// New entries go to the head of their chain and splits move entries between chains, so the order
// depends on the insertion order and on when each split happens. Changing any of these rules
// changes the expected list.
TEST(HashSplit, IterationFollowsBucketsAndChains) {
    // The order a model of the bucket rules gives for these 40 keys stored in
    // order: three splits, with entries moved to the upper half pushed at
    // the head of their new chain.
    const std::vector<std::string> expected = {
        "key7",  "key8",  "key9",  "key20", "key21", "key22", "key23", "key24", "key25", "key26",
        "key27", "key28", "key29", "key10", "key11", "key12", "key30", "key13", "key31", "key14",
        "key32", "key15", "key33", "key16", "key34", "key17", "key35", "key18", "key36", "key19",
        "key37", "key38", "key39", "key0",  "key1",  "key2",  "key3",  "key4",  "key5",  "key6"};
    HV *hv = newHV();
    for (int i = 0; i < 40; ++i) store(hv, "key" + std::to_string(i), newSViv(i));
    // Three doublings take the table from 8 to 64 buckets, so the mask is 63.
    EXPECT_EQ(SvHV(hv)->max, 63u);
    EXPECT_EQ(SvHV(hv)->keys, 40);
    // hv_iterinit returns the number of buckets in use, not of keys: the 40 keys occupy 32
    // buckets.
    EXPECT_EQ(hv_iterinit(hv), 32);
    EXPECT_EQ(iteration_order(hv), expected);
    // A finished iteration starts again from the first bucket.
    EXPECT_EQ(iteration_order(hv), expected);
    sv_free(hv);
}

TEST(HashSplit, EveryKeyStaysReachableThroughManySplits) {
    HV *hv = newHV();
    const int n = 5000;
    for (int i = 0; i < n; ++i) store(hv, std::to_string(i * 7919), newSViv(i));
    const xpvhv *body = SvHV(hv);
    EXPECT_EQ(body->keys, n);
    // Masking reaches every bucket only if max is one less than a power of two; for example 63 &
    // 64 is 0.
    EXPECT_EQ(body->max & (body->max + 1), 0u);  // a power of two buckets
    STRLEN used = 0;
    for (STRLEN b = 0; b <= body->max; ++b) {
        if (body->array[b]) ++used;
        // Lookup searches only the chain at hash & max, so an entry left in any other bucket by a
        // split could no longer be found.
        for (HENT *e = body->array[b]; e; e = e->next) EXPECT_EQ(e->hash & body->max, b);
    }
    EXPECT_EQ(body->fill, used);
    for (int i = 0; i < n; ++i) {
        SV **slot = fetch(hv, std::to_string(i * 7919));
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(SvIVX(*slot), i);
    }
    const std::vector<std::string> order = iteration_order(hv);
    // The size shows that no key is skipped, and the set below shows that none is returned twice.
    EXPECT_EQ(order.size(), static_cast<size_t>(n));
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), static_cast<size_t>(n));
    sv_free(hv);
}

TEST(HashSplit, LargeOldBucketArrayBecomesTheSpareChunk) {
    HV *hv = newHV();
    // The spare chunk is global state shared with other tests, so it is put aside here and
    // restored at the end. Starting from null shows that the chunk found later came from this
    // hash.
    void *kept_chunk = spare_chunk;
    size_t kept_size = spare_chunk_size;
    spare_chunk = nullptr;
    int n = 0;
    HENT **buckets64 = nullptr;
    while (SvHV(hv)->max < 127) {
        // Noted on each pass while there are 64 buckets, so it still holds the old array's address
        // after the split to 128 replaces it.
        if (SvHV(hv)->max == 63) buckets64 = SvHV(hv)->array;
        store(hv, "k" + std::to_string(n++), new_sv(0));
    }
    ASSERT_NE(buckets64, nullptr);
    EXPECT_EQ(spare_chunk, static_cast<void *>(buckets64));
    EXPECT_EQ(spare_chunk_size, 64 * sizeof(HENT *));
    sv_free(hv);
    // The old bucket array now belongs to the spare chunk and not to the hash, so freeing the hash
    // does not release it. It has to go before the saved pointer overwrites the only reference to
    // it.
    free_bytes(spare_chunk);
    spare_chunk = kept_chunk;
    spare_chunk_size = kept_size;
}

TEST(HashIteration, DeletingTheCurrentEntryIsSafe) {
    HV *hv = newHV();
    for (int i = 0; i < 20; ++i) store(hv, "k" + std::to_string(i), newSViv(i));
    // Taken before anything is deleted, as the order that the deleting loop must reproduce.
    const std::vector<std::string> all = iteration_order(hv);

    // Delete every entry as it is returned.
    std::vector<std::string> seen;
    hv_iterinit(hv);
    while (HENT *entry = hv_iternext(hv)) {
        I32 len;
        char *key = hv_iterkey(entry, &len);
        seen.emplace_back(key, static_cast<size_t>(len));
        // HV_DISCARD asks for no copy of the value, hence the null result. The key passed in is
        // the one hv_iterkey gave for this entry, and it was copied into seen beforehand.
        EXPECT_EQ(hv_delete(hv, key, len, HV_DISCARD), nullptr);
        // A length of -1 marks an entry that is deleted but still held by the iterator, which
        // needs it to find the next one.
        EXPECT_EQ(entry->klen, -1);  // kept until the iterator moves on
    }
    EXPECT_EQ(seen, all);
    EXPECT_EQ(SvHV(hv)->keys, 0);
    EXPECT_EQ(SvHV(hv)->fill, 0u);
    sv_free(hv);
}

TEST(HashIteration, DeletingTheSuccessorOfADeletedCurrentEntry) {
    // Keys in one chain: "a" (97), "i" (105) and "q" (113) all use bucket 1.
    HV *hv = newHV();
    // Each store pushes at the head, so bucket 1 holds q, i, a in that order, and "b" is alone in
    // bucket 2.
    for (const char *k : {"a", "i", "q", "b"}) store(hv, k, new_sv(0));
    hv_iterinit(hv);
    HENT *first = hv_iternext(hv);
    ASSERT_EQ(std::string(first->key), "q");
    // "q" is the iterator's current entry, so it stays pending instead of being freed.
    hv_delete(hv, "q", 1, HV_DISCARD);
    hv_delete(hv, "i", 1, HV_DISCARD);  // the deleted entry's old successor
    std::vector<std::string> rest;
    while (HENT *entry = hv_iternext(hv)) rest.emplace_back(entry->key);
    // The iterator has to pass over "i", which followed "q" when "q" was deleted, and go on to "a"
    // without losing the rest of the chain.
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "b"}));
    sv_free(hv);
}

TEST(HashIteration, IterinitFreesAPendingEntry) {
    HV *hv = newHV();
    SV *val = watched_value();
    store(hv, "k", val);
    hv_iterinit(hv);
    ASSERT_NE(hv_iternext(hv), nullptr);
    hv_delete(hv, "k", 1, HV_DISCARD);
    EXPECT_EQ(SvREFCNT(val), 2u);  // the pending entry still holds it
    // Rewinding releases the deleted entry that the iterator was holding, and with it the hash's
    // count on the value. The 0 says that no bucket is in use.
    EXPECT_EQ(hv_iterinit(hv), 0);
    EXPECT_EQ(SvREFCNT(val), 1u);
    EXPECT_EQ(hv_iternext(hv), nullptr);
    sv_free(hv);
    sv_free(val);
}

TEST(HashIteration, PairsAndBucketUsage) {
    HV *hv = newHV();
    // An empty hash gives the integer 0; otherwise the result is a string of used buckets over all
    // buckets.
    EXPECT_EQ(SvIVX(hv_scalar(hv)), 0);
    EXPECT_TRUE(SvIOK(hv_scalar(hv)));
    // "a" and "i" share bucket 1, "b" uses bucket 2, "k" bucket 3.
    for (const char *k : {"a", "i", "b", "k"}) store(hv, k, newSViv(k[0]));
    EXPECT_EQ(hv_iterinit(hv), 3);
    SV *usage = hv_scalar(hv);
    ASSERT_TRUE(SvPOK(usage));
    EXPECT_EQ(std::string(SvPVX(usage), SvCUR(usage)), "3/8");

    std::set<std::string> keys;
    char *key;
    I32 len;
    hv_iterinit(hv);
    // Each value is its key's first byte, so a value paired with the wrong key would show up here.
    while (SV *val = hv_iternext_pair(hv, &key, &len)) {
        EXPECT_EQ(SvIVX(val), key[0]);
        keys.emplace(key, static_cast<size_t>(len));
    }
    EXPECT_EQ(keys, (std::set<std::string>{"a", "b", "i", "k"}));
    sv_free(hv);
}

TEST(HashDelete, ReturnsACopyThatOutlivesTheEntry) {
    HV *hv = newHV();
    SV *val = newSViv(42);
    // The extra count goes to the hash, so the original can still be checked after the delete.
    store(hv, "k", sv_refcnt_inc(val));
    SV *copy = hv_delete(hv, "k", 1, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, val);
    // The copy is a temporary, so the test does not free it.
    EXPECT_TRUE(SvTEMP(copy));
    EXPECT_EQ(SvREFCNT(val), 1u);  // the entry's count is gone
    // This drops the last count on the original, so the reads below work only if the copy has its
    // own contents.
    sv_free(val);
    EXPECT_TRUE(SvIOK(copy));
    EXPECT_EQ(SvIVX(copy), 42);
    EXPECT_FALSE(exists(hv, "k"));
    EXPECT_EQ(SvHV(hv)->keys, 0);
    EXPECT_EQ(SvHV(hv)->fill, 0u);
    EXPECT_EQ(hv_delete(hv, "k", 1, 0), nullptr);
    sv_free(hv);
}

// Clearing empties the hash but keeps its size for reuse, while undef also drops the buckets and
// the name and goes back to a max of 7.
TEST(HashClear, ClearKeepsBucketsUndefFreesThem) {
    HV *hv = newHV();
    std::vector<SV *> values;
    for (int i = 0; i < 12; ++i) {
        values.push_back(watched_value());
        store(hv, "k" + std::to_string(i), values.back());
    }
    HENT **buckets = SvHV(hv)->array;
    const STRLEN max = SvHV(hv)->max;
    hv_clear(hv);
    EXPECT_EQ(SvHV(hv)->array, buckets);
    EXPECT_EQ(SvHV(hv)->max, max);
    EXPECT_EQ(SvHV(hv)->keys, 0);
    EXPECT_EQ(SvHV(hv)->fill, 0u);
    // The entries are gone, so a bucket that still pointed at one would lead the next lookup into
    // freed memory.
    for (STRLEN i = 0; i <= max; ++i) EXPECT_EQ(buckets[i], nullptr);
    for (SV *sv : values) EXPECT_EQ(SvREFCNT(sv), 1u);
    EXPECT_TRUE(iteration_order(hv).empty());

    // The added count is for the hash; hv_undef must give it back, which the check for a count of
    // 1 confirms.
    store(hv, "again", sv_refcnt_inc(values[0]));
    SvHV(hv)->name = dup_string_n("Some::Package", 13);
    hv_undef(hv);
    EXPECT_EQ(SvHV(hv)->array, nullptr);
    EXPECT_EQ(SvHV(hv)->name, nullptr);
    EXPECT_EQ(SvHV(hv)->max, 7u);
    EXPECT_EQ(SvHV(hv)->keys, 0);
    EXPECT_EQ(SvREFCNT(values[0]), 1u);
    // Usable again afterwards.
    store(hv, "k", new_sv(0));
    EXPECT_TRUE(exists(hv, "k"));
    sv_free(hv);
    for (SV *sv : values) sv_free(sv);
}

// Elements of a hash with element-owning magic (as %ENV has) get the
// element form of it, keyed by their key; deleting runs their clear
// callbacks first.
class HashElementMagic : public ::testing::Test {
protected:
    // Static because the callback is a plain function with no access to the fixture; SetUp empties
    // it so that tests do not see each other's keys.
    static std::vector<std::string> cleared;
    // The element's magic carries the key in ptr and len, which is how the callback knows which
    // element is being cleared.
    static int record_clear(SV *, MG *mg) {
        cleared.emplace_back(mg->ptr, static_cast<size_t>(mg->len));
        return 0;
    }
    void SetUp() override {
        vtbl_envelem.clear = record_clear;
        cleared.clear();
    }
    // As members these are constructed before SetUp changes vtbl_envelem and destroyed after the
    // test has finished.
    scoped_vtable env_{vtbl_env}, env_element_{vtbl_envelem};
};
std::vector<std::string> HashElementMagic::cleared;

TEST_F(HashElementMagic, ElementsCarryTheirKeyAndClearOnDelete) {
    HV *hv = newHV();
    sv_magic(hv, nullptr, 'E', nullptr, 0);
    // Without buckets such a hash takes no stores: the value only gains
    // its element magic and stays the caller's.
    SV *early = new_sv(0);
    // The null result means the hash did not take the value, so the test frees it itself.
    EXPECT_EQ(store(hv, "EARLY", early), nullptr);
    EXPECT_NE(mg_find(early, 'e'), nullptr);
    sv_free(early);

    // A creating fetch does allocate the buckets, which is why the store of "PATH" further down
    // succeeds.
    SV **created = fetch(hv, "HOME", true);
    ASSERT_NE(created, nullptr);
    MG *element = mg_find(*created, 'e');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(std::string(element->ptr, static_cast<size_t>(element->len)), "HOME");
    SV *val = new_sv(0);
    store(hv, "PATH", val);
    EXPECT_NE(mg_find(val, 'e'), nullptr);

    EXPECT_EQ(hv_delete(hv, "PATH", 4, HV_DISCARD), nullptr);
    EXPECT_FALSE(exists(hv, "PATH"));
    // Deleting a missing key creates and clears its element, then removes it.
    EXPECT_NE(hv_delete(hv, "GONE", 4, 0), nullptr);
    EXPECT_FALSE(exists(hv, "GONE"));
    // "HOME" is missing because it was never deleted; it is the one key still counted below.
    EXPECT_EQ(cleared, (std::vector<std::string>{"PATH", "GONE"}));
    EXPECT_EQ(SvHV(hv)->keys, 1);
    sv_free(hv);
}

// Unlike the element-owning 'E' hash above, a hash with 'A' magic accepts a store even before it
// has buckets, and the value still gets its element magic.
TEST(HashOverloadTable, StoresBeforeBucketsStillLand) {
    scoped_vtable table(vtbl_amagic), element(vtbl_amagicelem);
    HV *hv = newHV();
    sv_magic(hv, nullptr, 'A', nullptr, 0);
    SV *val = new_sv(0);
    ASSERT_NE(store(hv, "method", val), nullptr);
    EXPECT_NE(mg_find(val, 'a'), nullptr);
    EXPECT_TRUE(exists(hv, "method"));
    sv_free(hv);
}

class HashTie : public ::testing::Test {
protected:
    static std::vector<std::string> asked;
    // Answers yes only for "here", and only if the magic passed in is the one attached to the
    // element passed in. Every key asked for is recorded, whatever the answer.
    static bool answer_exists(SV *element, MG *mg) {
        asked.emplace_back(mg->ptr, static_cast<size_t>(mg->len));
        return mg_find(element, 'p') == mg && asked.back() == "here";
    }
    void SetUp() override {
        saved_hook_ = tied_hash_exists_hook;
        tied_hash_exists_hook = answer_exists;
        asked.clear();
        tie_object_ = new_sv(0);
        hv_ = newHV();
        sv_magic(hv_, tie_object_, 'P', nullptr, 0);
    }
    // The tie object is freed after the hash, whose magic refers to it.
    void TearDown() override {
        tied_hash_exists_hook = saved_hook_;
        sv_free(hv_);
        sv_free(tie_object_);
    }
    scoped_vtable tie_{vtbl_pack}, tied_element_{vtbl_packelem};
    bool (*saved_hook_)(SV *, MG *) = nullptr;
    SV *tie_object_ = nullptr;
    HV *hv_ = nullptr;
};
std::vector<std::string> HashTie::asked;

TEST_F(HashTie, ElementsGoThroughTheTie) {
    // Nothing was stored, yet a plain fetch succeeds: a tied hash returns a temporary whose 'p'
    // magic holds the tie object and the key.
    SV **slot = fetch(hv_, "k");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(SvTEMP(*slot));
    MG *element = mg_find(*slot, 'p');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->obj, tie_object_);
    EXPECT_EQ(std::string(element->ptr, static_cast<size_t>(element->len)), "k");

    SV *val = new_sv(0);
    // The value gains its element magic but never enters a bucket, so the result is null and the
    // value stays the test's to free.
    EXPECT_EQ(store(hv_, "k", val), nullptr);
    EXPECT_NE(mg_find(val, 'p'), nullptr);
    EXPECT_EQ(SvHV(hv_)->array, nullptr);
    sv_free(val);

    EXPECT_TRUE(exists(hv_, "here"));
    EXPECT_FALSE(exists(hv_, "there"));
    EXPECT_EQ(asked, (std::vector<std::string>{"here", "there"}));

    // Delete hands back the element, no longer tied to the key.
    SV *deleted = hv_delete(hv_, "k", 1, 0);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(mg_find(deleted, 'p'), nullptr);
}

// Iterating a tied hash asks the tie for each key: first with no previous
// key, then with the one it gave last, until it gives none.
class HashTieIteration : public HashTie {
protected:
    static std::vector<std::string> previous_keys;
    // The same scalar brings in the previous key and takes out the next one; returning false ends
    // the iteration. The sequence is undefined to "x", "x" to "y\0y", that to 7, and 7 to the end.
    static bool next_key(HV *, MG *, SV *key) {
        std::string previous = "(none)";
        // An undefined key marks the start of an iteration, which keeps it distinct from an empty
        // previous key.
        if (SvOK(key)) {
            STRLEN len;
            const char *pv = SvPV(key, &len);
            previous.assign(pv, len);
        }
        previous_keys.push_back(previous);
        if (previous == "(none)")
            sv_setpvn(key, "x", 1);
        else if (previous == "x")
            sv_setpvn(key, "y\0y", 3);
        else if (previous == std::string("y\0y", 3))
            sv_setiv(key, 7);  // a number is a key by its string
        else
            return false;
        return true;
    }
    // The base fixture comes first because it builds the tied hash; TearDown undoes the steps in
    // the opposite order.
    void SetUp() override {
        HashTie::SetUp();
        saved_next_ = tied_hash_next_key_hook;
        tied_hash_next_key_hook = next_key;
        previous_keys.clear();
    }
    void TearDown() override {
        tied_hash_next_key_hook = saved_next_;
        HashTie::TearDown();
    }
    bool (*saved_next_)(HV *, MG *, SV *) = nullptr;
};
std::vector<std::string> HashTieIteration::previous_keys;

TEST_F(HashTieIteration, KeysComeFromTheTie) {
    const std::vector<std::string> keys = iteration_order(hv_);
    EXPECT_EQ(keys, (std::vector<std::string>{"x", std::string("y\0y", 3), "7"}));
    // Three keys take four calls, since the last one has to report that there are no more.
    ASSERT_EQ(previous_keys.size(), 4u);
    EXPECT_EQ(previous_keys[0], "(none)");
    EXPECT_EQ(previous_keys[1], "x");
    EXPECT_EQ(previous_keys[3], "7");
    // Reaching the end also releases the entry that the iterator used to carry the tie's keys.
    EXPECT_EQ(SvHV(hv_)->iter_entry, nullptr);

    // Values fetch through the tie under the entry's key; restarting midway
    // lets go of the iterator's entry.
    hv_iterinit(hv_);
    HENT *entry = hv_iternext(hv_);
    ASSERT_NE(entry, nullptr);
    // The tie's hook supplies only keys, so the value is an element with 'p' magic that names the
    // entry's key.
    SV *val = hv_iterval(hv_, entry);
    MG *element = mg_find(val, 'p');
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(std::string(element->ptr, static_cast<size_t>(element->len)), "x");
    hv_iterinit(hv_);
    EXPECT_EQ(SvHV(hv_)->iter_entry, nullptr);
}

}  // namespace
