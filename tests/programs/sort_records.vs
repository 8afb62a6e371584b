use strict;
use warnings;

my @people = map { my @f = split /:/; { name => $f[0], age => $f[1], city => $f[2] } }
    qw(alice:30:Paris bob:25:Berlin carol:35:Paris dave:25:Amsterdam eve:30:Berlin frank:41:Zurich);

print "By age then name:\n";
print "  $_->{name} ($_->{age})\n"
    for sort { $a->{age} <=> $b->{age} or $a->{name} cmp $b->{name} } @people;

print "By city, oldest first:\n";
for my $p (sort { $a->{city} cmp $b->{city} || $b->{age} <=> $a->{age} } @people) {
    printf "  %-10s %-6s %d\n", $p->{city}, $p->{name}, $p->{age};
}

# Schwartzian transform: sort file names by their numeric part
my @files = qw(file10.txt file2.txt file1.txt file33.txt file3.txt);
my @sorted = map { $_->[1] }
             sort { $a->[0] <=> $b->[0] }
             map { [ /(\d+)/, $_ ] } @files;
print "@sorted\n";

my @rev = reverse sort { lc($a) cmp lc($b) } qw(banana Apple cherry apple2 Banana0);
print "@rev\n";
my %h = (one => 1, two => 2, three => 3, four => 4);
print join(",", sort { $h{$a} <=> $h{$b} } keys %h), "\n";
my @nums = sort { $a <=> $b } (10, 9, 100, 1, -5, 3.5);
print "@nums\n";
