# fork, wait and waitpid, the process queries, times and alarm.
print "once\n";
$pid = fork;
if ($pid == 0) { print "child\n"; exit 3 }
print waitpid($pid, 0) == $pid ? "reaped" : "lost", " ", $? >> 8, "\n";
# expect: once
# expect: child
# expect: reaped 3
print wait, "\n";                                     # expect: -1

#### the child's exit runs END blocks and destructors; _exit runs neither
use POSIX ();
sub Noisy::DESTROY { print "destroyed in $_[0]{who}\n" }
END { print "END in $who\n" }
$who = "parent";
$obj = bless { who => "parent" }, "Noisy";
if (!fork) { $who = $obj->{who} = "child"; exit 0 }
wait;
if (!fork) { $who = $obj->{who} = "quiet"; POSIX::_exit(0) }
wait;
print "status $?\n";
# expect: END in child
# expect: destroyed in child
# expect: status 0
# expect: END in parent
# expect: destroyed in parent

#### output buffered before fork is written once; the child's $$ is its own
$| = 0;
print "buffered ";
$parent = $$;
if (!fork) { print $$ != $parent && getppid() == $parent ? "child-ids\n" : "wrong\n"; exit 0 }
wait;
print "end\n";
# expect: buffered child-ids
# expect: end

#### waitpid with WNOHANG, for a process group and for statuses of signals
use POSIX ();
$pid = fork;
if (!$pid) { sleep 1; exit 7 }
print waitpid($pid, POSIX::WNOHANG()), " $?\n";       # expect: 0 0
print waitpid($pid, 0) == $pid ? "got" : "no", " ", $? >> 8, "\n";   # expect: got 7
print waitpid($pid, POSIX::WNOHANG()), " $!\n";       # expect: -1 No child processes
$pid = fork;
if (!$pid) { sleep 10; exit 0 }
kill 9, $pid;
print waitpid(0, 0) == $pid ? "group" : "no", " ", $? & 127, "\n";   # expect: group 9
$a = fork; exit 1 unless $a; $b = fork; exit 2 unless $b;
%st = ();
while (($p = wait) > 0) { $st{$p} = $? >> 8 }
print "$st{$a} $st{$b}\n";                             # expect: 1 2

#### process group, priority, login and times
print getpgrp() == getpgrp(0) ? "pgrp\n" : "no\n";    # expect: pgrp
if (!fork) { setpgrp(0, 0) or die; print getpgrp() == $$ ? "leader\n" : "not\n"; exit 0 }
wait;
# expect: leader
$p = getpriority(0, 0);
$want = $p < 19 ? $p + 1 : $p;    # the least priority cannot go lower
print setpriority(0, 0, $want) ? "set " : "not ", getpriority(0, 0) == $want ? "nicer\n" : "same\n";   # expect: set nicer
print defined(getpriority(99, 0)) ? "def" : "undef", " $!\n";   # expect: undef Invalid argument
$login = getlogin;
print !defined($login) || length($login) ? "login\n" : "empty\n";   # expect: login
until ((times)[0] > 0) { for (1 .. 10000) { $x = $x * 1.5 + 1 } }
@t = times;
print scalar(@t), " ", ($t[0] > 0 && $t[0] < 60 ? "user time" : "odd $t[0]"), "\n";   # expect: 4 user time
system("sh -c 'i=0; while [ \$i -lt 20000 ]; do i=\$((i+1)); done'");
@t = times;
print $t[2] + $t[3] > 0 ? "children\n" : "none\n";    # expect: children

#### alarm interrupts a blocking read inside eval
pipe(R, W) or die;
$SIG{ALRM} = sub { die "timeout\n" };
$start = time;
eval { alarm 1; $line = <R>; alarm 0; print "read\n" };
print "caught: $@";                                    # expect: caught: timeout
print time - $start < 3 ? "promptly\n" : "late\n";     # expect: promptly
print alarm(5) , " ", alarm(0), "\n";                  # expect: 0 5
$SIG{ALRM} = sub { print "rang\n" };
alarm 1; sleep 3; $x = 1;                              # expect: rang

#### two processes contend for flock: the second waits, then gets the lock
use Fcntl qw(:flock);
$| = 1;
open(L, ">lockfile") or die;
flock(L, LOCK_EX) or die "lock: $!";
pipe(TRIED, TOLD) or die;
$pid = fork;
if (!$pid) {
    close TRIED;
    open(M, ">>lockfile") or die;
    $first = flock(M, LOCK_EX | LOCK_NB) ? "child got it early" : "busy: $!";
    syswrite(TOLD, "$first\n", length($first) + 1);
    flock(M, LOCK_EX) or die;
    open(C, "<lockfile"); print "child locked, reads: ", <C>;
    exit 0;
}
close TOLD;
print scalar(<TRIED>);
select(undef, undef, undef, 0.2);
print "parent unlocks\n";
print L "written under the lock\n";   # buffered: the unlock writes it out
flock(L, LOCK_UN);
waitpid($pid, 0);
open(S, "<lockfile"); print flock(S, LOCK_SH | LOCK_NB) ? "shared\n" : "no\n";
# expect: busy: Resource temporarily unavailable
# expect: parent unlocks
# expect: child locked, reads: written under the lock
# expect: shared
