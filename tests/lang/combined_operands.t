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

#### arithmetic and comparisons of two variables or a variable and a constant
my ($i, $f, $s) = (7, 2.5, "3abc");
my @r = ($i - 1, $f * 2, $i + $f, 10 - $i, $i < 8, $f > 3, $i <= 7, $i >= 8, $i == 7, $f != 2.5);
print join(",", map { $_ eq "" ? "''" : $_ } @r), "\n";  # expect: 6,5,9.5,3,1,'',1,'',1,''
my $c = 5; $c++; print $c - 1, " ", $c < 7, " ", $c * $c, " $c\n";  # expect: 5 1 36 6
{ local $^W = 1; local $SIG{__WARN__} = sub { print "warned: ", $_[0] =~ /isn't numeric/ ? "numeric\n" : $_[0] }; my $n = $s + 1; print "$n\n"; }
# expect: warned: numeric
# expect: 4
my $u; { local $SIG{__WARN__} = sub { print "undef warned\n" }; local $^W = 1; my $v = $u * 3; print "[$v]\n"; }
# expect: undef warned
# expect: [0]
my $nan = 9**9**9 / 9**9**9; print $nan == $nan ? "eq" : "ne", " ", $nan != $nan ? "ne" : "eq", " ", ($nan < 1 || $nan > 1) ? "ordered" : "unordered", "\n";  # expect: ne ne unordered
package Num; %OVERLOAD = ('-' => sub { "minus" }, '<' => sub { "less" }); package main;
my $o = bless {}, 'Num'; print $o - 1, " ", $o < 2, "\n";  # expect: minus less
my $t; tie $t, 'Counter'; print $t + 1, " ", $t + 1, "\n";  # expect: 2 3
package Counter; sub TIESCALAR { my $c = 0; bless \$c } sub FETCH { ${$_[0]}++ + 1 }
package main;
for (my $k = 0; $k < 3; $k++) { print $k * 10, ";" } print "\n";  # expect: 0;10;20;
