// Process entry: one interpreter, constructed, parsed, run and destructed.
#include <cstdlib>

#include "driver/interp.h"
#include "ext/boot.h"

// The unit `universal`, linked into the program.
void boot_core_UNIVERSAL() VESK_LINK(boot_core_UNIVERSAL);

namespace {

// Every program starts with the compiled-in extensions and the UNIVERSAL
// methods (isa, can, VERSION), which `use Module VERSION` relies on.
void register_builtin_units() {
    register_static_extensions();
    boot_core_UNIVERSAL();
}

}  // namespace

int main(int argc, char **argv) {
    void *interp = interp_alloc();
    if (!interp) return 1;
    interp_construct(interp);
    int status = interp_parse(interp, register_builtin_units, argc, argv, nullptr);
    if (status != 0) exit(status);
    status = interp_run(interp);
    interp_destruct(interp);
    interp_free(interp);
    exit(status);
}
