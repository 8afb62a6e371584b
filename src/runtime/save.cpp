// The save stack: pushing undo entries and undoing them at scope exit.
//
// An entry is its cells followed by a cell holding its kind.  leave_scope
// pops each entry's cells before running its undo, so the undo (set-magic, a
// destructor, a callback) may push and pop entries of its own.
#include "runtime/save.h"

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/context_pop.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

save_cell *save_stack = nullptr;
I32 save_index = 0;
I32 save_max = 0;
U8 local_phase = 0;

void save_reserve(I32 cells) {
    if (save_index + cells <= save_max) return;
    I32 wanted = save_index + cells;
    I32 capacity = save_max;
    while (capacity < wanted) capacity = static_cast<I32>(static_cast<int64_t>(capacity) * 3 / 2 + 1);
    save_stack = realloc_array<save_cell>(save_stack, capacity);
    save_max = capacity;
}

// save_reserve, with the common case (room left) in line.
static inline void reserve(I32 cells) {
    if (save_index + cells > save_max) save_reserve(cells);
}

static inline void push_ptr(void *p) { save_stack[save_index++].ptr = p; }
static inline void push_i32(I32 i) { save_stack[save_index++].i32 = i; }
static inline void push_iv(IV i) { save_stack[save_index++].iv = i; }
static inline void push_kind(save_kind kind) { save_stack[save_index++].i32 = kind; }

void save_int_var(int *address) {
    reserve(3);
    push_i32(*address);
    push_ptr(address);
    push_kind(SAVEt_INT);
}

void save_long_var(long *address) {
    reserve(3);
    save_stack[save_index++].lng = *address;
    push_ptr(address);
    push_kind(SAVEt_LONG);
}

void save_I32(I32 *address) {
    reserve(3);
    push_i32(*address);
    push_ptr(address);
    push_kind(SAVEt_I32);
}

void save_iv_var(IV *address) {
    reserve(3);
    push_iv(*address);
    push_ptr(address);
    push_kind(SAVEt_IV);
}

static void save_pointer_slot(void **address, save_kind kind) {
    reserve(3);
    push_ptr(*address);
    push_ptr(address);
    push_kind(kind);
}

void save_sv_slot(SV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_SV_SLOT); }
void save_av_slot(AV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_AV_SLOT); }
void save_hv_slot(HV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_HV_SLOT); }
void save_char_slot(char **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_CHAR_SLOT); }

void save_free_value(SV *sv) {
    reserve(2);
    push_ptr(sv);
    push_kind(SAVEt_FREE_VALUE);
}

void save_free_bytes(void *block) {
    reserve(2);
    push_ptr(block);
    push_kind(SAVEt_FREE_BYTES);
}

void save_call_at_exit(void (*function)(void *), void *argument) {
    reserve(3);
    push_ptr(reinterpret_cast<void *>(function));
    push_ptr(argument);
    push_kind(SAVEt_CALL_AT_EXIT);
}

void save_free_op(OP *o) {
    reserve(2);
    push_ptr(o);
    push_kind(SAVEt_FREE_OP);
}

void save_hash_delete(HV *hv, const char *key, I32 klen) {
    reserve(4);
    push_i32(klen);
    push_ptr(dup_string_n(key, klen));
    push_ptr(hv);
    push_kind(SAVEt_HASH_DELETE);
}

void save_glob_clear(GV *gv) {
    reserve(2);
    push_ptr(gv);
    push_kind(SAVEt_GLOB_CLEAR);
}

void save_value_copy(SV *sv) {
    reserve(3);
    push_ptr(sv);
    push_ptr(newSVsv(sv));
    push_kind(SAVEt_VALUE_COPY);
}

void save_value_copies(AV *array, I32 n) {
    for (I32 i = 1; i <= n; ++i) save_value_copy(SvAV(array)->array[i]);
}

// ---------------------------------------------------------------- local scalars

static bool carries_magic(SV *sv) {
    return sv && SvTYPE(sv) != SVt_GLOB && sv_magic_chain(sv);
}

static void run_set_magic_in_phase(SV *sv, U8 phase) {
    if (!SvSMAGICAL(sv)) return;
    local_phase = phase;
    mg_set(sv);
    local_phase = 0;
}

// Puts a new empty value in `slot`; a magical old value lends the new one its
// magic, so that `local $/` stays special.
static SV *install_local_scalar(SV **slot, SV *old) {
    SV *sv = new_sv(0);
    *slot = sv;
    if (!carries_magic(old)) return sv;
    sv_upgrade(sv, SvTYPE(old));
    if (SvGMAGICAL(old)) {
        bool was_tainted = tainted;
        mg_get(old);
        if (tainting && tainted) {
            if (MG *taint = mg_find(old, 't')) {
                save_sv_slot(&taint->obj);
                taint->obj = old;
            }
        }
        old->flags |= (old->flags & SVf_PRIVATE_OK) >> 8;  // private OK bits to public
        tainted = was_tainted;
    }
    sv_make_magic_fields(sv);
    SvMAGIC(sv) = SvMAGIC(old);
    sv->flags |= old->flags & SVf_MAGIC_MASK;
    run_set_magic_in_phase(sv, 1);
    return sv;
}

// The records of a glob copy's chain other than its own glob record: those
// the local value was lent, which go back to the saved value.
static MG *take_lent_records(SV *current) {
    MG *lent = nullptr, **lent_end = &lent;
    MG **link = &SvMAGIC(current);
    while (MG *mg = *link) {
        if (mg->type == '*') {
            link = &mg->next;
            continue;
        }
        *link = mg->next;
        mg->next = nullptr;
        *lent_end = mg;
        lent_end = &mg->next;
    }
    current->flags &= ~SVf_MAGIC_MASK;
    mg_recompute_flags(current);
    return lent;
}

static void restore_local_scalar(SV **slot, SV *old) {
    SV *current = *slot;
    if (carries_magic(current) && old) {
        if (SvTYPE(old) < SvTYPE(current)) sv_upgrade(old, SvTYPE(current));
        sv_make_magic_fields(old);
        SvMAGIC(old) = SvMAGIC(current);
        old->flags = (old->flags & ~SVf_MAGIC_MASK) | (current->flags & SVf_MAGIC_MASK);
        SvMAGIC(current) = nullptr;
        current->flags &= ~SVf_MAGIC_MASK;
    } else if (old && carries_magic(old) && SvTYPE(current) == SVt_GLOB && SvMAGIC(current)) {
        // The local value became a glob copy (`local $SIG{__DIE__} = *name`):
        // its chain is its glob record in front of the records lent to it.
        SvMAGIC(old) = take_lent_records(current);
        old->flags &= ~SVf_MAGIC_MASK;
        mg_recompute_flags(old);
    }
    sv_free(current);
    *slot = old;
    if (old) run_set_magic_in_phase(old, 2);
}

SV *save_global_scalar(GV *gv) {
    SV *old = GvSV(gv);
    reserve(3);
    push_ptr(gv);
    push_ptr(old);
    push_kind(SAVEt_GLOBAL_SCALAR);
    return install_local_scalar(&GvSV(gv), old);
}

SV *save_scalar_slot(SV **address) {
    SV *old = *address;
    reserve(3);
    push_ptr(address);
    push_ptr(old);
    push_kind(SAVEt_SCALAR_SLOT);
    return install_local_scalar(address, old);
}

SV *save_array_element(AV *av, I32 key, SV **slot) {
    SV *old = *slot;
    reserve(4);
    push_ptr(sv_refcnt_inc(av));
    push_i32(key);
    push_ptr(old);
    push_kind(SAVEt_ARRAY_ELEMENT);
    return install_local_scalar(slot, old);
}

SV *save_hash_element(HV *hv, const char *key, I32 klen, SV **slot) {
    SV *old = *slot;
    reserve(4);
    push_ptr(sv_refcnt_inc(hv));
    push_ptr(newSVpv(key, klen));
    push_ptr(old);
    push_kind(SAVEt_HASH_ELEMENT);
    return install_local_scalar(slot, old);
}

static void release_element_cell(void *cell) {
    sv_free(*static_cast<SV **>(cell));
    free_bytes(cell);
}

// An element of a tied container is a proxy temporary in a holder that the
// next tied fetch reuses: the proxy is kept, counted, in a cell of its own
// until the scope ends, and the local value is installed there (lent the
// proxy's magic, so storing into it goes through the tie; the restore
// stores the saved value back the same way).
static SV *save_tied_element(SV **slot) {
    auto **cell = alloc_array<SV *>(1);
    *cell = sv_refcnt_inc(*slot);
    save_call_at_exit(release_element_cell, cell);
    return save_scalar_slot(cell);
}

SV *save_local_array_element(AV *av, I32 key, SV **slot) {
    if (SvRMAGICAL(av) && mg_find(av, 'P')) return save_tied_element(slot);
    if (key < 0) key += static_cast<I32>(SvAV(av)->fill) + 1;  // the element, wherever the end moves
    return save_array_element(av, key, slot);
}

SV *save_local_hash_element(HV *hv, const char *key, STRLEN klen, SV **slot) {
    if (SvRMAGICAL(hv) && mg_find(hv, 'P')) return save_tied_element(slot);
    return save_hash_element(hv, key, static_cast<I32>(klen), slot);
}

// Puts the saved element back into its container, found again now.
static void restore_element(SV *container, SV **slot, SV *old) {
    if (slot) restore_local_scalar(slot, old);
    else if (old) sv_free(old);
    sv_free(container);
}

AV *save_global_array(GV *gv) {
    gv_AVadd(gv);
    reserve(3);
    push_ptr(gv);
    push_ptr(GvAV(gv));
    push_kind(SAVEt_GLOBAL_ARRAY);
    return GvAV(gv) = newAV();
}

HV *save_global_hash(GV *gv) {
    gv_HVadd(gv);
    reserve(3);
    push_ptr(gv);
    push_ptr(GvHV(gv));
    push_kind(SAVEt_GLOBAL_HASH);
    return GvHV(gv) = newHV();
}

void save_glob_body(GV *gv, bool share) {
    reserve(3);
    push_ptr(sv_refcnt_inc(gv));
    push_ptr(GvGP(gv));
    push_kind(SAVEt_GLOB_BODY);
    if (share) {
        // `local *name` that keeps sharing: the saved record stays in use too
        gslot_ref(GvGP(gv));
        GvFLAGS(gv) |= GVf_LOCALIZING;
    } else {
        GvGP(gv) = gslot_new(gv);
    }
}

// ---------------------------------------------------------------- undo of the larger kinds

static void clear_pad_slot(IV offset) {
    SV *&slot = curpad[offset];
    SV *sv = slot;
    if (clear_plain_pad_scalar(sv)) return;
    const U32 type = SvTYPE(sv);
    if (sv->refcnt <= 1) {
        // nobody else holds it: empty it in place
        if (SvREADONLY(sv)) croak("panic: leave_scope clearsv");
        if (SvROK(sv)) sv_unref(sv);
        if (sv_magic_chain(sv)) mg_free(sv);
        switch (SvTYPE(sv)) {
        case SVt_ARRAY: av_clear(sv); break;
        case SVt_HASH: hv_clear(sv); break;
        case SVt_CODE:
            if (sv_release_contents[SVt_CODE]) sv_release_contents[SVt_CODE](sv);
            ++method_generation;
            break;
        case SVt_EMPTY: break;
        default:
            if (sv->flags & SVf_OFFSET) sv_undo_offset(sv);
            sv->flags &= ~(SVf_PUBLIC_OK | SVf_PRIVATE_OK | SVf_REF);
            break;
        }
        return;
    }
    // a closure or a reference still holds it: the pad gets a fresh one
    U32 pad_flags = sv->flags & (SVf_PAD_INUSE | SVf_PAD_TEMP | SVf_PAD_MY);
    sv_free(sv);
    SV *fresh = type == SVt_ARRAY ? newAV() : type == SVt_HASH ? newHV() : new_sv(0);
    fresh->flags |= pad_flags;
    slot = fresh;
}

static void undo_value_copy(SV *target, SV *copy) {
    sv_replace(target, copy);
    run_set_magic_in_phase(target, 2);
}

static void undo_glob_body(GV *gv, GSLOT *saved) {
    gslot_replace(gv, saved);
    GvFLAGS(gv) &= ~GVf_LOCALIZING;
    sv_free(gv);
}

// A cleared glob stays a live head (others may hold it) with an empty body.
static void undo_glob_clear(GV *gv) {
    if (sv_clear(gv)) gv->flags = (gv->flags & SVf_TEARDOWN) | SVt_EMPTY;
}

static void undo_array_or_hash(GV *gv, SV *saved, bool array) {
    SV *&slot = array ? GvAV(gv) : GvHV(gv);
    SV *current = slot;
    slot = saved;
    sv_free(current);
}

// Cells each kind pushes below its kind cell; the matcher's block records its
// own count.
static I32 entry_cells(I32 kind) {
    switch (kind) {
    case SAVEt_GLOB_CLEAR:
    case SAVEt_FREE_VALUE:
    case SAVEt_FREE_OP:
    case SAVEt_FREE_BYTES:
    case SAVEt_CLEAR_PAD:
        return 1;
    case SAVEt_HASH_DELETE:
    case SAVEt_ARRAY_ELEMENT:
    case SAVEt_HASH_ELEMENT:
        return 3;
    default:
        return 2;
    }
}

void leave_scope(I32 base) {
    if (base < -1) croak("panic: corrupt saved stack index");
    while (save_index > base) {
        I32 kind = save_stack[--save_index].i32;
        // what every sub call leaves, undone before the general checks
        if (kind == SAVEt_CLEAR_PAD) {
            save_index -= 1;
            clear_pad_slot(save_stack[save_index].iv);
            continue;
        }
        if (kind == SAVEt_SUB_FRAME) {
            save_index -= 2;
            restore_sub_frame(&save_stack[save_index]);
            continue;
        }
        if (kind < 0 || kind > SAVEt_LAST) croak("panic: leave_scope inconsistency");
        if (kind == SAVEt_MATCHER_BLOCK) {
            // the matcher restores its cells itself; drop them with their count
            I32 count = save_stack[--save_index].i32;
            save_index -= count;
            continue;
        }
        save_index -= entry_cells(kind);
        save_cell *cells = &save_stack[save_index];
        switch (kind) {
        case SAVEt_INT: *static_cast<int *>(cells[1].ptr) = cells[0].i32; break;
        case SAVEt_LONG: *static_cast<long *>(cells[1].ptr) = cells[0].lng; break;
        case SAVEt_I32: *static_cast<I32 *>(cells[1].ptr) = cells[0].i32; break;
        case SAVEt_IV: *static_cast<IV *>(cells[1].ptr) = cells[0].iv; break;
        case SAVEt_SV_SLOT:
        case SAVEt_AV_SLOT:
        case SAVEt_HV_SLOT:
        case SAVEt_CHAR_SLOT: *static_cast<void **>(cells[1].ptr) = cells[0].ptr; break;
        case SAVEt_FREE_VALUE: sv_free(static_cast<SV *>(cells[0].ptr)); break;
        case SAVEt_FREE_BYTES: free_bytes(cells[0].ptr); break;
        case SAVEt_CALL_AT_EXIT:
            reinterpret_cast<void (*)(void *)>(cells[0].ptr)(cells[1].ptr);
            break;
        case SAVEt_VALUE_COPY:
            undo_value_copy(static_cast<SV *>(cells[0].ptr), static_cast<SV *>(cells[1].ptr));
            break;
        case SAVEt_GLOBAL_SCALAR:
            restore_local_scalar(&GvSV(static_cast<GV *>(cells[0].ptr)), static_cast<SV *>(cells[1].ptr));
            break;
        case SAVEt_SCALAR_SLOT:
            restore_local_scalar(static_cast<SV **>(cells[0].ptr), static_cast<SV *>(cells[1].ptr));
            break;
        case SAVEt_ARRAY_ELEMENT: {
            AV *av = static_cast<AV *>(cells[0].ptr);
            restore_element(av, av_fetch(av, cells[1].i32, 1), static_cast<SV *>(cells[2].ptr));
            break;
        }
        case SAVEt_HASH_ELEMENT: {
            HV *hv = static_cast<HV *>(cells[0].ptr);
            SV *key = static_cast<SV *>(cells[1].ptr);
            restore_element(hv, hv_fetch(hv, SvPVX(key), static_cast<I32>(SvCUR(key)), 1),
                            static_cast<SV *>(cells[2].ptr));
            sv_free(key);
            break;
        }
        case SAVEt_GLOBAL_ARRAY:
        case SAVEt_GLOBAL_HASH:
            undo_array_or_hash(static_cast<GV *>(cells[0].ptr), static_cast<SV *>(cells[1].ptr),
                               kind == SAVEt_GLOBAL_ARRAY);
            break;
        case SAVEt_GLOB_CLEAR: undo_glob_clear(static_cast<GV *>(cells[0].ptr)); break;
        case SAVEt_GLOB_BODY:
            undo_glob_body(static_cast<GV *>(cells[0].ptr), static_cast<GSLOT *>(cells[1].ptr));
            break;
        case SAVEt_FREE_OP: op_destroy(static_cast<OP *>(cells[0].ptr)); break;
        case SAVEt_HASH_DELETE:
            hv_delete(static_cast<HV *>(cells[2].ptr), static_cast<char *>(cells[1].ptr), cells[0].i32, HV_DISCARD);
            free_bytes(cells[1].ptr);
            break;
        }
    }
}
