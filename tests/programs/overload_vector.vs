use strict;
use warnings;

package Vec2;
use overload
    '+'   => \&add,
    '-'   => sub { Vec2->new($_[0]{x} - $_[1]{x}, $_[0]{y} - $_[1]{y}) },
    '*'   => \&mul,
    '=='  => sub { $_[0]{x} == $_[1]{x} && $_[0]{y} == $_[1]{y} },
    'abs' => sub { sqrt($_[0]{x} ** 2 + $_[0]{y} ** 2) },
    '""'  => \&str;

sub new { my ($class, $x, $y) = @_; return bless { x => $x, y => $y }, $class }
sub add { my ($a, $b) = @_; return Vec2->new($a->{x} + $b->{x}, $a->{y} + $b->{y}) }
sub mul {
    my ($a, $b, $swapped) = @_;
    return ref $b ? $a->{x} * $b->{x} + $a->{y} * $b->{y}
                  : Vec2->new($a->{x} * $b, $a->{y} * $b);
}
sub str { my $s = shift; return "($s->{x}, $s->{y})" }

package main;

my $a = Vec2->new(1, 2);
my $b = Vec2->new(3, 4);
print "a=$a b=$b\n";
print "a+b=", $a + $b, "\n";
print "b-a=", $b - $a, "\n";
print "a*3=", $a * 3, " 3*a=", 3 * $a, "\n";
print "a.b=", $a * $b, "\n";
print "|b|=", abs($b), "\n";
print "equal\n" if $a + $a == $a * 2;
my $sum = Vec2->new(0, 0);
$sum += $_ for map { Vec2->new($_, -$_) } 1 .. 4;
print "sum=$sum\n";
print "string ops: ", length("$b"), " ", ("$a" eq "(1, 2)" ? "eq" : "ne"), "\n";
print "plain: ", overload::StrVal($a) =~ /^Vec2=HASH\(0x[0-9a-f]+\)$/ ? "ok" : "bad", "\n";
