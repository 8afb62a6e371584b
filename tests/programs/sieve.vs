use strict;
use warnings;

my $limit = 100;
my @is = (1) x ($limit + 1);
@is[0, 1] = (0, 0);
for (my $i = 2; $i * $i <= $limit; $i++) {
    next unless $is[$i];
    for (my $j = $i * $i; $j <= $limit; $j += $i) {
        $is[$j] = 0;
    }
}
my @primes = grep { $is[$_] } 0 .. $limit;
print "There are ", scalar(@primes), " primes below $limit\n";
while (my @row = splice(@primes, 0, 10)) {
    print join(' ', map { sprintf "%3d", $_ } @row), "\n";
}
sub gcd { my ($a, $b) = @_; ($a, $b) = ($b, $a % $b) while $b; return $a }
sub lcm { my ($a, $b) = @_; return $a / gcd($a, $b) * $b }
printf "gcd(%d,%d) = %d\n", 1071, 462, gcd(1071, 462);
printf "lcm(%d,%d) = %d\n", 21, 6, lcm(21, 6);
my $l = 1;
$l = lcm($l, $_) foreach 1 .. 20;
print "lcm(1..20) = $l\n";
