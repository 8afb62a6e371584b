# `//` and `//=`: defined-or.

#### only an undefined left side gives way, unlike ||
$u = undef;
for $v (undef, 0, "", "0", "x") {
    print defined($v) ? "[$v]" : "[undef]", " // ", ($v // "d"), " || ", ($v || "o"), "\n";
}
# expect: [undef] // d || o
# expect: [0] // 0 || o
# expect: [] //  || o
# expect: [0] // 0 || o
# expect: [x] // x || x
print $u // $u // "third", "\n";                # expect: third
@empty = ();
print scalar(@empty) // "none", "\n";           # expect: 0

#### the right side runs only when needed
sub side { $calls++; "side" }
$d = 1;
$r = $d // side();
$r2 = $nothing // side();
print "$r $r2 $calls\n";                        # expect: 1 side 1

#### //= assigns to undefined values only
$x //= 5; $x //= 6;
$z = 0; $z //= 7;
$h{list} //= []; push @{$h{list}}, 1, 2;
print "$x $z ", scalar(@{$h{list}}), "\n";      # expect: 5 0 2

#### the precedence of ||, and // after a term is never a pattern
print 10 / 2 // 3, "\n";                        # expect: 5
$v = $u // 2 || 3; print "$v\n";                # expect: 2
$w = 0 ? 1 : $u // 4; print "$w\n";             # expect: 4
print $u // "printed", "\n";                    # expect: printed

#### where a term is expected // is still an empty pattern
print join("|", split //, "abc"), "\n";         # expect: a|b|c
$_ = "xyz"; @c = split //; print "@c\n";        # expect: x y z

#### after an operator whose operand may be left out, // is defined-or
sub arg { my $n = shift // 10; my $m = shift // "none"; "$n $m" }
print arg(), "; ", arg(0), "; ", arg(1, 2), "\n";   # expect: 10 none; 0 none; 1 2
@stack = (5);
print pop(@stack) // "empty", " ", pop @stack // "empty", "\n";   # expect: 5 empty
