// List and hash operators: slices, list slices, anonymous arrays and
// hashes, each/keys/values, delete/exists, push/pop/shift/unshift, splice
// and reverse.
#include <algorithm>
#include <cstring>

#include "magic/mg.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "values/av.h"
#include "values/hv.h"

namespace {

// The base belongs to the running statement, so it is read afresh for each operator; with no
// current statement it is 0.
inline IV index_base() { return cur_statement ? cur_statement->st_index_base : 0; }

// A program index adjusted by $[ (negative indices count from the end).
inline IV adjusted(IV i) { return i > 0 ? i - index_base() : i; }

// Outside list context only the last value of [first, stack_sp] remains.
void keep_last(SV **mark) {
    // The last value is read before the stack pointer moves. An empty list yields the undefined
    // value, so the caller is left with exactly one value above the mark.
    SV *last = stack_sp > mark ? *stack_sp : &sv_undef;
    stack_sp = mark + 1;
    *stack_sp = last;
}

// The result is a new value owned by the caller, who must store it or free it. A null slot gives a
// fresh undefined value; newSVsv handles whatever the plain-number shortcut declines by returning
// null.
SV *new_copy(SV *sv) {
    if (!sv) return new_sv(0);
    SV *copy = new_plain_number_copy(sv);
    return copy ? copy : newSVsv(sv);
}

// Hands out an element removed from an array.
SV *removed_element(AV *av, SV *sv) {
    // An empty slot, null or the shared undefined value, must not become a temporary. Otherwise an
    // owning array's count on the element passes to the temporaries, while an array that owns
    // nothing hands the element over as it is.
    if (!sv || sv == &sv_undef) return &sv_undef;
    return (av->flags & AVf_OWNS) ? sv_2mortal(sv) : sv;
}

void set_length_result(SV *target, AV *av) { set_integer_value(target, av_len(av) + 1); }

I32 count_entries(HV *hv) {
    // Without a tie record the stored key count is enough. A tied hash has to be walked, and the
    // walk goes on from wherever the iterator stands, so keys_or_values resets it first.
    if (!mg_find(hv, 'P')) return SvHV(hv)->keys;
    I32 count = 0;
    while (hv_iternext(hv)) ++count;
    return count;
}

}  // namespace

// ---------------------------------------------------------------- slices

namespace {

// Replaces the integer indices from `item` on by the existing elements they
// name in a plain array, while they do; returns the first item left for
// the general fetch.  Nothing here runs code, so the array cannot change
// under the loop.
SV **take_plain_elements(const xpvav *body, SV **item, SV **last, IV base) {
    SV *const *const elements = body->array;
    // The fill is widened before 1 is added; an empty array's fill of -1 gives a count of 0, which
    // no index passes.
    const UV count = static_cast<UV>(IV{body->fill} + 1);
    for (; item <= last; ++item) {
        SV *index_value = *item;
        // Only a value already holding an integer is taken, because reading any other kind could
        // convert it or run magic.
        if (!(index_value->flags & SVf_INT)) break;
        IV index = SvIVX(index_value);
        if (index > 0) index -= base;
        // One unsigned comparison rejects both ends: with 3 elements, index 3 fails and so does
        // -1, which turns into a huge number. Negative indices and empty slots are thus left to
        // the general fetch.
        if (static_cast<UV>(index) >= count || elements[index] == &sv_undef) break;
        *item = elements[index];
    }
    return item;
}

}  // namespace

// The array lies on top of its indices. Each index slot is overwritten by the element it names, so
// the results end up where the indices were and nothing needs to be pushed.
OP *pp_aslice() {
    SV **mark = pop_mark_slot();
    AV *av = pop_value();
    bool lvalue = op->o_flags & OPF_LVALUE;
    bool localize = op->o_private & OPP_LOCALIZE;
    if (SvTYPE(av) == SVt_ARRAY) {
        if (lvalue && localize) {
            // Growing once to the highest index keeps a later fetch from having to enlarge the
            // array after an element's slot address has been given to save_local_array_element.
            IV highest = -1;
            for (SV **item = mark + 1; item <= stack_sp; ++item) highest = std::max(highest, adjusted(SvIV(*item)));
            av_extend(av, clamp_index(highest));
        }
        // Magical arrays must go through av_fetch, and localized elements must each be saved, so
        // neither may use the shortcut. An assignable slice may: existing elements pass through
        // and a missing one stops the loop.
        const bool plain = !SvMAGICAL(av) && !localize;
        const IV base = index_base();
        SV **item = plain ? take_plain_elements(SvAV(av), mark + 1, stack_sp, base) : mark + 1;
        for (; item <= stack_sp; ++item) {
            const IV index = SvIV(*item);
            // an index beyond the 32-bit range names no element: it must not wrap onto one
            const I32 i = clamp_index(index > 0 ? index - base : index);
            SV **slot = av_fetch(av, i, lvalue);
            if (lvalue) {
                // The shared undefined value must never be handed out for assignment, since
                // writing to it would change it for all its users.
                if (!slot || *slot == &sv_undef)
                    return die_op("Modification of non-creatable array value attempted, subscript %d", i);
                if (localize) save_local_array_element(av, i, slot);
            }
            *item = slot ? *slot : &sv_undef;
        }
    }
    if (!op_in_list_context()) keep_last(mark);
    return op->o_next;
}

// Works like pp_aslice, with the key slots overwritten in place by the values. For an assignable
// slice hv_fetch is asked to create missing entries, and each is saved after the fetch when the
// slice is localized.
OP *pp_hslice() {
    SV **mark = pop_mark_slot();
    HV *hv = pop_value();
    bool lvalue = op->o_flags & OPF_LVALUE;
    bool localize = op->o_private & OPP_LOCALIZE;
    if (SvTYPE(hv) == SVt_HASH) {
        for (SV **item = mark + 1; item <= stack_sp; ++item) {
            STRLEN len;
            const char *key = SvPV(*item, &len);
            SV **slot = hv_fetch(hv, key, static_cast<I32>(len), lvalue);
            if (lvalue) {
                if (!slot || *slot == &sv_undef)
                    return die_op("Modification of non-creatable hash value attempted, subscript \"%s\"", key);
                if (localize) save_local_hash_element(hv, key, len, slot);
            }
            *item = slot ? *slot : &sv_undef;
        }
    }
    if (!op_in_list_context()) keep_last(mark);
    return op->o_next;
}

OP *pp_list() {
    SV **mark = pop_mark_slot();
    if (!op_in_list_context()) keep_last(mark);
    return op->o_next;
}

// The indices lie below the values, each group with its own mark, so values_mark also points at
// the last index. For (10,20,30)[2,0] the stack above indices_mark holds 2, 0, 10, 20, 30 and
// count is 3.
OP *pp_lslice() {
    SV **values_mark = pop_mark_slot();
    SV **indices_mark = pop_mark_slot();
    SV **first_index = indices_mark + 1;
    SV **first_value = values_mark + 1;
    IV count = stack_sp - values_mark;
    auto value_at = [&](SV *index) -> SV * {
        IV i = SvIV(index);
        // A negative index counts from the end without the base: -1 of 3 values becomes 2.
        // Whatever still falls outside the list reads as undefined.
        i = i < 0 ? i + count : i - index_base();
        if (i < 0 || i >= count || !first_value[i]) return &sv_undef;
        return first_value[i];
    };
    if (!op_in_list_context()) {
        // Outside list context only the last index counts, and it sits in the slot values_mark
        // points at.
        SV *result = values_mark > indices_mark ? value_at(values_mark[0]) : &sv_undef;
        stack_sp = indices_mark + 1;
        *stack_sp = result;
        return op->o_next;
    }
    if (count == 0) {
        stack_sp = indices_mark;
        return op->o_next;
    }
    bool any_value = false;
    // Results are written from the first index slot upward. Each index is read before its slot is
    // reused, and there is one result per index, so the values above are not overwritten while
    // still needed.
    SV **out = indices_mark;
    for (SV **index = first_index; index <= values_mark; ++index) {
        SV *value = value_at(*index);
        // a reference is a value too: a slice of references is not empty
        if ((value->flags & (SVf_PRIVATE_OK | SVf_REF | SVf_GET_MAGIC)) && value != &sv_undef) any_value = true;
        *++out = value;
    }
    // A slice with nothing but undefined results collapses to the empty list unless it is
    // assignable: (1,2)[5,6] gives no values, while (1,2)[0,5] gives 1 and undefined.
    stack_sp = (any_value || (op->o_flags & OPF_LVALUE)) ? out : indices_mark;
    return op->o_next;
}

// ---------------------------------------------------------------- anonymous containers

// The elements of a new anonymous array: temporaries that nothing else
// holds are kept as they are, other values are copied.  Each element is
// counted in before its copy, which may run get-magic and fail.
static AV *array_of_values(SV **first, SV **last) {
    // The array is made with room for every item, which the av_store_in_room calls below depend
    // on.
    AV *av = av_with_room(static_cast<I32>(last - first + 1));
    for (I32 index = 0; first <= last; ++first, ++index) {
        if (is_lone_temp(*first, false)) {
            av_store_in_room(av, index, keep_lone_temp(*first));
        } else {
            SV *copy = new_sv(0);
            av_store_in_room(av, index, copy);
            sv_setsv(copy, *first);
        }
    }
    return av;
}

OP *pp_anonlist() {
    SV **mark = pop_mark_slot();
    AV *av = array_of_values(mark + 1, stack_sp);
    stack_sp = mark;
    OP *next = op->o_next;
    if (next->o_type == OP_SREFGEN) {
        // `[...]`: the reference is made here and holds the only count, as
        // the reference op would leave it once the statement's temporaries go
        push_with_room(sv_2mortal(new_reference_value(av)));
        // The reference operator is stepped over because its work is done; running it as well
        // would make a reference to the reference.
        return next->o_next;
    }
    push_with_room(sv_2mortal(av));
    return next;
}

OP *pp_anonhash() {
    SV **mark = pop_mark_slot();
    HV *hv = sv_2mortal(newHV());
    for (SV **item = mark + 1; item <= stack_sp; item += 2) {
        STRLEN len;
        const char *key = SvPV(*item, &len);
        SV *value;
        // A last key without a partner still gets an entry: the list 1, 2, 3 stores 2 under 1 and
        // an undefined value under 3, with a warning.
        if (item + 1 <= stack_sp) {
            value = new_copy(item[1]);
        } else {
            warn("Odd number of elements in hash list");
            value = new_sv(0);
        }
        // A null return means the hash did not take the value, so the count is still held here and
        // must be dropped.
        if (!hv_store(hv, key, static_cast<I32>(len), value, 0)) sv_free(value);
    }
    stack_sp = mark;
    push_with_room(hv);
    return op->o_next;
}

// ---------------------------------------------------------------- hashes

OP *pp_each() {
    HV *hv = pop_value();
    HENT *entry = hv_iternext(hv);
    bool list = op_in_list_context();
    // Room for both key and value is made here, ahead of the push_value calls.
    extend_stack(2);
    if (!entry) {
        // The end of the hash is an empty list in list context, but one undefined value otherwise.
        if (!list) push_value(&sv_undef);
        return op->o_next;
    }
    I32 len;
    char *key = hv_iterkey(entry, &len);
    SV *k = sv_newmortal();
    sv_setpvn(k, key ? key : "", key ? len : 0);
    push_value(k);
    // The value is fetched only when it is wanted, and copied into the operator's target.
    if (list) {
        SV *target = op_target();
        sv_setsv(target, hv_iterval(hv, entry));
        push_value(target);
    }
    return op->o_next;
}

static OP *keys_or_values(bool want_keys) {
    HV *hv = pop_value();
    if (!hv || SvTYPE(hv) != SVt_HASH) return op->o_next;
    // Resetting the iterator makes the count or listing start at the first entry; it also means
    // that calling keys or values restarts a loop that uses each.
    hv_iterinit(hv);
    if (!op_in_list_context()) {
        SV *target = op_target();
        sv_setiv(target, count_entries(hv));
        push_with_room(target);
        return op->o_next;
    }
    push_hash_listing(hv, want_keys, !want_keys);
    return op->o_next;
}

OP *pp_keys() { return keys_or_values(true); }
OP *pp_values() { return keys_or_values(false); }

// Removes one key, giving its value (a temporary) or the undefined value.
static SV *delete_key(HV *hv, SV *key, bool discard) {
    STRLEN len;
    const char *text = SvPV(key, &len);
    SV *removed = hv_delete(hv, text, static_cast<I32>(len), discard ? HV_DISCARD : 0);
    // A null from hv_delete becomes the undefined value, so each key always leaves one result on
    // the stack.
    return removed ? removed : &sv_undef;
}

OP *pp_delete() {
    bool discard = op->o_private & OPP_VOID;
    if (op->o_private & OPP_DELETE_SLICE) {
        SV **mark = pop_mark_slot();
        HV *hv = pop_value();
        if (SvTYPE(hv) != SVt_HASH) return die_op("Not a HASH reference");
        for (SV **item = mark + 1; item <= stack_sp; ++item) *item = delete_key(hv, *item, discard);
        if (!op_in_list_context()) keep_last(mark);
        return op->o_next;
    }
    SV *key = pop_value();
    HV *hv = pop_value();
    if (SvTYPE(hv) != SVt_HASH) return die_op("Not a HASH reference");
    push_with_room(delete_key(hv, key, discard));
    return op->o_next;
}

OP *pp_exists() {
    SV *key = pop_value();
    HV *hv = pop_value();
    if (SvTYPE(hv) == SVt_ARRAY) {
        // an element exists when it was stored: inside the array and not an
        // empty slot
        IV index = SvIV(key);
        const IV count = av_len(hv) + 1;
        if (index < 0) index = index < -count ? -1 : index + count;  // no overflow at the edge
        else index -= index_base();
        // The range is checked before the index is narrowed to 32 bits, and the fetch passes 0 so
        // that asking about an element does not create it.
        SV **slot = index >= 0 && index <= av_len(hv) ? av_fetch(hv, static_cast<I32>(index), 0) : nullptr;
        push_with_room(slot && *slot && *slot != &sv_undef ? &sv_yes : &sv_no);
        return op->o_next;
    }
    if (SvTYPE(hv) != SVt_HASH) return die_op("Not a HASH reference");
    STRLEN len;
    const char *text = SvPV(key, &len);
    push_with_room(hv_exists(hv, text, static_cast<I32>(len)) ? &sv_yes : &sv_no);
    return op->o_next;
}

// ---------------------------------------------------------------- arrays

OP *pp_push() {
    // The array is in the first slot above the mark and the values follow it; its slot is then
    // reused for the new length.
    SV **mark = pop_mark_slot();
    AV *av = mark[1];
    hold_if_reading_calls_back(mark + 1, stack_sp);  // a copy or a tied array's PUSH may run code
    for (SV **item = mark + 2; item <= stack_sp; ++item) av_push(av, new_copy(*item));
    SV *target = op_target();
    set_length_result(target, av);
    stack_sp = mark + 1;
    *stack_sp = target;
    return op->o_next;
}

OP *pp_unshift() {
    SV **mark = pop_mark_slot();
    AV *av = mark[1];
    hold_if_reading_calls_back(mark + 1, stack_sp);
    I32 n = static_cast<I32>(stack_sp - (mark + 1));
    // Opening all n slots at once and filling them from the front keeps the order given:
    // unshifting 1, 2 leaves 1 first.
    av_unshift(av, n);
    for (I32 i = 0; i < n; ++i) {
        SV *copy = new_copy(mark[2 + i]);
        // A store that returns no slot has not taken the copy, which is therefore freed here.
        if (!av_store(av, i, copy)) sv_free(copy);
    }
    SV *target = op_target();
    set_length_result(target, av);
    stack_sp = mark + 1;
    *stack_sp = target;
    return op->o_next;
}

OP *pp_pop() {
    AV *av = *stack_sp;
    *stack_sp = removed_element(av, av_pop(av));
    return op->o_next;
}

OP *pp_shift() {
    AV *av = *stack_sp;
    *stack_sp = removed_element(av, av_shift(av));
    return op->o_next;
}

OP *pp_splice() {
    SV **mark = pop_mark_slot();
    AV *av = mark[1];
    SV **args = mark + 2;
    IV given = stack_sp - args + 1;
    xpvav *body = SvAV(av);
    IV size = body->fill + 1;
    IV offset = 0;
    if (given >= 1) {
        offset = SvIV(args[0]);
        offset = offset < 0 ? offset + size : offset - index_base();
    }
    // With no length given, the whole capacity stands in for "to the end" and is trimmed below:
    // size 5, offset 2 and capacity 8 give after = -5, so the length becomes 3.
    IV length = body->max + 1;
    if (given >= 2) length = std::max<IV>(SvIV(args[1]), 0);
    // An offset before the start loses the part that hangs over: for size 3, offset -5 becomes -2,
    // and a length of 4 shrinks to 2 from offset 0.
    if (offset < 0) {
        length = std::max<IV>(0, length + offset);
        offset = 0;
    }
    if (offset > size) offset = size;
    IV after = size - (offset + length);
    if (after < 0) {
        length += after;
        after = 0;
        if (!body->array) av_extend(av, 0);
    }
    SV **new_values = given >= 3 ? args + 2 : stack_sp + 1;
    IV n = given >= 3 ? given - 2 : 0;
    bool owns = av->flags & AVf_OWNS;

    // take the removed elements out before rearranging
    SV **removed = length ? alloc_array<SV *>(static_cast<size_t>(length)) : nullptr;
    for (IV i = 0; i < length; ++i) removed[i] = SvAV(av)->array[offset + i];
    SV **copies = n ? alloc_array<SV *>(static_cast<size_t>(n)) : nullptr;
    // Copying may run code, so all the copies are made before the array is rearranged.
    for (IV i = 0; i < n; ++i) copies[i] = new_copy(new_values[i]);

    IV diff = n - length;
    if (diff > 0) av_extend(av, static_cast<I32>(size + diff - 1));
    // The body and its slots are read again because av_extend may have moved the storage.
    body = SvAV(av);
    SV **slots = body->array;
    // move the tail, then drop the new values in
    bytes_move(slots + offset + n, slots + offset + length, static_cast<size_t>(after) * sizeof(SV *));
    for (IV i = 0; i < n; ++i) slots[offset + i] = copies[i];
    // After a shrink the slots past the new end still hold pointers to elements that have moved.
    // Replacing one of five elements a b c d e, "splice 1, 2" with x, moves d and e down to slots
    // 2 and 3, clears slot 4 and sets the fill to 3.
    for (IV i = size + diff; i < size; ++i) slots[i] = &sv_undef;
    body->fill = size + diff - 1;
    // Only the pointer table is freed; the copies themselves now belong to the array.
    free_bytes(copies);

    stack_sp = mark;
    if (op_in_list_context()) {
        extend_stack(length);
        for (IV i = 0; i < length; ++i) push_value(removed_element(av, removed[i]));
    } else {
        SV *last = &sv_undef;
        // Only the last removed element is returned. The earlier ones are freed here if the array
        // owned them, after its slots and fill are consistent again.
        if (length) {
            for (IV i = 0; i + 1 < length; ++i)
                if (owns) sv_free(removed[i]);
            last = removed_element(av, removed[length - 1]);
        }
        push_with_room(last);
    }
    free_bytes(removed);
    return op->o_next;
}

OP *pp_reverse() {
    SV **mark = pop_mark_slot();
    if (op_in_list_context()) {
        // In list context only the pointers on the stack change places; no value is copied.
        std::reverse(mark + 1, stack_sp + 1);
        return op->o_next;
    }
    SV *target = op_target();
    hold_if_reading_calls_back(mark + 1, stack_sp);
    sv_setpvn(target, "", 0);
    for (SV **item = mark + 1; item <= stack_sp; ++item) sv_catsv(target, *item);
    STRLEN len;
    char *text = sv_force_string(target, &len);
    if (len > 1) {
        std::reverse(text, text + len);
        // A number cached from the unreversed text would now be wrong: "12" has become "21". A
        // text of one byte or none reads the same reversed and skips this.
        target->flags &= ~(SVf_INT | SVf_NUM | SVf_INT_PRIV | SVf_NUM_PRIV);
    }
    // Set-magic runs last, so that it sees the finished text.
    if (SvSMAGICAL(target)) mg_set(target);
    stack_sp = mark + 1;
    *stack_sp = target;
    return op->o_next;
}
