use strict;
use warnings;

my $moves = 0;
sub hanoi {
    my ($n, $from, $to, $via) = @_;
    return if $n == 0;
    hanoi($n - 1, $from, $via, $to);
    $moves++;
    print "Move disk $n from $from to $to\n" if $n >= 3;
    hanoi($n - 1, $via, $to, $from);
}
hanoi(4, 'A', 'C', 'B');
print "Total moves: $moves\n";
