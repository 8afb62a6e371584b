// Arrays: zero-based growable vectors of value heads.
//
// Empty slots hold sv_undef, never null.  An owning array (AVf_OWNS) holds one
// count on each element; a borrowing array merely lists values (argument
// lists) and is made owning the first time it must own.  The live slots may
// start above the allocation after shifts, so shift costs no moves and
// unshift reuses that front space.
#pragma once

#include "base/link.h"
#include "values/sv.h"

// An empty owning array without storage.
AV *newAV() VESK_LINK(newAV);
// A new empty array with storage for exactly `count` elements (a list
// constructor's: most are never grown).
AV *av_with_room(I32 count) VESK_LINK(av_with_room);
// Stores `val` at `index` of an array made by av_with_room and filled in
// order (owning, no magic, the slot within its room): what av_store would do
// there, without its checks.  The array takes over the caller's count.
inline void av_store_in_room(AV *av, I32 index, SV *val) {
    xpvav *body = SvAV(av);
    body->array[index] = val;
    body->fill = index;
}
// An owning array holding new copies of the n values.
AV *av_from_list(I32 n, SV **values) VESK_LINK(av_from_list);
// A borrowing array listing the n values themselves (they lose SVf_MORTAL);
// it may be made owning later.
AV *av_borrow_list(I32 n, SV **values) VESK_LINK(av_borrow_list);
// The array's ownership bits (AVf_OWNS, AVf_CAN_OWN) become `bits`.
inline void av_set_ownership(AV *av, U32 bits) { av->flags = (av->flags & ~AVf_OWNERSHIP) | bits; }
// Where the slot storage starts (the live slots may start above it after
// shifts); null when the array has none.
inline SV **av_slot_start(AV *av) {
    xpvav *body = SvAV(av);
    return (av->flags & AVf_SMALL) ? body->inline_slots : body->alloc;
}
// The array's extras, allocated on first need.  Slots kept in the body move
// out to an allocation first, so slot pointers taken before are stale (as
// after growing); the body itself stays where it is.
av_extras *av_give_extras(AV *av) VESK_LINK(av_give_extras);
// Frees the extras of an array being freed (its magic and class already gone).
void av_free_extras(AV *av) VESK_LINK(av_free_extras);
// Takes a count on every listed value and marks the array owning.
void av_make_owning(AV *av) VESK_LINK(av_make_owning);

// Makes index `key` fit without reallocation.
void av_extend(AV *av, I32 key) VESK_LINK(av_extend);
// The slot of element `key` (negative counts from the end), or null when
// there is none.  With `lval` a missing element is created.  For a tied
// array the slot is a shared holder of a temporary that fetches through the
// tie; it stays valid until the next tied element is fetched.
SV **av_fetch(AV *av, I32 key, I32 lval) VESK_LINK(av_fetch);
// Stores `val` (null means sv_undef) at `key` and returns its slot; the array
// takes over the caller's count.  A null result means the array did not
// take the value (tied array, index before the front, null array): the
// caller keeps its count.  For a tied array the value has been given the
// element magic, so setting it stores through the tie.
SV **av_store(AV *av, I32 key, SV *val) VESK_LINK(av_store);
// av_store at the end.
SV **av_push(AV *av, SV *val) VESK_LINK(av_push);
// Remove and return the last / first element; the caller receives the
// array's count.  sv_undef when the array is empty or null.
SV *av_pop(AV *av) VESK_LINK(av_pop);
SV *av_shift(AV *av) VESK_LINK(av_shift);
// Takes the first element off an array that has one, as av_shift does,
// without its set-magic step.  Idle front slots of an array that owns its
// elements hold sv_undef, so unshift can reuse them; an array that does not
// (a sub's @_) keeps the element there, where the debugger's copy of the
// arguments still finds it.
inline SV *shift_first_element(AV *av) {
    xpvav *body = SvAV(av);
    SV *sv = body->array[0];
    if (av->flags & AVf_OWNS) body->array[0] = &sv_undef;
    ++body->array;
    --body->max;
    --body->fill;
    return sv;
}
// Opens n slots holding sv_undef at the front.
void av_unshift(AV *av, I32 n) VESK_LINK(av_unshift);
// Removes every element, keeping the storage.
void av_clear(AV *av) VESK_LINK(av_clear);
// Removes every element and frees the storage.
void av_undef(AV *av) VESK_LINK(av_undef);
// The value standing for $#array, made on first use; the array owns it, its
// magic reads and sets the length.
SV *av_length_value(AV *av) VESK_LINK(av_length_value);
// av_undef for an array being freed: a length value that outlives it stops
// referring to it.
void av_release(AV *av) VESK_LINK(av_release);
// The highest index, -1 when empty.
I32 av_len(AV *av) VESK_LINK(av_len);
// Makes `n` the highest index (anything below -1 means -1).
void av_fill(AV *av, I32 n) VESK_LINK(av_fill);

// Storage shared with hashes: grows `block` from old_bytes to new_bytes,
// keeping its contents.  A block given up by the growth is kept as the spare
// chunk for the next value-head arena when `recyclable` and no spare chunk is
// held; otherwise it is freed.
void *grow_recycling(void *block, size_t old_bytes, size_t new_bytes, bool recyclable)
    VESK_LINK(grow_recycling);
