// The save stack: one undo log for dynamic scope.  An entry is a group of
// 8-byte cells ended by a cell holding its kind; leave_scope pops and undoes
// entries down to a save index.
#pragma once

#include "base/link.h"

union save_cell {
    void *ptr;
    IV iv;
    I32 i32;
    long lng;
};

enum save_kind : I32 {
    SAVEt_VALUE_COPY = 0,
    SAVEt_GLOBAL_SCALAR = 1,
    SAVEt_GLOBAL_ARRAY = 2,
    SAVEt_GLOBAL_HASH = 3,
    SAVEt_INT = 4,
    SAVEt_LONG = 5,
    SAVEt_I32 = 6,
    SAVEt_IV = 7,
    SAVEt_SV_SLOT = 8,
    SAVEt_AV_SLOT = 9,
    SAVEt_HV_SLOT = 10,
    SAVEt_CHAR_SLOT = 11,
    SAVEt_GLOB_CLEAR = 12,
    SAVEt_SCALAR_SLOT = 13,
    SAVEt_GLOB_BODY = 14,
    SAVEt_FREE_VALUE = 15,
    SAVEt_FREE_OP = 16,
    SAVEt_FREE_BYTES = 17,
    SAVEt_CLEAR_PAD = 18,
    SAVEt_HASH_DELETE = 19,
    SAVEt_CALL_AT_EXIT = 20,
    SAVEt_MATCHER_BLOCK = 21,
    SAVEt_SUB_FRAME = 22,
    SAVEt_ARRAY_ELEMENT = 23,
    SAVEt_HASH_ELEMENT = 24,
    SAVEt_LAST = SAVEt_HASH_ELEMENT,
};

extern save_cell *save_stack VESK_LINK(save_stack);
extern I32 save_index VESK_LINK(save_index);
extern I32 save_max VESK_LINK(save_max);
// 0 normally; 1 while local installs a value into a magical variable; 2 while
// leave_scope puts an old value back.
extern U8 local_phase VESK_LINK(local_phase);

// Makes room for `cells` more cells.
void save_reserve(I32 cells) VESK_LINK(save_reserve);

void save_int_var(int *address) VESK_LINK(save_int_var);
void save_long_var(long *address) VESK_LINK(save_long_var);
void save_I32(I32 *address) VESK_LINK(save_I32);
void save_iv_var(IV *address) VESK_LINK(save_iv_var);
void save_sv_slot(SV **address) VESK_LINK(save_sv_slot);
void save_av_slot(AV **address) VESK_LINK(save_av_slot);
void save_hv_slot(HV **address) VESK_LINK(save_hv_slot);
void save_char_slot(char **address) VESK_LINK(save_char_slot);
void save_free_value(SV *sv) VESK_LINK(save_free_value);
void save_free_op(OP *o) VESK_LINK(save_free_op);
void save_free_bytes(void *block) VESK_LINK(save_free_bytes);
// Clears the `my` variable in pad slot `slot` when the scope ends (every
// introduction of a lexical saves one; in line, as it is on every call path).
inline void save_clear_pad(I32 slot) {
    if (save_index + 2 > save_max) save_reserve(2);
    save_stack[save_index].iv = slot;
    save_stack[save_index + 1].i32 = SAVEt_CLEAR_PAD;
    save_index += 2;
}
// A sub call's frame entry (SAVEt_SUB_FRAME, pushed by push_sub_frame in
// runtime/context_pop.h) puts back the floor of the temporaries and the pad
// in use when the call ends.
void save_call_at_exit(void (*function)(void *), void *argument) VESK_LINK(save_call_at_exit);
void save_value_copy(SV *sv) VESK_LINK(save_value_copy);
void save_value_copies(AV *array, I32 n) VESK_LINK(save_value_copies);
SV *save_global_scalar(GV *gv) VESK_LINK(save_global_scalar);
AV *save_global_array(GV *gv) VESK_LINK(save_global_array);
HV *save_global_hash(GV *gv) VESK_LINK(save_global_hash);
void save_glob_clear(GV *gv) VESK_LINK(save_glob_clear);
SV *save_scalar_slot(SV **address) VESK_LINK(save_scalar_slot);
// `local` on an element of a plain array or hash: the element is found
// again by its index or key when the scope ends, and the container is kept
// alive meanwhile, so growing, shrinking or freeing it cannot leave the
// undo writing into storage that has moved.
SV *save_array_element(AV *av, I32 key, SV **slot) VESK_LINK(save_array_element);
SV *save_hash_element(HV *hv, const char *key, I32 klen, SV **slot) VESK_LINK(save_hash_element);
// The same for any container an element op or slice localizes in: a tied
// one's element is a proxy and saved by its slot.  A negative array index
// counts from the end as it is now.
SV *save_local_array_element(AV *av, I32 key, SV **slot) VESK_LINK(save_local_array_element);
SV *save_local_hash_element(HV *hv, const char *key, STRLEN klen, SV **slot) VESK_LINK(save_local_hash_element);
void save_glob_body(GV *gv, bool share) VESK_LINK(save_glob_body);
void save_hash_delete(HV *hv, const char *key, I32 klen) VESK_LINK(save_hash_delete);

void leave_scope(I32 base) VESK_LINK(leave_scope);
