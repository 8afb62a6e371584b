use strict;
use warnings;

my %stock = (apple => 12, banana => 0, cherry => 40, date => 7);
my %price = (apple => 0.5, banana => 0.25, cherry => 3, date => 2.2);
my @out = grep { !$stock{$_} } sort keys %stock;
print "out of stock: @out\n";
delete @stock{@out};
print "left: ", join(', ', map { "$_($stock{$_})" } sort keys %stock), "\n";
print "has banana? ", (exists $stock{banana} ? "yes" : "no"), "\n";
my @slice = @price{qw(apple date)};
print "slice: @slice\n";
my %value = map { $_ => $stock{$_} * $price{$_} } keys %stock;
for my $k (sort { $value{$b} <=> $value{$a} } keys %value) {
    printf "%-7s %6.2f\n", $k, $value{$k};
}
my %inverse = reverse %stock;
print "who has 7: $inverse{7}\n";
my $n = 0;
while (my ($k, $v) = each %stock) { $n += $v }
print "units: $n\n";
my %merged = (%stock, fig => 3, apple => 1);
print join(',', map { "$_=$merged{$_}" } sort keys %merged), "\n";
my $nested = { fruits => { red => ['apple', 'cherry'], yellow => ['banana'] }, count => 3 };
for my $color (sort keys %{ $nested->{fruits} }) {
    print "$color: @{ $nested->{fruits}{$color} }\n";
}
push @{ $nested->{fruits}{green} }, 'lime';
print "green: $nested->{fruits}{green}[0], colors: ", scalar(keys %{ $nested->{fruits} }), "\n";
my @records = ({ n => 'x', tags => [1, 2] }, { n => 'y', tags => [] });
print join(' ', map { "$_->{n}:" . scalar(@{ $_->{tags} }) } @records), "\n";
my %count;
$count{length $_}++ for qw(a bb cc ddd e fff ggg);
print join(' ', map { "$_ => $count{$_}" } sort { $a <=> $b } keys %count), "\n";
my %h2;
$h2{$_->[0]}{$_->[1]} = 1 for [a => 'x'], [a => 'y'], [b => 'z'];
print join('; ', map { "$_: " . join(',', sort keys %{ $h2{$_} }) } sort keys %h2), "\n";
my %empty;
print "empty hash is false\n" unless %empty;
my @keys = sort { $stock{$a} <=> $stock{$b} } keys %stock;
print "cheapest stock: $keys[0]\n";
