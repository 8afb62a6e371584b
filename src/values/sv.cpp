// Value heads and bodies: arenas, upgrading, counting, freeing, temporaries
// and teardown.
//
// Heads and the four small body kinds are carved from arenas and
// recycled through free lists, so creating and freeing a scalar costs no
// allocator call in the common case.
#include "values/sv.h"

#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "driver/interp.h"
#include "magic/mg.h"
#include "runtime/stack.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/hv.h"

SV sv_undef = {nullptr, 1, SVt_EMPTY};
SV sv_yes = {nullptr, 1, SVt_EMPTY};
SV sv_no = {nullptr, 1, SVt_EMPTY};

SV *sv_free_list = nullptr;
SV *sv_arena_list = nullptr;
I32 live_values = 0;
I32 live_objects = 0;
void *spare_chunk = nullptr;
size_t spare_chunk_size = 0;
void (*sv_destructor_hook)(SV *sv) = nullptr;
void (*sv_release_contents[SVt_PVIO + 1])(SV *sv) = {};

namespace {

// Free lists of the small body kinds; a free cell's first word links the next.
void *free_int_cells = nullptr;
void *free_num_cells = nullptr;
void *free_str_bodies = nullptr;
// Bodies of a string with an integer, or with an integer and a float: the
// forms a number takes once it has been read as the other kind.
void *free_strint_bodies = nullptr;
void *free_strnum_bodies = nullptr;
// Array bodies: every anonymous array and every pad's @_ has one.
void *free_array_bodies = nullptr;
// Every body arena, chained through its first word, so that none is ever lost.
void *int_arena_list = nullptr;
void *other_body_arenas = nullptr;

void add_head_arena() {
    SV *arena;
    size_t bytes = arena_bytes;
    if (spare_chunk && spare_chunk_size >= 2 * sizeof(SV)) {
        arena = static_cast<SV *>(spare_chunk);
        bytes = spare_chunk_size;
        spare_chunk = nullptr;
        spare_chunk_size = 0;
    } else {
        arena = static_cast<SV *>(alloc_arena());
    }
    U32 slots = static_cast<U32>(bytes / sizeof(SV));
    arena->body = sv_arena_list;
    arena->refcnt = slots;
    arena->flags = 0;
    sv_arena_list = arena;
    for (U32 i = slots - 1; i >= 1; --i) {
        arena[i].flags = SVt_FREED;
        arena[i].refcnt = 0;
        arena[i].body = sv_free_list;
        sv_free_list = &arena[i];
    }
}

// Carves an arena into cells of `size` bytes starting `first` bytes in.
void *carve_cells(void **chain, size_t first, size_t size) {
    char *arena = static_cast<char *>(alloc_arena());
    *reinterpret_cast<void **>(arena) = *chain;
    *chain = arena;
    void *list = nullptr;
    for (size_t at = arena_bytes - size; at >= first; at -= size) {
        *reinterpret_cast<void **>(arena + at) = list;
        list = arena + at;
        if (at < size) break;
    }
    return list;
}

inline void *take_cell(void *&list, void **chain, size_t first, size_t size) {
    if (!list) list = carve_cells(chain, first, size);
    void *cell = list;
    list = *static_cast<void **>(cell);
    return cell;
}

inline void give_cell(void *&list, void *cell) {
    *static_cast<void **>(cell) = list;
    list = cell;
}

// An integer or float cell sits at body + bias.
void *new_int_body() {
    char *cell = static_cast<char *>(take_cell(free_int_cells, &int_arena_list, 24, sizeof(IV)));
    return cell - SV_INT_BIAS;
}
void *new_num_body() {
    char *cell = static_cast<char *>(take_cell(free_num_cells, &other_body_arenas, 32, sizeof(NV)));
    return cell - SV_NUM_BIAS;
}
void *new_str_body() { return take_cell(free_str_bodies, &other_body_arenas, sizeof(xpv), sizeof(xpv)); }
void *new_array_body() { return take_cell(free_array_bodies, &other_body_arenas, sizeof(void *), sizeof(xpvav)); }

// The first body of a value of the empty kind, which carries nothing over.
inline xpv *give_first_str_body(SV *sv) {
    xpv *body = static_cast<xpv *>(new_str_body());
    body->pv = nullptr;
    body->cur = body->len = 0;
    sv->body = body;
    sv->flags = (sv->flags & ~SVf_TYPE_MASK) | SVt_STR;
    return body;
}
inline void give_first_int_body(SV *sv, IV i) {
    sv->body = new_int_body();
    SvIVX(sv) = i;
    sv->flags = (sv->flags & ~SVf_TYPE_MASK) | SVt_INT;
}
inline void give_first_num_body(SV *sv, NV n) {
    sv->body = new_num_body();
    SvNVX(sv) = n;
    sv->flags = (sv->flags & ~SVf_TYPE_MASK) | SVt_NUM;
}

size_t body_size(U32 type) {
    switch (type) {
    case SVt_STRINT: return sizeof(xpviv);
    case SVt_STRNUM: return sizeof(xpvnv);
    case SVt_MAGICAL: return sizeof(xpvmg);
    case SVt_SEARCHABLE: return sizeof(xpvbm);
    case SVt_LVALUE: return sizeof(xpvlv);
    case SVt_ARRAY: return sizeof(xpvav);
    case SVt_HASH: return sizeof(xpvhv);
    case SVt_CODE: return sizeof(xpvcv);
    case SVt_GLOB: return sizeof(xpvgv);
    case SVt_FORMAT: return sizeof(xpvfm);
    case SVt_PVIO: return sizeof(xpvio);
    default: return 0;
    }
}

void release_body(void *body, U32 type) {
    if (!body) return;
    switch (type) {
    case SVt_INT: give_cell(free_int_cells, static_cast<char *>(body) + SV_INT_BIAS); break;
    case SVt_NUM: give_cell(free_num_cells, static_cast<char *>(body) + SV_NUM_BIAS); break;
    case SVt_REF: break;  // the body pointer is the referent
    case SVt_STR: give_cell(free_str_bodies, body); break;
    case SVt_STRINT: give_cell(free_strint_bodies, body); break;
    case SVt_STRNUM: give_cell(free_strnum_bodies, body); break;
    case SVt_ARRAY: give_cell(free_array_bodies, body); break;
    default: free_bytes(body); break;
    }
}

// What an upgrade carries from the old body to the new one.
struct carried_fields {
    char *pv = nullptr;
    STRLEN cur = 0, len = 0;
    IV iv = 0;
    NV nv = 0;
    MG *magic = nullptr;
    HV *stash = nullptr;
};

// Takes the fields out of the old body (step 3) and raises the target so an
// integer never loses its string slot to a float-only body and vice versa.
U32 take_old_fields(SV *sv, U32 target, carried_fields &f) {
    switch (SvTYPE(sv)) {
    case SVt_EMPTY: break;
    case SVt_INT:
        f.iv = SvIVX(sv);
        f.nv = static_cast<NV>(f.iv);
        if (target == SVt_NUM) target = SVt_STRNUM;
        else if (target < SVt_STRINT) target = SVt_STRINT;
        break;
    case SVt_NUM:
        f.nv = SvNVX(sv);
        f.iv = iv_from_nv(f.nv);
        if (target < SVt_STRNUM) target = SVt_STRNUM;
        break;
    case SVt_REF:
        f.pv = reinterpret_cast<char *>(SvRV(sv));
        f.iv = static_cast<IV>(reinterpret_cast<intptr_t>(f.pv));
        f.nv = static_cast<NV>(f.iv);
        break;
    case SVt_MAGICAL:
        f.magic = SvMAGIC(sv);
        f.stash = SvSTASH(sv);
        [[fallthrough]];
    case SVt_STRNUM:
        f.nv = SvNVX(sv);
        [[fallthrough]];
    case SVt_STRINT:
        f.iv = SvIVX(sv);
        [[fallthrough]];
    case SVt_STR:
        f.pv = SvPVX(sv);
        f.cur = SvCUR(sv);
        f.len = SvLEN(sv);
        if (SvTYPE(sv) == SVt_STR) {
            if (target == SVt_INT) target = SVt_STRINT;
            else if (target == SVt_NUM) target = SVt_STRNUM;
        }
        break;
    }
    return target;
}

void store_string_fields(void *body, const carried_fields &f) {
    xpv *x = static_cast<xpv *>(body);
    x->pv = f.pv;
    x->cur = f.cur;
    x->len = f.len;
}

void *new_large_body(U32 type, const carried_fields &f) {
    size_t size = body_size(type);
    void *body;
    if (type == SVt_STRINT)
        body = take_cell(free_strint_bodies, &other_body_arenas, sizeof(void *), sizeof(xpviv));
    else if (type == SVt_STRNUM)
        body = take_cell(free_strnum_bodies, &other_body_arenas, sizeof(void *), sizeof(xpvnv));
    else if (type == SVt_ARRAY)
        body = new_array_body();
    else
        body = alloc_bytes(size);
    bytes_zero(body, size);
    if (type == SVt_ARRAY || type == SVt_HASH) {
        // Aggregates start empty; only magic and class carry over (an
        // array's go to its extras, given by sv_upgrade).
        if (f.pv && f.len) free_bytes(f.pv);
        if (type == SVt_ARRAY) {
            static_cast<xpvav *>(body)->fill = -1;
            static_cast<xpvav *>(body)->max = -1;
        } else {
            static_cast<xpvhv *>(body)->magic = f.magic;
            static_cast<xpvhv *>(body)->stash = f.stash;
        }
        return body;
    }
    xpvmg *m = static_cast<xpvmg *>(body);
    store_string_fields(body, f);
    m->iv = f.iv;
    if (type >= SVt_STRNUM) m->nv = f.nv;
    if (type >= SVt_MAGICAL) {
        m->magic = f.magic;
        m->stash = f.stash;
    }
    if (type == SVt_PVIO) static_cast<xpvio *>(body)->page_length = 60;
    return body;
}

}  // namespace

// ---------------------------------------------------------------- heads

static inline SV *take_head() {
    if (!sv_free_list) add_head_arena();
    SV *sv = sv_free_list;
    sv_free_list = static_cast<SV *>(sv->body);
    ++live_values;
    sv->body = nullptr;
    sv->refcnt = 1;
    sv->flags = 0;
    return sv;
}

static inline void give_head(SV *sv) {
    sv->flags = (sv->flags & SVf_TEARDOWN) | SVt_FREED;
    sv->body = sv_free_list;
    sv_free_list = sv;
    --live_values;
}

SV *new_sv(STRLEN len) {
    SV *sv = take_head();
    if (len > 0) {
        xpv *body = give_first_str_body(sv);
        body->pv = static_cast<char *>(alloc_bytes(len + 1));
        body->pv[0] = '\0';
        body->len = len + 1;
    }
    return sv;
}

SV *new_array_value() {
    SV *sv = take_head();
    auto *body = static_cast<xpvav *>(new_array_body());
    bytes_zero(body, sizeof *body);
    body->fill = body->max = -1;
    sv->body = body;
    sv->flags = SVt_ARRAY;
    return sv;
}


SV *new_reference_value(SV *referent) {
    SV *sv = take_head();
    sv->body = referent;
    sv->flags = U32{SVt_REF} | SVf_REF;
    return sv;
}

bool sv_upgrade(SV *sv, U32 type) {
    U32 old = SvTYPE(sv);
    if (old == type) return true;
    if (old == SVt_EMPTY) {
        // the common first upgrades of a new value carry nothing
        switch (type) {
        case SVt_STR: give_first_str_body(sv); return true;
        case SVt_INT: give_first_int_body(sv, 0); return true;
        case SVt_NUM: give_first_num_body(sv, 0); return true;
        case SVt_REF:  // no body: the head keeps the referent
            sv->flags = (sv->flags & ~SVf_TYPE_MASK) | SVt_REF;
            return true;
        default:
            break;
        }
    }
    if (old >= SVt_SEARCHABLE) croak("Can't upgrade that kind of scalar");
    if (type == SVt_EMPTY && old >= SVt_REF) croak("Can't upgrade to undef");
    if (type <= SVt_STR && (sv->flags & SVf_OFFSET)) sv_undo_offset(sv);

    carried_fields f;
    type = take_old_fields(sv, type, f);
    void *old_body = sv->body;

    void *body;
    switch (type) {
    case SVt_INT:
        body = new_int_body();
        static_cast<xpviv *>(body)->iv = f.iv;
        break;
    case SVt_NUM:
        body = new_num_body();
        static_cast<xpvnv *>(body)->nv = f.nv;
        break;
    case SVt_REF:
        body = f.pv;  // the referent's place (only an empty value becomes a plain reference)
        break;
    case SVt_STR:
        body = new_str_body();
        store_string_fields(body, f);
        break;
    case SVt_STRINT:
        // (no body below SVt_STRINT can carry a string offset)
        if (sv->flags & (SVf_INT | SVf_NUM))
            sv->flags = (sv->flags & ~(SVf_NUM | SVf_NUM_PRIV)) | SVf_INT | SVf_INT_PRIV;
        body = new_large_body(type, f);
        break;
    default:
        body = new_large_body(type, f);
        break;
    }
    release_body(old_body, old);
    sv->body = body;
    sv->flags = (sv->flags & ~SVf_TYPE_MASK) | type;
    if (type == SVt_ARRAY) {
        // the scalar's own uses of the array's bits do not carry over
        sv->flags &= ~AVf_BODY_BITS;
        if (f.magic || f.stash) {
            av_extras *extras = av_give_extras(sv);
            extras->magic = f.magic;
            extras->stash = f.stash;
        }
    }
    return true;
}

void sv_make_magic_fields(SV *sv) {
    if (SvTYPE(sv) < SVt_MAGICAL) sv_upgrade(sv, SVt_MAGICAL);
    else if (SvTYPE(sv) == SVt_ARRAY) av_give_extras(sv);
}

void sv_undo_offset(SV *sv) {
    if (!(sv->flags & SVf_OFFSET)) return;
    IV offset = SvIVX(sv);
    char *start = SvPVX(sv) - offset;
    bytes_move(start, SvPVX(sv), SvCUR(sv) + 1);
    SvPVX(sv) = start;
    SvLEN(sv) += offset;
    SvIVX(sv) = 0;
    sv->flags &= ~SVf_OFFSET;
}

// ---------------------------------------------------------------- counting and freeing

void croak_read_only() {
    if (cur_statement != &compiling_statement) croak("Modification of a read-only value attempted");
}

namespace {

// Freeing a value frees what it holds, which may hold more: a chain of a
// million nested arrays would take a million nested calls.  Past this depth
// values whose count reached zero wait in a list that the outermost free
// works through, so the machine stack stays bounded.
constexpr int FREE_NESTING_LIMIT = 200;
int free_nesting = 0;
SV **waiting_frees = nullptr;
size_t waiting_count = 0;
size_t waiting_room = 0;

// False when the list cannot grow: memory has run out and the program is
// ending, which the list must not stop.
bool wait_to_be_freed(SV *sv) {
    if (waiting_count == waiting_room) {
        size_t room = waiting_room ? waiting_room * 2 : 256;
        void *grown = try_realloc_bytes(waiting_frees, checked_size(room, sizeof(SV *)));
        if (!grown) return false;
        waiting_frees = static_cast<SV **>(grown);
        waiting_room = room;
    }
    waiting_frees[waiting_count++] = sv;
    return true;
}

void release(SV *sv) {
    if (sv_clear(sv)) give_head(sv);  // else a destructor kept the value alive
}

struct free_level {
    free_level() { ++free_nesting; }
    ~free_level() { --free_nesting; }
};

}  // namespace

void sv_free(SV *sv) {
    if (!sv) return;
    if (SvREADONLY(sv) && sv_is_immortal(sv)) return;
    if (sv->refcnt == 0) {
        if (!(sv->flags & SVf_TEARDOWN)) warn("Attempt to free unreferenced scalar");
        return;
    }
    if (--sv->refcnt != 0) return;
    if (SvTYPE(sv) <= SVt_NUM) {
        // undefined, an integer or a float: no magic, class, string or
        // referent can go with it, so no code can run
        release_body(sv->body, SvTYPE(sv));
        give_head(sv);
        return;
    }
    if (free_nesting >= FREE_NESTING_LIMIT) {
        // Out of memory, the value is left (with no count) to the end of
        // the process: recursing instead could need stack pages that the
        // exhausted address space no longer has.
        wait_to_be_freed(sv);
        return;
    }
    free_level level;
    release(sv);
    if (free_nesting == 1) {
        while (waiting_count > 0) release(waiting_frees[--waiting_count]);
    }
}

// Runs the class destructor of a blessed value and drops its class.  Returns
// false when the destructor stored a new reference to the value: the value
// then stays alive, blessed, owned by that reference.
static bool destroy_object(SV *sv) {
    if (sv_destructor_hook && main_package) {
        // the destructor sees a live value with one count
        U32 before = sv->refcnt;
        sv->refcnt = before + 1;
        sv_destructor_hook(sv);
        if (sv->refcnt > before + 1) {
            --sv->refcnt;
            return false;
        }
        sv->refcnt = before;
    }
    HV *stash = SvSTASH(sv);
    SvSTASH(sv) = nullptr;
    sv_free(stash);
    if (sv->flags & SVf_BLESSED) {
        sv->flags &= ~SVf_BLESSED;
        if (SvTYPE(sv) != SVt_PVIO) --live_objects;
    }
    return true;
}

bool sv_clear(SV *sv) {
    if ((sv->flags & SVf_BLESSED) && !destroy_object(sv)) return false;
    U32 type = SvTYPE(sv);
    if (sv_magic_chain(sv)) mg_free(sv);
    switch (type) {
    case SVt_ARRAY: av_release(sv); break;
    case SVt_HASH: hv_undef(sv); break;
    case SVt_GLOB:
        // The handle `$.` counts for goes with its glob.
        if (sv == last_read_glob) last_read_glob = nullptr;
        gslot_free(sv);
        free_bytes(SvGV(sv)->name);
        SvGV(sv)->name = nullptr;
        break;
    case SVt_CODE:
    case SVt_FORMAT:
    case SVt_PVIO:
        if (sv_release_contents[type]) sv_release_contents[type](sv);
        break;
    }
    if (type >= SVt_REF && type != SVt_ARRAY && type != SVt_HASH) {
        if (type >= SVt_STRINT) sv_undo_offset(sv);
        if (sv->flags & SVf_REF) {
            SV *referent = SvRV(sv);
            SvRV(sv) = nullptr;
            sv_free(referent);
        } else if (type != SVt_REF && SvLEN(sv)) {
            free_bytes(SvPVX(sv));
        }
    }
    if (type == SVt_ARRAY) av_free_extras(sv);
    release_body(sv->body, type);
    sv->body = nullptr;
    sv->flags = (sv->flags & SVf_TEARDOWN) | SVt_FREED;
    return true;
}

// ---------------------------------------------------------------- temporaries

SV *sv_newmortal() {
    SV *sv = take_head();
    sv->flags = SVf_MORTAL;
    temps_push(sv);
    return sv;
}

SV *sv_2mortal(SV *sv) {
    if (!sv) return nullptr;
    if (SvREADONLY(sv)) croak_read_only();
    temps_push(sv);
    sv->flags |= SVf_MORTAL;
    return sv;
}

SV *sv_temp_copy(SV *sv) {
    SV *copy = take_head();
    sv_setsv(copy, sv);
    temps_push(copy);
    copy->flags |= SVf_MORTAL;
    return copy;
}

// ---------------------------------------------------------------- simple constructors

SV *newSVsv(SV *sv) {
    if (!sv) return nullptr;
    if (SvTYPE(sv) == SVt_FREED) {
        warn("semi-panic: attempt to dup freed string");
        return nullptr;
    }
    SV *copy = take_head();
    // a temporary source keeps its buffer: the copy must not take it over
    U32 mortal = sv->flags & SVf_MORTAL;
    sv->flags &= ~SVf_MORTAL;
    sv_setsv(copy, sv);
    sv->flags |= mortal;
    return copy;
}

SV *newSViv(IV i) {
    SV *sv = take_head();
    give_first_int_body(sv, i);
    SvIOK_on(sv);
    return sv;
}

SV *newSVnv(NV n) {
    SV *sv = take_head();
    give_first_num_body(sv, n);
    SvNOK_on(sv);
    return sv;
}

SV *newSVpv(const char *s, STRLEN len) {
    SV *sv = take_head();
    sv_setpvn(sv, s, len ? len : strlen(s));
    return sv;
}

// ---------------------------------------------------------------- teardown

// Calls visit(head) for every head in every arena (the arena headers excluded).
template <class Visit>
static void for_each_head(Visit visit) {
    for (SV *arena = sv_arena_list; arena; arena = static_cast<SV *>(arena->body))
        for (U32 i = 1; i < arena->refcnt; ++i) visit(&arena[i]);
}

static bool refers_to_object(SV *sv) {
    return SvTYPE(sv) != SVt_FREED && (sv->flags & SVf_REF) && SvRV(sv) && (SvRV(sv)->flags & SVf_BLESSED);
}

static void drop_object_reference(SV *sv) {
    SV *object = SvRV(sv);
    sv->flags &= ~(SVf_REF | SVf_OVERLOADED);
    SvRV(sv) = nullptr;
    sv_free(object);
}

void sv_destroy_objects() {
    for_each_head([](SV *sv) {
        if (SvTYPE(sv) != SVt_GLOB || !GvGP(sv)) return;
        SV *scalar = GvSV(sv);
        if (scalar && refers_to_object(scalar)) drop_object_reference(scalar);
    });
    if (live_objects == 0) return;
    for_each_head([](SV *sv) {
        if (refers_to_object(sv)) drop_object_reference(sv);
    });
}

void sv_free_everything() {
    for_each_head([](SV *sv) {
        if (SvTYPE(sv) == SVt_FREED) return;
        sv->flags |= SVf_TEARDOWN;
        sv_free(sv);
    });
}

void sv_free_arenas() {
    SV *arena = sv_arena_list;
    while (arena) {
        SV *next = static_cast<SV *>(arena->body);
        if (!(arena->flags & SVf_COPY)) release_arena(arena);
        arena = next;
    }
    sv_arena_list = nullptr;
    sv_free_list = nullptr;
}
