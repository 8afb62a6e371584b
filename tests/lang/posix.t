# The POSIX package through its module: math, character classes, constants,
# signal sets and actions, descriptors, time and the not-implemented names.
# Expected numbers were computed beforehand with python3's math, os, stat
# and time modules on the same arguments.
#### math functions
use POSIX;
@table = (
    [\&acos,  [0.5],      "1.0471975511966"],
    [\&asin,  [0.5],      "0.523598775598299"],
    [\&atan,  [1],        "0.785398163397448"],
    [\&ceil,  [-1.5],     "-1"],
    [\&cosh,  [1],        "1.54308063481524"],
    [\&floor, [-1.5],     "-2"],
    [\&log10, [1000],     "3"],
    [\&sinh,  [1],        "1.1752011936438"],
    [\&tan,   [1],        "1.5574077246549"],
    [\&tanh,  [0.5],      "0.46211715726001"],
    [\&fmod,  [10, 3],    "1"],
    [\&fmod,  [-7.5, 2],  "-1.5"],
    [\&ldexp, [0.75, 4],  "12"],
    [\&frexp, [10],       "0.625 4"],
    [\&frexp, [-0.1],     "-0.8 -3"],
    [\&modf,  [3.75],     "0.75 3"],
    [\&modf,  [-2.5],     "-0.5 -2"],
);
$bad = 0;
foreach $case (@table) {
    my ($f, $args, $want) = @$case;
    my $got = join(" ", &$f(@$args));
    if ($got ne $want) { print "(@$args) gave $got, not $want\n"; $bad++ }
}
print "$bad wrong\n";                                  # expect: 0 wrong
print POSIX::floor("2.9xyz"), "\n";                    # expect: 2

#### character classes test every byte, and the empty string passes
use POSIX;
print isdigit(""), isdigit("12a"), isdigit("0129"), "\n";        # expect: 101
print isalpha("abcXYZ"), isalpha("ab1"), isalnum("a1B2"), "\n";  # expect: 101
print isspace(" \t\n\r\f"), isxdigit("09afAF"), isxdigit("g"), "\n";  # expect: 110
print ispunct("!?,."), isupper("ABC"), isupper("AbC"), islower("abc"), "\n";  # expect: 1101
print iscntrl("\0\x1f\x7f"), isprint("a b"), isprint("a\tb"), isgraph("a b"), "\n";  # expect: 1100

#### constants: values, argument-applied macros and lookup failures
use POSIX;
print EINVAL, " ", ENOENT, " ", SIGINT, " ", SIGUSR1, " ", SEEK_END, " ", WNOHANG, "\n";  # expect: 22 2 2 10 2 1
print S_IRWXU, " ", _POSIX_VERSION, " ", CHAR_BIT, " ", INT_MIN, " ", UINT_MAX, " ", LC_ALL, "\n";  # expect: 448 200809 8 -2147483648 4294967295 6
print S_ISDIR(040755), S_ISREG(040755), S_ISREG(0100644), S_ISFIFO(010644), "\n";  # expect: 1011
print WEXITSTATUS(0x300), WIFEXITED(0x300), WIFSIGNALED(9), WTERMSIG(9), "\n";  # expect: 3119
print WIFSTOPPED(0x137f), " ", WSTOPSIG(0x137f), "\n";  # expect: 1 19
print O_WRONLY | O_CREAT, "\n";                        # expect: 65
for $name ("BUFSIZ", "ARG_MAX", "XYZ", "1A", "einval", "") {
    $! = 0;
    $v = POSIX::constant($name, 0);
    print "$name=$v errno=", $! + 0, "\n";
}
# expect: BUFSIZ=8192 errno=0
# expect: ARG_MAX=0 errno=2
# expect: XYZ=0 errno=22
# expect: 1A=0 errno=22
# expect: einval=0 errno=22
# expect: =0 errno=22
eval { POSIX::constant("EINVAL") }; print $@;          # expect: Usage: POSIX::constant(name,arg) at posix.t line 62.
eval { $x = POSIX::NO_SUCH_THING() }; print $@;        # expect: NO_SUCH_THING is not a valid POSIX macro at posix.t line 63.
eval { $x = ARG_MAX }; print $@;                       # expect: Your vendor has not defined POSIX macro ARG_MAX, used at posix.t line 64.

#### every name of the constant table is known
use POSIX ();
@names = qw(
    ARG_MAX BUFSIZ BRKINT B9600 B19200 B38400 B110 B1200 B134 B150 B1800 B200
    B2400 B300 B4800 B600 CHAR_BIT CLOCAL CLOCKS_PER_SEC CREAD CSIZE CSTOPB
    EACCES EAGAIN EBADF EBUSY ECHILD ECHO ECHOE ECHOK ECHONL EDEADLK EDOM
    EEXIST EFBIG EINTR EINVAL EIO EISDIR EMFILE EMLINK ENOMEM ENOSPC ENOEXEC
    ENOTTY ENOTDIR ENOTEMPTY ENFILE ENODEV ENOENT ENOLCK ENOSYS ENXIO
    ENAMETOOLONG EPERM EPIPE ERANGE EROFS ESPIPE ESRCH EXIT_FAILURE
    EXIT_SUCCESS EXDEV E2BIG FLT_MAX FLT_MIN FLT_ROUNDS FLT_DIG FLT_EPSILON
    FLT_MANT_DIG FLT_MAX_10_EXP FLT_MAX_EXP FLT_MIN_10_EXP FLT_MIN_EXP
    FLT_RADIX F_OK FILENAME_MAX HUGE_VAL HUPCL INT_MIN ICANON ICRNL IEXTEN
    IGNBRK IGNCR IGNPAR INLCR INPCK ISIG ISTRIP IXOFF IXON LC_ALL LC_COLLATE
    LC_CTYPE LC_MONETARY LC_NUMERIC LC_TIME LDBL_MAX LDBL_MIN LDBL_DIG
    LDBL_EPSILON LDBL_MANT_DIG LDBL_MAX_10_EXP LDBL_MAX_EXP LDBL_MIN_10_EXP
    LDBL_MIN_EXP L_ctermid L_cuserid L_tmpname LONG_MIN MB_CUR_MAX MB_LEN_MAX
    NAME_MAX NCCS NULL NOFLSH O_ACCMODE OPOST PARENB PARMRK PARODD RAND_MAX
    R_OK SIG_BLOCK SIG_DFL SIG_ERR SIG_IGN SIG_SETMASK SIG_UNBLOCK SIGABRT
    SIGALRM SIGCHLD SIGCONT SIGFPE SIGHUP SIGILL SIGINT SIGKILL SIGPIPE
    SIGQUIT SIGSEGV SIGSTOP SIGTERM SIGTSTP SIGTTIN SIGTTOU SIGUSR1 SIGUSR2
    S_ISGID S_ISUID S_IRGRP S_IROTH S_IRUSR S_IRWXG S_IRWXO S_IRWXU S_IWGRP
    S_IWOTH S_IWUSR S_IXGRP S_IXOTH S_IXUSR S_ISBLK S_ISCHR S_ISDIR S_ISFIFO
    S_ISREG SEEK_CUR SEEK_END SEEK_SET SHRT_MIN SA_NOCLDSTOP SCHAR_MAX
    SCHAR_MIN STDIN_FILENO STDOUT_FILENO STDERR_FILENO STREAM_MAX TCIFLUSH
    TCIOFF TCIOFLUSH TCION TCOFLUSH TCOOFF TCOON TCSADRAIN TCSAFLUSH TCSANOW
    TMP_MAX TOSTOP UCHAR_MAX UINT_MAX ULONG_MAX USHRT_MAX VEOF VEOL VERASE
    VINTR VKILL VMIN VQUIT VSTART VSTOP VSUSP VTIME W_OK WNOHANG WUNTRACED
    WEXITSTATUS WIFEXITED WIFSIGNALED WIFSTOPPED WSTOPSIG WTERMSIG X_OK
    _PC_CHOWN_RESTRICTED _PC_LINK_MAX _PC_MAX_CANON _PC_MAX_INPUT
    _PC_NAME_MAX _PC_NO_TRUNC _PC_PATH_MAX _PC_PIPE_BUF _PC_VDISABLE
    _POSIX_ARG_MAX _POSIX_CHILD_MAX _POSIX_CHOWN_RESTRICTED
    _POSIX_JOB_CONTROL _POSIX_LINK_MAX _POSIX_MAX_CANON _POSIX_MAX_INPUT
    _POSIX_NAME_MAX _POSIX_NGROUPS_MAX _POSIX_NO_TRUNC _POSIX_OPEN_MAX
    _POSIX_PATH_MAX _POSIX_PIPE_BUF _POSIX_SAVED_IDS _POSIX_SSIZE_MAX
    _POSIX_STREAM_MAX _POSIX_TZNAME_MAX _POSIX_VDISABLE _POSIX_VERSION
    _SC_ARG_MAX _SC_CHILD_MAX _SC_CLK_TCK _SC_JOB_CONTROL _SC_NGROUPS_MAX
    _SC_OPEN_MAX _SC_SAVED_IDS _SC_STREAM_MAX _SC_TZNAME_MAX _SC_VERSION
);
foreach $name (@names) {
    $! = 0;
    POSIX::constant($name, 0);
    # known names give their value, or ENOENT where the platform lacks them
    print "$name unknown\n" if $! == 22;
    push(@absent, $name) if $! == 2;
}
print "absent: @absent\n";                # expect: absent: ARG_MAX STREAM_MAX
print scalar(@names), " names\n";         # expect: 254 names

#### mktime and difftime agree with day arithmetic in universal time
use POSIX;
$ENV{TZ} = "UTC"; tzset();
print mktime(0, 0, 0, 1, 0, 70), " ", mktime(30, 45, 12, 29, 1, 124), "\n";   # expect: 0 1709210730
# out-of-range fields are carried, as the C library normalizes them
print mktime(0, 0, 0, 32, 0, 100) - mktime(0, 0, 0, 1, 1, 100), "\n";         # expect: 0
print mktime(0, 0, 0, 1, 0, 101) - mktime(0, 0, 0, 1, 0, 100), "\n";          # expect: 31622400
print difftime(10, 3), " ", difftime(0, 86400), "\n";                          # expect: 7 -86400
eval { mktime(0) }; print $@;
# expect: Usage: POSIX::mktime(sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = 0) at posix.t line 122.

#### system queries, sessions and process groups
use POSIX;
@u = uname();
($kernel) = `uname -s` =~ /(\S+)/; ($machine) = `uname -m` =~ /(\S+)/;
print scalar(@u), " ", $u[0] eq $kernel && $u[4] eq $machine ? "uname" : "differs", "\n";   # expect: 5 uname
eval { uname(1) }; print $@;                   # expect: Usage: POSIX::uname() at posix.t line 130.
($ticks) = `getconf CLK_TCK` =~ /(\d+)/;
print sysconf(_SC_CLK_TCK) == $ticks ? "ticks\n" : "no\n";   # expect: ticks
print defined(sysconf(99999)) ? "def" : "undef", "\n";        # expect: undef
print pathconf("/", _PC_NAME_MAX), " ", fpathconf(0, _PC_PIPE_BUF) > 0 ? "pipe" : "none", "\n";   # expect: 255 pipe
@t = POSIX::times(); print scalar(@t), "\n";    # expect: 5
print ctermid(), " ", cuserid() eq getpwuid($>) ? "user" : "other", "\n";   # expect: /dev/tty user
print nice(0) == getpriority(0, 0) ? "nice\n" : "no\n";   # expect: nice
pipe(R, W);
if (!fork) { print W setsid() == $$ ? "session leader\n" : "no session\n"; close W; POSIX::_exit(0) }
close W; print scalar(<R>); wait;               # expect: session leader
print defined(setpgid(0, 999999)) ? "moved" : "refused", "\n";   # expect: refused
print tcgetpgrp(0), " ", defined(tcsetpgrp(0, $$)) ? "set" : "refused", "\n";   # expect: -1 refused
# stdin: not a terminal

#### collation, the locale's conventions and multibyte characters
use POSIX;
print strcoll("apple", "banana") < 0 ? "before" : "after", " ", strcoll("b", "b"), "\n";   # expect: before 0
print strxfrm("abc") eq "abc" ? "C order\n" : "other\n";   # expect: C order
$lc = localeconv();
print "[$lc->{decimal_point}] ", exists $lc->{thousands_sep} ? "sep" : "no sep", "\n";   # expect: [.] no sep
print mblen("abc", 3), " ", mblen("", 1), "\n";             # expect: 1 0
print mbtowc($wide, "A", 1), " $wide\n";                     # expect: 1 65
print wctomb($bytes, 66), " $bytes\n";                       # expect: 1 B
print mbstowcs($packed, "hi", 10), " ", length($packed) / 4, "\n";   # expect: 2 2
print wcstombs($back, $packed, 10), " $back\n";              # expect: 2 hi
print wcstombs($cut, $packed, 1), " $cut\n";                 # expect: 1 h

#### the terminal interface and POSIX::Termios
use POSIX;
$t = POSIX::Termios->new;
print ref($t), " ", defined($t->getattr(0)) ? "tty" : "not a tty: $!", "\n";   # expect: POSIX::Termios not a tty: Inappropriate ioctl for device
$t->setlflag(ECHO | ICANON); $t->setiflag(ICRNL); $t->setoflag(OPOST); $t->setcflag(CREAD);
@flags = ($t->getlflag, $t->getiflag, $t->getoflag, $t->getcflag);
print "@flags" eq join(" ", ECHO | ICANON, ICRNL, OPOST, CREAD) ? "flags\n" : "no\n";   # expect: flags
$set = $t->setospeed(B9600); $speed = $t->getospeed;
print "$set ", $speed == B9600() ? "speed" : "no", "\n";     # expect: 0 but true speed
$t->setcc(VMIN, 1); $cc = $t->getcc(VMIN); print "$cc\n";     # expect: 1
eval { $t->getcc(NCCS) }; print $@;                           # expect: Bad getcc subscript at posix.t line 168.
eval { $t->setcc(-1, 0) }; print $@;                          # expect: Bad setcc subscript at posix.t line 169.
print defined(tcdrain(0)) || defined(tcflush(0, TCIFLUSH)) ? "worked\n" : "refused\n";   # expect: refused
eval { POSIX::Termios::getattr({}) }; print $@;   # expect: termios_ref is not of type POSIX::Termios at posix.t line 171.
# an object made by hand holds no terminal record
eval { POSIX::Termios::getattr(bless {}, "POSIX::Termios") }; print $@;   # expect: termios_ref is not of type POSIX::Termios at posix.t line 173.
eval { POSIX::Termios::getattr(bless \(my $x = "short"), "POSIX::Termios") }; print $@;   # expect: termios_ref is not of type POSIX::Termios at posix.t line 174.
eval { POSIX::Termios::setcc(1, 2) }; print $@;   # expect: Usage: POSIX::Termios::setcc(termios_ref, ccix, cc) at posix.t line 175.
eval { POSIX::Termios::DESTROY("x") }; print $@;  # expect: termios_ref is not a reference at posix.t line 176.
# stdin: not a terminal

#### usage checks of the implemented functions
use POSIX;
eval { floor() }; print $@;              # expect: Usage: POSIX::floor(x) at posix.t line 181.
eval { fmod(1) }; print $@;              # expect: Usage: POSIX::fmod(x,y) at posix.t line 182.
eval { isalpha() }; print $@;            # expect: Usage: POSIX::isalpha(charstring) at posix.t line 183.
eval { POSIX::open() }; print $@;        # expect: Usage: POSIX::open(filename, flags = O_RDONLY, mode = 0666) at posix.t line 184.
eval { POSIX::pipe(1) }; print $@;       # expect: Usage: POSIX::pipe() at posix.t line 185.
eval { strftime("%Y") }; print $@;       # expect: Usage: POSIX::strftime(fmt, sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = 0) at posix.t line 186.
eval { sigaction(1) }; print $@;         # expect: Usage: POSIX::sigaction(sig, action, oldaction = 0) at posix.t line 187.
eval { POSIX::SigSet::ismember(1) }; print $@;  # expect: Usage: POSIX::SigSet::ismember(sigset, sig) at posix.t line 188.

#### signal sets and their type checks
use POSIX;
$set = POSIX::SigSet->new(SIGINT, SIGTERM);
print ref($set), " ", $set->ismember(SIGINT), $set->ismember(SIGTERM), $set->ismember(SIGHUP), "\n";  # expect: POSIX::SigSet 110
print $set->addset(SIGHUP), " ", $set->ismember(SIGHUP), "\n";   # expect: 0 but true 1
$set->delset(SIGINT); print $set->ismember(SIGINT), "\n";        # expect: 0
$set->fillset; print $set->ismember(SIGUSR2), "\n";              # expect: 1
$set->emptyset; print $set->ismember(SIGTERM), "\n";             # expect: 0
print defined($set->addset(0)) ? "added" : "refused", "\n";      # expect: refused
@Mine::ISA = ("POSIX::SigSet");
$mine = bless POSIX::SigSet->new(SIGHUP), "Mine";
print $mine->ismember(SIGHUP), "\n";                             # expect: 1
# a scalar blessed by hand holds no set
$forged = bless \(my $n = 1234), "POSIX::SigSet";
eval { $forged->ismember(1) }; print $@;                         # expect: sigset is not of type POSIX::SigSet at posix.t line 204.
eval { POSIX::SigSet::addset({}, 1) }; print $@;                 # expect: sigset is not of type POSIX::SigSet at posix.t line 205.
eval { sigprocmask(SIG_BLOCK, $set, "x") }; print $@;            # expect: oldsigset is not of type POSIX::SigSet at posix.t line 206.
eval { sigsuspend(1) }; print $@;                                # expect: signal_mask is not of type POSIX::SigSet at posix.t line 207.
eval { sigpending([]) }; print $@;                               # expect: sigset is not of type POSIX::SigSet at posix.t line 208.
eval { POSIX::SigSet::DESTROY(1) }; print $@;                    # expect: sigset is not a reference at posix.t line 209.
# a set destroyed by hand is refused afterwards, and destroyed again harmlessly
$gone = POSIX::SigSet->new(SIGINT);
$gone->DESTROY;
eval { $gone->ismember(SIGINT) }; print $@;                      # expect: sigset is not of type POSIX::SigSet at posix.t line 213.
undef $gone;
print "ok\n";                                                    # expect: ok

#### sigaction installs a handler that runs at the next statement
use POSIX;
sub caught { print "caught $_[0]\n" }
$old = POSIX::SigAction->new;
$act = POSIX::SigAction->new("caught", POSIX::SigSet->new(SIGUSR2), 0);
print sigaction(SIGUSR1, $act, $old), "\n";     # expect: 0 but true
print "$old->{HANDLER} $old->{FLAGS} ", ref($old->{MASK}), "\n";  # expect: DEFAULT 0 POSIX::SigSet
print "$SIG{USR1}\n";                           # expect: main::caught
kill "USR1", $$;
$x = 1;                                         # expect: caught USR1
$now = POSIX::SigAction->new;
sigaction(SIGUSR1, undef, $now);
print "$now->{HANDLER} ", $now->{MASK}->ismember(SIGUSR2), $now->{MASK}->ismember(SIGINT), "\n";  # expect: main::caught 10
# the same object as old and new action: the new one is installed
$both = POSIX::SigAction->new("IGNORE");
sigaction(SIGUSR1, $both, $both);
print "$both->{HANDLER} $SIG{USR1}\n";          # expect: main::caught IGNORE
kill "USR1", $$;
$x = 2;
print "ignored\n";                              # expect: ignored
print defined(sigaction(SIGKILL, $act)) ? "set" : "refused", "\n";  # expect: refused
print defined(sigaction(99, $act)) ? "set" : "refused", "\n";       # expect: refused
eval { sigaction(SIGUSR1, bless({}, "POSIX::SigAction")) }; print $@;  # expect: Can't supply an action without a HANDLER at posix.t line 239.
eval { sigaction(SIGUSR1, { HANDLER => "caught" }) }; print $@;     # expect: action is not of type POSIX::SigAction at posix.t line 240.
eval { sigaction(SIGUSR1, $act, []) }; print $@;                    # expect: oldaction is not of type POSIX::SigAction at posix.t line 241.

#### a blocked signal stays pending until the mask is restored
use POSIX;
sub on_usr2 { print "handled $_[0]\n" }
$SIG{USR2} = "on_usr2";
$block = POSIX::SigSet->new(SIGUSR2);
$saved = POSIX::SigSet->new;
print sigprocmask(SIG_BLOCK, $block, $saved), "\n";   # expect: 0 but true
kill "USR2", $$;
print "blocked\n";                                    # expect: blocked
$pending = POSIX::SigSet->new;
sigpending($pending);
print "pending ", $pending->ismember(SIGUSR2), $pending->ismember(SIGUSR1), "\n";  # expect: pending 10
sigprocmask(SIG_SETMASK, $saved);
$x = 1;                                               # expect: handled USR2
# sigsuspend waits with USR2 let through, then reports the interruption
sigprocmask(SIG_BLOCK, $block);
open(KILLER, "sleep 0.2; kill -USR2 $$ |");
$r = sigsuspend(POSIX::SigSet->new);
print defined($r) ? "returned $r" : "interrupted", " ", $! == EINTR() ? "EINTR" : "?", "\n";
# expect: handled USR2
# expect: interrupted EINTR
close(KILLER);

#### descriptors: pipe, read, write, dup, lseek, close
use POSIX;
($r, $w) = POSIX::pipe();
print "two descriptors\n" if $r =~ /^\d+$/ && $w =~ /^\d+$/ && $r != $w;  # expect: two descriptors
print POSIX::write($w, "hello world", 5), "\n";      # expect: 5
print POSIX::write($w, "!", 100), "\n";              # expect: 1
$buf = 42;
print POSIX::read($r, $buf, 100), " [$buf]\n";       # expect: 6 [hello!]
print defined(POSIX::read($r, \$buf, -1)) ? "read" : "undef", " $buf\n";  # expect: undef hello!
print POSIX::close($w), "\n";                        # expect: 0 but true
print POSIX::read($r, $buf, 10), " [$buf]\n";        # expect: 0 but true []
print POSIX::close($r), "\n";                        # expect: 0 but true
print defined(POSIX::close($r)) ? "closed" : "undef", " ", $! == EBADF() ? "EBADF" : "?", "\n";  # expect: undef EBADF
$file = "/tmp/vesk_posix_$$";
$fd = POSIX::open($file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
print $fd =~ /^\d+$/ ? "opened" : "failed", "\n";   # expect: opened
POSIX::write($fd, "abcdef", 6);
$copy = dup($fd);
print lseek($copy, 0, SEEK_CUR), "\n";               # expect: 6
print lseek($fd, 0, SEEK_SET), "\n";                 # expect: 0 but true
print dup2($fd, $copy) == $copy ? "moved" : "failed", "\n";  # expect: moved
POSIX::close($fd); POSIX::close($copy);
$fd = POSIX::open($file);
lseek($fd, 2, SEEK_SET);
POSIX::read($fd, $buf, 3); print "$buf\n";           # expect: cde
POSIX::close($fd);
print access($file, R_OK), " ", defined(access("$file.none", F_OK)) ? "there" : "absent", "\n";  # expect: 0 but true absent
unlink $file;
print defined(POSIX::open($file)) ? "opened" : "undef", " ", $! == ENOENT() ? "ENOENT" : "?", "\n";  # expect: undef ENOENT
print mkfifo($file, 0600), " ", (-p $file ? "fifo" : "not"), "\n";  # expect: 0 but true fifo
unlink $file;
$name = tmpnam();
print $name =~ m{^/tmp/} && !-e $name ? "fresh" : "bad $name", "\n";  # expect: fresh
print defined(ttyname(99)) ? "tty" : "none", "\n";   # expect: none
# a bad source descriptor leaves the target open
print defined(dup2(999, 1)) ? "copied" : "refused", "\n";  # expect: refused
print "stdout still open\n";                         # expect: stdout still open

#### time conversion and formatting
use POSIX;
$ENV{TZ} = "UTC";
tzset();
print join(",", tzname()), "\n";                       # expect: UTC,UTC
print ctime(0);                                        # expect: Thu Jan  1 00:00:00 1970
print ctime(1000000000);                               # expect: Sun Sep  9 01:46:40 2001
print asctime(0, 0, 0, 1, 0, 70, 4);                   # expect: Thu Jan  1 00:00:00 1970
print strftime("%Y-%m-%d %H:%M:%S %a %b %j", 5, 4, 3, 2, 0, 100, 0, 1), "\n";  # expect: 2000-01-02 03:04:05 Sun Jan 002
print "[", strftime("%Y" x 40, 0, 0, 0, 1, 0, 100), "]\n";  # expect: []
print clock() =~ /^\d+$/ ? "ticks" : "bad", "\n";      # expect: ticks
print setlocale(LC_ALL, "C"), "\n";                    # expect: C

#### importing: the built-in operators stay built in, and names can be chosen
use POSIX;
open(F, "</dev/null") || die; close(F);
print "builtin open\n";                                # expect: builtin open
package Other;
use POSIX qw(floor);
print floor(3.5), " ", defined(&Other::ceil) ? "ceil" : "no ceil", "\n";  # expect: 3 no ceil

#### _exit leaves without flushing buffered output
use POSIX;
print "lost";
POSIX::_exit(3);
# exit: 3

#### open and mkfifo refuse tainted names
# switches: -T
# argv: /tmp/vesk_posix_tainted
POSIX::bootstrap("POSIX");
$fd = POSIX::open($ARGV[0]);
print defined($fd) ? "read open" : "read open refused by system", "\n";  # expect: read open refused by system
eval { POSIX::open($ARGV[0], 65) }; print $@;  # expect: Insecure dependency in open while running with -T switch at posix.t line 337.
eval { POSIX::mkfifo($ARGV[0], 0600) }; print $@;  # expect: Insecure dependency in mkfifo while running with -T switch at posix.t line 338.
# data read from a descriptor is tainted
($r, $w) = POSIX::pipe();
POSIX::write($w, "x", 1);
POSIX::read($r, $buf, 1);
eval { unlink $buf }; print $@;  # expect: Insecure dependency in unlink while running with -T switch at posix.t line 343.

#### goto &sub into a native function returns its results to the caller
use POSIX;
sub fl { @_ = ($_[0] * 1.5); goto &POSIX::floor }
sub two { @_ = (7, 2); goto &POSIX::fmod }
sub via { my $d = shift; return to_floor($d) } sub to_floor { goto &POSIX::floor }
print fl(3), " ", fl(5), " ", two(), " ", scalar(two()), " ", fl(9) + 1, " ", via(4.7), "\n";  # expect: 4 7 1 1 14 4
$t = 0; for (1 .. 3) { $t += fl($_) } print "$t\n";  # expect: 8

#### &name; hands the caller's @_ to a native function too
use POSIX;
sub amp { &POSIX::floor } sub two { &POSIX::fmod }
print amp(8.5), " ", two(7, 3), " ", amp(-1.5), "\n";  # expect: 8 1 -2
sub empty_parens { &POSIX::floor() } eval { empty_parens(2.5) }; print $@ =~ /^Usage: POSIX::floor\(x\)/ ? "usage\n" : "no: $@\n";  # expect: usage

#### Config says which of the system facilities the build has
use Config;
print join(" ", map { $Config{"d_$_"} } qw(fork socket select flock alarm msg sem shm symlink)), "\n";
# expect: define define define define define define define define define
print defined($Config{d_syscall}) ? "syscall\n" : "no syscall\n";   # expect: no syscall

#### sigaction works in a program that never names the signal table
use POSIX;
sub h { print "got $_[0]\n" }
print sigaction(SIGUSR1, POSIX::SigAction->new("main::h")), "\n";  # expect: 0 but true
kill "USR1", $$;
print "after\n";
# expect: got USR1
# expect: after
