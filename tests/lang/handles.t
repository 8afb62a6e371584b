# Opening files by mode string: write, append, read with blanks around.
open(F, ">data") || die "write: $!";
print F "one\n";
close(F);
open(F, ">>data") || die "append: $!";
print F "two\n";
close(F);
open(F, " < data ") || die "read: $!";
print <F>;
close(F);
# expect: one
# expect: two

#### read-write keeps the contents and writes over them
open(F, ">data"); print F "abcdef\n"; close F;
open(F, "+<data") || die;
seek(F, 2, 0);
print F "XY";
seek(F, 0, 0);
print <F>;
close F;
# expect: abXYef

#### open returns undef and sets $! for a missing file
$r = open(F, "missing");
print defined($r) ? "opened\n" : "failed: $!\n";
# expect: failed: No such file or directory

#### a read pipe, its close and the child's status
open(P, "echo a; echo b |") || die;
@lines = <P>;
print scalar(@lines), " lines, last $lines[1]";
print close(P) ? "closed\n" : "failed\n";
open(P, "sh -c 'exit 3' |");
print close(P) ? "closed\n" : "status $?\n";
# expect: 2 lines, last b
# expect: closed
# expect: status 768

#### a write pipe
open(P, "| tr a-z A-Z") || die;
print P "quiet\n";
close P;
print "after\n";
# expect: QUIET
# expect: after

#### a forking open runs the rest of the program in the child
if (open(F, "-|")) {
    print "parent read: ", <F>;
    close F;
} else {
    print "from the child\n";
    exit 0;
}
# expect: parent read: from the child

#### reopening STDOUT keeps descriptor 1, so children write to the file too
open(SAVED, ">&STDOUT") || die;
open(STDOUT, ">out") || die;
open(P, "| cat");
print P "through a child\n";
close P;
print "direct\n";
close STDOUT;
open(STDOUT, ">&SAVED") || die;
open(F, "out");
print <F>;
# expect: through a child
# expect: direct

#### record separator modes
open(F, ">data"); print F "a\nb\n\n\nc\nXYd"; close F;
open(F, "data"); $/ = ""; @p = <F>; close F;
print scalar(@p), " paragraphs\n";
open(F, "data"); $/ = undef; $all = <F>; close F;
print length($all), " bytes\n";
open(F, "data"); $/ = "XY"; @c = <F>; close F;
print scalar(@c), " chunks, last $c[1]\n";
# expect: 2 paragraphs
# expect: 11 bytes
# expect: 2 chunks, last d

#### $. counts per handle and restarts on an explicit close
open(F, ">data"); print F "1\n2\n3\n"; close F;
open(F, "data");
<F>; <F>;
print "$.\n";
close F;
open(F, "data");
<F>;
print "$.\n";
# expect: 2
# expect: 1

#### the input line appears in messages
open(F, ">data"); print F "1\n2\n"; close F;
open(F, "data");
<F>;
warn "look";
# stderr: look at handles.t line 100, <F> line 1.

#### eof, tell, seek and getc
open(F, ">data"); print F "xyz"; close F;
open(F, "data");
print getc(F), tell(F), eof(F) ? "E" : "-";
seek(F, 2, 0);
$last = eof;
print getc(F), eof(F) ? "E" : "-", $last ? "E" : "-";
print defined(getc(F)) ? "char" : "undef";
print "\n";
# expect: x1-zE-undef

#### print with the output separators
$, = "-";
$\ = "!\n";
print "a", "b", "c";
# expect: a-b-c!

#### select chooses the default output handle
open(F, ">data");
$old = select(F);
print "to the file\n";
select($old);
close F;
print "old was $old\n";
open(F, "data"); print <F>;
# expect: old was main::STDOUT
# expect: to the file

#### sysread and syswrite with offsets
open(F, ">data"); print F "0123456789"; close F;
open(F, "data");
$b = "abc";
$n = sysread(F, $b, 4, 5);
print "$n ", length($b), " ", substr($b, 5), "\n";
open(W, ">>data");
print syswrite(W, "hello world", 5, 6), "\n";
close W;
open(F, "data"); print <F>, "\n";
# expect: 4 9 0123
# expect: 5
# expect: 0123456789world

#### glob expands patterns and drops unmatched ones
open(F, ">b.c"); close F;
open(F, ">a.c"); close F;
@c = <*.c>;
@none = <*.nothing>;
print "@c|", scalar(@none), "|", join(",", glob("*.c plain")), "\n";
while (<*.c>) { print "each $_\n" }
# expect: a.c b.c|0|a.c,b.c,plain
# expect: each a.c
# expect: each b.c

#### fileno, binmode and the standard descriptors
print fileno(STDIN), fileno(STDOUT), fileno(STDERR), "\n";
print binmode(STDOUT) ? "open\n" : "closed\n";
print defined(fileno(NEVER)) ? "defined\n" : "undef\n";
# expect: 012
# expect: open
# expect: undef

#### warnings about closed and input-only handles
print STDIN "x";  # stderr: Identifier "main::NEVER" used only once: possible typo at handles.t line 166.
$x = <NEVER>;  # stderr: Identifier "main::F" used only once: possible typo at handles.t line 167.
open(F, "no\nsuch");  # stderr: Identifier "main::x" used only once: possible typo at handles.t line 166.
# switches: -w
# stderr: Filehandle main::STDIN opened only for input at handles.t line 165.
# stderr: Read on closed filehandle <NEVER> at handles.t line 166.
# stderr: Unsuccessful open on filename containing newline at handles.t line 167.

#### flock and truncate on a closed handle warn and fail
print flock(NEVER, 2) ? "locked\n" : "$!\n";
print truncate(NEVER, 0) ? "cut\n" : "$!\n";
# switches: -w
# expect: Bad file descriptor
# expect: Bad file descriptor
# stderr: Identifier "main::NEVER" used only once: possible typo at handles.t line 174.
# stderr: flock() on closed filehandle <NEVER> at handles.t line 174.
# stderr: truncate() on closed filehandle <NEVER> at handles.t line 175.

#### printf formats its list and leaves out the separators
$, = "-";
$\ = "!";
printf("%s=%03d;", "n", 7);
printf STDOUT "%.1f", 2.25;
# expect-raw: n=007;2.2

#### files larger than a stream buffer read, seek and append whole
open(F, ">big") || die;
for $i (1 .. 30000) { print F "line $i\n" }
close F;
open(F, "big"); $n = 0; $sum = 0;
while (<F>) { $n++; ($v) = /(\d+)/; $sum += $v }
print "$n $sum ", tell(F), "\n";            # expect: 30000 450015000 318894
seek(F, 200000, 0); $_ = <F>; $_ = <F>;
print $_, tell(F) - 200000, "\n";            # expect: line 19193
                                             # expect: 17
open(F, ">>big"); print F "tail\n"; close F;
open(G, "big"); seek(G, -5, 2); print <G>;   # expect: tail
open(H, "+<big"); seek(H, 318894, 0); print H "TAIL\n"; seek(H, 0, 0);
@l = <H>; print scalar(@l), " $l[-1]";       # expect: 30001 TAIL
close H;
open(STDIN, "big"); $first = <STDIN>; $count = 1; $count++ while <STDIN>;
print "$first$count\n";                      # expect: line 1
                                             # expect: 30001

#### line reads mixed with other reads and separator changes on one handle
open(F, ">mixed"); print F "ab\ncd;ef;\n", "x" x 300, "\nlast"; close F;
open(F, "mixed");
$a = <F>; $c = getc(F);
$/ = ";"; $b = <F>; $/ = "\n"; $r = <F>;
$long = <F>; $end = <F>; $none = <F>;
print "$a$c|$b|$r", length($long), " [$end] ", defined($none) ? "more" : "eof", " $.\n";
# expect: ab
# expect: c|d;|ef;
# expect: 301 [last] eof 5
open(F, "mixed"); $/ = "d"; $_ = <F>; $/ = "\n"; $rest = <F>;
print "[$_][$rest]\n";
# expect: [ab
# expect: cd][;ef;
# expect: ]

#### the most negative offset is outside the string, like any other too far back
eval { syswrite(STDOUT, "abc", 1, -9223372036854775808) }; print $@;
# expect: Offset outside string at handles.t line 226.

#### $. after reading from a value that is no glob, or from a handle since freed
open(F, ">data"); print F "1\n2\n"; close F;
open(F, "data"); <F>;
<$>;
print "[$.]\n";                                  # expect: []
sub read_one { open(my $h, "data"); <$h>; <$h>; }
read_one();
print "[$.]\n";                                  # expect: []
open(F, "data"); <F>;
{ local $.; read_one(); }
print "[$.]\n";                                  # expect: [1]
