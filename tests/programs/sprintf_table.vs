use strict;
use warnings;

my @rows = (
    [ 'Mercury', 0.387,  0.241,    4879 ],
    [ 'Venus',   0.723,  0.615,   12104 ],
    [ 'Earth',   1.000,  1.000,   12756 ],
    [ 'Mars',    1.524,  1.881,    6792 ],
    [ 'Jupiter', 5.203, 11.862,  142984 ],
);
my $fmt = "| %-8s | %6s | %7s | %9s |\n";
my $sep = sprintf("+%s+%s+%s+%s+\n", '-' x 10, '-' x 8, '-' x 9, '-' x 11);
print $sep;
printf $fmt, 'Planet', 'AU', 'Years', 'Diam km';
print $sep;
for my $r (@rows) {
    printf "| %-8s | %6.3f | %7.2f | %9s |\n", $r->[0], $r->[1], $r->[2], commify($r->[3]);
}
print $sep;
my $sum = 0;
$sum += $_->[3] for @rows;
printf "| %-8s | %6s | %7s | %9s |\n", 'Average', '', '', commify(int($sum / @rows + 0.5));
print $sep;

sub commify {
    my $n = shift;
    1 while $n =~ s/^(\d+)(\d{3})/$1,$2/;
    return $n;
}
printf "%5.1f%%\n", 45.678;
printf "%-5s|%5s|%05d|%+d|%x|%X|%o|%e|%g|%g\n", 'ab', 'cd', 42, 7, 255, 255, 8, 1234.5, 0.0001, 1e20;
my $w = 6;
printf "[%${w}d] [%-${w}d]\n", 42, 42;
printf "%.3s|%10.4f|%-10.2e|\n", 'abcdef', 3.14159265, 12345.678;
my @list = (1, 2, 3);
my $str = sprintf "%d-%d-%d", @list;
print "$str\n";
printf "%c%c%c\n", 72, 105, 33;
printf "%s has %d items totalling %.2f\n", 'cart', 3, 19.989;
