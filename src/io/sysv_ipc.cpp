// System V IPC: message queues, semaphore sets and shared memory, over the
// system calls.  Records the calls fill or read (the status records, a
// message with its type, a list of semaphore operations or values) travel
// as packed strings.
#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include "base/diag.h"
#include "magic/mg.h"
#include "runtime/pp.h"
#include "values/sv.h"
#include "values/sv_store.h"

namespace {

// semctl's fourth argument, which the caller defines.
union semaphore_argument {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

// The arguments above the op's mark; the stack is reset to the mark.
struct ipc_args {
    SV **mark;
    explicit ipc_args(SV **m) : mark(m) { stack_sp = m; }
    SV *operator[](int n) const { return mark[1 + n]; }
    IV integer(int n) const { return SvIV(mark[1 + n]); }
};

OP *push_and_next(SV *sv) {
    push_with_room(sv);
    return op->o_next;
}

OP *push_outcome(bool ok) { return push_and_next(ok ? &sv_yes : &sv_undef); }

// A call's result as an integer: -1 is undefined, 0 "0 but true".
OP *push_status(IV result) {
    if (result == -1) return push_and_next(&sv_undef);
    SV *target = op_target();
    if (result == 0)
        sv_setpvn(target, "0 but true", 10);
    else
        sv_setiv(target, result);
    return push_and_next(target);
}

// A string value of exactly `len` bytes for a call to fill.
char *buffer_of(SV *sv, STRLEN len) {
    STRLEN have;
    sv_force_string(sv, &have);
    char *p = sv_grow(sv, len + 1);
    SvCUR(sv) = len;
    p[len] = 0;
    return p;
}

// After a call filled a buffer: a plain string, tainted as outside data.
void finish_filled(SV *sv) {
    SvFLAGS(sv) = (SvFLAGS(sv) & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    if (SvSMAGICAL(sv)) mg_set(sv);
    if (tainting) sv_taint_mark(sv);
}

// A control call with a status record (`call` takes the record): the
// record is read from ARG for IPC_SET and written into it for IPC_STAT.
template <typename Record, typename Call>
OP *control_with_record(Call call, int command, SV *arg) {
    Record record = {};
    if (command == IPC_SET) {
        STRLEN len;
        const char *bytes = SvPV(arg, &len);
        if (len < sizeof record) {
            errno = EINVAL;
            return push_status(-1);
        }
        memcpy(&record, bytes, sizeof record);
    }
    int result = call(&record);
    if (result != -1 && command == IPC_STAT) {
        memcpy(buffer_of(arg, sizeof record), &record, sizeof record);
        finish_filled(arg);
    }
    return push_status(result);
}

int semaphore_count(int id) {
    struct semid_ds status = {};
    semaphore_argument arg;
    arg.buf = &status;
    return semctl(id, 0, IPC_STAT, arg) < 0 ? -1 : static_cast<int>(status.sem_nsems);
}

// The bounds of a shared memory segment; false (EINVAL) when [pos,
// pos + size) does not lie inside it.
bool inside_segment(int id, IV pos, IV size) {
    struct shmid_ds status = {};
    if (shmctl(id, IPC_STAT, &status) < 0) return false;
    IV segment = static_cast<IV>(status.shm_segsz);
    if (pos < 0 || size < 0 || pos > segment || size > segment - pos) {
        errno = EINVAL;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- message queues

OP *pp_msgget() {
    ipc_args a(pop_mark_slot());
    return push_status(msgget(static_cast<key_t>(a.integer(0)), static_cast<int>(a.integer(1))));
}

// msgsnd(ID, MSG, FLAGS): MSG begins with the message type as a native long.
OP *pp_msgsnd() {
    ipc_args a(pop_mark_slot());
    STRLEN len;
    const char *message = SvPV(a[1], &len);
    if (len < sizeof(long)) {
        errno = EINVAL;
        return push_outcome(false);
    }
    // the call reads the type as a long: give it an aligned copy
    SV *copy = sv_2mortal(newSVpv(message, len));
    int id = static_cast<int>(a.integer(0));
    return push_outcome(msgsnd(id, SvPVX(copy), len - sizeof(long), static_cast<int>(a.integer(2))) == 0);
}

// msgrcv(ID, VAR, SIZE, TYPE, FLAGS): VAR gets the type and the text.
OP *pp_msgrcv() {
    ipc_args a(pop_mark_slot());
    IV size = a.integer(2);
    if (size < 0) {
        errno = EINVAL;
        return push_outcome(false);
    }
    SV *var = a[1];
    char *p = buffer_of(var, sizeof(long) + static_cast<STRLEN>(size));
    ssize_t got = msgrcv(static_cast<int>(a.integer(0)), p, static_cast<size_t>(size), static_cast<long>(a.integer(3)),
                         static_cast<int>(a.integer(4)));
    if (got < 0) {
        SvCUR(var) = 0;
        *p = 0;
        return push_outcome(false);
    }
    SvCUR(var) = sizeof(long) + static_cast<STRLEN>(got);
    p[SvCUR(var)] = 0;
    finish_filled(var);
    return push_outcome(true);
}

OP *pp_msgctl() {
    ipc_args a(pop_mark_slot());
    int id = static_cast<int>(a.integer(0)), command = static_cast<int>(a.integer(1));
    return control_with_record<struct msqid_ds>(
        [id, command](struct msqid_ds *record) { return msgctl(id, command, record); }, command, a[2]);
}

// ---------------------------------------------------------------- semaphores

OP *pp_semget() {
    ipc_args a(pop_mark_slot());
    return push_status(semget(static_cast<key_t>(a.integer(0)), static_cast<int>(a.integer(1)),
                              static_cast<int>(a.integer(2))));
}

// semop(ID, OPSTRING): OPSTRING holds (number, operation, flags) triples
// of native shorts.
OP *pp_semop() {
    ipc_args a(pop_mark_slot());
    STRLEN len;
    const char *ops = SvPV(a[1], &len);
    size_t count = len / sizeof(struct sembuf);
    if (count == 0 || len % sizeof(struct sembuf) != 0) {
        errno = EINVAL;
        return push_outcome(false);
    }
    struct sembuf *operations = alloc_array<struct sembuf>(count);
    memcpy(operations, ops, count * sizeof(struct sembuf));
    int result = semop(static_cast<int>(a.integer(0)), operations, count);
    free_bytes(operations);
    return push_outcome(result == 0);
}

// semctl(ID, SEMNUM, CMD, ARG): ARG is an integer for SETVAL, packed
// unsigned shorts for GETALL and SETALL, a status record for IPC_STAT and
// IPC_SET.
OP *pp_semctl() {
    ipc_args a(pop_mark_slot());
    int id = static_cast<int>(a.integer(0));
    int number = static_cast<int>(a.integer(1));
    int command = static_cast<int>(a.integer(2));
    SV *arg = a[3];
    semaphore_argument call_arg;
    call_arg.val = 0;
    if (command == SETVAL) {
        call_arg.val = static_cast<int>(SvIV(arg));
        return push_status(semctl(id, number, command, call_arg));
    }
    if (command == GETALL || command == SETALL) {
        int count = semaphore_count(id);
        if (count < 0) return push_status(-1);
        STRLEN len = static_cast<STRLEN>(count) * sizeof(unsigned short);
        unsigned short *values = alloc_zeroed<unsigned short>(static_cast<size_t>(count) + 1);
        if (command == SETALL) {
            STRLEN have;
            const char *bytes = SvPV(arg, &have);
            memcpy(values, bytes, have < len ? have : len);
        }
        call_arg.array = values;
        int result = semctl(id, number, command, call_arg);
        if (result != -1 && command == GETALL) {
            memcpy(buffer_of(arg, len), values, len);
            finish_filled(arg);
        }
        free_bytes(values);
        return push_status(result);
    }
    if (command == IPC_STAT || command == IPC_SET) {
        auto call = [id, number, command](struct semid_ds *record) {
            semaphore_argument with_record;
            with_record.buf = record;
            return semctl(id, number, command, with_record);
        };
        return control_with_record<struct semid_ds>(call, command, arg);
    }
    return push_status(semctl(id, number, command, call_arg));
}

// ---------------------------------------------------------------- shared memory

OP *pp_shmget() {
    ipc_args a(pop_mark_slot());
    return push_status(shmget(static_cast<key_t>(a.integer(0)), static_cast<size_t>(a.integer(1)),
                              static_cast<int>(a.integer(2))));
}

OP *pp_shmctl() {
    ipc_args a(pop_mark_slot());
    int id = static_cast<int>(a.integer(0)), command = static_cast<int>(a.integer(1));
    return control_with_record<struct shmid_ds>(
        [id, command](struct shmid_ds *record) { return shmctl(id, command, record); }, command, a[2]);
}

// shmread(ID, VAR, POS, SIZE): VAR gets SIZE bytes from POS.
OP *pp_shmread() {
    ipc_args a(pop_mark_slot());
    int id = static_cast<int>(a.integer(0));
    IV pos = a.integer(2), size = a.integer(3);
    if (!inside_segment(id, pos, size)) return push_outcome(false);
    void *segment = shmat(id, nullptr, SHM_RDONLY);
    if (segment == reinterpret_cast<void *>(-1)) return push_outcome(false);
    SV *var = a[1];
    memcpy(buffer_of(var, static_cast<STRLEN>(size)), static_cast<char *>(segment) + pos, static_cast<size_t>(size));
    shmdt(segment);
    finish_filled(var);
    return push_outcome(true);
}

// shmwrite(ID, STRING, POS, SIZE): SIZE bytes at POS, the string padded
// with NULs (or cut) to that size.
OP *pp_shmwrite() {
    ipc_args a(pop_mark_slot());
    int id = static_cast<int>(a.integer(0));
    IV pos = a.integer(2), size = a.integer(3);
    STRLEN len;
    const char *data = SvPV(a[1], &len);
    if (!inside_segment(id, pos, size)) return push_outcome(false);
    void *segment = shmat(id, nullptr, 0);
    if (segment == reinterpret_cast<void *>(-1)) return push_outcome(false);
    char *at = static_cast<char *>(segment) + pos;
    size_t n = len < static_cast<STRLEN>(size) ? len : static_cast<size_t>(size);
    memcpy(at, data, n);
    memset(at + n, 0, static_cast<size_t>(size) - n);
    shmdt(segment);
    return push_outcome(true);
}
