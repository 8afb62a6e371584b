// Arrays: slot storage, growth, element access and the list operations.
#include "values/av.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/diag.h"
#include "magic/mg.h"
#include "runtime/stack.h"

namespace {

// Holds the temporary handed out for an element of a tied array, so that
// av_fetch can return a slot pointer for it.
SV *tied_element_holder;

inline bool owns_elements(const AV *av) { return av->flags & AVf_OWNS; }
inline bool has_small_slots(const AV *av) { return av->flags & AVf_SMALL; }

inline bool is_tied(AV *av) { return SvRMAGICAL(av) && mg_find(av, 'P'); }

void fill_with_undef(SV **slots, IV count) {
    for (IV i = 0; i < count; ++i) slots[i] = &sv_undef;
}

// Smallest 16*2^k - 16 bytes (k >= 1) holding `slots` slot pointers: the
// spare capacity grows with the array.
size_t rounded_slot_bytes(IV slots) {
    const size_t needed = checked_size(static_cast<size_t>(slots), sizeof(SV *));
    size_t size = 32;
    while (size - 16 < needed) {
        if (size > SIZE_MAX / 2) out_of_memory();
        size <<= 1;
    }
    return size - 16;
}

// Where the argument stack's pointers stand while its array is resized.
struct stack_position {
    bool active = false;
    ptrdiff_t top = 0;
};

stack_position note_stack(AV *av) {
    stack_position pos;
    if (av == active_stack) {
        pos.active = true;
        pos.top = stack_sp - stack_base;
    }
    return pos;
}

// Re-points the argument stack at the array's (moved) slots.
void follow_stack(AV *av, const stack_position &pos) {
    if (!pos.active) return;
    xpvav *body = SvAV(av);
    stack_base = body->array;
    stack_sp = body->array + pos.top;
    stack_limit = body->array + body->max;
}

// Moves the live slots of a shifted array back to the start of its
// allocation, turning the idle front space into spare room at the top.
void undo_shift_by_moving(AV *av) {
    xpvav *body = SvAV(av);
    SV **start = av_slot_start(av);
    const IV shift = body->array - start;
    std::memmove(start, body->array, static_cast<size_t>(body->fill + 1) * sizeof(SV *));
    body->max += shift;
    body->array = start;
    fill_with_undef(body->array + body->fill + 1, shift);
}

// Reallocates the storage to hold at least new_max + 1 slots, rounding the
// capacity up.  The shift must already be undone.
void resize_storage(AV *av, IV new_max) {
    xpvav *body = SvAV(av);
    const size_t bytes = rounded_slot_bytes(new_max + 1);
    const IV old_max = body->max;
    const size_t old_bytes = static_cast<size_t>(old_max + 1) * sizeof(SV *);
    if (has_small_slots(av)) {
        SV **grown = static_cast<SV **>(alloc_bytes(bytes));
        std::memcpy(grown, body->inline_slots, old_bytes);
        av->flags &= ~AVf_SMALL;
        body->alloc = grown;
    } else {
        body->alloc = static_cast<SV **>(grow_recycling(body->alloc, old_bytes, bytes, old_max > 64));
    }
    body->array = body->alloc;
    body->max = static_cast<IV>(bytes / sizeof(SV *)) - 1;
    fill_with_undef(body->array + old_max + 1, body->max - old_max);
}

void allocate_first_storage(xpvav *body, IV key) {
    const IV new_max = std::max<IV>(key, 4);
    body->alloc = alloc_array<SV *>(static_cast<size_t>(new_max + 1));
    body->array = body->alloc;
    body->max = new_max;
    fill_with_undef(body->array, new_max + 1);
}

// A value for an element created by an lvalue fetch: an array that owns (or
// will own) its elements gets an ordinary value; a plain list such as the
// argument stack gets a temporary, which lives as long as the list's values.
SV *new_element_value(const AV *av) {
    return (av->flags & AVf_OWNERSHIP) ? new_sv(0) : sv_newmortal();
}

// Resolves a negative index against the end; -1 when it lies before the front.
inline IV resolve_index(const xpvav *body, I32 key) {
    IV index = key;
    if (index < 0) {
        index += body->fill + 1;
        if (index < 0) return -1;
    }
    return index;
}

// An element of an array with set-magic (such as @ISA) carries the
// lower-case form of the array's first magic type, pointing back at the array.
void give_element_magic(AV *av, SV *val, IV index) {
    const int type = std::tolower(static_cast<unsigned char>(SvMAGIC(av)->type));
    sv_magic(val, av, type, nullptr, static_cast<I32>(index));
}

inline void run_set_magic(AV *av) {
    if (SvSMAGICAL(av)) mg_set(av);
}

}  // namespace

void *grow_recycling(void *block, size_t old_bytes, size_t new_bytes, bool recyclable) {
    if (!block) return alloc_bytes(new_bytes);
    if (!recyclable || spare_chunk) return realloc_bytes(block, new_bytes);
    void *grown = alloc_bytes(new_bytes);
    std::memcpy(grown, block, std::min(old_bytes, new_bytes));
    spare_chunk = block;
    spare_chunk_size = old_bytes;
    return grown;
}

AV *newAV() {
    AV *av = new_array_value();
    av->flags |= AVf_OWNS;
    return av;
}

AV *av_with_room(I32 count) {
    AV *av = newAV();
    if (count <= 0) return av;
    xpvav *body = SvAV(av);
    if (count <= small_slot_count) {
        body->array = body->inline_slots;
        av->flags |= AVf_SMALL;
        count = small_slot_count;
    } else {
        body->alloc = body->array = alloc_array<SV *>(static_cast<size_t>(count));
    }
    body->max = count - 1;
    fill_with_undef(body->array, count);
    return av;
}

AV *av_from_list(I32 n, SV **values) {
    AV *av = newAV();
    if (n <= 0) return av;
    xpvav *body = SvAV(av);
    body->alloc = alloc_array<SV *>(static_cast<size_t>(n) + 1);
    body->array = body->alloc;
    fill_with_undef(body->array, n + 1);
    body->max = n - 1;
    for (I32 i = 0; i < n; ++i) {
        // Counted in before the copy, which may run get-magic and fail.
        SV *sv = new_sv(0);
        body->array[i] = sv;
        body->fill = i;
        sv_setsv(sv, values[i]);
    }
    return av;
}

AV *av_borrow_list(I32 n, SV **values) {
    AV *av = newAV();
    xpvav *body = SvAV(av);
    av_set_ownership(av, AVf_CAN_OWN);
    if (n <= 0) return av;
    body->alloc = alloc_array<SV *>(static_cast<size_t>(n) + 1);
    body->array = body->alloc;
    for (I32 i = 0; i < n; ++i) {
        SV *sv = values[i] ? values[i] : &sv_undef;
        sv->flags &= ~SVf_MORTAL;
        body->array[i] = sv;
    }
    body->array[n] = &sv_undef;
    body->fill = body->max = n - 1;
    return av;
}

void av_make_owning(AV *av) {
    xpvav *body = SvAV(av);
    if (owns_elements(av)) return;
    SV **start = av_slot_start(av);
    if (start) fill_with_undef(start, body->array - start);  // elements shifted off
    fill_with_undef(body->array + body->fill + 1, body->max - body->fill);
    for (IV i = 0; i <= body->fill; ++i) {
        if (body->array[i] != &sv_undef) sv_refcnt_inc(body->array[i]);
    }
    av->flags |= AVf_OWNS;
}

// The new highest index for growing to `key` with `headroom` more slots,
// in full width and capped where 32-bit indices and counts still reach.
static IV grown_max(I32 key, IV headroom) {
    constexpr IV limit = INT32_MAX - 1;  // so that the slot count fits too
    if (key > limit) out_of_memory();
    return std::min<IV>(IV{key} + headroom, limit);
}

void av_extend(AV *av, I32 key) {
    xpvav *body = SvAV(av);
    if (key <= body->max) return;
    const stack_position pos = note_stack(av);
    if (!body->array) {
        allocate_first_storage(body, grown_max(key, 0));
    } else if (body->array != av_slot_start(av)) {
        undo_shift_by_moving(av);
        if (key > body->max - 10) resize_storage(av, grown_max(key, body->max));
    } else {
        resize_storage(av, grown_max(key, body->max / 5));
    }
    follow_stack(av, pos);
}

SV **av_fetch(AV *av, I32 key, I32 lval) {
    if (!av) return nullptr;
    if (is_tied(av)) {
        SV *element = sv_newmortal();
        mg_copy(av, element, nullptr, key);
        tied_element_holder = element;
        return &tied_element_holder;
    }
    xpvav *body = SvAV(av);
    const IV index = resolve_index(body, key);
    if (index < 0) return nullptr;
    if (index <= body->fill && body->array[index] != &sv_undef) return &body->array[index];
    if (!lval) return nullptr;
    return av_store(av, static_cast<I32>(index), new_element_value(av));
}

SV **av_store(AV *av, I32 key, SV *val) {
    if (!av) return nullptr;
    if (!val) val = &sv_undef;
    if (is_tied(av)) {
        if (val != &sv_undef) mg_copy(av, val, nullptr, key);
        return nullptr;
    }
    xpvav *body = SvAV(av);
    const IV index = resolve_index(body, key);
    if (index < 0) return nullptr;
    if (index > body->max) av_extend(av, static_cast<I32>(index));
    // A borrowing list must own before it takes over the caller's count.
    if ((av->flags & AVf_OWNERSHIP) == AVf_CAN_OWN) av_make_owning(av);

    SV *replaced = &sv_undef;
    if (index > body->fill) {
        if (!owns_elements(av)) {
            fill_with_undef(body->array + body->fill + 1, index - body->fill - 1);
            if (av == active_stack && index > stack_sp - stack_base) stack_sp = stack_base + index;
        }
        body->fill = index;
    } else if (owns_elements(av)) {
        replaced = body->array[index];
    }
    body->array[index] = val;

    if (SvSMAGICAL(av)) {
        if (val != &sv_undef) give_element_magic(av, val, index);
        mg_set(av);
    }
    // Dropped last: a destructor it runs sees the array already updated.
    // (Storing past the end, as a push does, replaces nothing.)
    if (replaced != &sv_undef) sv_free(replaced);
    return &body->array[index];
}

SV **av_push(AV *av, SV *val) {
    if (!av) return nullptr;
    return av_store(av, static_cast<I32>(SvAV(av)->fill + 1), val);
}

SV *av_pop(AV *av) {
    if (!av) return &sv_undef;
    xpvav *body = SvAV(av);
    if (body->fill < 0) return &sv_undef;
    SV *sv = body->array[body->fill];
    body->array[body->fill--] = &sv_undef;
    run_set_magic(av);
    return sv;
}

SV *av_shift(AV *av) {
    if (!av || SvAV(av)->fill < 0) return &sv_undef;
    SV *sv = shift_first_element(av);
    run_set_magic(av);
    return sv;
}

void av_unshift(AV *av, I32 n) {
    if (!av || n < 1) return;
    xpvav *body = SvAV(av);
    if (!owns_elements(av)) {
        if (!(av->flags & AVf_CAN_OWN)) croak("Can't unshift");
        av_make_owning(av);
    }
    IV needed = n;
    const IV reused = body->array ? std::min<IV>(body->array - av_slot_start(av), needed) : 0;
    if (reused > 0) {
        body->array -= reused;
        body->max += reused;
        body->fill += reused;
        fill_with_undef(body->array, reused);
        needed -= reused;
    }
    if (needed > 0) {
        const IV last = body->fill;
        av_extend(av, static_cast<I32>(last + needed));
        body->fill += needed;
        std::memmove(body->array + needed, body->array, static_cast<size_t>(last + 1) * sizeof(SV *));
        fill_with_undef(body->array, needed);
    }
}

void av_clear(AV *av) {
    if (!av) return;
    xpvav *body = SvAV(av);
    if (body->max < 0) return;
    if (owns_elements(av)) {
        // Each slot is emptied before its value goes, so a destructor never
        // meets a freed element.
        while (body->fill >= 0) {
            SV *sv = body->array[body->fill];
            body->array[body->fill--] = &sv_undef;
            sv_free(sv);
        }
    }
    SV **start = av_slot_start(av);
    const IV shift = body->array - start;
    body->array = start;
    body->max += shift;
    body->fill = -1;
}

av_extras *av_give_extras(AV *av) {
    xpvav *body = SvAV(av);
    if (av->flags & AVf_EXTRAS) return body->extras;
    if (has_small_slots(av)) {
        const stack_position pos = note_stack(av);
        SV **slots = alloc_array<SV *>(small_slot_count);
        std::memcpy(slots, body->inline_slots, sizeof body->inline_slots);
        body->array = slots + (body->array - body->inline_slots);
        body->alloc = slots;
        av->flags &= ~AVf_SMALL;
        follow_stack(av, pos);
    }
    auto *extras = alloc_zeroed<av_extras>();
    body->extras = extras;
    av->flags |= AVf_EXTRAS;
    return extras;
}

void av_free_extras(AV *av) {
    if (!(av->flags & AVf_EXTRAS)) return;
    free_bytes(SvAV(av)->extras);
    SvAV(av)->extras = nullptr;
    av->flags &= ~AVf_EXTRAS;
}

SV *av_length_value(AV *av) {
    if (av->flags & AVf_EXTRAS)
        if (SV *length = SvAV(av)->extras->length_value) return length;
    SV *length = new_sv(0);
    sv_magic(length, av, '#', nullptr, 0);
    av_give_extras(av)->length_value = length;
    return length;
}

void av_release(AV *av) {
    if (av->flags & AVf_EXTRAS)
        if (SV *length = SvAV(av)->extras->length_value)
            if (MG *mg = mg_find(length, '#')) mg->obj = nullptr;
    av_undef(av);
}

void av_undef(AV *av) {
    if (!av) return;
    xpvav *body = SvAV(av);
    // Detach everything first: destructors run by the element frees see an
    // empty array, and may even release the array itself.
    SV **slots = body->array;
    const bool small = has_small_slots(av);
    SV **allocation = small ? nullptr : body->alloc;
    IV last = body->fill;
    // Slots kept in the body go with it if a destructor frees the array.
    SV *small_copy[small_slot_count];
    if (small) slots = static_cast<SV **>(std::memcpy(small_copy, slots, sizeof small_copy));
    const bool owning = owns_elements(av);
    SV *length_value = nullptr;
    if (av->flags & AVf_EXTRAS) std::swap(length_value, body->extras->length_value);
    body->array = body->alloc = nullptr;
    av->flags &= ~AVf_SMALL;
    body->fill = body->max = -1;
    if (owning) {
        while (last >= 0) sv_free(slots[last--]);
    }
    if (!small && allocation) free_bytes(allocation);
    sv_free(length_value);
}

I32 av_len(AV *av) { return static_cast<I32>(SvAV(av)->fill); }

void av_fill(AV *av, I32 n) {
    if (!av) croak("panic: null array");
    const IV target = n < -1 ? -1 : n;
    xpvav *body = SvAV(av);
    if (target > body->max) {
        av_store(av, static_cast<I32>(target), &sv_undef);
        return;
    }
    if (owns_elements(av)) {
        while (body->fill > target) {
            SV *sv = body->array[body->fill];
            body->array[body->fill--] = &sv_undef;
            sv_free(sv);
        }
    } else if (target > body->fill) {
        fill_with_undef(body->array + body->fill + 1, target - body->fill);
    }
    body->fill = target;
    run_set_magic(av);
}
