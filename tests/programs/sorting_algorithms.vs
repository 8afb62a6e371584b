use strict;
use warnings;

sub bubble { my @a = @_; for my $i (reverse 1 .. $#a) { for my $j (0 .. $i - 1) { @a[$j, $j + 1] = @a[$j + 1, $j] if $a[$j] > $a[$j + 1] } } @a }
sub insertion { my @a = @_; for my $i (1 .. $#a) { my $v = $a[$i]; my $j = $i - 1; while ($j >= 0 && $a[$j] > $v) { $a[$j + 1] = $a[$j]; $j-- } $a[$j + 1] = $v } @a }
sub merge_sort {
    return @_ if @_ < 2;
    my $mid = int(@_ / 2);
    my @l = merge_sort(@_[0 .. $mid - 1]);
    my @r = merge_sort(@_[$mid .. $#_]);
    my @out;
    push @out, ($l[0] <= $r[0] ? shift @l : shift @r) while @l && @r;
    return (@out, @l, @r);
}
sub quick { return @_ if @_ < 2; my ($p, @rest) = @_; (quick(grep { $_ < $p } @rest), $p, quick(grep { $_ >= $p } @rest)) }
sub heap_sort {
    my @a = @_;
    my $sift = sub {
        my ($start, $end) = @_;
        my $root = $start;
        while (2 * $root + 1 <= $end) {
            my $child = 2 * $root + 1;
            $child++ if $child + 1 <= $end && $a[$child] < $a[$child + 1];
            last unless $a[$root] < $a[$child];
            @a[$root, $child] = @a[$child, $root];
            $root = $child;
        }
    };
    $sift->($_, $#a) for reverse 0 .. int(($#a - 1) / 2);
    for my $end (reverse 1 .. $#a) { @a[0, $end] = @a[$end, 0]; $sift->(0, $end - 1) }
    @a;
}
sub binary_search {
    my ($a, $x) = @_;
    my ($lo, $hi) = (0, $#$a);
    while ($lo <= $hi) {
        my $mid = int(($lo + $hi) / 2);
        if ($a->[$mid] == $x) { return $mid }
        elsif ($a->[$mid] < $x) { $lo = $mid + 1 }
        else { $hi = $mid - 1 }
    }
    return -1;
}
# a fixed pseudo-random sequence (a small linear congruential generator,
# whose products stay exact in floating point)
my $seed = 12345;
my @data = map { $seed = ($seed * 75 + 74) % 65537; $seed % 1000 } 1 .. 200;
my @expected = sort { $a <=> $b } @data;
for my $alg ([bubble => \&bubble], [insertion => \&insertion], [merge => \&merge_sort], [quick => \&quick], [heap => \&heap_sort]) {
    my @got = $alg->[1]->(@data);
    printf "%-9s %s\n", $alg->[0], "@got" eq "@expected" ? "sorted" : "WRONG";
}
print "first ten: @expected[0 .. 9]\n";
print "last five: @expected[-5 .. -1]\n";
for my $x ($expected[0], $expected[100], 1000, -1) {
    my $i = binary_search(\@expected, $x);
    print "search $x: ", ($i >= 0 && $expected[$i] == $x ? "found" : $i < 0 ? "absent" : "WRONG"), "\n";
}
my @small = (5, 3, 8, 1, 9, 2);
print "quick: @{[ quick(@small) ]} merge: @{[ merge_sort(@small) ]}\n";
