# System V message queues, semaphores and shared memory.  A message starts
# with its type as a native long ("q" here); semaphore operations are
# triples of native shorts.
#### a message queue carries typed messages between processes
use IPC::SysV qw(IPC_PRIVATE IPC_CREAT IPC_RMID IPC_STAT IPC_NOWAIT S_IRWXU);
$id = msgget(IPC_PRIVATE, IPC_CREAT | S_IRWXU);
defined($id) or die "msgget: $!";
if (!fork) {
    msgsnd($id, pack("q a*", 2, "second type"), 0) or die;
    msgsnd($id, pack("q a*", 1, "first type"), 0) or die;
    exit 0;
}
wait;
msgrcv($id, $msg, 100, 1, 0) or die "msgrcv: $!";
($type, $text) = unpack("q a*", $msg); print "$type $text\n";   # expect: 1 first type
msgrcv($id, $msg, 100, 0, 0); print substr($msg, length(pack("q", 0))), "\n";   # expect: second type
print msgrcv($id, $msg, 100, 0, IPC_NOWAIT) ? "more\n" : "$!\n";   # expect: No message of desired type
print msgsnd($id, "ab", 0) ? "sent\n" : "$!\n";        # expect: Invalid argument
print msgctl($id, IPC_STAT, $status) ? "stat " : "no stat ", length($status) > 0 ? "filled\n" : "empty\n";   # expect: stat filled
print msgctl($id, IPC_RMID, 0), "\n";                  # expect: 0 but true
print defined(msgctl($id, IPC_STAT, $status)) ? "still\n" : "removed\n";   # expect: removed

#### a semaphore makes a child wait for its parent
use IPC::SysV qw(IPC_PRIVATE IPC_CREAT IPC_RMID GETVAL SETVAL GETALL SETALL S_IRWXU);
$sem = semget(IPC_PRIVATE, 2, IPC_CREAT | S_IRWXU);
defined($sem) or die "semget: $!";
print semctl($sem, 0, SETVAL, 0), " ", semctl($sem, 0, GETVAL, 0), "\n";   # expect: 0 but true 0 but true
pipe(R, W);
if (!fork) {
    close R;
    semop($sem, pack("s3", 0, -1, 0)) or die "semop: $!";   # waits for the parent's post
    syswrite(W, "child passed\n", 13);
    exit 0;
}
close W;
select(undef, undef, undef, 0.2);
syswrite(STDOUT, "parent posts\n", 13);
semop($sem, pack("s3", 0, 1, 0)) or die;
print <R>; wait;
# expect: parent posts
# expect: child passed
semctl($sem, 0, SETALL, pack("S2", 3, 4)) or die "SETALL: $!";
semctl($sem, 0, GETALL, $values) or die;
print join(" ", unpack("S2", $values)), "\n";         # expect: 3 4
print semop($sem, "odd") ? "done\n" : "$!\n";          # expect: Invalid argument
semctl($sem, 0, IPC_RMID, 0) or die;
print defined(semctl($sem, 0, GETVAL, 0)) ? "still\n" : "removed\n";   # expect: removed

#### shared memory is read and written within its bounds
use IPC::SysV qw(IPC_PRIVATE IPC_CREAT IPC_RMID IPC_STAT S_IRWXU);
$shm = shmget(IPC_PRIVATE, 64, IPC_CREAT | S_IRWXU);
defined($shm) or die "shmget: $!";
if (!fork) { shmwrite($shm, "from the child", 8, 20) or die; exit 0 }
wait;
shmread($shm, $got, 8, 20) or die;
print length($got); $got =~ s/\0+$//; print " [$got]\n";  # expect: 20 [from the child]
shmwrite($shm, "cut off here", 0, 3); shmread($shm, $got, 0, 4); print unpack("H*", $got), "\n";   # expect: 63757400
print shmread($shm, $got, 60, 10) ? "read\n" : "$!\n";   # expect: Invalid argument
print shmwrite($shm, "x", -1, 1) ? "wrote\n" : "$!\n";   # expect: Invalid argument
shmctl($shm, IPC_STAT, $status) or die;
print length($status) > 0 ? "status\n" : "none\n";     # expect: status
shmctl($shm, IPC_RMID, 0) or die;
print shmread($shm, $got, 0, 1) ? "read\n" : "gone\n";  # expect: gone
