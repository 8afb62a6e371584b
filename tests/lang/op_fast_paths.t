# Operators take plain numbers and strings directly, without the general
# conversions and copies; what a program sees must be what the general
# paths give, and tied, magical and read-only values still take those.

#### integers read as numbers keep their text; a large one caches its float
$x = 12345678901234567; $y = $x * 1; print "$x\n";   # expect: 1.23456789012346e+16
$x = 5; $y = $x * 1.5; print "$x $y\n";                # expect: 5 7.5
$x = -2147483648; $y = $x - 1; print "$x $y\n";        # expect: -2147483648 -2147483649
$x = 2147483647; $y = $x * 2; $x++; print "$x $y\n";   # expect: 2147483648 4294967294
$x = 999999999999999; $y = $x + 0; $x++; print "$x\n"; # expect: 1e+15
@a = (1 .. 4); @b = map { $_ * 2 } @a; $a[0] .= "x";
print "@a @b\n";                                       # expect: 1x 2 3 4 2 4 6 8
print join(",", 0, -1, 9, 10, 99, 100, 101, 1000, 123456789, -1000000000), "\n";
# expect: 0,-1,9,10,99,100,101,1000,123456789,-1000000000

#### a tied operand of arithmetic is fetched once per use
package Counter;
sub TIESCALAR { my ($class, $v) = @_; bless { v => $v, n => 0 }, $class }
sub FETCH { $_[0]{n}++; $_[0]{v} }
sub STORE { $_[0]{v} = $_[1] }
package main;
my $counter = tie $t, 'Counter', 21;
my $p = $t * 2; my $q = 3 * $t; my $r = $t + $t;
print "$p $q $r $counter->{n}\n";                      # expect: 42 63 42 4
my $d = $t / 2; eval { $d = $t / 0 }; print "$d $counter->{n} $@";
# expect: 10.5 5 Illegal division by zero at op_fast_paths.t line 25.

#### a numeric sort of plain numbers, read-only values and tied ones
package Counter;
sub TIESCALAR { my ($class, $v) = @_; bless { v => $v, n => 0 }, $class }
sub FETCH { $_[0]{n}++; $_[0]{v} }
package main;
my @n = (3, 1, 2.5, -7);
my @s = sort { $a <=> $b } @n;
print "@s | @n\n";                                     # expect: -7 1 2.5 3 | 3 1 2.5 -7
@s = sort { $b <=> $a } map { $_ / 4 } 3, 1, 2;
print "@s\n";                                          # expect: 0.75 0.5 0.25
for (sort { $a <=> $b } (3, 1, 2)) { $_ .= "x"; print }   # read-only values are sorted as copies
print "\n";                                            # expect: 1x2x3x
tie $e, 'Counter', 2;
@s = sort { $a <=> $b } (3, $e, 1);
print "@s\n";                                          # expect: 1 2 3
my $nan = "nan" + 0;
@s = sort { $a <=> $b } (2, 1);
print "@s ", scalar(@s = sort { $a <=> $b } (1, $nan, 0)), " [@s]\n";  # expect: 1 2 3 [0 1 nan]

#### list assignment copies plain numbers and still stores through a tie
package Recorder;
sub TIEARRAY { bless { a => [] }, $_[0] }
sub FETCH { $_[0]{a}[$_[1]] }
sub STORE { print "store $_[1] $_[2]\n"; $_[0]{a}[$_[1]] = $_[2] }
sub FETCHSIZE { scalar @{$_[0]{a}} }
sub STORESIZE { $#{$_[0]{a}} = $_[1] - 1 }
sub CLEAR { @{$_[0]{a}} = () }
sub EXTEND {}
package main;
my @src = (1, 2.5);
tie @r, 'Recorder';
@r = @src;
# expect: store 0 1
# expect: store 1 2.5
my @copy = @src; $copy[0]++; $copy[1] .= "!";
my @evens = grep { $_ % 2 == 0 } (map { $_ * 2 } 1 .. 3);
$evens[0] = 0;
print "@src | @copy | @evens\n";                       # expect: 1 2.5 | 2 2.5! | 0 4 6

#### appending to plain strings, and to values that take the general path
package Str;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { print "fetch\n"; $_[0]{v} }
sub STORE { print "store $_[1]\n"; $_[0]{v} = $_[1] }
package main;
tie $t, 'Str', "ab";
$t .= "cd";
# expect: fetch
# expect: fetch
# expect: store abcd
print "$t\n";
# expect: fetch
# expect: abcd
$s = "xy"; $s .= $s; $s .= $s; print "$s\n";           # expect: xyxyxyxy
$n = 12; $n .= "3"; $n .= 4.5; print $n + 1, "\n";      # expect: 1235.5
$o = "abcdef"; $o =~ s/^ab//; $o .= "g"; print "$o\n";  # expect: cdefg
$l = "x" x 70; $l .= "y" for 1 .. 100; print length($l), " ", substr($l, 68, 4), "\n";  # expect: 170 xxyy
$u = undef; $u .= "z"; $e = ""; $e .= ""; print "$u [$e]\n";  # expect: z []
my $r = \"const";
eval { $$r .= "x" }; print $@;
# expect: Modification of a read-only value attempted at op_fast_paths.t line 87.

#### slices and ranges of plain integers, of $[, strings and tied bounds
package Str;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { $_[0]{v} }
package main;
@a = (10, 20, 30, 40);
print "@a[1 .. 2] @a[-2 .. -1] @a[2 .. 9]|\n";        # expect: 20 30 30 40 30 40      |
$[ = 1; print "@a[1 .. 2]\n"; $[ = 0;                  # expect: 10 20
print join(",", "aa" .. "ad"), " ", join(",", "01" .. "03"), " ", join(",", 2.7 .. 4.2), "\n";
# expect: aa,ab,ac,ad 01,02,03 2,3,4
tie $lo, 'Str', 1; @b = ($lo .. 3); @c = @a[$lo .. 2]; print "@b @c\n";  # expect: 1 2 3 20 30

#### push copies plain numbers directly and fetches a tied value once
package Counter;
sub TIESCALAR { my ($class, $v) = @_; bless { v => $v, n => 0 }, $class }
sub FETCH { $_[0]{n}++; $_[0]{v} }
package main;
my $c = tie $t, 'Counter', 7;
my @a; my $x = 3; my $y = $x * 1.5; my $z = "4" + 0; my $w = "5x";
push @a, $x, $y, $z, $w, $t, \$x, undef;
$x = 9; $y = 0; ${$a[5]} .= "!";
print scalar(@a), " $a[0] $a[1] $a[2] $a[3] $a[4] $c->{n} $x ", defined $a[6] ? "def" : "undef", "\n";
# expect: 7 3 4.5 4 5x 7 1 9! undef
print push(@a, 1), " ", unshift(@a, 0.5, $x), " $a[0] $a[1]\n";  # expect: 8 10 0.5 9!

#### grep and map blocks that only compute keep the last match and what scopes restore
package T;
sub TIESCALAR { bless {}, shift }
sub FETCH { "zz9" =~ /(\d)/; 5 }
package main;
tie $t, 'T';
"outer" =~ /(o\w)/;
@r = grep { /^(\d)/ } qw(1a b 2c); print "$1 @r\n";       # expect: ou 1a 2c
@m = map { $_ * 2 } 1 .. 3; print "$1 @m\n";               # expect: ou 2 4 6
@m = map { $_ + 1 } (1, $t, 2); print "$1 @m\n";           # expect: ou 2 6 3
@n = map { my $x = $_; [$x, map { $_ * $x } 1 .. 2] } 1 .. 2;
print join(";", map { "@$_" } @n), "\n";                  # expect: 1 1 2;2 2 4
$c = grep { $_ % 2 } 1 .. 9; print "$c\n";                 # expect: 5
@e = eval { map { die "at $_\n" if $_ == 2; $_ } 1 .. 3 }; print "[@e] $@";  # expect: [] at 2
@s = map { $_ x 2 } grep { $_ ne "b" } qw(a b c); print "@s [$_]\n";  # expect: aa cc []

#### formatted floats and integers read as the C library writes them
printf("%.2f|%g|%G|%-10.3e|%.0f|%.0f|%5.1f|%e|%.15g|%.17g|%f|%.3f\n", 2.675, 1e-5, 1e-20, 12345.678, 2.5, 3.5, -0.04, 0, 0.1, 0.1, 1e20, -1.0005);
# expect: 2.67|1e-05|1E-20|1.235e+04 |2|4| -0.0|0.000000e+00|0.1|0.10000000000000001|100000000000000000000.000000|-1.000
$inf = 9**9**9;
printf("%f %e %G|%+.2f|%08.3f|% e|%#g|%d|%d|%x\n", $inf, -$inf, $inf, 2.5, -3.14159, 1.5, 2, -2147483648, 2147483647, 255);
# expect: inf -inf INF|+2.50|-003.142| 1.500000e+00|2.00000|-2147483648|2147483647|ff

#### print copies into the stream's buffer and still flushes, seeks and mixes with a child's output in order
open(F, ">op_fast_paths.out") || die; print F "a" x 70000, "\n"; print F 1, 2.5, "x\n"; close F;
open(F, "<op_fast_paths.out"); @l = <F>; close F; print length($l[0]), " $l[1]";  # expect: 70001 12.5x
open(F, "+<op_fast_paths.out"); $line = <F>; seek(F, 0, 1); print F "zz"; close F;
open(F, "<op_fast_paths.out"); @l = <F>; close F; print scalar(@l), " $l[1]";     # expect: 2 zz.5x
unlink "op_fast_paths.out";
print "buffered ";
$| = 1; print "flushed\n"; system("echo from child"); print "after\n";
# expect: buffered flushed
# expect: from child
# expect: after

#### assigning plain strings into plain strings, and into tied, offset, read-only and glob values
package Str;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { $_[0]{v} }
sub STORE { print "store $_[1]\n"; $_[0]{v} = $_[1] }
package main;
$long = "abcdefghijklmnopqrstuvwxyz";
$t = "x" x 40; $s = "short"; $t = $s; $s .= "!"; print "$t $s\n";  # expect: short short!
$t = $long; print "$t\n"; $t = "12"; print $t + 1, "\n";
# expect: abcdefghijklmnopqrstuvwxyz
# expect: 13
$o = "0123456789"; $o =~ s/^...//; $o = "ab"; print "$o\n";         # expect: ab
tie $tied, 'Str', "v"; $tied = $s; print "$tied\n";
# expect: store short!
# expect: short!
$h = *long; $u = $h; $x = "same"; $x = $x; print "$u $x\n";       # expect: *main::long same
my $r = \"ro";
eval { $$r = $s }; print $@;
# expect: Modification of a read-only value attempted at op_fast_paths.t line 167.

#### an array slice takes plain elements directly; an index past 32 bits names no element
package Rec;
sub TIEARRAY { bless { a => [7, 8, 9] }, $_[0] }
sub FETCH { print "fetch $_[1]\n"; $_[0]{a}[$_[1]] }
sub FETCHSIZE { 3 }
package main;
@a = (10, 20, 30);
@b = @a[4294967297, 1, -1, -4, 1.7, "2"]; print scalar(@b), " [$b[0]] $b[1] $b[2] [$b[3]] $b[4] $b[5]\n";
# expect: 6 [] 20 30 [] 20 30
tie @t, 'Rec'; @c = @t[2, 0]; print "@c\n";
# expect: fetch 2
# expect: fetch 0
# expect: 9 7
@a[0, 1] = @a[1, 0]; print "@a\n";                     # expect: 20 10 30

#### storing through a slice at an index past 32 bits fails as the element store does
@a = (1);
@a[4294967297] = (5);
print "not reached\n";
# stderr: Out of memory!
# exit: 1

#### a float index names the element of its integer part, under $[ too
@a = (10, 20, 30);
$i = 0.5; $j = 1;
print $a[$j + 1], " ", $a[1.9], " ", $a[-0.5], " [", $a[1e10], "] ", $a[$i * 2], "\n";  # expect: 30 20 10 [] 20
$[ = 1; print $a[1.5], " ", $a[$j + 1], "\n"; $[ = 0;   # expect: 10 20
$a[$j + 0.5] = 99; print "@a\n";                        # expect: 10 99 30

#### repetition writes each copy of strings and lists of every size
print "ab" x 3, "|", "xyz" x 0, "|", "q" x 5, "|", join(",", (1, 2) x 3), "|", length("abc" x 100001), "|", substr("abc" x 100001, -4), "\n";
# expect: ababab||qqqqq|1,2,1,2,1,2|300003|cabc
$s = "ab"; $s x= 4; @a = (7, "x") x 3; print "$s @a\n";   # expect: abababab 7 x 7 x 7 x

#### joining plain strings into an operator's own target; other pieces take the general path
# switches: -w
package Str;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { print "fetch\n"; $_[0]{v} }
package main;
$x = "abc"; $y = 42; $z = "";
print "x=$x y=$y [$z]" . $x . "\n";                 # expect: x=abc y=42 []abc
tie $t, 'Str', "T"; print "<$t>" . "\n";
# expect: fetch
# expect: <T>
@l = (); for $w ("p", "qq", "r" x 100) { $s = "a" . $w; push @l, length($s) } print "@l\n";   # expect: 2 3 101
$u = undef; $v = "v" . $u . "w"; print "$v\n";      # expect: vw
# stderr: Use of uninitialized value at op_fast_paths.t line 216.

#### arithmetic on plain numbers as the last step of a sort block, and on overloaded objects
package Num;
use overload '<=>' => sub { my ($x, $y, $swap) = @_; my $r = $x->{v} <=> (ref $y ? $y->{v} : $y); $swap ? -$r : $r },
             '-' => sub { my ($x, $y, $swap) = @_; my $r = $x->{v} - (ref $y ? $y->{v} : $y); $swap ? -$r : $r },
             '""' => sub { $_[0]{v} };
sub new { bless { v => $_[1] }, $_[0] }
package main;
@o = map { Num->new($_) } (3, 1, 2);
@s = sort { $a <=> $b } @o; print "@s | ";
@s = sort { $b - $a } @o; print "@s | ";
@s = sort { $a * 1 <=> $b / 1 } (3, 1, 2); print "@s | ";
@s = sort { $x = 1; $b - $a } (3, 1, 2); print "@s\n";   # expect: 1 2 3 | 3 2 1 | 1 2 3 | 3 2 1
$z = 0; eval { $q = 1 / $z }; print $@;                  # expect: Illegal division by zero at op_fast_paths.t line 231.
