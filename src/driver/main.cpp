// Process entry: one interpreter, constructed, parsed, run and destructed.
#include <cstdlib>

#include "driver/interp.h"
#include "ext/boot.h"

int main(int argc, char **argv) {
    void *interp = interp_alloc();
    if (!interp) return 1;
    interp_construct(interp);
    int status = interp_parse(interp, register_static_extensions, argc, argv, nullptr);
    if (status != 0) exit(status);
    status = interp_run(interp);
    interp_destruct(interp);
    interp_free(interp);
    exit(status);
}
