// Hashes: entries, buckets and their splitting, lookup, deletion and
// iteration.
#include "values/hv.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "magic/mg.h"
#include "values/av.h"

bool (*tied_hash_next_key_hook)(HV *hv, MG *tie, SV *key);
bool (*tied_hash_exists_hook)(SV *element, MG *element_magic);

namespace {

// ---------------------------------------------------------------- entries
// An entry and its key bytes are one block, the key right after the entry,
// so that a lookup reads the key from the memory it has just read the entry
// from, and storing a key costs one allocation.

inline char *inline_key(HENT *entry) { return reinterpret_cast<char *>(entry + 1); }

// An entry holding a copy of `key`.
HENT *new_entry(const char *key, I32 klen) {
    const size_t len = static_cast<size_t>(klen);
    auto *entry = static_cast<HENT *>(alloc_bytes(sizeof(HENT) + len + 1));
    entry->key = inline_key(entry);
    std::memcpy(entry->key, key, len);
    entry->key[len] = '\0';
    entry->klen = klen;
    return entry;
}

// Frees an entry with its count on the value.  Only the tied iterator's
// entry has a key buffer of its own (its block still holds an inline byte, so
// no other buffer can start where an inline key would).
void free_entry(HENT *entry) {
    if (!entry) return;
    SV *val = entry->val;
    if (entry->key != inline_key(entry)) free_bytes(entry->key);
    free_bytes(entry);
    sv_free(val);
}

void free_chain(HENT *entry) {
    while (entry) {
        HENT *next = entry->next;
        free_entry(entry);
        entry = next;
    }
}

// ---------------------------------------------------------------- buckets

inline STRLEN bucket_count(const xpvhv *body) { return body->max + 1; }

void allocate_buckets(xpvhv *body) {
    body->array = alloc_zeroed<HENT *>(bucket_count(body));
}

inline bool keys_match(const HENT *entry, const char *key, I32 klen, U32 hash) {
    return entry->hash == hash && entry->klen == klen && (klen == 0 || std::memcmp(entry->key, key, klen) == 0);
}

// The link pointing at the entry for `key`, or null.
HENT **find_link(xpvhv *body, const char *key, I32 klen, U32 hash) {
    for (HENT **link = &body->array[hash & body->max]; *link; link = &(*link)->next)
        if (keys_match(*link, key, klen, hash)) return link;
    return nullptr;
}

// Doubles the bucket count and moves each entry whose hash now selects the
// upper half to bucket i + old count, pushed at the head of its chain.
void split_buckets(xpvhv *body) {
    const STRLEN old_count = bucket_count(body);
    const size_t old_bytes = old_count * sizeof(HENT *);
    auto **buckets = static_cast<HENT **>(
        grow_recycling(body->array, old_bytes, 2 * old_bytes, old_count >= 64));
    std::memset(buckets + old_count, 0, old_bytes);
    body->array = buckets;
    body->max = 2 * old_count - 1;
    for (STRLEN i = 0; i < old_count; ++i) {
        if (!buckets[i]) continue;
        HENT **link = &buckets[i];
        while (HENT *entry = *link) {
            if ((entry->hash & body->max) == i) {
                link = &entry->next;
                continue;
            }
            *link = entry->next;
            HENT **upper = &buckets[i + old_count];
            if (!*upper) ++body->fill;
            entry->next = *upper;
            *upper = entry;
        }
        if (!buckets[i]) --body->fill;
    }
}

// Unlinks every entry into one chain and empties the buckets and counters,
// so that destructors run while the entries are freed see an empty hash.
HENT *detach_entries(xpvhv *body) {
    HENT *chain = nullptr;
    if (!body->array) return chain;
    for (STRLEN i = 0; i < bucket_count(body); ++i) {
        HENT *head = body->array[i];
        if (!head) continue;
        HENT *tail = head;
        while (tail->next) tail = tail->next;
        tail->next = chain;
        chain = head;
        body->array[i] = nullptr;
    }
    body->fill = 0;
    body->keys = 0;
    return chain;
}

// ---------------------------------------------------------------- ties

inline MG *tie_magic(HV *hv) { return SvRMAGICAL(hv) ? mg_find(hv, 'P') : nullptr; }

// Holds the temporary handed out for an element of a tied hash, so that
// hv_fetch can return a slot pointer for it.
SV *tied_element_holder;

SV *tied_element(HV *hv, const char *key, I32 klen) {
    SV *element = sv_newmortal();
    mg_copy(hv, element, key, klen);
    return element;
}

// A hash whose only magic is its overload table keeps storing normally
// before it has buckets; any other magic routes such stores elsewhere.
bool only_overload_magic(HV *hv) {
    MG *mg = SvMAGIC(hv);
    return mg && mg->type == 'A' && !mg->next;
}

// ---------------------------------------------------------------- iteration

// An entry the iterator owns alone: one deleted while current, or the entry
// a tied hash's iteration made (it has no value of its own).
inline bool is_orphan(const HENT *entry) { return entry->klen < 0 || !entry->val; }

// Resets the iterator and returns the entry it owned that no bucket holds,
// for the caller to free once the hash
// is consistent again.
HENT *reset_iterator(xpvhv *body) {
    HENT *orphan = body->iter_entry;
    if (orphan && !is_orphan(orphan)) orphan = nullptr;
    body->iter_bucket = -1;
    body->iter_entry = nullptr;
    return orphan;
}

// A deleted current entry still leads the iterator to its old successor;
// when that successor goes too, the iterator must skip it.
void unlink_from_iterator(xpvhv *body, HENT *entry) {
    HENT *current = body->iter_entry;
    if (current && current->klen < 0 && current->next == entry) current->next = entry->next;
}

HENT *next_ordinary_entry(xpvhv *body) {
    if (!body->array) allocate_buckets(body);
    HENT *previous = body->iter_entry;
    HENT *entry = previous ? previous->next : nullptr;
    while (!entry) {
        if (++body->iter_bucket > static_cast<I32>(body->max)) {
            body->iter_bucket = -1;
            break;
        }
        entry = body->array[body->iter_bucket];
    }
    body->iter_entry = entry;
    if (previous && is_orphan(previous)) free_entry(previous);
    return entry;
}

// The string of `sv` as a heap buffer of its own for an entry's key: the
// value's buffer is taken over when it owns a plain one.
char *take_key_buffer(SV *sv, STRLEN *len) {
    char *pv = sv_force_string(sv, len);
    if (pv != SvPVX(sv) || SvLEN(sv) == 0 || (sv->flags & SVf_OFFSET))
        return dup_string_n(pv, *len);
    SvPVX(sv) = nullptr;
    SvCUR(sv) = 0;
    SvLEN(sv) = 0;
    sv->flags &= ~SVf_OK_OFF_MASK;
    return pv;
}

// A tied hash iterates through the tie: its entry is the iterator's own,
// holding only the key the tie last gave.
HENT *next_tied_entry(HV *hv, MG *tie) {
    xpvhv *body = SvHV(hv);
    SV *key = sv_newmortal();
    // An iteration begun before the hash was tied stands on one of the
    // hash's own entries: the tie's iteration starts afresh instead.
    if (body->iter_entry && body->iter_entry->val) free_entry(reset_iterator(body));
    HENT *entry = body->iter_entry;
    if (!entry) {
        entry = new_entry("", 0);
        entry->next = nullptr;
        entry->key = nullptr;
        entry->val = nullptr;
        entry->hash = 0;
        body->iter_entry = entry;
    } else if (entry->key) {
        sv_adopt_buffer(key, entry->key, static_cast<STRLEN>(entry->klen));
        entry->key = nullptr;
    }
    if (tied_hash_next_key_hook && tied_hash_next_key_hook(hv, tie, key)) {
        STRLEN len = 0;
        entry->key = take_key_buffer(key, &len);
        entry->klen = static_cast<I32>(len);
        return entry;
    }
    body->iter_entry = nullptr;
    free_entry(entry);
    return nullptr;
}

}  // namespace

HV *newHV() {
    HV *hv = new_sv(0);
    sv_upgrade(hv, SVt_HASH);
    hv->flags &= ~SVf_OK_OFF_MASK;
    xpvhv *body = SvHV(hv);
    body->array = nullptr;
    body->fill = 0;
    body->max = 7;
    body->keys = 0;
    body->iter_bucket = -1;
    body->iter_entry = nullptr;
    body->name = nullptr;
    return hv;
}

SV **hv_fetch(HV *hv, const char *key, I32 klen, I32 lval) {
    if (!hv) return nullptr;
    if (tie_magic(hv)) {
        tied_element_holder = tied_element(hv, key, klen);
        return &tied_element_holder;
    }
    xpvhv *body = SvHV(hv);
    if (!body->array) {
        if (!lval) return nullptr;
        allocate_buckets(body);
    }
    const U32 hash = hv_hash_key(key, klen);
    if (HENT **link = find_link(body, key, klen, hash)) return &(*link)->val;
    if (!lval) return nullptr;
    return hv_store(hv, key, klen, new_sv(0), hash);
}

SV **hv_store(HV *hv, const char *key, I32 klen, SV *val, U32 hash) {
    if (!hv) return nullptr;
    if (!val) val = &sv_undef;
    xpvhv *body = SvHV(hv);
    if (SvMAGIC(hv)) {
        if (val != &sv_undef) mg_copy(hv, val, key, klen);
        if (!body->array && !only_overload_magic(hv)) return nullptr;
    }
    if (!body->array) allocate_buckets(body);
    if (hash == 0 && klen > 0) hash = hv_hash_key(key, klen);

    HENT **bucket = &body->array[hash & body->max];
    for (HENT *entry = *bucket; entry; entry = entry->next) {
        if (!keys_match(entry, key, klen, hash)) continue;
        SV *replaced = entry->val;
        entry->val = val;
        sv_free(replaced);
        return &entry->val;
    }

    HENT *entry = new_entry(key, klen);
    entry->hash = hash;
    entry->val = val;
    const bool was_empty = *bucket == nullptr;
    entry->next = *bucket;
    *bucket = entry;
    ++body->keys;
    if (was_empty) {
        ++body->fill;
        if (static_cast<STRLEN>(body->keys) > body->max) split_buckets(body);
    }
    return &entry->val;
}

bool hv_exists(HV *hv, const char *key, I32 klen) {
    if (!hv) return false;
    if (tie_magic(hv)) {
        SV *element = tied_element(hv, key, klen);
        return tied_hash_exists_hook && tied_hash_exists_hook(element, mg_find(element, 'p'));
    }
    xpvhv *body = SvHV(hv);
    if (!body->array) return false;
    return find_link(body, key, klen, hv_hash_key(key, klen)) != nullptr;
}

SV *hv_delete(HV *hv, const char *key, I32 klen, I32 flags) {
    if (!hv) return nullptr;
    if (SvRMAGICAL(hv)) {
        // The element's clear callbacks do the magical part of the delete
        // (a tie's DELETE, removing an environment variable).
        SV **slot = hv_fetch(hv, key, klen, 1);
        if (slot) {
            SV *element = *slot;
            mg_clear(element);
            if (mg_find(element, 'p')) {
                sv_unmagic(element, 'p');
                return element;
            }
        }
    }
    xpvhv *body = SvHV(hv);
    if (!body->array) return nullptr;
    const U32 hash = hv_hash_key(key, klen);
    HENT **link = find_link(body, key, klen, hash);
    if (!link) return nullptr;
    HENT *entry = *link;
    *link = entry->next;
    if (!body->array[hash & body->max]) --body->fill;
    --body->keys;
    SV *result = (flags & HV_DISCARD) ? nullptr : sv_temp_copy(entry->val);
    if (entry == body->iter_entry) {
        entry->klen = -1;  // freed when the iterator moves on
    } else {
        unlink_from_iterator(body, entry);
        free_entry(entry);
    }
    return result;
}

void hv_clear(HV *hv) {
    if (!hv) return;
    xpvhv *body = SvHV(hv);
    HENT *chain = detach_entries(body);
    HENT *orphan = reset_iterator(body);
    free_chain(chain);
    free_entry(orphan);
    if (SvRMAGICAL(hv)) mg_clear(hv);
}

void hv_undef(HV *hv) {
    if (!hv) return;
    xpvhv *body = SvHV(hv);
    // Destructors run by the frees may store into the hash again; what they
    // store goes too.
    do {
        HENT *chain = detach_entries(body);
        HENT *orphan = reset_iterator(body);
        free_chain(chain);
        free_entry(orphan);
    } while (body->keys > 0 || body->iter_entry);
    if (body->array) free_bytes(body->array);
    if (body->name) free_bytes(body->name);
    body->array = nullptr;
    body->name = nullptr;
    body->max = 7;
    body->fill = 0;
    body->keys = 0;
    if (SvRMAGICAL(hv)) mg_clear(hv);
}

I32 hv_iterinit(HV *hv) {
    if (!hv) return 0;
    xpvhv *body = SvHV(hv);
    HENT *orphan = reset_iterator(body);
    free_entry(orphan);
    return static_cast<I32>(body->fill);
}

HENT *hv_iternext(HV *hv) {
    if (!hv) croak("Bad associative array");
    if (MG *tie = tie_magic(hv)) return next_tied_entry(hv, tie);
    return next_ordinary_entry(SvHV(hv));
}

char *hv_iterkey(HENT *entry, I32 *len) {
    *len = entry->klen;
    return entry->key;
}

SV *hv_iterval(HV *hv, HENT *entry) {
    if (tie_magic(hv)) return tied_element(hv, entry->key, entry->klen);
    return entry->val;
}

SV *hv_iternext_pair(HV *hv, char **key, I32 *len) {
    HENT *entry = hv_iternext(hv);
    if (!entry) return nullptr;
    *key = hv_iterkey(entry, len);
    return hv_iterval(hv, entry);
}

void hv_magic(HV *hv, GV *gv, int type) { sv_magic(hv, gv, type, nullptr, 0); }

SV *hv_scalar(HV *hv) {
    const xpvhv *body = SvHV(hv);
    if (body->fill == 0) return sv_2mortal(newSViv(0));
    char usage[48];
    const int len = std::snprintf(usage, sizeof usage, "%lu/%lu", static_cast<unsigned long>(body->fill),
                                  static_cast<unsigned long>(bucket_count(body)));
    return sv_2mortal(newSVpv(usage, static_cast<STRLEN>(len)));
}
