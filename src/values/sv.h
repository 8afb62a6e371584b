// Value heads and bodies: the representation every datum is reached through.
//
// A head (SV) has a fixed address for its whole life; its body is allocated
// separately and only grows (sv_upgrade).  The low byte of the flags word is
// the body type, the upper bits are the flag bits below.
#pragma once

#include <cstddef>

#include "base/link.h"

// ---------------------------------------------------------------- head

struct SV {
    void *body;    // body, or null for SVt_EMPTY; the referent for SVt_REF; next free head while free
    U32 refcnt;
    U32 flags;
};

// ---------------------------------------------------------------- body types

enum svtype : U8 {
    SVt_EMPTY = 0,
    SVt_INT = 1,
    SVt_NUM = 2,
    SVt_REF = 3,
    SVt_STR = 4,
    SVt_STRINT = 5,
    SVt_STRNUM = 6,
    SVt_MAGICAL = 7,
    SVt_SEARCHABLE = 8,
    SVt_LVALUE = 9,
    SVt_ARRAY = 10,
    SVt_HASH = 11,
    SVt_CODE = 12,
    SVt_GLOB = 13,
    SVt_FORMAT = 14,
    SVt_PVIO = 15,
    SVt_FREED = 255,  // type byte of a head on the free list
};

// ---------------------------------------------------------------- flag bits

enum : U32 {
    SVf_TYPE_MASK = 0x000000ff,
    SVf_PAD_INUSE = 0x00000100,
    SVf_PAD_TEMP = 0x00000200,
    SVf_PAD_MY = 0x00000400,
    SVf_MORTAL = 0x00000800,
    SVf_BLESSED = 0x00001000,
    SVf_GET_MAGIC = 0x00002000,
    SVf_SET_MAGIC = 0x00004000,
    SVf_OTHER_MAGIC = 0x00008000,
    SVf_INT = 0x00010000,
    SVf_NUM = 0x00020000,
    SVf_STR = 0x00040000,
    SVf_REF = 0x00080000,
    SVf_COPY = 0x00100000,
    SVf_OFFSET = 0x00200000,
    SVf_TEARDOWN = 0x00400000,
    SVf_FROZEN = 0x00800000,
    SVf_INT_PRIV = 0x01000000,
    SVf_NUM_PRIV = 0x02000000,
    SVf_STR_PRIV = 0x04000000,
    SVf_STUDIED = 0x08000000,
    SVf_OVERLOADED = 0x10000000,
    SVf_BM_TAIL = 0x20000000,
    SVf_BM_FOLD = 0x40000000,
    SVf_PKG_OVERLOADS = 0x40000000,
    SVf_BM_VALID = 0x80000000,
    SVf_FORM_COMPILED = 0x80000000,

    SVf_MAGIC_MASK = SVf_GET_MAGIC | SVf_SET_MAGIC | SVf_OTHER_MAGIC,
    SVf_PUBLIC_OK = SVf_INT | SVf_NUM | SVf_STR,
    SVf_PRIVATE_OK = SVf_INT_PRIV | SVf_NUM_PRIV | SVf_STR_PRIV,
    // any of these means the value holds something
    SVf_ANY_VALUE = 0x070F0000,
    // what turning a value off clears
    SVf_OK_OFF_MASK = 0x170F0000,
};

// ---------------------------------------------------------------- bodies
// Each kind extends the previous string kinds, so a field keeps its position
// in every kind that has it.  The field lists are spelled out with macros so
// that the layouts stay plain and identical.

#define VESK_XPV_FIELDS \
    char *pv;           \
    STRLEN cur;         \
    STRLEN len
#define VESK_XPVIV_FIELDS VESK_XPV_FIELDS; IV iv
#define VESK_XPVNV_FIELDS VESK_XPVIV_FIELDS; NV nv
#define VESK_XPVMG_FIELDS VESK_XPVNV_FIELDS; MG *magic; HV *stash
#define VESK_XPVCV_FIELDS \
    VESK_XPVMG_FIELDS;    \
    HV *cv_stash;         \
    OP *start;            \
    OP *root;             \
    void (*xsub)(CV *);   \
    void *xsub_data;      \
    GV *cv_gv;            \
    GV *cv_filegv;        \
    IV depth;             \
    AV *padlist;          \
    CV *outside;          \
    U8 cv_flags

struct xpv { VESK_XPV_FIELDS; };
struct xpviv { VESK_XPVIV_FIELDS; };
struct xpvnv { VESK_XPVNV_FIELDS; };
struct xpvmg { VESK_XPVMG_FIELDS; };

struct xpvbm {
    VESK_XPVMG_FIELDS;
    I32 search_gain;
    U16 rare_pos;
    U8 rare_char;
};

struct xpvlv {
    VESK_XPVMG_FIELDS;
    STRLEN target_offset;
    STRLEN target_length;
    SV *target;
    char lvalue_kind;
};

// What an array with magic, a class or the value standing for $#array has
// beyond the plain array's body (few have any of them).
struct av_extras {
    MG *magic;
    HV *stash;
    SV *length_value;  // made on first use by av_length_value
};

// An array's body.  Its flag bits are in the head (AVf_OWNS and the others
// below); they go with the body when it passes to another head.  The body
// never moves: an array that gets extras first moves inline slots out to an
// allocation, as growing would.
struct xpvav {
    SV **array;   // first live element slot
    I32 fill;     // highest used index, -1 when empty
    I32 max;      // highest allocated index, -1 when no storage
    union {
        SV *inline_slots[2];  // with AVf_SMALL: the slots of an array of at most two elements
        struct {
            SV **alloc;          // otherwise: start of the slot allocation
            av_extras *extras;   // with AVf_EXTRAS
        };
    };
};
static_assert(sizeof(xpvav) == 32);

// An array's flag bits, in its head: bits that only searchable and studied
// scalars use otherwise.
enum : U32 {
    AVf_OWNS = 0x20000000,     // the array holds a count on each element
    AVf_CAN_OWN = 0x40000000,  // the array may be converted to owning
    AVf_SMALL = 0x80000000,    // the slots are inline_slots, not an allocation
    AVf_EXTRAS = 0x08000000,   // the body's extras are allocated
    AVf_OWNERSHIP = AVf_OWNS | AVf_CAN_OWN,
    AVf_BODY_BITS = AVf_OWNERSHIP | AVf_SMALL | AVf_EXTRAS,
};

struct xpvhv {
    HENT **array;      // bucket array, allocated on first need
    STRLEN fill;       // non-empty buckets
    STRLEN max;        // bucket count - 1
    I32 keys;          // number of entries
    NV nv;
    MG *magic;
    HV *stash;
    I32 iter_bucket;   // iterator bucket, -1 when reset
    HENT *iter_entry;  // current iteration entry
    OP *pattern_ops;   // pattern ops compiled in this package
    char *name;        // package name of a symbol table
};

struct xpvcv { VESK_XPVCV_FIELDS; };

enum : U8 {
    CVF_NEEDS_CLONE = 1,
    CVF_IS_CLONE = 2,
    CVF_ANONYMOUS = 4,
    CVF_ARGS_UNREAD = 8,  // the body reads @_ at most by a leading binding of it
    CVF_BINDS_ARGS = 16,  // the body begins with my (...) = @_;
    CVF_SHIFTS_ARG = 32,  // the body begins with my $x = shift;
};

struct xpvgv {
    VESK_XPVMG_FIELDS;
    GSLOT *slot_rec;
    char *name;
    STRLEN namelen;
    HV *gv_stash;
    U8 gv_flags;
};

enum : U8 {
    GVf_LOCALIZING = 0x01,
    GVf_SEEN_TWICE = 0x02,
    GVf_CODE_SET = 0x04,
    GVf_IMP_SCALAR = 0x10,
    GVf_IMP_ARRAY = 0x20,
    GVf_IMP_HASH = 0x40,
    GVf_IMP_CODE = 0x80,
};

struct xpvfm {
    VESK_XPVCV_FIELDS;
    I32 fm_lines;
};

struct xpvio {
    VESK_XPVMG_FIELDS;
    void *in_stream;   // FILE *
    void *out_stream;  // FILE *
    void *dir_stream;  // DIR *
    IV lines;
    IV page;
    IV page_length;
    IV page_lines_left;
    char *top_format_name;
    GV *top_format_glob;
    char *format_name;
    GV *format_glob;
    char *bottom_format_name;
    GV *bottom_format_glob;
    char open_kind;
    U8 handle_flags;
};

enum : U8 {
    IOf_ARGV = 1,
    IOf_START = 2,
    IOf_FLUSH = 4,
    IOf_TOP_PRINTED = 8,
    // a source-filter record: its directory slot holds the filter function
    IOf_FILTER_RECORD = 0x80,
};

// Integer-only and float-only bodies are single cells; the head's body
// pointer is biased so that iv and nv sit at the same offsets as in the
// larger string bodies.
constexpr size_t SV_INT_BIAS = offsetof(xpviv, iv);  // 24
constexpr size_t SV_NUM_BIAS = offsetof(xpvnv, nv);  // 32
static_assert(SV_INT_BIAS == 24 && SV_NUM_BIAS == 32, "body layout");
static_assert(sizeof(SV) == 16, "head layout");

#undef VESK_XPV_FIELDS
#undef VESK_XPVIV_FIELDS
#undef VESK_XPVNV_FIELDS
#undef VESK_XPVMG_FIELDS
#undef VESK_XPVCV_FIELDS

// ---------------------------------------------------------------- access

inline U32 SvTYPE(const SV *sv) { return sv->flags & SVf_TYPE_MASK; }
inline U32 &SvFLAGS(SV *sv) { return sv->flags; }
inline U32 &SvREFCNT(SV *sv) { return sv->refcnt; }

inline bool SvOK(const SV *sv) { return (sv->flags & SVf_ANY_VALUE) != 0; }
inline bool SvIOK(const SV *sv) { return sv->flags & SVf_INT; }
inline bool SvNOK(const SV *sv) { return sv->flags & SVf_NUM; }
inline bool SvPOK(const SV *sv) { return sv->flags & SVf_STR; }
inline bool SvROK(const SV *sv) { return sv->flags & SVf_REF; }
inline bool SvNIOK(const SV *sv) { return sv->flags & (SVf_INT | SVf_NUM); }
inline bool SvIOKp(const SV *sv) { return sv->flags & SVf_INT_PRIV; }
inline bool SvNOKp(const SV *sv) { return sv->flags & SVf_NUM_PRIV; }
inline bool SvPOKp(const SV *sv) { return sv->flags & SVf_STR_PRIV; }
inline bool SvGMAGICAL(const SV *sv) { return sv->flags & SVf_GET_MAGIC; }
inline bool SvSMAGICAL(const SV *sv) { return sv->flags & SVf_SET_MAGIC; }
inline bool SvRMAGICAL(const SV *sv) { return sv->flags & SVf_OTHER_MAGIC; }
inline bool SvMAGICAL(const SV *sv) { return sv->flags & SVf_MAGIC_MASK; }
inline bool SvREADONLY(const SV *sv) { return sv->flags & SVf_FROZEN; }
inline bool SvTEMP(const SV *sv) { return sv->flags & SVf_MORTAL; }
inline bool SvOBJECT(const SV *sv) { return sv->flags & SVf_BLESSED; }

// String fields: valid from SVt_STR up.
inline char *&SvPVX(SV *sv) { return static_cast<xpv *>(sv->body)->pv; }
inline STRLEN &SvCUR(SV *sv) { return static_cast<xpv *>(sv->body)->cur; }
inline STRLEN &SvLEN(SV *sv) { return static_cast<xpv *>(sv->body)->len; }
inline char *SvEND(SV *sv) { return SvPVX(sv) + SvCUR(sv); }
// iv and nv: valid for SVt_INT / SVt_NUM (biased cells) and SVt_STRINT up.
inline IV &SvIVX(SV *sv) { return static_cast<xpviv *>(sv->body)->iv; }
inline NV &SvNVX(SV *sv) { return static_cast<xpvnv *>(sv->body)->nv; }
// The referent: a plain reference (SVt_REF) has no body and keeps it in the
// head; a larger body keeps it where the string pointer would be.
inline SV *&SvRV(SV *sv) {
    if (SvTYPE(sv) == SVt_REF) return reinterpret_cast<SV *&>(sv->body);
    return *reinterpret_cast<SV **>(&static_cast<xpv *>(sv->body)->pv);
}
// magic and stash: only where sv_has_magic_fields (a plain array has neither;
// an array keeps them in its extras).
inline MG *&SvMAGIC(SV *sv) {
    if (SvTYPE(sv) == SVt_ARRAY) return static_cast<xpvav *>(sv->body)->extras->magic;
    return static_cast<xpvmg *>(sv->body)->magic;
}
inline HV *&SvSTASH(SV *sv) {
    if (SvTYPE(sv) == SVt_ARRAY) return static_cast<xpvav *>(sv->body)->extras->stash;
    return static_cast<xpvmg *>(sv->body)->stash;
}
inline bool sv_has_magic_fields(const SV *sv) {
    const U32 type = SvTYPE(sv);
    return type >= SVt_MAGICAL && type <= SVt_PVIO && (type != SVt_ARRAY || (sv->flags & AVf_EXTRAS));
}
// The magic chain, null when the value has no place for one.
inline MG *sv_magic_chain(SV *sv) { return sv_has_magic_fields(sv) ? SvMAGIC(sv) : nullptr; }

inline xpvbm *SvBM(SV *sv) { return static_cast<xpvbm *>(sv->body); }
inline xpvlv *SvLV(SV *sv) { return static_cast<xpvlv *>(sv->body); }
inline xpvav *SvAV(AV *av) { return static_cast<xpvav *>(av->body); }
inline xpvhv *SvHV(HV *hv) { return static_cast<xpvhv *>(hv->body); }
inline xpvcv *SvCV(CV *cv) { return static_cast<xpvcv *>(cv->body); }
inline xpvfm *SvFM(CV *cv) { return static_cast<xpvfm *>(cv->body); }
inline xpvgv *SvGV(GV *gv) { return static_cast<xpvgv *>(gv->body); }
inline xpvio *SvIO(IO *io) { return static_cast<xpvio *>(io->body); }

// Setting a public flag always sets its private twin.
inline void SvIOK_on(SV *sv) { sv->flags |= SVf_INT | SVf_INT_PRIV; }
inline void SvNOK_on(SV *sv) { sv->flags |= SVf_NUM | SVf_NUM_PRIV; }
inline void SvPOK_on(SV *sv) { sv->flags |= SVf_STR | SVf_STR_PRIV; }
inline void SvIOK_only(SV *sv) { sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_INT | SVf_INT_PRIV; }
inline void SvNOK_only(SV *sv) { sv->flags = (sv->flags & ~SVf_OK_OFF_MASK) | SVf_NUM | SVf_NUM_PRIV; }
inline void SvREADONLY_on(SV *sv) { sv->flags |= SVf_FROZEN; }
inline void SvREADONLY_off(SV *sv) { sv->flags &= ~SVf_FROZEN; }

// ---------------------------------------------------------------- the immortals

extern SV sv_undef VESK_LINK(sv_undef);
extern SV sv_yes VESK_LINK(sv_yes);
extern SV sv_no VESK_LINK(sv_no);
// Holds only a float, without magic: a counter started from an undefined
// value is one.  Such a value can be stepped in place.
inline bool sv_is_plain_float(const SV *sv) {
    constexpr U32 looked_at = SVf_ANY_VALUE | SVf_MAGIC_MASK | SVf_FROZEN | SVf_OFFSET;
    return (sv->flags & looked_at) == (SVf_NUM | SVf_NUM_PRIV);
}
inline bool sv_is_immortal(const SV *sv) { return sv == &sv_undef || sv == &sv_yes || sv == &sv_no; }

// ---------------------------------------------------------------- globals

extern SV *sv_free_list VESK_LINK(sv_free_list);
extern SV *sv_arena_list VESK_LINK(sv_arena_list);
extern I32 live_values VESK_LINK(live_values);
extern I32 live_objects VESK_LINK(live_objects);
extern void *spare_chunk VESK_LINK(spare_chunk);
extern size_t spare_chunk_size VESK_LINK(spare_chunk_size);
// Called by sv_clear for a blessed value; set by method resolution once it
// exists.  It runs the class destructor and may leave the value's count raised.
extern void (*sv_destructor_hook)(SV *sv) VESK_LINK(sv_destructor_hook);
// Releases what a code, format or handle body owns; the compiler and the
// I/O layer install their entries at start-up (the value layer does not
// depend on the layers above it).
extern void (*sv_release_contents[SVt_PVIO + 1])(SV *sv) VESK_LINK(sv_release_contents);

// ---------------------------------------------------------------- life cycle

SV *new_sv(STRLEN len) VESK_LINK(new_sv);
// A new empty array value (no storage, no magic) without the general upgrade.
SV *new_array_value() VESK_LINK(new_array_value);
// An array of at most this many elements keeps its slots in its body (most
// anonymous arrays are that small).
constexpr IV small_slot_count = 2;
// A new reference value to `referent`, taking over a count the caller holds.
SV *new_reference_value(SV *referent) VESK_LINK(new_reference_value);
SV *sv_newmortal() VESK_LINK(sv_newmortal);
SV *sv_2mortal(SV *sv) VESK_LINK(sv_2mortal);
SV *sv_temp_copy(SV *sv) VESK_LINK(sv_temp_copy);
SV *newSVsv(SV *sv) VESK_LINK(newSVsv);
SV *newSViv(IV i) VESK_LINK(newSViv);
SV *newSVnv(NV n) VESK_LINK(newSVnv);
SV *newSVpv(const char *s, STRLEN len) VESK_LINK(newSVpv);
bool sv_upgrade(SV *sv, U32 type) VESK_LINK(sv_upgrade);
// Gives the value a place for magic and a class: a scalar becomes
// SVt_MAGICAL, an array gets its extras (see av_give_extras).
void sv_make_magic_fields(SV *sv) VESK_LINK(sv_make_magic_fields);
void sv_free(SV *sv) VESK_LINK(sv_free);
// Releases the body and contents.  Returns false, leaving the value alone,
// when its class destructor stored a new reference to it.
bool sv_clear(SV *sv) VESK_LINK(sv_clear);
void sv_undo_offset(SV *sv) VESK_LINK(sv_undo_offset);
void sv_destroy_objects() VESK_LINK(sv_destroy_objects);
void sv_free_everything() VESK_LINK(sv_free_everything);
void sv_free_arenas() VESK_LINK(sv_free_arenas);
// "Modification of a read-only value attempted" unless compiling
void croak_read_only() VESK_LINK(croak_read_only);

inline SV *sv_refcnt_inc(SV *sv) {
    if (sv) ++sv->refcnt;
    return sv;
}

// ================================================================ conversion, copying, strings

#include <cstdio>

// Lazy conversions cache their result in the value; stores clear the other
// representations.  Readers go through the inline accessors below, which take
// the fast path on a public flag and call the converters otherwise.

IV sv_2iv(SV *sv) VESK_LINK(sv_2iv);
NV sv_2nv(SV *sv) VESK_LINK(sv_2nv);
// The string form and its length (lp may be null).  The pointer stays valid
// while the value is unchanged (or until the end of the statement for the
// description of a reference).
char *sv_2pv(SV *sv, STRLEN *lp) VESK_LINK(sv_2pv);
bool sv_2bool(SV *sv) VESK_LINK(sv_2bool);
bool looks_numeric(SV *sv) VESK_LINK(looks_numeric);
STRLEN sv_len(SV *sv) VESK_LINK(sv_len);

// Number text: the integer as "%ld", the float as "%.15g" (errno preserved).
// The buffer needs room for 32 bytes; the text is NUL-terminated and its
// length returned.
STRLEN format_iv(char *buf, IV i) VESK_LINK(format_iv);
STRLEN format_nv(char *buf, NV n) VESK_LINK(format_nv);
// Whether the current numeric locale writes '.' as its decimal point (the
// text std::to_chars writes is then the C library's).
bool locale_point_is_dot() VESK_LINK(locale_point_is_dot);
// String to number as the conversions read it: leading white space and sign,
// decimal digits (and for floats a fraction and an exponent).  errno is left
// alone.
IV str_to_iv(const char *s) VESK_LINK(str_to_iv);
NV str_to_nv(const char *s) VESK_LINK(str_to_nv);
// Float to integer: truncation toward zero; from 2^63 up to 2^64 the unsigned
// result's bits; NaN gives 0; beyond the range the nearest end (2^64 and up
// give all bits set).
IV iv_from_nv(NV n) VESK_LINK(iv_from_nv);

void sv_setiv(SV *sv, IV i) VESK_LINK(sv_setiv);
void sv_setnv(SV *sv, NV n) VESK_LINK(sv_setnv);
void sv_setpv(SV *sv, const char *s) VESK_LINK(sv_setpv);
void sv_setpvn(SV *sv, const char *s, STRLEN len) VESK_LINK(sv_setpvn);
// Takes ownership of buf (from alloc_bytes), resizing it to len + 1.
void sv_adopt_buffer(SV *sv, char *buf, STRLEN len) VESK_LINK(sv_adopt_buffer);
void sv_setsv(SV *dst, SV *src) VESK_LINK(sv_setsv);
// As sv_setsv, but src's string buffer is taken over (src is left without
// a value) even when src is not a temporary: for a caller that knows
// nothing else can see src (a count of one, no magic) and that dst is a
// plain scalar the copy cannot refuse.
void sv_setsv_taking(SV *dst, SV *src) VESK_LINK(sv_setsv_taking);
void sv_catpvn(SV *sv, const char *s, STRLEN len) VESK_LINK(sv_catpvn);
void sv_catpv(SV *sv, const char *s) VESK_LINK(sv_catpv);
void sv_catsv(SV *dst, SV *src) VESK_LINK(sv_catsv);
char *sv_grow(SV *sv, STRLEN size) VESK_LINK(sv_grow);
char *sv_force_string(SV *sv, STRLEN *lp) VESK_LINK(sv_force_string);
void sv_chop(SV *sv, const char *ptr) VESK_LINK(sv_chop);
void sv_replace(SV *sv, SV *other) VESK_LINK(sv_replace);
// A glob copy held in a scalar becomes a plain scalar again.
void sv_unglob(SV *sv) VESK_LINK(sv_unglob);

// Reads one record (by the separator in input_record_separator) into sv,
// replacing its string, or appending after its first `append` bytes.
// Returns the string, or null when nothing was read.
char *sv_gets(SV *sv, FILE *fp, STRLEN append) VESK_LINK(sv_gets);
// The common case of sv_gets without appending: when the separator is one
// byte, the stream's buffer already holds a whole record and sv is a plain
// string with room for it, copies the record and returns true; otherwise
// changes nothing and returns false.
bool sv_gets_buffered_line(SV *sv, FILE *fp) VESK_LINK(sv_gets_buffered_line);
void sv_inc(SV *sv) VESK_LINK(sv_inc);
void sv_dec(SV *sv) VESK_LINK(sv_dec);
bool sv_eq(SV *a, SV *b) VESK_LINK(sv_eq);
int sv_cmp(SV *a, SV *b) VESK_LINK(sv_cmp);
void sv_insert(SV *big, STRLEN offset, STRLEN len, const char *little, STRLEN littlelen)
    VESK_LINK(sv_insert);

SV *newRV(SV *sv) VESK_LINK(newRV);
SV *sv_newref(SV *rv, const char *classname) VESK_LINK(sv_newref);
SV *sv_new_object_int(SV *rv, const char *classname, IV i) VESK_LINK(sv_new_object_int);
SV *sv_new_object_num(SV *rv, const char *classname, NV n) VESK_LINK(sv_new_object_num);
SV *sv_new_object_ptr(SV *rv, const char *classname, void *p) VESK_LINK(sv_new_object_ptr);
// len 0 measures s up to its NUL
SV *sv_new_object_str(SV *rv, const char *classname, const char *s, STRLEN len)
    VESK_LINK(sv_new_object_str);
void sv_unref(SV *sv) VESK_LINK(sv_unref);
SV *sv_bless(SV *rv, HV *stash) VESK_LINK(sv_bless);
bool sv_is_blessed_ref(SV *sv) VESK_LINK(sv_is_blessed_ref);
bool sv_ref_in_class(SV *sv, const char *name) VESK_LINK(sv_ref_in_class);
const char *sv_reftype(SV *sv, bool use_class) VESK_LINK(sv_reftype);

// The handle a value designates: a handle, a glob's handle, a reference to
// either, or a handle name.  Fails with "Bad filehandle: %s".
IO *sv_2io(SV *sv) VESK_LINK(sv_2io);
// The subroutine a value designates (a code value, a glob, a reference to
// code, or a name), with its package and glob; with `create` a missing sub
// of that name is declared without a body.
CV *sv_2cv(SV *sv, HV **stash, GV **gv, bool create) VESK_LINK(sv_2cv);
// `reset`: "" re-arms the package's once-only patterns; otherwise the
// variables whose names start with one of the letters or ranges ("a-z")
// are emptied.
void sv_reset(const char *letters, HV *stash) VESK_LINK(sv_reset);

// Overloading is installed by the method-resolution code at start-up; until
// then no reference is treated as overloaded.
//   an overloaded operator on `left` (operator numbers and call flags of the
//   overloading code); null means not overloaded here
extern SV *(*sv_overload_hook)(SV *left, SV *right, int method, int flags) VESK_LINK(sv_overload_hook);
//   whether references blessed into the package carry the overloaded mark
//   (builds the package's table when needed)
extern bool (*sv_bless_overload_hook)(HV *stash) VESK_LINK(sv_bless_overload_hook);

// ---------------------------------------------------------------- readers

inline char *SvPV(SV *sv, STRLEN *lp) {
    if (sv->flags & SVf_STR) {
        *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    return sv_2pv(sv, lp);
}
inline char *SvPV_nolen(SV *sv) { return (sv->flags & SVf_STR) ? SvPVX(sv) : sv_2pv(sv, nullptr); }
inline IV SvIV(SV *sv) { return (sv->flags & SVf_INT) ? SvIVX(sv) : sv_2iv(sv); }
inline NV SvNV(SV *sv) { return (sv->flags & SVf_NUM) ? SvNVX(sv) : sv_2nv(sv); }
inline bool SvTRUE(SV *sv) {
    if (!sv) return false;
    if (sv->flags & SVf_STR) {
        STRLEN n = SvCUR(sv);
        return n > 1 || (n == 1 && SvPVX(sv)[0] != '0');
    }
    if (sv->flags & SVf_INT) return SvIVX(sv) != 0;
    return sv_2bool(sv);
}
