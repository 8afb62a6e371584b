// Magic: chains of typed records that attach get/set/len/clear/free
// callbacks to a value, the table of type letters, and the callback scope
// that lets a callback work on the value as a plain one.
#include "magic/mg.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "runtime/save.h"
#include "values/av.h"
#include "values/sv.h"

// ---------------------------------------------------------------- callback tables
// Tables left empty here are filled in at start-up by the subsystems whose
// behaviour they carry (special variables, globs, proxies, ties, taint, ...).

namespace {

// The array base `$[` of the running statement.
inline IV array_base() { return cur_statement ? cur_statement->st_index_base : 0; }

// '#': the value standing for $#array; obj is the array, not counted.  An
// array released before its length value clears obj, and then nothing runs.
int get_array_length(SV *sv, MG *mg) {
    if (mg->obj) sv_setiv(sv, av_len(mg->obj) + array_base());
    return 0;
}

int set_array_length(SV *sv, MG *mg) {
    if (mg->obj) av_fill(mg->obj, static_cast<I32>(SvIV(sv) - array_base()));
    return 0;
}

// 'B': storing into a string invalidates its fast-search table.
int set_drop_search_table(SV *sv, MG *) {
    sv_unmagic(sv, 'B');
    sv->flags &= ~SVf_BM_VALID;
    return 0;
}

// 'g': storing into a string forgets its match position.
int set_reset_match_position(SV *sv, MG *mg) {
    mg->len = -1;
    mg->priv = 0;  // a copy the pattern operators kept of the old value is stale
    sv->flags &= ~SVf_STUDIED;
    return 0;
}

// 'U': the record's ptr holds a copy of a ufuncs record.
bool read_user_funcs(const MG *mg, ufuncs *out) {
    if (!mg->ptr || mg->len < static_cast<I32>(sizeof(ufuncs))) return false;
    std::memcpy(out, mg->ptr, sizeof(ufuncs));
    return true;
}

int get_user(SV *sv, MG *mg) {
    ufuncs uf;
    if (read_user_funcs(mg, &uf) && uf.uf_get) uf.uf_get(uf.uf_index, sv);
    return 0;
}

int set_user(SV *sv, MG *mg) {
    ufuncs uf;
    if (read_user_funcs(mg, &uf) && uf.uf_set) uf.uf_set(uf.uf_index, sv);
    return 0;
}

}  // namespace

MGVTBL vtbl_special = {};
MGVTBL vtbl_arylen = {get_array_length, set_array_length, nullptr, nullptr, nullptr};
MGVTBL vtbl_glob = {};
MGVTBL vtbl_pos = {};
MGVTBL vtbl_amagic = {};
MGVTBL vtbl_amagicelem = {};
MGVTBL vtbl_bm = {nullptr, set_drop_search_table, nullptr, nullptr, nullptr};
MGVTBL vtbl_env = {};
MGVTBL vtbl_envelem = {};
MGVTBL vtbl_isa = {};
MGVTBL vtbl_isaelem = {};
MGVTBL vtbl_dbline = {};
MGVTBL vtbl_pack = {};
MGVTBL vtbl_packelem = {};
MGVTBL vtbl_tiedscalar = {};
MGVTBL vtbl_sig = {};
MGVTBL vtbl_sigelem = {};
MGVTBL vtbl_taint = {};
MGVTBL vtbl_uvar = {get_user, set_user, nullptr, nullptr, nullptr};
MGVTBL vtbl_vec = {};
MGVTBL vtbl_substr = {};
MGVTBL vtbl_mglob = {nullptr, set_reset_match_position, nullptr, nullptr, nullptr};

// ---------------------------------------------------------------- type letters

namespace {

enum type_kind : U8 {
    TYPE_UNKNOWN = 0,
    TYPE_TABLE,      // selects a callback table
    TYPE_FLAG_ONLY,  // no table, but the value needs SVf_OTHER_MAGIC
    TYPE_BARE,       // no table and no flag
};

struct type_entry {
    MGVTBL *vtable;
    type_kind kind;
};

constexpr std::array<type_entry, 128> type_table = [] {
    std::array<type_entry, 128> t{};
    auto table = [&t](char type, MGVTBL *vtable) { t[static_cast<U8>(type)] = {vtable, TYPE_TABLE}; };
    table('\0', &vtbl_special);
    table('#', &vtbl_arylen);
    table('*', &vtbl_glob);
    table('.', &vtbl_pos);
    table('A', &vtbl_amagic);
    table('a', &vtbl_amagicelem);
    table('B', &vtbl_bm);
    table('E', &vtbl_env);
    table('e', &vtbl_envelem);
    table('I', &vtbl_isa);
    table('i', &vtbl_isaelem);
    table('l', &vtbl_dbline);
    table('P', &vtbl_pack);
    table('p', &vtbl_packelem);
    table('q', &vtbl_tiedscalar);
    table('S', &vtbl_sig);
    table('s', &vtbl_sigelem);
    table('t', &vtbl_taint);
    table('U', &vtbl_uvar);
    table('v', &vtbl_vec);
    table('x', &vtbl_substr);
    table('g', &vtbl_mglob);
    t[static_cast<U8>('L')] = {nullptr, TYPE_FLAG_ONLY};
    t[static_cast<U8>('~')] = {nullptr, TYPE_FLAG_ONLY};
    t[static_cast<U8>('c')] = {nullptr, TYPE_BARE};
    return t;
}();

// The entry of a type letter, or null for a letter that is not a magic type.
const type_entry *find_type(int type) {
    if (type < 0 || type >= static_cast<int>(type_table.size())) return nullptr;
    const type_entry &entry = type_table[static_cast<size_t>(type)];
    return entry.kind == TYPE_UNKNOWN ? nullptr : &entry;
}

// Aggregate types whose elements get the lower-case type through mg_copy.
bool is_element_magic_owner(char type) {
    switch (type) {
    case 'A': case 'E': case 'I': case 'L': case 'P': case 'S':
        return true;
    default:
        return false;
    }
}

inline bool has_chain_slot(const SV *sv) { return sv_has_magic_fields(sv); }

inline MG *chain_of(SV *sv) { return has_chain_slot(sv) ? SvMAGIC(sv) : nullptr; }

// The public OK flags a value would have from its private ones.
constexpr U32 public_from_private(U32 flags) { return (flags & SVf_PRIVATE_OK) >> 8; }
static_assert(public_from_private(SVf_PRIVATE_OK) == SVf_PUBLIC_OK, "OK flag layout");

// A value whose chain became empty is a plain value again.
void chain_emptied(SV *sv) {
    sv->flags = (sv->flags & ~SVf_MAGIC_MASK) | public_from_private(sv->flags);
}

// The record's own copy of a name: exactly `length` bytes (NULs included)
// and a terminating NUL.
char *copy_name(const char *name, size_t length) {
    char *copy = alloc_array<char>(length + 1);
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

// ---------------------------------------------------------------- removal

// Counts removals of records from any chain, so that a walk over a chain
// whose callback ran can tell cheaply whether its records may be gone.
U32 removal_generation = 0;

// Releases records already unlinked from their value: free callback, the
// owned string, the count on obj, the record itself.
void release_records(SV *sv, MG *list) {
    while (list) {
        MG *mg = list;
        list = mg->next;
        if (mg->vtable && mg->vtable->free) mg->vtable->free(sv, mg);
        if (mg->type != 'g') free_bytes(mg->ptr);
        if (mg->mg_state & MGf_REFCOUNTED) sv_free(mg->obj);
        free_bytes(mg);
    }
}

// Where a walk over sv's chain goes on after the callback of `mg` ran and
// records were removed somewhere.  `prev` is the last visited record that was
// in the chain, `next` the record that followed `mg` before the call.  Only
// pointers seen in the chain now are followed, never a removed record.
MG *resume_walk(SV *sv, MG *&prev, MG *mg, MG *next, bool *mg_survived) {
    bool have_mg = false, have_next = false, have_prev = false;
    for (MG *r = chain_of(sv); r; r = r->next) {
        have_mg |= r == mg;
        have_next |= r == next;
        have_prev |= r == prev;
    }
    *mg_survived = have_mg;
    if (have_mg) {
        prev = mg;
        return mg->next;
    }
    if (have_next) return next;
    if (prev && have_prev) return prev->next;
    return nullptr;
}

// ---------------------------------------------------------------- callback scope
// While its callbacks run, a value carries no magic and no read-only flag and
// shows its private OK flags as public ones; the state is put back when the
// scope is left, whether normally or by unwinding the save stack after a
// fatal error.  The remembered state lives in a stack of records addressed by
// index (the save-stack entry carries the index), so an unwound C++ frame
// leaves nothing dangling.  The scope holds a count on the value so that a
// callback that drops the last other reference does not free it under us.

constexpr U32 SCOPE_SAVED_FLAGS = SVf_FROZEN | SVf_MAGIC_MASK;

struct callback_state {
    SV *sv;
    U32 remembered;  // the value's SCOPE_SAVED_FLAGS at entry
    bool holds_count;
};

callback_state *states = nullptr;
I32 states_top = 0;
I32 states_max = 0;

void restore_after_callbacks(void *argument) {
    I32 index = static_cast<I32>(reinterpret_cast<intptr_t>(argument));
    states_top = index;
    const callback_state state = states[index];
    SV *sv = state.sv;
    if (chain_of(sv)) {
        if (state.remembered & SVf_MAGIC_MASK)
            sv->flags |= state.remembered & SVf_MAGIC_MASK;
        else
            mg_recompute_flags(sv);
        if (SvGMAGICAL(sv)) sv->flags &= ~SVf_PUBLIC_OK;
    }
    // A value stays read-only even when a callback removed its magic.
    sv->flags |= state.remembered & SVf_FROZEN;
    if (state.holds_count) {
        if (sv->refcnt > 1)
            --sv->refcnt;
        else
            sv_free(sv);
    }
}

// The scope is the stretch of the save stack above save_base: leaving it
// undoes just that, and a catch point unwinding past it undoes it with the
// rest.  `state` indexes the value's remembered state.
struct callback_scope {
    I32 save_base;
    I32 state;
};

callback_scope enter_callback_scope(SV *sv) {
    const I32 save_base = save_index;
    if (states_top == states_max) {
        states_max = states_max ? states_max * 2 : 16;
        states = realloc_array(states, static_cast<size_t>(states_max));
    }
    I32 index = states_top++;
    callback_state &state = states[index];
    state.sv = sv;
    state.remembered = sv->flags & SCOPE_SAVED_FLAGS;
    state.holds_count = sv->refcnt != 0;
    if (state.holds_count) ++sv->refcnt;
    save_call_at_exit(restore_after_callbacks, reinterpret_cast<void *>(static_cast<intptr_t>(index)));
    sv->flags = (sv->flags & ~SCOPE_SAVED_FLAGS) | public_from_private(sv->flags);
    return {save_base, index};
}

inline void leave_callback_scope(const callback_scope &scope) { leave_scope(scope.save_base); }

inline void forget_remembered_magic(I32 index) { states[index].remembered &= ~SVf_MAGIC_MASK; }

// Runs `callback` (set or clear) of every record of the chain, each record
// once; used by mg_set (with on_visit clearing MGf_SKIP_GET) and mg_clear.
using record_callback = int (*)(SV *, MG *);

template <class Visit>
void run_each_record(SV *sv, record_callback MGVTBL::*callback, Visit on_visit) {
    MG *prev = nullptr;
    for (MG *mg = SvMAGIC(sv); mg;) {
        MG *next = mg->next;
        on_visit(mg);
        const MGVTBL *vtable = mg->vtable;
        if (vtable && vtable->*callback) {
            U32 generation = removal_generation;
            (vtable->*callback)(sv, mg);
            if (generation != removal_generation) {
                bool survived;
                mg = resume_walk(sv, prev, mg, next, &survived);
                continue;
            }
        }
        prev = mg;
        mg = next;
    }
}

}  // namespace

const MGVTBL *mg_vtable_for(int type, bool *known) {
    const type_entry *entry = find_type(type);
    if (known) *known = entry != nullptr;
    return entry ? entry->vtable : nullptr;
}

// ---------------------------------------------------------------- attach, find, remove

void sv_magic(SV *sv, SV *obj, int type, const char *name, I32 namelen) {
    if (SvREADONLY(sv) && type != 'g' && type != 'B') croak_read_only();
    const type_entry *entry = find_type(type);
    if (!entry) croak("Don't know how to handle magic of type '%c'", type);

    if (SvMAGICAL(sv) || type == 't') {
        // A value keeps one record per type; taint only marks its record.
        if (MG *existing = mg_find(sv, type)) {
            if (type == 't') existing->len |= 1;
            return;
        }
    }
    sv_make_magic_fields(sv);

    MG *mg = alloc_zeroed<MG>();
    if (type != '#' && obj && obj != sv) {
        sv_refcnt_inc(obj);
        mg->mg_state |= MGf_REFCOUNTED;
    }
    mg->obj = obj;
    mg->type = static_cast<char>(type);
    mg->len = type == 't' ? 1 : namelen;
    if (name && namelen >= 0) mg->ptr = copy_name(name, static_cast<size_t>(namelen));
    mg->vtable = entry->vtable;
    mg->next = SvMAGIC(sv);
    SvMAGIC(sv) = mg;

    mg_recompute_flags(sv);
    if (SvGMAGICAL(sv)) sv->flags &= ~SVf_PUBLIC_OK;
}

MG *mg_find(SV *sv, int type) {
    if (!sv) return nullptr;
    const char letter = static_cast<char>(type);
    for (MG *mg = chain_of(sv); mg; mg = mg->next)
        if (mg->type == letter) return mg;
    return nullptr;
}

int sv_unmagic(SV *sv, int type) {
    MG **where = has_chain_slot(sv) ? &SvMAGIC(sv) : nullptr;
    if (!where || !*where) return 0;
    // Unlink every record of the type first: releasing one may run code
    // (a destructor of a tie object) that changes the chain.
    const char letter = static_cast<char>(type);
    MG *removed = nullptr;
    MG **tail = &removed;
    while (MG *mg = *where) {
        if (mg->type == letter) {
            *where = mg->next;
            mg->next = nullptr;
            *tail = mg;
            tail = &mg->next;
        } else {
            where = &mg->next;
        }
    }
    if (!removed) return 0;
    ++removal_generation;
    if (!SvMAGIC(sv)) chain_emptied(sv);
    release_records(sv, removed);
    return 0;
}

int mg_free(SV *sv) {
    if (!has_chain_slot(sv)) return 0;
    // A free callback or a destructor run by dropping obj may attach new
    // magic; repeat until the chain stays empty.
    while (MG *chain = SvMAGIC(sv)) {
        SvMAGIC(sv) = nullptr;
        ++removal_generation;
        chain_emptied(sv);
        release_records(sv, chain);
    }
    return 0;
}

void mg_recompute_flags(SV *sv) {
    U32 flags = sv->flags;
    for (MG *mg = chain_of(sv); mg; mg = mg->next) {
        const MGVTBL *vtable = mg->vtable;
        if (!vtable) {
            if (mg->type == 'L' || mg->type == '~') flags |= SVf_OTHER_MAGIC;
            continue;
        }
        if (vtable->get && !(mg->mg_state & MGf_SKIP_GET)) flags |= SVf_GET_MAGIC;
        if (vtable->set) flags |= SVf_SET_MAGIC;
        if (!(flags & (SVf_GET_MAGIC | SVf_SET_MAGIC)) || vtable->clear) flags |= SVf_OTHER_MAGIC;
    }
    sv->flags = flags;
}

// ---------------------------------------------------------------- running callbacks

int mg_get(SV *sv) {
    if (!SvGMAGICAL(sv)) return 0;  // none, or already inside its callbacks
    const callback_scope scope = enter_callback_scope(sv);
    MG *prev = nullptr;
    for (MG *mg = SvMAGIC(sv); mg;) {
        const MGVTBL *vtable = mg->vtable;
        if (!(mg->mg_state & MGf_SKIP_GET) && vtable && vtable->get) {
            MG *next = mg->next;
            U32 generation = removal_generation;
            vtable->get(sv, mg);
            if (generation != removal_generation) {
                bool survived;
                MG *resume = resume_walk(sv, prev, mg, next, &survived);
                if (!survived) {
                    mg = resume;
                    continue;
                }
            }
            // A record that now skips its get no longer makes the value
            // get-magical: have the flags recomputed on exit.
            if (mg->mg_state & MGf_SKIP_GET) forget_remembered_magic(scope.state);
        }
        prev = mg;
        mg = mg->next;
    }
    leave_callback_scope(scope);
    return 0;
}

int mg_set(SV *sv) {
    if (!SvSMAGICAL(sv)) return 0;  // none, or already inside its callbacks
    const callback_scope scope = enter_callback_scope(sv);
    run_each_record(sv, &MGVTBL::set, [&scope](MG *mg) {
        // A store makes a skipped get due again.
        if (mg->mg_state & MGf_SKIP_GET) {
            mg->mg_state &= ~MGf_SKIP_GET;
            forget_remembered_magic(scope.state);
        }
    });
    leave_callback_scope(scope);
    return 0;
}

int mg_clear(SV *sv) {
    if (!SvMAGICAL(sv)) return 0;
    const callback_scope scope = enter_callback_scope(sv);
    run_each_record(sv, &MGVTBL::clear, [](MG *) {});
    leave_callback_scope(scope);
    return 0;
}

U32 mg_len(SV *sv) {
    if (SvMAGICAL(sv)) {
        for (MG *mg = chain_of(sv); mg; mg = mg->next) {
            if (mg->vtable && mg->vtable->len) {
                const callback_scope scope = enter_callback_scope(sv);
                U32 length = mg->vtable->len(sv, mg);
                leave_callback_scope(scope);
                return length;
            }
        }
    }
    if (SvPOK(sv)) return static_cast<U32>(SvCUR(sv));
    STRLEN length = 0;
    sv_2pv(sv, &length);
    return static_cast<U32>(length);
}

int mg_copy(SV *sv, SV *nsv, const char *key, I32 klen) {
    int copied = 0;
    for (MG *mg = chain_of(sv); mg; mg = mg->next) {
        if (!is_element_magic_owner(mg->type)) continue;
        sv_magic(nsv, mg->obj, mg->type - 'A' + 'a', key, klen);
        ++copied;
    }
    return copied;
}
