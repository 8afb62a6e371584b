// Magic: behaviour attached to values through chains of typed records, each
// type selecting a fixed table of five callbacks.
#pragma once

#include "base/link.h"

struct MGVTBL {
    int (*get)(SV *sv, MG *mg);
    int (*set)(SV *sv, MG *mg);
    U32 (*len)(SV *sv, MG *mg);
    int (*clear)(SV *sv, MG *mg);
    int (*free)(SV *sv, MG *mg);
};

struct MG {
    MG *next;
    const MGVTBL *vtable;
    U16 priv;
    char type;
    U8 mg_state;
    SV *obj;
    char *ptr;
    I32 len;
};

enum : U8 {
    MGf_TAINTED_DIR = 1,
    MGf_REFCOUNTED = 2,
    MGf_SKIP_GET = 4,
};

// The record behind 'U' magic: sv_magic copies one of these (name pointing to
// it, namelen its size) into the record's ptr; get and set call the matching
// function with the index and the value.  A null function is skipped.
struct ufuncs {
    I32 (*uf_get)(IV index, SV *sv);
    I32 (*uf_set)(IV index, SV *sv);
    IV uf_index;
};

void sv_magic(SV *sv, SV *obj, int type, const char *name, I32 namelen) VESK_LINK(sv_magic);
int sv_unmagic(SV *sv, int type) VESK_LINK(sv_unmagic);
MG *mg_find(SV *sv, int type) VESK_LINK(mg_find);
int mg_get(SV *sv) VESK_LINK(mg_get);
int mg_set(SV *sv) VESK_LINK(mg_set);
int mg_clear(SV *sv) VESK_LINK(mg_clear);
U32 mg_len(SV *sv) VESK_LINK(mg_len);
int mg_copy(SV *sv, SV *nsv, const char *key, I32 klen) VESK_LINK(mg_copy);
int mg_free(SV *sv) VESK_LINK(mg_free);
void mg_recompute_flags(SV *sv) VESK_LINK(mg_recompute_flags);

// The callback table chosen for a type letter, or null when the letter has
// no table; *known is false for a letter that is not a magic type at all.
const MGVTBL *mg_vtable_for(int type, bool *known) VESK_LINK(mg_vtable_for);

// Tables whose callbacks belong to other subsystems; each subsystem fills in
// its entries at start-up (a null entry means "no callback").
extern MGVTBL vtbl_special VESK_LINK(vtbl_special);       // '\0'
extern MGVTBL vtbl_arylen VESK_LINK(vtbl_arylen);         // '#'
extern MGVTBL vtbl_glob VESK_LINK(vtbl_glob);             // '*'
extern MGVTBL vtbl_pos VESK_LINK(vtbl_pos);               // '.'
extern MGVTBL vtbl_amagic VESK_LINK(vtbl_amagic);         // 'A'
extern MGVTBL vtbl_amagicelem VESK_LINK(vtbl_amagicelem); // 'a'
extern MGVTBL vtbl_bm VESK_LINK(vtbl_bm);                 // 'B'
extern MGVTBL vtbl_env VESK_LINK(vtbl_env);               // 'E'
extern MGVTBL vtbl_envelem VESK_LINK(vtbl_envelem);       // 'e'
extern MGVTBL vtbl_isa VESK_LINK(vtbl_isa);               // 'I'
extern MGVTBL vtbl_isaelem VESK_LINK(vtbl_isaelem);       // 'i'
extern MGVTBL vtbl_dbline VESK_LINK(vtbl_dbline);         // 'l'
extern MGVTBL vtbl_pack VESK_LINK(vtbl_pack);             // 'P'
extern MGVTBL vtbl_packelem VESK_LINK(vtbl_packelem);     // 'p'
extern MGVTBL vtbl_tiedscalar VESK_LINK(vtbl_tiedscalar); // 'q'
extern MGVTBL vtbl_sig VESK_LINK(vtbl_sig);               // 'S'
extern MGVTBL vtbl_sigelem VESK_LINK(vtbl_sigelem);       // 's'
extern MGVTBL vtbl_taint VESK_LINK(vtbl_taint);           // 't'
extern MGVTBL vtbl_uvar VESK_LINK(vtbl_uvar);             // 'U'
extern MGVTBL vtbl_vec VESK_LINK(vtbl_vec);               // 'v'
extern MGVTBL vtbl_substr VESK_LINK(vtbl_substr);         // 'x'
extern MGVTBL vtbl_mglob VESK_LINK(vtbl_mglob);           // 'g'
