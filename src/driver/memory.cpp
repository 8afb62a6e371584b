// Memory wrappers, string duplication, the environment setter, the digit
// scanners and the byte utilities.
//
// The global operator new and delete are replaced so that standard
// containers obey the same out-of-memory rule as the rest of the system.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "driver/diag.h"
#include "driver/interp.h"

bool allocation_may_fail = false;

void out_of_memory() {
    static const char text[] = "Out of memory!\n";
    // write(2) needs no memory, unlike a stream that may not have its buffer yet
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    interp_exit(1);
}

void *alloc_bytes(size_t size) {
    void *block = malloc(size ? size : 1);
    if (!block && !allocation_may_fail) out_of_memory();
    return block;
}

void *realloc_bytes(void *block, size_t size) {
    if (!block) croak("Null realloc");
    void *moved = realloc(block, size ? size : 1);
    if (!moved && !allocation_may_fail) out_of_memory();
    return moved;
}

void free_bytes(void *block) {
    if (block) free(block);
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
    for (size_t i = 0; i < count; ++i, to += len) memcpy(to, pattern, len);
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
