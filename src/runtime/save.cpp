// The save stack: pushing undo entries and undoing them at scope exit.
//
// An entry is its cells followed by a cell holding its kind.  leave_scope
// pops each entry's cells before running its undo, so the undo (set-magic, a
// destructor, a callback) may push and pop entries of its own.
#include "runtime/save.h"

#include "driver/diag.h"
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

static inline void push_ptr(void *p) { save_stack[save_index++].ptr = p; }
static inline void push_i32(I32 i) { save_stack[save_index++].i32 = i; }
static inline void push_iv(IV i) { save_stack[save_index++].iv = i; }
static inline void push_kind(save_kind kind) { save_stack[save_index++].i32 = kind; }

void save_int_var(int *address) {
    save_reserve(3);
    push_i32(*address);
    push_ptr(address);
    push_kind(SAVEt_INT);
}

void save_long_var(long *address) {
    save_reserve(3);
    save_stack[save_index++].lng = *address;
    push_ptr(address);
    push_kind(SAVEt_LONG);
}

void save_I32(I32 *address) {
    save_reserve(3);
    push_i32(*address);
    push_ptr(address);
    push_kind(SAVEt_I32);
}

void save_iv_var(IV *address) {
    save_reserve(3);
    push_iv(*address);
    push_ptr(address);
    push_kind(SAVEt_IV);
}

static void save_pointer_slot(void **address, save_kind kind) {
    save_reserve(3);
    push_ptr(*address);
    push_ptr(address);
    push_kind(kind);
}

void save_sv_slot(SV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_SV_SLOT); }
void save_av_slot(AV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_AV_SLOT); }
void save_hv_slot(HV **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_HV_SLOT); }
void save_char_slot(char **address) { save_pointer_slot(reinterpret_cast<void **>(address), SAVEt_CHAR_SLOT); }

void save_free_value(SV *sv) {
    save_reserve(2);
    push_ptr(sv);
    push_kind(SAVEt_FREE_VALUE);
}

void save_free_bytes(void *block) {
    save_reserve(2);
    push_ptr(block);
    push_kind(SAVEt_FREE_BYTES);
}

void save_call_at_exit(void (*function)(void *), void *argument) {
    save_reserve(3);
    push_ptr(reinterpret_cast<void *>(function));
    push_ptr(argument);
    push_kind(SAVEt_CALL_AT_EXIT);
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
        return 3;
    default:
        return 2;
    }
}

void leave_scope(I32 base) {
    if (base < -1) croak("panic: corrupt saved stack index");
    while (save_index > base) {
        I32 kind = save_stack[--save_index].i32;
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
        default:
            // kinds whose push operations are not part of this build
            croak("panic: leave_scope inconsistency");
        }
    }
}
