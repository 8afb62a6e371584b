// Diagnostics and memory: the one way the system reports problems and
// obtains memory.
#pragma once

#include <cstdarg>

#include "base/link.h"

// Forms a diagnostic: a message not ending in "\n" gets the location suffix
// (" at FILE line N", the input-line part, "."). The result lives until the
// next diagnostic is formed.
char *form_message(const char *pattern, va_list args) VESK_LINK(form_message);
char *form_message_f(const char *pattern, ...) VESK_LINK(form_message_f)
    __attribute__((format(printf, 1, 2)));
// The same from explicit bytes (which may hold NULs).
char *form_message_n(const char *text, size_t len) VESK_LINK(form_message_n);
// Length of the last formed message (it may contain NUL bytes in "%s" mode).
extern size_t message_length VESK_LINK(message_length);

[[noreturn]] void croak(const char *pattern, ...) VESK_LINK(croak)
    __attribute__((format(printf, 1, 2)));
OP *die_op(const char *pattern, ...) VESK_LINK(die_op) __attribute__((format(printf, 1, 2)));
// Raises an already formed message (die with a list, rethrowing $@).
[[noreturn]] void croak_sv_message(const char *message, size_t len) VESK_LINK(croak_sv_message);
OP *die_op_message(const char *message, size_t len) VESK_LINK(die_op_message);
void warn(const char *pattern, ...) VESK_LINK(warn) __attribute__((format(printf, 1, 2)));
// Warns with text given by its bytes (the location suffix is added as usual).
void warn_message(const char *text, size_t len) VESK_LINK(warn_message);
[[noreturn]] void exit_by_error(const char *message, size_t len) VESK_LINK(exit_by_error);
// Adds a compile error's text to $@, where a string eval collects them.
void append_eval_error(const char *text, size_t len) VESK_LINK(append_eval_error);


extern bool allocation_may_fail VESK_LINK(allocation_may_fail);
void *alloc_bytes(size_t size) VESK_LINK(alloc_bytes);
void *realloc_bytes(void *block, size_t size) VESK_LINK(realloc_bytes);
// realloc_bytes (alloc_bytes for a null block) returning null when the
// memory cannot be had, the block then unchanged.
void *try_realloc_bytes(void *block, size_t size) VESK_LINK(try_realloc_bytes);
void free_bytes(void *block) VESK_LINK(free_bytes);
// Hands the whole pages between `from` and `to` (inside one allocated
// block) back to the system: they read as zero bytes when next touched.
// For the unused tail of a large stack after a statement that filled it.
// (This advice changes no mapping, so the block can still grow in place.)
void give_back_pages(void *from, void *to) VESK_LINK(give_back_pages);
[[noreturn]] void out_of_memory() VESK_LINK(out_of_memory);
// Sets aside the memory out_of_memory gives back for ending the program.
void keep_memory_reserve() VESK_LINK(keep_memory_reserve);
// Value arenas: all of one size, carved from large blocks that the kernel
// may back with huge pages.  A released arena is kept for the next request.
constexpr size_t arena_bytes = 1008;
void *alloc_arena() VESK_LINK(alloc_arena);
void release_arena(void *arena) VESK_LINK(release_arena);
// size * count, with "Out of memory!" when it does not fit.
size_t checked_size(size_t count, size_t size) VESK_LINK(checked_size);

char *dup_string(const char *text) VESK_LINK(dup_string);
char *dup_string_n(const char *text, size_t length) VESK_LINK(dup_string_n);

void env_set(const char *name, const char *value) VESK_LINK(env_set);

unsigned long scan_octal(const char *text, I32 max_length, I32 *used_out) VESK_LINK(scan_octal);
unsigned long scan_hexadecimal(const char *text, I32 max_length, I32 *used_out) VESK_LINK(scan_hexadecimal);

// Byte utilities.
void bytes_move(void *to, const void *from, size_t n) VESK_LINK(bytes_move);  // overlap-safe
void bytes_zero(void *to, size_t n) VESK_LINK(bytes_zero);
int bytes_compare(const void *a, const void *b, size_t n) VESK_LINK(bytes_compare);
void bytes_repeat(char *to, const char *pattern, size_t len, size_t count) VESK_LINK(bytes_repeat);

// Typed allocation helpers.
template <class T>
inline T *alloc_array(size_t count) {
    return static_cast<T *>(alloc_bytes(checked_size(count, sizeof(T))));
}
// Resizes `block` to `count` elements; a null block is allocated (unlike
// realloc_bytes, for which a null block is an error).
template <class T>
inline T *realloc_array(T *block, size_t count) {
    size_t bytes = checked_size(count, sizeof(T));
    return static_cast<T *>(block ? realloc_bytes(block, bytes) : alloc_bytes(bytes));
}
template <class T>
inline T *alloc_zeroed(size_t count = 1) {
    T *p = alloc_array<T>(count);
    bytes_zero(p, count * sizeof(T));
    return p;
}
