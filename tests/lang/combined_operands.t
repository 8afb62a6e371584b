# Operands that are lexical or package scalars, constants and elements of
# lexical arrays feed their operator directly; every unusual operand must
# still take the general path.

#### elements of a lexical array by variable, constant and negative index
my @a = (10, 20, 30);
my ($i, $j, $n) = (1, 0, -1);
print $a[$i] + $a[$j], "\n";          # expect: 30
print $a[2], " ", $a[$n], " ", $a[-3], "\n";  # expect: 30 30 10
my $s = "2";                          # a string index
print $a[$s], " ", $a[1.7], "\n";     # expect: 30 20
print defined $a[3] ? "def\n" : "undef\n";   # expect: undef
print scalar(@a), "\n";               # expect: 3
$a[5] = 6;                            # a hole stays undefined
print defined $a[4] ? "def\n" : "undef\n", $#a, "\n";   # expect: undef
# expect: 5
$#a = 0;
print defined $a[$i] ? "def\n" : "undef\n";  # expect: undef

#### the array base shifts a positive index of a lexical array
my @a = (1, 2, 3);
my $i = 1;
$[ = 1;
print $a[$i], $a[3], $a[0], "\n";     # expect: 131

#### an element of a tied lexical array is fetched through its tie
package Squares;
sub TIEARRAY { bless [], $_[0] }
sub FETCH { print "FETCH $_[1]\n"; $_[1] * $_[1] }
sub STORE { print "STORE $_[1] $_[2]\n" }
package main;
my @t;
tie @t, 'Squares';
my $i = 3;
my $x = $t[$i] + $t[2];
# expect: FETCH 2
# expect: FETCH 3
print "$x\n";                         # expect: 13

#### elements taken for update, local and vivified
my @a = (1, 2);
my $i = 1;
$a[$i] += 5; $a[$i]++;
print "@a\n";                         # expect: 1 8
my @r;
$r[$i][0] = 'x';
print ref($r[1]), " $r[1][0]\n";      # expect: ARRAY x
@g = (1, 2);
sub show { print "@g\n" }
{ local $g[$i] = 9; show() }          # expect: 1 9
show();                               # expect: 1 2

#### an overloaded object in a lexical scalar still dispatches
package Num;
%OVERLOAD = ('+' => sub { "plus($_[0]{v},$_[1])" },
             '*' => sub { "times($_[0]{v},$_[1],$_[2])" },
             '<' => sub { "less" },
             '""' => sub { "Num" });
sub new { bless { v => $_[1] }, $_[0] }
package main;
my $o = Num->new(4);
my $two = 2;
print $o + $two, "\n";                # expect: plus(4,2)
print $two * $o, "\n";                # expect: times(4,2,1)
print $o < 3 ? "yes\n" : "no\n";      # expect: yes
my @list = ($o);
my $k = 0;
print $list[$k] + 1, "\n";            # expect: plus(4,1)
my $acc = $o;
$acc += $two;
print "$acc\n";                       # expect: plus(4,2)

#### undefined operands warn at their own line
# switches: -w
my ($u, $one) = (undef, 1);
my $r = $u + $one;
# stderr: Use of uninitialized value at combined_operands.t line 76.
my @a = (1);
my $j = 0;
$r = $a[$j] * $u;
# stderr: Use of uninitialized value at combined_operands.t line 80.
print "$r\n";                         # expect: 0

#### integer results overflow into floating point
my $big = 9223372036854775807;
my $one = 1;
print $big + $one, "\n";              # expect: 9.22337203685478e+18
{
    use integer;
    my $m = 3037000500;
    print $m * $m, "\n";              # expect: -9223372036709301616
    my ($p, $q) = (-7, 2);
    print $p / $q, " ", $p % $q, "\n";  # expect: -3 -1
}
my $c = 3037000500;
print $c * $c, "\n";                  # expect: 9.22337203700025e+18

#### package scalars and constants as operands
$x = 6; $y = 7;
print $x * $y, " ", $x - 1, " ", 10 - $y, "\n";  # expect: 42 5 3
local $x = 2;
print $x * $y, "\n";                  # expect: 14
my $z;
$z = $y;
print $z, " ", -$z, " ", !$z ? "f" : "t", "\n";  # expect: 7 -7 t

#### a long run of operands in one statement, and errors inside a chain of ops
$x = 1;
my $code = 'my @l = (' . join(',', ('$x') x 50000) . '); scalar(@l)';
print eval($code), "\n";              # expect: 50000
my $z = 0;
my $r = eval { my $q = 1 / $z; 1 };
print defined $r ? "no error\n" : $@;  # expect: Illegal division by zero at combined_operands.t line 112.
print "after\n";                      # expect: after
