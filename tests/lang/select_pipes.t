# pipe, four-argument select over bit strings, fcntl and truncate.
#### a select loop over two pipes reads each as it becomes ready
pipe(R1, W1) or die; pipe(R2, W2) or die;
if (!fork) {
    close R1; close R2;
    select(W2); $| = 1; select(W1); $| = 1;
    print W2 "second first\n";
    select(undef, undef, undef, 0.2);
    print W1 "then the first\n";
    close W1; close W2;
    exit 0;
}
close W1; close W2;
%open = (fileno(R1) => "R1", fileno(R2) => "R2");
while (%open) {
    $rin = "";
    foreach $fd (keys %open) { vec($rin, $fd, 1) = 1 }
    $n = select($rout = $rin, undef, undef, 5);
    for $fd (sort keys %open) {
        next unless vec($rout, $fd, 1);
        $fh = $open{$fd};
        if (sysread($fh, $buf, 100)) { print "$fh: $buf" } else { delete $open{$fd} }
    }
}
wait;
# expect: R2: second first
# expect: R1: then the first

#### a fractional timeout, the time left and the number ready
$t = time;
select(undef, undef, undef, 0.25);
@r = select(undef, undef, undef, 0.3);
print "@r\n";                                          # expect: 0 0
pipe(R, W); select(W); $| = 1; select(STDOUT);
print W "x";
vec($rin = "", fileno(R), 1) = 1;
vec($win = "", fileno(W), 1) = 1;
($n, $left) = select($rout = $rin, $wout = $win, undef, 10);
print "$n ", $left > 9 ? "time left" : "no time $left", " ", vec($rout, fileno(R), 1), vec($wout, fileno(W), 1), "\n";   # expect: 2 time left 11
print length($rout), "\n";                             # expect: 1
# a bit string longer than the descriptor limit is clipped
$long = "\0" x 4096; vec($long, fileno(R), 1) = 1; vec($long, 30000, 1) = 1;
print scalar(select($long, undef, undef, 0)), " ", length($long), " ", vec($long, 30000, 1), "\n";   # expect: 1 4096 0
print scalar(select(undef, undef, undef, -1)), "\n";           # expect: 0

#### pipes are handles: buffered print, line reads, end of file and status
pipe(READER, WRITER) or die "pipe: $!";
print -p READER ? "fifo\n" : "not\n";                  # expect: fifo
if (!fork) { close READER; foreach $i (1 .. 3) { print WRITER "line $i\n" } close WRITER; exit 0 }
close WRITER;
@lines = <READER>;
print scalar(@lines), " $lines[2]";                    # expect: 3 line 3
print eof(READER) ? "eof\n" : "more\n";                # expect: eof
wait;
pipe(A, B); close A;
$SIG{PIPE} = "IGNORE";
print syswrite(B, "x", 1) ? "wrote\n" : "$!\n";        # expect: Broken pipe

#### fcntl reads and sets descriptor and status flags
use Fcntl;
pipe(R, W);
print fcntl(R, F_GETFD, 0), " ", fcntl(R, F_GETFL, 0) & O_NONBLOCK, "\n";   # expect: 1 0
fcntl(R, F_SETFL, fcntl(R, F_GETFL, 0) | O_NONBLOCK) or die "$!";
print defined(sysread(R, $buf, 1)) ? "read\n" : "$!\n";   # expect: Resource temporarily unavailable
print fcntl(R, F_SETFD, 0), " ", fcntl(R, F_GETFD, 0), "\n";   # expect: 0 but true 0 but true
print defined(fcntl(NEVER, F_GETFD, 0)) ? "def\n" : "$!\n";   # expect: Bad file descriptor

#### truncate by name and by handle
open(F, ">data") or die; print F "0123456789"; close F;
print truncate("data", 4) ? "cut " : "not ", -s "data", "\n";   # expect: cut 4
open(F, "+<data") or die; print F "abcdefgh";
truncate(F, 6) or die "$!"; close F;
open(F, "data"); print <F>, "\n"; close F;             # expect: abcdef
$fh = \*F; open(F, ">>data"); print truncate($fh, 2) ? "ref " : "no ", -s "data", "\n";   # expect: ref 2
print truncate("none", 0) ? "made\n" : "$!\n";         # expect: No such file or directory
