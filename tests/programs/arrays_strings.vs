use strict;
use warnings;

my @a = (1 .. 10);
my @removed = splice(@a, 2, 3);
print "removed @removed, left @a\n";
splice(@a, 1, 0, 'x', 'y');
print "inserted: @a\n";
splice(@a, -2);
print "trimmed: @a\n";
my @copy = @a[1 .. $#a];
print "tail: @copy, last: $a[-1], second last: $a[-2]\n";
$#a = 2;
print "truncated: @a (", scalar(@a), ")\n";
my @empty;
print "empty max index: $#empty\n";
my @matrix = ([1, 2], [3, 4]);
print "flat: @{[ map { @$_ } @matrix ]}\n";
my @sorted = sort { $a <=> $b } (10, 2, 33, 4);
my @rsorted = reverse sort { $a <=> $b } (10, 2, 33, 4);
print "@sorted | @rsorted\n";
my @uniq = do { my %s; grep { !$s{$_}++ } qw(b a b c a d) };
print "uniq: @uniq\n";
my ($min) = sort { $a <=> $b } @sorted;
print "min: $min\n";
my @pairs = map { [$_, $_ ** 2] } 1 .. 3;
print join(' ', map { "$_->[0]^2=$_->[1]" } @pairs), "\n";
my @evens = grep { !($_ & 1) } 1 .. 10;
print "evens: @evens\n";
my $count = grep { /a/ } qw(apple banana cherry date);
print "with a: $count\n";
my @chars = ('a' .. 'e');
print "chars: @chars[0, -1] ", join('', reverse @chars), "\n";
OUTER: for my $i (1 .. 5) {
    for my $j (1 .. 5) {
        next OUTER if $j > $i;
        last OUTER if $i * $j > 8;
        print $i * $j, ' ';
    }
}
print "\n";

my $s = "Hello, World";
substr($s, 0, 5) = "HELLO";
print "$s\n";
substr($s, 0, 5, "Howdy");
print "$s\n";
my $t = "abcdef";
print substr($t, 2), " ", substr($t, -2), " ", substr($t, 1, -2), "\n";
print "repeat: ", "-=" x 5, "\n";
my @parts = ("a") x 3;
print "list repeat: @parts\n";
my $str = "the cat sat on the mat";
my $pos = 0;
my @found;
while (($pos = index($str, "at", $pos)) != -1) { push @found, $pos; $pos++ }
print "at found at: @found\n";
(my $trimmed = "   padded text   ") =~ s/^\s+|\s+$//g;
print "[$trimmed]\n";
print "centered: [", center("hi", 10), "]\n";
sub center { my ($w, $n) = @_; my $l = int(($n - length $w) / 2); return ' ' x $l . $w . ' ' x ($n - length($w) - $l) }
print "sprintf list: ", sprintf("%s-%s", split(/,/, "x,y")), "\n";
print "chop/chomp: ", do { my $x = "line\n"; chomp $x; my $y = "word"; chop $y; "$x $y" }, "\n";
print "lc/uc: ", lc("MiXeD"), uc("MiXeD"), "\n";
print "join nested: ", join(",", (1, 2), (), (3)), "\n";
my $csv = join ",", map { qq("$_") } qw(a b);
print "$csv\n";
printf "%s\n", "ok" if "abc" =~ /^a.c$/;
my @w = sort { lc $a cmp lc $b or $a cmp $b } qw(b B a A);
print "@w\n";
