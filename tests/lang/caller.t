# caller, wantarray-sensitive results, and $_ aliasing in grep and map.
sub where { my @c = caller; return "$c[0] $c[2]" }
print where(), "\n";                          # expect: main 3
sub named { return (caller(0))[3] }
print named(), "\n";                          # expect: main::named
$top = caller; print defined($top) ? "defined\n" : "undef\n";  # expect: undef
package Other; sub from { return scalar(caller) } package main;
print Other::from(), "\n";                    # expect: main
@a = (1, 2, 3);
grep { $_ *= 10 } @a; print "@a\n";           # expect: 10 20 30
@b = map { $_ + 1 } @a; print "@b\n";         # expect: 11 21 31
@s = sort { $b <=> $a } @a; print "@s\n";     # expect: 30 20 10

#### a negative or huge frame count names no frame
$min = -9223372036854775807 - 1;
sub frames { join(",", map { defined(scalar(caller($_))) ? "y" : "n" } ($min, -1, 0, 1, 9223372036854775807)) }
print frames(), "\n";                         # expect: n,n,y,n,n

#### @DB::args holds the arguments a sub shifted off
sub show { package DB; @x = caller(1); print join(" ", @DB::args), "\n" }
sub one { shift; show() }
sub two { my $x = shift; shift; show() }
sub unshifted { shift; unshift(@_, "z"); show() }
one(qw(a b c));        # expect: a b c
two(qw(a b c));        # expect: a b c
unshifted(qw(a b c));  # expect: z b c
