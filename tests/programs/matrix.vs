use strict;
use warnings;

sub mmul {
    my ($a, $b) = @_;
    my ($n, $m, $p) = (scalar @$a, scalar @$b, scalar @{ $b->[0] });
    die "size mismatch\n" unless @{ $a->[0] } == $m;
    my @c;
    for my $i (0 .. $n - 1) {
        for my $j (0 .. $p - 1) {
            my $s = 0;
            $s += $a->[$i][$_] * $b->[$_][$j] for 0 .. $m - 1;
            $c[$i][$j] = $s;
        }
    }
    return \@c;
}
sub transpose {
    my $m = shift;
    return [ map { my $j = $_; [ map { $_->[$j] } @$m ] } 0 .. $#{ $m->[0] } ];
}
sub show { print join("\n", map { join ' ', map { sprintf '%4d', $_ } @$_ } @{ $_[0] }), "\n" }
my $A = [[1, 2, 3], [4, 5, 6]];
my $B = [[7, 8], [9, 10], [11, 12]];
show(mmul($A, $B));
print "--\n";
show(transpose($A));
print "--\n";
my $I = [[1, 0], [0, 1]];
my $F = [[1, 1], [1, 0]];
my $P = $I;
$P = mmul($P, $F) for 1 .. 10;
show($P);
eval { mmul($A, $A) };
print "error: $@";
my @grid = map { [ (0) x 3 ] } 1 .. 3;
$grid[$_][$_] = 1 for 0 .. 2;
$grid[0][2] = 5;
print join('/', map { join '', @$_ } @grid), "\n";
print "rows: ", scalar(@grid), " cols: ", scalar(@{ $grid[0] }), " last index: $#{ $grid[0] }\n";
