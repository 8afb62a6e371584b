#### my $x = shift takes a copy of the first argument or undef
sub first { my $x = shift; return defined $x ? "[$x]" : "undef" }
print first(), " ", first(undef, 2), " ", first(0), " ", first("a", "b"), "\n";  # expect: undef undef [0] [a]
sub rest { my $x = shift; return "$x|@_|" . scalar(@_) }
print rest(1, 2, 3), "\n";                  # expect: 1|2 3|2
sub change { my $x = shift; $x .= "!"; return $x }
$s = "a";
print change($s), " $s\n";                  # expect: a! a
sub peel { my $a = shift; my $b = shift; my $c = shift; return "$a$b" . (defined $c ? $c : "-") }
print peel(1, 2), "\n";                     # expect: 12-

#### my $x = shift keeps every form of the value and the caller's variable apart
$v = "10"; $w = $v + 0;                     # $v now holds the string and the number
sub both { my $x = shift; return $x . "|" . ($x + 1) }
print both($v), "\n";                       # expect: 10|11
$f = "3abc";
sub str_of { my $x = shift; return "$x" }
print str_of($f), " ", str_of(2.50), " ", str_of(1e20), "\n";  # expect: 3abc 2.5 1e+20
sub set_arg { my $x = shift; $x = 5; return $_[0] }
$y = 1;
print set_arg($y, "second"), " $y\n";       # expect: second 1

#### &f; shifts the caller's @_, and an assigned @_ still shifts
sub g { my $x = shift; return "$x:" . scalar(@_) }
sub h { my $r = &g; return "$r @_" }
print h(1, 2, 3), "\n";                     # expect: 1:2 2 3
sub own { @_ = (7, 8); my $x = shift; $x++; return "$x @_" }
print own(1), "\n";                         # expect: 8 8
sub loc { local @_ = (4, 5); my $x = shift; return "$x @_" }
print loc(1), "\n";                         # expect: 4 5

#### my $x = shift outside a sub shifts @ARGV
# argv: a b c
my $first = shift;
print "$first @ARGV\n";                     # expect: a b c

#### a variable from my $x = shift is fresh on every call, loop turn and depth
sub maker { my $x = shift; return sub { $x } }
@c = map { maker($_) } 1 .. 3;
print join(",", map { &$_() } @c), "\n";   # expect: 1,2,3
sub collect { my @s; while (@_) { my $x = shift; push @s, sub { $x } } return join(",", map { &$_() } @s) }
print collect(4, 5, 6), "\n";               # expect: 4,5,6
sub down { my $n = shift; return $n if $n <= 0; my $r = down($n - 1); return "$n$r" }
print down(4), "\n";                        # expect: 43210
sub want { my $x = shift; return wantarray ? "list $x" : "scalar $x" }
@l = want(1); $sc = want(2);
print "$l[0], $sc\n";                       # expect: list 1, scalar 2

#### my $x = shift on a reference copies the reference, not the object
package Cnt;
%OVERLOAD = ('""' => sub { "Cnt(" . $_[0]->{v} . ")" }, '=' => sub { $main::copies++; bless { v => $_[0]->{v} }, 'Cnt' });
package main;
sub keep { my $o = shift; $o->{v}++; return "$o" }
$obj = bless { v => 1 }, 'Cnt';
print keep($obj), " $obj ", $copies + 0, "\n";  # expect: Cnt(2) Cnt(2) 0

#### my $x = shift carries the taint of the value
# switches: -T
# stdin: foo
$t = <STDIN>; chomp $t;
sub pass_on { my $x = shift; return $x }
sub try_unlink { my $x = shift; eval { unlink $x }; return $@ ? "tainted" : "clean" }
print try_unlink($t), " ", try_unlink("plain"), "\n";  # expect: tainted clean
$u = pass_on($t);
print try_unlink($u), " ", try_unlink(pass_on(1 + 1)), "\n";  # expect: tainted clean

#### a returned number is a value of its own for each call
sub half { return $_[0] / 2 }
sub plus { my $n = shift; return $n + 0.5 }
print half(3) + half(5), " ", plus(1) + plus(2) + plus(3), "\n";  # expect: 4 7.5
$r1 = \ half(1); $r2 = \ half(3);
print "$$r1 $$r2\n";                        # expect: 0.5 1.5
sub refs_inside { push @kept, \ (half($_[0])); return plus($_[0]) }
$sum = refs_inside(4) + refs_inside(6);
print "$sum ${$kept[0]} ${$kept[1]}\n";     # expect: 11 2 3
sub pair { my $n = shift; my $x = half($n); my $y = half($n + 2); return $x }
print pair(2), " ", pair(4), "\n";          # expect: 1 2
@m = map { scalar(plus($_)) } 1 .. 3;
print "@m\n";                               # expect: 1.5 2.5 3.5
sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
print fib(15), "\n";                        # expect: 610

#### a returned number stays apart from loop aliases and integers
sub half { return $_[0] / 2 }
sub from_loop { my $v; for $v (half(2), half(4)) { return $v * 10 if $v > 1 } return -1 }
print from_loop(), "\n";                    # expect: 20
sub from_global { for $g (half(6), half(8)) { return $g + 1 if $g > 3 } return -1 }
$g = "kept";
print from_global(), " $g\n";               # expect: 5 kept
{ use integer; sub inc { return $_[0] + 1 } print inc(3) + inc(4), " ", inc(inc(1)), "\n"; }  # expect: 9 3
sub text { return "t" . $_[0] }
print text(1) . text(2), " ", half(1) . text(3), "\n";  # expect: t1t2 0.5t3

#### a returned number survives the destructors that run as the sub ends
package Noisy;
sub DESTROY { $main::log .= "d" . ($_[0]->{v} * 2); return 1 + 1 }
package main;
sub with_object { my $o = bless { v => $_[0] }, 'Noisy'; return $_[0] + 0.25 }
$a1 = with_object(1) + with_object(2);
print "$a1 $log\n";                         # expect: 3.5 d4d2
