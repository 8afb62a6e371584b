# Whole arithmetic expressions over scalars, constants and array elements
# run as one step when every operand is a plain number; anything else
# (magic, strings, undef, references, missing elements, errors) must give
# exactly what the operators give one by one.  Each expression runs in a
# loop whose operands change kind between turns.

#### results into a lexical, a target, the left of op= and an element
my ($x, $y, $z) = (1.5, 2, 4);
my @a = (1, 2.5, 10);
my ($r, $s);
for my $turn (1 .. 3) {
    $r = 2.0 * $x * $y + $z;
    $s = -$a[1] * ($a[0] + $a[2]) / $z - sqrt($a[2] * $a[2]);
    $a[0] += $x * $y;
    $r -= $a[$turn - 1] - 1;
    print "$r $s @a\n";
    $x = "3";  # a string from now on: the operators convert it
}
# expect: 7 -16.875 4 2.5 10
# expect: 14.5 -18.75 10 2.5 10
# expect: 7 -22.5 16 2.5 10

#### a comparison tested by and / or, and its value when false
my ($i, $lim) = (0, 3.5);
my @seen;
while ($i < $lim && $i * 2 + 1 <= 7) { push @seen, $i; $i += 1 }
print "@seen\n";                                  # expect: 0 1 2 3
my @v = map { my $t = $_ * 1.0; ($t + 1 > 2) || "no" } 0 .. 2;
print join(",", @v), "\n";                        # expect: no,no,1
my $f = ($lim * 2 < 1.5) && 1;
print "[$f]\n";                                   # expect: []
my $g = ($i < $lim) && 1;
print "[$g]\n";                                   # expect: []
my $nan = 9**9**9 / 9**9**9;
print "nan\n" if $nan * 1 != $nan * 1;           # expect: nan

#### operands that are not plain numbers take the operators
my $u;
my $str = "5 apples";
{
    local $^W = 1;
    local $SIG{__WARN__} = sub { print "warned: ", $_[0] =~ /(isn't numeric|uninitialized)/, "\n" };
    for my $k (1 .. 2) {
        my $w = 1.5;
        my $q = $w * 2 + $u;
        my $p = $w * 2 + $str;
        my @short = (1.5);
        my $e = $short[0] * 2 + $short[$k];
        print "$q $p $e\n";
    }
}
# expect: warned: uninitialized
# expect: warned: isn't numeric
# expect: warned: uninitialized
# expect: 3 8 3
# expect: warned: uninitialized
# expect: warned: uninitialized
# expect: 3 8 3

#### tied operands and a tied result
package Counter;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v }, $c }
sub FETCH { print "fetch\n"; $_[0]{v} }
sub STORE { print "store $_[1]\n"; $_[0]{v} = $_[1] }
package main;
my ($m, $n) = (2.5, 4.0);
tie my $t, 'Counter', 3;
my $res = $m * $t + $n;
print "$res\n";
tie my $out, 'Counter', 0;
$out = $m * $n - 1.5;
$out += $m * 2.0;
# expect: fetch
# expect: 11.5
# expect: store 8.5
# expect: fetch
# expect: store 13.5
# expect: fetch

#### overloaded objects take their own operators
package Vec;
use overload '+' => sub { "sum" }, '*' => sub { Vec->new }, '<' => sub { "less" };
sub new { bless {}, shift }
package main;
my $obj = Vec->new;
my ($one, $two) = (1.0, 2.0);
my $sum = $one * $two + $obj;
my $cmp = $obj * $one < $two;
print "$sum $cmp\n";                              # expect: sum less

#### errors come from the operators, with their lines
my ($zero, $neg, $num) = (0.0, -4.0, 2.0);
my $ok = eval { my $d = $num * 2 + 1 / $zero; 1 };
print $ok ? "no error\n" : $@;                   # expect: Illegal division by zero at numeric_expressions.t line 93.
$ok = eval { my $d = $num + sqrt($neg * 1.0); 1 };
print $ok ? "no error\n" : $@;                   # expect: Can't take sqrt of -4 at numeric_expressions.t line 95.
for (1.5) { eval { $_ += $num * 2 }; print $@ }  # expect: Modification of a read-only value attempted at numeric_expressions.t line 97.

#### elements past the end, negative indices and a changed array base
my @e = (1.0, 2.0, 3.0);
my $j = -1;
my $sum2 = $e[$j] * 2 + $e[0];
print "$sum2\n";                                  # expect: 7
$e[5] += $e[1] * 2 + 1;
print scalar(@e), " $e[5]\n";                     # expect: 6 5
{
    $[ = 1;
    my $b1 = $e[1] * 10 + $e[2];
    print "$b1\n";                                # expect: 12
}

#### statements that are only an expression keep their boundaries: lines, signals, temporaries
my ($p1, $p2, $acc) = (1.5, 0.0, 0.0);
my $got = 0;
$SIG{USR1} = sub { $got++ };
kill 'USR1', $$;
$acc = $p1 * 2.0 + $p2;
print "signal $got $acc\n";                       # expect: signal 1 3
$acc = $p1 * $acc;
eval { $acc = $acc + $p1 / $p2 };
print $@;                                         # expect: Illegal division by zero at numeric_expressions.t line 120.
{
    local $^W = 1;
    local $SIG{__WARN__} = sub { print "warned: $_[0]" };
    my $undef;
    $acc = $p1 * 2.0 + $undef;
    $acc = $acc * $acc;
    $acc -= $acc * 0.5;
    print "$acc\n";
}
# expect: warned: Use of uninitialized value at numeric_expressions.t line 126.
# expect: 4.5
package Noisy;
sub DESTROY { print "destroyed\n" }
package main;
{
    my ($s1, $s2) = (2.0, 3.0);
    my $n = bless [], 'Noisy';
    undef $n if 0;
    print "made\n";
    ${\ bless [], 'Noisy'};
    $s1 = $s1 * $s2 + 1;
    print "after $s1\n";
}
# expect: made
# expect: destroyed
# expect: after 7
# expect: destroyed

#### ++ and -- as whole statements on plain numbers, and on everything else
my ($ci, $cf, $cs, $cu, $cmax, $cmin) = (5, 1.5, "az", undef, 9223372036854775807, -9223372036854775807);
for (1 .. 2) {
    $ci++;
    $cf--;
    $cs++;
    $cu++;
    $cmin--;
    ++$ci;
}
print "$ci $cf $cs $cu $cmin\n";                  # expect: 9 -0.5 bb 2 -9.22337203685478e+18
$cmax++;
print "$cmax\n";                                  # expect: 9.22337203685478e+18
package Counter;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v }, $c }
sub FETCH { print "fetch\n"; $_[0]{v} }
sub STORE { print "store $_[1]\n"; $_[0]{v} = $_[1] }
package main;
tie my $tc, 'Counter', 1;
$tc++;
# expect: fetch
# expect: store 2
for my $c (1) { eval { $c++ }; print $@ }        # expect: Modification of a read-only value attempted at numeric_expressions.t line 172.

#### a run of statements where one cannot be computed: each keeps its own line, the rest still run
my ($a1, $a2, $a3) = (1.0, 2.0, 3.0);
my $word = "x";
local $SIG{__WARN__} = sub { print "warned: $_[0]" };
$^W = 1;
for my $turn (1 .. 2) {
    $a1 = $a1 * 2.0 + $a2;
    $a2 = $a2 * 1.0 + ($turn == 2 ? $word : 0) * 1.0;
    $a3 = $a3 - $a1 / 4.0;
    print "line ", __LINE__, ": $a1 $a2 $a3\n";
}
our $g = 1.5;
sub bump { local $g = $g * 2.0; my $l = 0.5; $l = $g * $l + 1.0; return $l }
print bump(), " $g\n";
# expect: line 183: 4 2 2
# expect: warned: Argument "x" isn't numeric in multiply at numeric_expressions.t line 181.
# expect: line 183: 10 2 -0.5
# expect: 2.5 1.5

#### programs of code compiled again and again are freed with their ops and their places reused
my $total = 0;
for my $k (1 .. 300) {
    $total += eval q{ my ($p, $q) = (1.5, 2.0); my $r = 0; $r = $p * $q + $k; $r -= $q * 0.5; $r };
}
print "$total\n";                                 # expect: 45750

#### elements through a reference, and operands a call left on the stack
my $v = [1.5, 2, 4.0];
my $sum = 0;
sub half { return $_[0] / 2 }
sub text { return "2 pears" }
for my $j (0 .. 2) {
    $sum += ($j ? half($j) : half(4)) * $v->[$j];
}
print "$sum\n";                                   # expect: 8
my $t = $$v[1] * 2.5 + $v->[-1];                  # a negative index
print "$t\n";                                     # expect: 9
{
    local $^W = 1;
    local $SIG{__WARN__} = sub { print "warned: ", $_[0] =~ /(isn't numeric|uninitialized)/, "\n" };
    my $m = 1.5 * $v->[7] + 1;                    # past the end
    my $p = text() * 1.5 + $v->[0];               # a string from the call
    print "$m $p\n";
}
# expect: warned: uninitialized
# expect: warned: isn't numeric
# expect: 1 4.5
my $w;
my $n = 2.0 * $w->[1] + 1;                        # made an array reference
print ref($w), " $n\n";                           # expect: ARRAY 1
my $hr = {};
eval { my $q = 1.5 * $hr->[0] + 1 };
print $@;                                         # expect: Not an ARRAY reference at numeric_expressions.t line 225.
package Arr;
sub TIEARRAY { bless [] }
sub FETCH { print "fetch $_[1]\n"; 2.5 }
sub FETCHSIZE { 3 }
package Acc;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { print "fetch acc\n"; ${$_[0]} }
sub STORE { print "store $_[1]\n"; ${$_[0]} = $_[1] }
package Vec;
use overload '*' => sub { 10 };
package main;
tie my @ta, 'Arr';
my $tr = \@ta;
my $tv = $tr->[1] * 2.0 + 1;
print "$tv\n";
# expect: fetch 1
# expect: 6
tie my $acc, 'Acc', 1;
$acc += half(2) * $v->[0];
# expect: fetch acc
# expect: store 2.5
my $o = (bless {}, 'Vec');
sub object { $o }
my $ov = object() * $v->[0] + 1;
print "$ov\n";                                    # expect: 11

#### statements copying one element or scalar, and the copies the assignment must make
my @a = (1, 2.5, "three", [4]);
my @b = (0) x 4;
for my $i (0 .. 3) { $b[$i] = $a[$i]; }
print join(",", map { ref($_) || $_ } @b), "\n";  # expect: 1,2.5,three,ARRAY
my @subs;
for my $i (0 .. 2) {
    my $x = $a[$i];
    push @subs, sub { $x };
}
print join(",", map { $_->() } @subs), "\n";      # expect: 1,2.5,three
my @c = (5, 6, 7);
my $i;
for ($i = 0; $i < 2; $i++) { $c[$i] = $c[$i + 1]; }
print "@c\n";                                     # expect: 6 7 7
my $j = 1;
my $y = $c[$j - 1];
my $z = $c[$j + 0.5];                             # a float index names element 1
my $past = $c[$j + 5];
my $neg = $c[$j - 2];                             # -1: the last
print "$y $z ", defined $past ? "def" : "undef", " $neg\n";   # expect: 6 7 undef 7
$c[5] = $y;                                       # past the end: made
print scalar(@c), " $c[5]\n";                     # expect: 6 6
package Loud;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { print "fetch\n"; ${$_[0]} }
sub STORE { print "store $_[1]\n"; ${$_[0]} = $_[1] }
package main;
my @d = (1, 2);
tie $d[0], 'Loud', 9;
my $k = 0;
my $from = $d[$k];
$d[$k] = $d[1];
print "$from\n";
# expect: fetch
# expect: store 2
# expect: 9
for my $ro (1) { eval { $ro = $d[1] }; print $@ }   # expect: Modification of a read-only value attempted at numeric_expressions.t line 290.
{
    $[ = 1;
    my @f = (1, 2, 3);
    my $q = 2;
    my $g = $f[$q];
    $f[$q] = 9;
    print "$g @f\n";                              # expect: 2 1 9 3
}

#### element copies under taint checks
# switches: -T
my @a = (1, 2, 3);
my $i = 0;
$a[$i] = $a[$i + 1];
my $x = $a[2];
print "@a $x\n";                                  # expect: 2 2 3 3

#### the remainder inside an expression, with the operands only the operator takes
my ($seed, $x, $neg, $half, $zero) = (42, 7.5, -7, 0.5, 0);
for (1 .. 2) { $seed = ($seed * 3877 + 29573) % 139968; }
print "$seed\n";                                  # expect: 102040
my $big = 1234567890123457.0;
my $q = ($big * 1 + 0) % 9007199254740990;        # an integer result, all its digits
my $r = ($x * 1 + 0) % 2 + ($neg * 1 + 0) % 3;    # a float's integer part; a negative left operand
my $s = ($x * 1 + 0) % ($neg * 1 + 0);            # a negative divisor is taken as unsigned
my $t = ($big * 8 + 0) % 3;                       # past the exact integers of floats
print "$q $r $s $t\n";                            # expect: 1234567890123457 3 7 2
my $ok = eval { my $m = ($x * 2 + 1) % ($half * 1 + 0); 1 };
print $ok ? "no error\n" : $@;                    # expect: Illegal modulus zero at numeric_expressions.t line 318.

#### a comparison of an element just assigned to a lexical
my @p = (3, 0, "2 apples", 1.5);
my ($k, $n) = (0, 0);
while (($k = $p[0]) != 0) { push @p, shift @p; $n++; last if $n > 9 }
print "$k $n @p\n";                               # expect: 0 1 0 2 apples 1.5 3
my @q = ("7 dwarfs", 2);
{
    local $^W = 1;
    local $SIG{__WARN__} = sub { print "warned: ", $_[0] =~ /(isn't numeric|uninitialized)/, "\n" };
    print "big\n" if ($k = $q[0]) > 5;            # a string: the operator converts it
    print "none\n" unless ($k = $q[5]) > 0;       # past the end
}
# expect: warned: isn't numeric
# expect: big
# expect: warned: uninitialized
# expect: none
package Kept;
sub TIESCALAR { my $v = 0; bless \$v }
sub FETCH { print "fetch\n"; ${$_[0]} }
sub STORE { print "store $_[1]\n"; ${$_[0]} = $_[1] }
package main;
tie my $t, 'Kept';
print "yes\n" if ($t = $q[1]) == 2;
# expect: store 2
# expect: fetch
# expect: yes
for my $ro (1) { eval { print "no\n" if ($ro = $q[1]) == 0 }; print $@ }   # expect: Modification of a read-only value attempted at numeric_expressions.t line 347.
