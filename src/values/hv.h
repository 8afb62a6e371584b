// Hashes: byte-string keys mapped to value heads through chained buckets.
//
// The bucket count is a power of two and doubles as the hash fills; a key's
// bucket is its hash AND max.  Iteration walks the buckets in order and each
// chain from its head.  Deleting the entry the iterator stands on only marks
// it (klen -1); it is freed when the iterator moves on, so deleting while
// iterating is safe.  Package symbol tables are hashes whose `name` is the
// package name.
#pragma once

#include "base/link.h"
#include "values/sv.h"

struct HENT {
    HENT *next;  // next entry in the bucket chain
    char *key;   // the key bytes, NUL-terminated, in the entry's own block
    SV *val;     // the value; the hash holds one count on it
    U32 hash;    // hash of the key
    I32 klen;    // key length; -1 once deleted while being iterated
};

// The hash of a key: h = h * 33 + c over its bytes, each taken as a signed
// byte, in 32-bit wrap-around arithmetic.
inline U32 hv_hash_key(const char *key, I32 klen) {
    U32 h = 0;
    for (I32 i = 0; i < klen; ++i)
        h = h * 33 + static_cast<U32>(static_cast<I32>(static_cast<signed char>(key[i])));
    return h;
}

enum : I32 {
    HV_DISCARD = 2,  // hv_delete: the caller does not want the value back
};

// An empty hash of 8 buckets; the bucket array comes on first need.
HV *newHV() VESK_LINK(newHV);
// The value slot of `key`, or null.  With `lval` a missing key is created
// holding a new undefined value.  For a tied hash the slot is a shared
// holder of a temporary that fetches through the tie; it stays valid until
// the next tied element is fetched.
SV **hv_fetch(HV *hv, const char *key, I32 klen, I32 lval) VESK_LINK(hv_fetch);
// Stores `val` (null means sv_undef) under `key` (a `hash` of 0: computed here) and returns its
// slot; the hash takes over the caller's count.  A null result means the
// hash did not take the value (null hash, or a tied hash whose element magic
// `val` now carries, so that setting it stores through the tie): the caller
// keeps its count.
SV **hv_store(HV *hv, const char *key, I32 klen, SV *val, U32 hash) VESK_LINK(hv_store);
bool hv_exists(HV *hv, const char *key, I32 klen) VESK_LINK(hv_exists);
// Removes `key`; returns a temporary copy of its value, or null when the key
// is absent or HV_DISCARD is given.
SV *hv_delete(HV *hv, const char *key, I32 klen, I32 flags) VESK_LINK(hv_delete);
// Removes every entry, keeping the bucket array.
void hv_clear(HV *hv) VESK_LINK(hv_clear);
// Removes every entry and frees the bucket array and the package name.
void hv_undef(HV *hv) VESK_LINK(hv_undef);

// Resets the iterator; returns the number of used buckets.
I32 hv_iterinit(HV *hv) VESK_LINK(hv_iterinit);
// The next entry, or null at the end (which also resets the iterator).
HENT *hv_iternext(HV *hv) VESK_LINK(hv_iternext);
char *hv_iterkey(HENT *entry, I32 *len) VESK_LINK(hv_iterkey);
// The entry's value; for a tied hash a temporary that fetches through the tie.
SV *hv_iterval(HV *hv, HENT *entry) VESK_LINK(hv_iterval);
// Advances and returns the value, with the key through *key and *len; null
// at the end.
SV *hv_iternext_pair(HV *hv, char **key, I32 *len) VESK_LINK(hv_iternext_pair);

// Attaches magic of `type` with the glob as its object.
void hv_magic(HV *hv, GV *gv, int type) VESK_LINK(hv_magic);
// The hash in scalar context, as a temporary: "used/total" buckets, or the
// integer 0 when no bucket is used.
SV *hv_scalar(HV *hv) VESK_LINK(hv_scalar);

// Tie calls made on behalf of hashes; set by the tie code.
// Advances a tied hash: `key` holds the previous key, or is undefined to
// start; returns true with the next key in `key`, false at the end.
extern bool (*tied_hash_next_key_hook)(HV *hv, MG *tie, SV *key) VESK_LINK(tied_hash_next_key_hook);
// Asks a tied hash whether the element (a value carrying the element magic
// `element_magic` for the key) exists.
extern bool (*tied_hash_exists_hook)(SV *element, MG *element_magic) VESK_LINK(tied_hash_exists_hook);
