use strict;
use warnings;

my @map = ([1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
           [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I']);
sub to_roman {
    my $n = shift;
    my $r = '';
    for my $pair (@map) {
        my ($v, $s) = @$pair;
        while ($n >= $v) { $r .= $s; $n -= $v }
    }
    return $r;
}
my %value = (I => 1, V => 5, X => 10, L => 50, C => 100, D => 500, M => 1000);
sub from_roman {
    my @d = map { $value{$_} } split //, uc shift;
    my $total = 0;
    for my $i (0 .. $#d) {
        if ($i < $#d && $d[$i] < $d[$i + 1]) { $total -= $d[$i] }
        else                                 { $total += $d[$i] }
    }
    return $total;
}
for my $n (1, 4, 9, 14, 40, 90, 400, 1994, 2024, 3999) {
    my $r = to_roman($n);
    printf "%4d => %-12s => %d\n", $n, $r, from_roman($r);
}
my $bad = 0;
for my $n (1 .. 3999) { $bad++ unless from_roman(to_roman($n)) == $n }
print "round trip failures: $bad\n";
