use strict;
use warnings;

sub levenshtein {
    my ($s, $t) = @_;
    my @prev = (0 .. length $t);
    for my $i (1 .. length $s) {
        my @cur = ($i);
        for my $j (1 .. length $t) {
            my $cost = substr($s, $i - 1, 1) eq substr($t, $j - 1, 1) ? 0 : 1;
            my $best = $prev[$j] + 1;
            $best = $cur[$j - 1] + 1 if $cur[$j - 1] + 1 < $best;
            $best = $prev[$j - 1] + $cost if $prev[$j - 1] + $cost < $best;
            push @cur, $best;
        }
        @prev = @cur;
    }
    return $prev[-1];
}
printf "%-10s %-10s %d\n", @$_, levenshtein(@$_) for ['kitten', 'sitting'], ['flaw', 'lawn'], ['', 'abc'], ['same', 'same'], ['intention', 'execution'];

sub lcs {
    my ($a, $b) = @_;
    my @L;
    for my $i (0 .. length $a) { $L[$i][0] = 0 }
    for my $j (0 .. length $b) { $L[0][$j] = 0 }
    for my $i (1 .. length $a) {
        for my $j (1 .. length $b) {
            $L[$i][$j] = substr($a, $i - 1, 1) eq substr($b, $j - 1, 1)
                ? $L[$i - 1][$j - 1] + 1
                : ($L[$i - 1][$j] > $L[$i][$j - 1] ? $L[$i - 1][$j] : $L[$i][$j - 1]);
        }
    }
    my ($i, $j, $out) = (length $a, length $b, '');
    while ($i && $j) {
        if (substr($a, $i - 1, 1) eq substr($b, $j - 1, 1)) { $out = substr($a, $i - 1, 1) . $out; $i--; $j-- }
        elsif ($L[$i - 1][$j] >= $L[$i][$j - 1]) { $i-- }
        else { $j-- }
    }
    return $out;
}
print "lcs: ", lcs('ABCBDAB', 'BDCABA'), " ", lcs('AGGTAB', 'GXTXAYB'), "\n";

my @items = ([60, 10], [100, 20], [120, 30], [30, 5]);
my $cap = 50;
my @best = (0) x ($cap + 1);
my @take = map { [] } 0 .. $cap;
for my $k (0 .. $#items) {
    my ($v, $w) = @{ $items[$k] };
    for (my $c = $cap; $c >= $w; $c--) {
        if ($best[$c - $w] + $v > $best[$c]) {
            $best[$c] = $best[$c - $w] + $v;
            $take[$c] = [ @{ $take[$c - $w] }, $k ];
        }
    }
}
print "knapsack: value $best[$cap] with items @{ $take[$cap] }\n";
my %memo;
sub ways { my ($n, $m) = @_; return 1 if $n == 0; return 0 if $n < 0 || $m == 0;
    $memo{"$n,$m"} //= ways($n - $m, $m) + ways($n, $m - 1) }
print "partitions of 50: ", ways(50, 50), "\n";
my @coins = (1, 5, 10, 25);
my @w = (1, (0) x 100);
for my $coin (@coins) { $w[$_] += $w[$_ - $coin] for $coin .. 100 }
print "ways to make 100 cents: $w[100]\n";
