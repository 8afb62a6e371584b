use strict;
use warnings;
use Text::ParseWords qw(parse_line quotewords shellwords);

my @lines = (
    'id,name,comment,amount',
    '1,"Smith, John","said ""hi""",10.50',
    '2,Jane,,7',
    '3,"multi word name",plain,-3.25',
);
my @header = parse_line(',', 0, shift @lines);
my @rows;
for my $l (@lines) {
    my @f = parse_line(',', 0, $l);
    my %r;
    @r{@header} = map { defined $_ ? $_ : '' } @f;
    push @rows, \%r;
}
for my $r (@rows) {
    printf "%-2s %-18s %-12s %7.2f\n", $r->{id}, $r->{name}, "[$r->{comment}]", $r->{amount};
}
my $sum = 0;
$sum += $_->{amount} for @rows;
printf "sum %.2f\n", $sum;
my @words = shellwords(q{ls -l "My Documents" 'single quoted' back\ slash});
print scalar(@words), ": ", join('|', @words), "\n";
my @kept = quotewords('\s+', 1, q{keep "the quotes" here});
print join('|', @kept), "\n";
# the same CSV by hand with a regex
my $line = '1,"Smith, John","said ""hi""",10.50';
my @f;
while ($line =~ /\G(?:"((?:[^"]|"")*)"|([^,]*))(?:,|$)/g) {
    my $v = defined $1 ? $1 : $2;
    $v =~ s/""/"/g;
    push @f, $v;
    last if pos($line) >= length $line;
}
print join('|', @f), "\n";
