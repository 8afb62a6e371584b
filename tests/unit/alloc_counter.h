// Counts the heap allocations a piece of code makes.
//
// Every malloc, calloc and realloc call made while counting is on adds one.
// Under AddressSanitizer the count comes from its allocation hook (which a
// realloc also runs); otherwise this header defines malloc, calloc and
// realloc for the program, forwarding to the C library's own entry points.
// Include it in exactly one source file of a program.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace alloc_counter {

inline bool counting = false;
inline size_t calls = 0;

inline void note_allocation() {
    if (counting) ++calls;
}

// The allocation calls `body` makes.
template <class Body>
size_t allocations_of(Body &&body) {
    const size_t before = calls;
    counting = true;
    body();
    counting = false;
    return calls - before;
}

}  // namespace alloc_counter

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));

namespace alloc_counter {
inline void on_malloc(const volatile void *, size_t) { note_allocation(); }
inline void on_free(const volatile void *) {}
inline const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace alloc_counter

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

void *malloc(size_t size) noexcept {
    alloc_counter::note_allocation();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) noexcept {
    alloc_counter::note_allocation();
    return __libc_calloc(count, size);
}
void *realloc(void *block, size_t size) noexcept {
    alloc_counter::note_allocation();
    return __libc_realloc(block, size);
}
}

#endif
