// The run loop.  This one source is compiled twice: into the interpreter,
// and as the separately delivered unit `run`, whose loop also clears the
// taint flag when it ends.
#include "compiler/op.h"
#include "driver/interp.h"
#include "runtime/save.h"

// A reserved pair of the run-loop unit; nothing reads or writes them.
void *watchaddr = nullptr;
void *watchok = nullptr;

int runops() {
    save_I32(&runlevel);
    ++runlevel;
    while ((op = op->o_run())) {
    }
#if VESK_RUN_UNIT
    tainted = false;
#endif
    return 0;
}
