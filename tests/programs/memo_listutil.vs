use strict;
use warnings;
use List::Util qw(first sum max min reduce shuffle maxstr minstr);
use Memoize;

my $calls = 0;
sub slow_fib {
    my $n = shift;
    $calls++;
    return $n < 2 ? $n : slow_fib($n - 1) + slow_fib($n - 2);
}
memoize('slow_fib');
print "fib(50) = ", slow_fib(50), " in $calls calls\n";
$calls = 0;
print "again: ", slow_fib(50), " in $calls calls\n";

my @n = (3, 9, 2, 7, 4, 11, 6);
print "sum=", sum(@n), " max=", max(@n), " min=", min(@n), "\n";
print "first over 5: ", first { $_ > 5 } @n;
print "\n";
my $none = first { $_ > 100 } @n;
print "none: ", defined $none ? $none : 'undef', "\n";
my $product = reduce { $a * $b } 1 .. 10;
print "10! = $product\n";
my $longest = reduce { length($a) >= length($b) ? $a : $b } qw(pear fig banana kiwi);
print "longest: $longest\n";
print "maxstr: ", maxstr(qw(apple pear zebra mango)), " minstr: ", minstr(qw(pear apple)), "\n";
my @s = shuffle(1 .. 20);
print "shuffled keeps all: ", (join(',', sort { $a <=> $b } @s) eq join(',', 1 .. 20) ? "yes" : "no"), "\n";
print "empty sum: ", defined(sum()) ? "defined" : "undef", "\n";
my %h = map { $_ => length } qw(a bb ccc);
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";
