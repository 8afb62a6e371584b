// The thread's stack bounds come from the C library; when they cannot be
// had, the usual 8 MB is assumed.
#include "base/stack_room.h"

#include <pthread.h>

uintptr_t machine_stack_floor(size_t margin, size_t cap) {
    char *top = static_cast<char *>(__builtin_frame_address(0));
    size_t size = 8u << 20;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *low = nullptr;
        size_t stack_size = 0;
        if (pthread_attr_getstack(&attr, &low, &stack_size) == 0 && low) {
            char *high = static_cast<char *>(low) + stack_size;
            // What counts is the room left below this frame, not the whole stack size. A frame at
            // or above the reported top keeps the 8 MB guess.
            if (high > top) size = static_cast<size_t>(top - static_cast<char *>(low));
        }
        pthread_attr_destroy(&attr);
    }
    if (size > cap) size = cap;
    // With a 1 MB margin, 8 MB left gives 7 usable, but 1.5 MB left gives 0.75: halving keeps the
    // unsigned subtraction from wrapping when little room remains. Both branches agree at exactly
    // twice the margin.
    const size_t usable = size > 2 * margin ? size - margin : size / 2;
    return reinterpret_cast<uintptr_t>(top) - usable;
}

bool machine_stack_low() {
    static uintptr_t floor = 0;
    if (!floor) floor = machine_stack_floor(1u << 20, size_t(1) << 40);
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}
