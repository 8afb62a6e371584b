use strict;
use warnings;

sub ctx {
    return wantarray ? "list" : defined(wantarray) ? "scalar" : "void";
}
my @a = ctx();
my $s = ctx();
print "$a[0] $s\n";
ctx();
sub minmax {
    my @s = sort { $a <=> $b } @_;
    return wantarray ? ($s[0], $s[-1]) : "$s[0]..$s[-1]";
}
my ($min, $max) = minmax(5, 3, 9, 1);
my $range = minmax(5, 3, 9, 1);
print "min=$min max=$max range=$range\n";
my @list = (4, 5, 6);
my $n = @list;
my ($first) = @list;
my $last = (7, 8, 9)[-1];
print "n=$n first=$first last=$last\n";
print "count: ", scalar(my @tmp = (1, 2, 3)), "\n";
my $str = "a1b22c333";
my $matches = () = $str =~ /\d+/g;
print "groups: $matches\n";
my @m = $str =~ /(\d+)/g;
print "@m\n";
sub ret_list { return (1, 2, 3) }
my $x = ret_list();
my ($y) = ret_list();
print "x=$x y=$y\n";
print "reversed: ", scalar reverse("hello"), "\n";
my %h = (a => 1, b => 2);
my $pairs = %h ? "has pairs" : "empty";
print "$pairs, keys: ", scalar(keys %h), "\n";
my @sorted = sort(map { $_ * 2 } grep { $_ % 2 } 1 .. 9);
print "@sorted\n";
