# Three-argument open and lexical handles.

#### the name is taken literally: blanks and mode characters stay in it
open(OUT, '>', " lead and trail ") or die "open: $!";
print OUT "one\n";
close OUT;
open(my $odd, '>', '>odd<') or die; print $odd "two\n"; close $odd;
opendir(my $dh, ".") or die;
print join("|", sort grep { !/^\./ && !/\.t$/ } readdir($dh)), "\n";   # expect:  lead and trail |>odd<
closedir($dh);
open(IN, '<', " lead and trail ") or die; print <IN>; close IN;        # expect: one
open(IN, '<', "lead and trail") or print "no trimming\n";              # expect: no trimming
open(IN, '<', '>odd<') or die; print <IN>;                             # expect: two
open(my $null, '<', "odd\0name") or print "refused: $!\n";             # expect: refused: No such file or directory

#### the modes
open(my $w, '>', "f") or die; print $w "a\n"; close $w;
open($w, '>>', "f") or die; print $w "b\n"; close $w;
open(my $rw, '+<', "f") or die; $first = <$rw>; seek($rw, 0, 0); print $rw "A"; close $rw;
open(my $r, '< :raw', "f") or die; @all = <$r>; close $r;
print "$first", @all;
# expect: a
# expect: A
# expect: b
open(my $clobber, '+>', "f") or die; print $clobber "new\n"; seek($clobber, 0, 0); print <$clobber>;   # expect: new

#### an unknown mode is fatal
open(my $bad, '<<', "f");
# stderr: Unknown open() mode '<<' at open3.t line 28.
# exit: 255

#### pipes with a command list are run without a shell
open(my $p, '-|', 'echo', 'two  spaces', '$HOME', '*') or die;
print <$p>;                                     # expect: two  spaces $HOME *
close $p;
@cmd = ('echo', 'from', 'an  array');
open(my $arr, '-|', @cmd) or die;
print <$arr>;                                   # expect: from an  array
open(my $sh, '-|', 'echo $((6 * 7))') or die;   # one string goes to the shell
print <$sh>;                                    # expect: 42
open(my $to, '|-', 'tr', 'a-z', 'A-Z') or die;
print $to "shout\n";
close $to;                                      # expect: SHOUT
print "status $?\n";                            # expect: status 0

#### lexical handles close, flushing their data, when the last reference goes
{
    open(my $log, '>', "log") or die;
    print $log "kept\n";
}
open(my $check, '<', "log") or die; print <$check>;    # expect: kept
sub opener { open(my $h, '<', $_[0]) or die; $h }
my $h = opener("log");
print "from a sub: ", scalar(<$h>);             # expect: from a sub: kept
print ref($h), " ", (eof($h) ? "at eof" : "more"), " ", (-f $h ? "file" : "?"), "\n";   # expect: GLOB at eof file
undef $h;
my %handles;
open($handles{x}, '>', "elem") or die;
printf {$handles{x}} "%s\n", "element";
close $handles{x};
open(my $e, '<', "elem"); print <$e>;           # expect: element

#### a lexical handle used after close warns under -w
open(my $fh, '>', "x") or die;
close $fh;
print $fh "lost\n";
$line = <$fh>;
close $fh;
# switches: -w
# stderr: Identifier "main::line" used only once: possible typo at open3.t line 67.
# stderr: print on closed filehandle main::$fh at open3.t line 66.
# stderr: Read on closed filehandle <$fh> at open3.t line 67.

#### duplicating a handle
open(my $copy, '>&', STDOUT) or die;
print $copy "through the copy\n";               # expect: through the copy
close $copy;
open(my $again, '>&', $copy) or print "closed copy: refused\n";    # expect: closed copy: refused

#### the other ops that open handles take lexical handles too
pipe(my $reader, my $writer) or die "pipe: $!";
print $writer "through the pipe\n";
close $writer;
print <$reader>;                                # expect: through the pipe
open(my $f, '>', "s") or die; print $f "sys\n"; close $f;
sysopen(my $s, "s", 0) or die;
print <$s>;                                     # expect: sys

#### reading a string through a handle; other modes refuse a reference
$text = "first\nsecond\n0";
open(my $str, '<', \$text) or die "open: $!";
while (my $line = <$str>) { print "[$line]" }
print "\n";
# expect: [first
# expect: ][second
# expect: ][0]
seek($str, 6, 0);
print scalar(<$str>);                           # expect: second
close $str;
open(my $empty, '<', \"") or die;
print defined(<$empty>) ? "a line\n" : "nothing\n";   # expect: nothing
open(my $into, '>', \$buffer) or print "refused: $!\n";   # expect: refused: Invalid argument
opendir(my $here, "."); print scalar(grep { /SCALAR/ } readdir $here), "\n";   # expect: 0
