use strict;
use warnings;
use Math::BigInt;

my ($a, $b) = (Math::BigInt->new(0), Math::BigInt->new(1));
for my $i (1 .. 100) {
    ($a, $b) = ($b, $a + $b);
}
print "fib(100) = $a\n";
my $f = Math::BigInt->new(1);
$f *= $_ for 1 .. 30;
print "30! = $f\n";
my $p = Math::BigInt->new(2) ** 100;
print "2**100 = $p\n";
my ($q, $r) = Math::BigInt->new("1000000000000000000000")->bdiv(7);
print "q=$q r=$r\n";
print "digits: ", length("$p"), "\n";
