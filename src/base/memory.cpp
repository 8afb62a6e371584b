// Memory wrappers, string duplication, the environment setter, the digit
// scanners and the byte utilities.
//
// The global operator new and delete are replaced so that standard
// containers obey the same out-of-memory rule as the rest of the system.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "base/diag.h"
#include "driver/interp.h"

bool allocation_may_fail = false;

namespace {
// Given back when memory runs out, so that ending the program (leaving its
// scopes, END blocks, destructors) has room to run.  Leaving the scopes of
// deep recursion keeps one value a level for the end of the statement, so
// the temporaries stack may need to grow by some hundreds of KiB; a block
// this large is mapped on its own, and its untouched pages cost no memory.
void *memory_reserve = nullptr;
constexpr size_t memory_reserve_bytes = size_t{1} << 20;
}  // namespace

void keep_memory_reserve() {
    if (!memory_reserve) memory_reserve = malloc(memory_reserve_bytes);
}

void out_of_memory() {
    static bool reported = false;
    if (reported) {
        // Ending the program after the report ran out of memory again: the
        // scopes and the teardown cannot be finished, so end here.
        fflush(nullptr);
        _exit(1);
    }
    reported = true;
    free(memory_reserve);
    memory_reserve = nullptr;
    static const char text[] = "Out of memory!\n";
    // write(2) needs no memory, unlike a stream that may not have its buffer yet
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    interp_exit(1);
}

// Blocks from alloc_bytes get no page advice: any of them may be
// reallocated, and advice on part of a mapping splits it, after which the
// C library can no longer move or grow it in place (every growth would copy
// the whole block).
void *alloc_bytes(size_t size) {
    void *block = malloc(size ? size : 1);
    if (!block && !allocation_may_fail) out_of_memory();
    return block;
}

// Arenas are cut in turn from blocks aligned to the huge-page size and
// marked for huge pages: a program making millions of values then takes one
// page fault per 2 MiB instead of one per 4 KiB.  Blocks are chained
// through their first word and live as long as the process.
namespace {

constexpr size_t huge_page_bytes = size_t{2} << 20;
constexpr size_t arena_block_bytes = 2 * huge_page_bytes;
constexpr size_t block_header_bytes = 16;  // the chain link, keeping arenas 16-byte aligned

void *arena_blocks = nullptr;
char *block_next = nullptr;
char *block_end = nullptr;
void *released_arenas = nullptr;

bool start_arena_block() {
    void *block = aligned_alloc(huge_page_bytes, arena_block_bytes);
    if (!block) return false;
    madvise(block, arena_block_bytes, MADV_HUGEPAGE);  // only advice: refusal is harmless
    *static_cast<void **>(block) = arena_blocks;
    arena_blocks = block;
    block_next = static_cast<char *>(block) + block_header_bytes;
    block_end = static_cast<char *>(block) + arena_block_bytes;
    return true;
}

}  // namespace

void *alloc_arena() {
    if (released_arenas) {
        void *arena = released_arenas;
        released_arenas = *static_cast<void **>(arena);
        return arena;
    }
    if (static_cast<size_t>(block_end - block_next) < arena_bytes && !start_arena_block())
        return alloc_bytes(arena_bytes);  // no block to be had: a plain allocation, under the usual rule
    void *arena = block_next;
    block_next += arena_bytes;
    return arena;
}

void release_arena(void *arena) {
    *static_cast<void **>(arena) = released_arenas;
    released_arenas = arena;
}

void *realloc_bytes(void *block, size_t size) {
    if (!block) croak("Null realloc");
    void *moved = realloc(block, size ? size : 1);
    if (!moved && !allocation_may_fail) out_of_memory();
    return moved;
}

void *try_realloc_bytes(void *block, size_t size) {
    bool saved = allocation_may_fail;
    allocation_may_fail = true;
    void *moved = block ? realloc_bytes(block, size) : alloc_bytes(size);
    allocation_may_fail = saved;
    return moved;
}

void free_bytes(void *block) {
    if (block) free(block);
}

void give_back_pages(void *from, void *to) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (first < last) madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

size_t checked_size(size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) out_of_memory();
    return total;
}

char *dup_string(const char *text) { return dup_string_n(text, strlen(text)); }

char *dup_string_n(const char *text, size_t length) {
    char *copy = static_cast<char *>(alloc_bytes(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// ---------------------------------------------------------------- environment

extern char **environ;

// The environment array once it is our own copy (resizable, freeable).
static char **own_environ = nullptr;

void env_set(const char *name, const char *value) {
    size_t name_len = strlen(name);
    size_t count = 0, index = (size_t)-1;
    for (; environ && environ[count]; ++count)
        if (index == (size_t)-1 && strncmp(environ[count], name, name_len) == 0 && environ[count][name_len] == '=')
            index = count;
    if (index == (size_t)-1) index = count;
    if (!value && index == count) return;  // removing a name that is not there
    if (environ != own_environ || !environ) {
        // first change (or someone replaced the array): take a private copy
        // that may be resized and freed
        char **copy = alloc_array<char *>(count + 2);
        for (size_t i = 0; i < count; ++i) copy[i] = dup_string(environ[i]);
        copy[count] = nullptr;
        environ = own_environ = copy;
    }
    if (!value) {
        free_bytes(environ[index]);
        for (size_t i = index; i < count; ++i) environ[i] = environ[i + 1];
        return;
    }
    if (index < count) {
        free_bytes(environ[index]);
    } else {
        environ = own_environ = realloc_array<char *>(environ, index + 2);
        environ[index + 1] = nullptr;
    }
    size_t value_len = strlen(value);
    char *entry = static_cast<char *>(alloc_bytes(name_len + value_len + 2));
    snprintf(entry, name_len + value_len + 2, "%s=%s", name, value);
    environ[index] = entry;
}

// ---------------------------------------------------------------- digit scanners

unsigned long scan_octal(const char *text, I32 max_length, I32 *used_out) {
    unsigned long value = 0;
    I32 i = 0;
    for (; i < max_length && text[i] >= '0' && text[i] <= '7'; ++i) value = value * 8 + (text[i] - '0');
    if (i < max_length && (text[i] == '8' || text[i] == '9') && dowarn) warn("Illegal octal digit ignored");
    *used_out = i;
    return value;
}

unsigned long scan_hexadecimal(const char *text, I32 max_length, I32 *used_out) {
    static const char digits[] = "0123456789abcdef0123456789ABCDEFx";
    unsigned long value = 0;
    I32 i = 0;
    for (; i < max_length && text[i]; ++i) {
        const char *at = strchr(digits, text[i]);
        if (!at) break;
        value = value * 16 + ((at - digits) & 15);
    }
    *used_out = i;
    return value;
}

// ---------------------------------------------------------------- bytes

// Moving or clearing nothing is allowed from any pointer, even a null one
// (an array with no storage yet): the C library is not asked.
void bytes_move(void *to, const void *from, size_t n) {
    if (n) memmove(to, from, n);
}
void bytes_zero(void *to, size_t n) {
    if (n) memset(to, 0, n);
}

int bytes_compare(const void *a, const void *b, size_t n) {
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void bytes_repeat(char *to, const char *pattern, size_t len, size_t count) {
    if (len == 1) {
        memset(to, *pattern, count);
        return;
    }
    // one copy of the pattern, then what is written so far copied after
    // itself: a handful of copies instead of one per repetition
    const size_t total = len * count;
    if (total == 0) return;
    memcpy(to, pattern, len);
    for (size_t done = len; done < total;) {
        const size_t n = done < total - done ? done : total - done;
        memcpy(to + done, to, n);
        done += n;
    }
}

// ---------------------------------------------------------------- operator new

void *operator new(size_t size) { return alloc_bytes(size); }
void *operator new[](size_t size) { return alloc_bytes(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void operator delete(void *block) noexcept { free(block); }
void operator delete[](void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }
void operator delete[](void *block, size_t) noexcept { free(block); }
