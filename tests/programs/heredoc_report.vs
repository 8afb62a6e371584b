use strict;
use warnings;

my %inv = (widget => [3, 2.5], gadget => [10, 0.99], doohickey => [1, 120]);
my $title = "Inventory";
my $total = 0;
$total += $_->[0] * $_->[1] for values %inv;

print <<"HEAD";
$title
${\ ('-' x length $title)}
HEAD
printf "%-10s %5s %8s %9s\n", qw(item qty price value);
for my $item (sort { $inv{$b}[0] * $inv{$b}[1] <=> $inv{$a}[0] * $inv{$a}[1] } keys %inv) {
    my ($q, $p) = @{ $inv{$item} };
    printf "%-10s %5d %8.2f %9.2f\n", $item, $q, $p, $q * $p;
}
print <<'RAW', <<EOT;
Literal: $total @inv \n
RAW
Total value: @{[ sprintf '%.2f', $total ]}
EOT
my $name = 'World';
my $msg = lc(<<X) . uc <<Y;
Hello $name
X
bye
Y
print $msg;
print <<`CMD`;
echo shell says hi
CMD
print << "SPACED";
spaced terminator
SPACED
