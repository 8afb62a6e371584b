// The native part of the IPC::SysV module: the constants of the System V
// message queue, semaphore and shared memory calls.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include "ext/native_call.h"
#include "ext/system_modules.h"

namespace {

// Builds a table of System V IPC and file permission constants and, on bootstrap, turns each entry
// into a sub of its own. The macro spells each name once for both text and value: IPC_CREAT
// becomes "IPC_CREAT" beside the number in the system's headers.
#define IPC_CONSTANT(name) {#name, name}
const named_constant IPC_CONSTANTS[] = {
    IPC_CONSTANT(IPC_PRIVATE), IPC_CONSTANT(IPC_CREAT),   IPC_CONSTANT(IPC_EXCL),    IPC_CONSTANT(IPC_NOWAIT),
    IPC_CONSTANT(IPC_RMID),    IPC_CONSTANT(IPC_SET),     IPC_CONSTANT(IPC_STAT),    IPC_CONSTANT(GETVAL),
    IPC_CONSTANT(SETVAL),      IPC_CONSTANT(GETPID),      IPC_CONSTANT(GETNCNT),     IPC_CONSTANT(GETZCNT),
    IPC_CONSTANT(GETALL),      IPC_CONSTANT(SETALL),      IPC_CONSTANT(SEM_UNDO),    IPC_CONSTANT(MSG_NOERROR),
    IPC_CONSTANT(SHM_RDONLY),  IPC_CONSTANT(SHM_RND),     IPC_CONSTANT(S_IRUSR),     IPC_CONSTANT(S_IWUSR),
    IPC_CONSTANT(S_IRWXU),     IPC_CONSTANT(S_IRGRP),     IPC_CONSTANT(S_IWGRP),     IPC_CONSTANT(S_IRWXG),
    IPC_CONSTANT(S_IROTH),     IPC_CONSTANT(S_IWOTH),     IPC_CONSTANT(S_IRWXO),
};
#undef IPC_CONSTANT

}  // namespace

void boot_IPC_SysV(CV *) {
    native_args args;
    extension_check_version(args);
    // With no function given, the shared constant sub answers for every entry; it keeps pointers
    // into the table, which therefore has static lifetime.
    register_constant_subs("IPC::SysV", IPC_CONSTANTS, sizeof IPC_CONSTANTS / sizeof IPC_CONSTANTS[0], "IPC::SysV");
    args.return_one(&sv_yes);
}
