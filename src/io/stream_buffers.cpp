// The buffers handed to streams live in a small table next to their
// streams, so that closing a stream can free its buffer after the C
// library has flushed it.  Streams never closed keep their buffers until
// the process ends (the C library flushes them at exit).
#include "io/stream_buffers.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t large_buffer_size = 64 * 1024;

struct given_buffer {
    FILE *fp;
    char *buffer;
};

std::vector<given_buffer> &given_buffers() {
    static std::vector<given_buffer> table;
    return table;
}

}  // namespace

void give_large_buffer(FILE *fp) {
    if (!fp || fp->_IO_buf_base || isatty(fileno(fp))) return;
    char *buffer = static_cast<char *>(std::malloc(large_buffer_size));
    if (!buffer) return;
    if (setvbuf(fp, buffer, _IOFBF, large_buffer_size) != 0) {
        std::free(buffer);
        return;
    }
    given_buffers().push_back({fp, buffer});
}

FILE *open_string_stream(const char *bytes, size_t len) {
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, bytes, len);
    FILE *fp = fmemopen(copy, len, "r");
    if (!fp) {
        std::free(copy);
        return nullptr;
    }
    given_buffers().push_back({fp, copy});
    return fp;
}

int close_stream(FILE *fp) {
    const int status = std::fclose(fp);
    auto &table = given_buffers();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].fp != fp) continue;
        std::free(table[i].buffer);
        table[i] = table.back();
        table.pop_back();
        break;
    }
    return status;
}
