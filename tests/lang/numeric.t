# Arithmetic is done in floating point; results print with 15 digits.
# (Variables keep the operations from being folded at compile time.)
($ten, $four, $two, $half, $seven, $big) = (10, 4, 2, 0.5, 7, 1e15);
print $ten / $four;            # expect: 2.5
print $two ** $half;           # expect: 1.4142135623731
print $two ** 53 * $two;       # expect: 1.8014398509482e+16
print $seven - $ten;           # expect: -3
print $big * $ten;             # expect: 1e+16
print 9223372036854775807 * $two;  # expect: 1.84467440737096e+19
# switches: -l

#### division by zero
$zero = 0;
print 10 / $zero;
# stderr: Illegal division by zero at numeric.t line 14.
# exit: 255

#### modulus takes the sign of the divisor
$m = -7;
print $m % 3, " ", 7 % 3, " ", 7.9 % 3;
# expect: 2 1 1
# switches: -l

#### modulus zero
$d = 0.5;
print 7 % $d;
# stderr: Illegal modulus zero at numeric.t line 26.
# exit: 255

#### shifts count modulo 64 and keep the sign
print 1 << 65, " ", -8 >> 1, " ", 1 << 4;
# expect: 2 -4 16
# switches: -l

#### comparisons
print 2 <=> 1, 1 <=> 2, 1 <=> 1, " ", 1 < 2, "|", 2 < 1, "|", "10" > "9";
# expect: 1-10 1||1
# switches: -l

#### bit operations on numbers and on strings
print -1 & 255, " ", ~0, " ", ~5, " ", 12 & "10";
print "AB" | "  ", " ", "abc" & "ab", " ", "ab" ^ "AB  ";
# expect: 255 4294967295 4294967290 8
# expect: ab ab     
# switches: -l

#### negation of strings
print -"foo", " ", -"-foo", " ", -"10", " ", -"+x";
# expect: -foo +foo -10 -x
# switches: -l

#### named functions
print int(-3.7), " ", abs(-0.5), " ", sqrt(16), " ", exp(0), " ", cos(0), " ", sin(0);
print hex("ff"), " ", hex("FFFFFFFFFFFFFFFF"), " ", oct("0x1f"), " ", oct("755"), " ", oct(" 12");
# expect: -3 0.5 4 1 1 0
# expect: 255 1.84467440737096e+19 31 493 10
# switches: -l

#### log of zero
$z = 0;
print log($z);
# stderr: Can't take log of 0 at numeric.t line 61.
# exit: 255

#### sqrt of a negative number
$n = -1;
print sqrt($n);
# stderr: Can't take sqrt of -1 at numeric.t line 67.
# exit: 255

#### string repetition
$s = "ab";
print $s x 3, "|", $s x 0, "|", $s x -1, "|";
$s x= 2;
print $s;
# expect: ababab|||
# expect: abab
# switches: -l

#### assigning forms
$x = 5; $x **= 2; print $x;
$x -= 30; print $x;
$x *= -2; print $x;
$x /= 4; print $x;
$x %= 3; print $x;
$x <<= 3; print $x;
# expect: 25
# expect: -5
# expect: 10
# expect: 2.5
# expect: 2
# expect: 16
# switches: -l

#### operands warn under -w when undefined or not numeric
$p = $u * 2;  # stderr: Identifier "main::u" used only once: possible typo at numeric.t line 96.
print $p;
$s = "3abc";
print $s * 2;
# expect: 0
# expect: 6
# stderr: Use of uninitialized value at numeric.t line 96.
# stderr: Argument "3abc" isn't numeric in multiply at numeric.t line 99.
# switches: -w -l

#### a folded constant holding an integral float becomes an integer
print 1e15 * 10, "\n";
# expect: 10000000000000000

#### list repetition lists the values again
@a = (1, 2) x 2;
print "@a";
print scalar(@a = (1, 2) x 3);
@b = (@a) x 0;
print scalar(@b);
$n = -1;
@c = ("x") x $n;
print scalar(@c);
# expect: 1 2 1 2
# expect: 6
# expect: 0
# expect: 0
# switches: -l

#### a fatal arithmetic error is caught by eval
$zero = 0;
eval { $r = 1 / $zero; };
print "caught: $@";
eval { $r = 1 % $zero; };
print "caught: $@";
print "still running\n";
# expect: caught: Illegal division by zero at numeric.t line 127.
# expect: caught: Illegal modulus zero at numeric.t line 129.
# expect: still running

#### integers step past the end of their range into floating point
$i = 9223372036854775807;
$i++;
print $i;
$j = -9223372036854775807;
$j--; $j--;
print $j;
$k = 7;
print $k++ + $k;
# expect: 9.22337203685478e+18
# expect: -9.22337203685478e+18
# expect: 15
# switches: -l
