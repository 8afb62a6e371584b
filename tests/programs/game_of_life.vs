use strict;
use warnings;

my @grid = map { [ map { $_ eq '#' ? 1 : 0 } split // ] } grep { length } split /\n/, <<'GRID';
..........
...#......
....#.....
..###.....
..........
..........
.......##.
.......##.
GRID
my ($rows, $cols) = (scalar @grid, scalar @{ $grid[0] });
sub show {
    my ($gen, $g) = @_;
    print "generation $gen:\n";
    print join('', map { $_ ? '#' : '.' } @$_), "\n" for @$g;
}
sub step {
    my $g = shift;
    my @next;
    for my $r (0 .. $rows - 1) {
        for my $c (0 .. $cols - 1) {
            my $n = 0;
            for my $dr (-1, 0, 1) {
                for my $dc (-1, 0, 1) {
                    next if !$dr && !$dc;
                    my ($rr, $cc) = (($r + $dr) % $rows, ($c + $dc) % $cols);
                    $n += $g->[$rr][$cc];
                }
            }
            $next[$r][$c] = ($n == 3 || ($n == 2 && $g->[$r][$c])) ? 1 : 0;
        }
    }
    return \@next;
}
my $g = \@grid;
show(0, $g);
$g = step($g) for 1 .. 4;
show(4, $g);
my $alive = 0;
$alive += $_ for map { @$_ } @$g;
print "alive: $alive\n";
