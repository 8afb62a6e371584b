use strict;
use warnings;

my @data = map { chomp; [ split /\|/ ] } <DATA>;
# by department, then salary descending, then name
my @sorted = sort {
    $a->[1] cmp $b->[1]
        or
    $b->[2] <=> $a->[2]
        or
    $a->[0] cmp $b->[0]
} @data;
printf "%-8s %-6s %6d %s\n", @$_ for @sorted;
print "--\n";
# sort by a computed key with a cache (Orcish manoeuvre)
my %key;
my @by_len = sort { ($key{$a} //= length $a) <=> ($key{$b} //= length $b) or $a cmp $b } map { $_->[0] } @data;
print "@by_len\n";
# a named comparison sub and a reverse numeric sort
sub by_date { my ($ya, $ma, $da) = split /-/, $a->[3]; my ($yb, $mb, $db) = split /-/, $b->[3]; $ya <=> $yb || $ma <=> $mb || $da <=> $db }
print join(' ', map { $_->[0] } sort by_date @data), "\n";
print join(' ', sort { $b <=> $a } map { $_->[2] } @data), "\n";
# sort numerically strings with units
my @sizes = qw(10K 2M 512 1G 3K 1M);
my %mult = (K => 1024, M => 1024 ** 2, G => 1024 ** 3, '' => 1);
my @bytes = sort { to_bytes($a) <=> to_bytes($b) } @sizes;
sub to_bytes { my ($n, $u) = $_[0] =~ /^(\d+)([KMG]?)$/; $n * $mult{$u} }
print "@bytes\n";
# a stable sort keeps the original order of equal keys
my @pairs = map { [ $_, int($_ / 10) ] } (31, 12, 35, 17, 33, 10);
my $i = 0;
my @stable = map { $_->[1] } sort { $a->[0][1] <=> $b->[0][1] or $a->[2] <=> $b->[2] } map { [ $_, $_->[0], $i++ ] } @pairs;
print join(' ', map { $_ } @stable), "\n";
my @mixed = sort (10, 9, 100, 1);
print "default string sort: @mixed\n";
my @ci = sort { "\L$a" cmp "\L$b" } qw(Banana apple Cherry);
print "@ci\n";
__DATA__
alice|eng|120|2019-03-01
bob|ops|95|2020-11-15
carol|eng|120|2018-07-30
dan|eng|99|2021-01-02
erin|ops|101|2019-03-02
fay|admin|70|2017-12-31
