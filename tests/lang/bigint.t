# Math::BigInt and Math::BigFloat: exact results, division with a
# remainder, NaN and infinities, methods that change their object, rounding.
# Expected numbers come from python3's int, math and decimal modules.
#### exact integer results
use Math::BigInt;
print Math::BigInt->new(100)->bfac, "\n";
# expect: 93326215443944152681699238856266700490715968264381621468592963895217599993229915608941463976156518286253697920827223758251185210916864000000000000000000000000
print Math::BigInt->new(2) ** 200, "\n";
# expect: 1606938044258990275541962092341162602522202993782792835301376
($q, $r) = (Math::BigInt->new(3) ** 200 + 12345)->bdiv(Math::BigInt->new(7) ** 50 + 1);
print "$q $r\n";
# expect: 147689269781346654697366079240021362541982576542364854 660961375517012983622757890636535483488846
($q, $r) = Math::BigInt->new("-10000000000000000000000000000000000000007")->bdiv("80798284478113");
print "$q $r\n";
# expect: -123765003979865991364053367 67063875456464
$x = Math::BigInt->new("12345678901234567890123");
print $x * $x * $x, "\n";
# expect: 1881676372353657772546507175024128329807464576943069432557725290867
# products of hundreds of digits split their factors in halves
$n = Math::BigInt->new(10) ** 400 - 1;
print $n * $n eq "9" x 399 . "8" . "0" x 399 . "1" ? "square ok" : "square wrong", " ";
$p = (Math::BigInt->new(10) ** 500 + 1) * (Math::BigInt->new(10) ** 1200 - 1);
print $p eq "1" . "0" x 500 . "9" x 699 . "8" . "9" x 500 ? "product ok\n" : "product wrong: $p\n";   # expect: square ok product ok
$f = Math::BigInt->new(1000)->bfac;
print $f->length, " ", substr("$f", 0, 10), "\n";   # expect: 2568 4023872600
print Math::BigInt->new("100000000000000000000000000000000000000000000012345")->bsqrt, "\n";
# expect: 10000000000000000000000000
print Math::BigInt->new(2)->bmodpow(1000, 1000000007), "\n";   # expect: 688423210
print Math::BigInt::bgcd(Math::BigInt->new(2) ** 100, Math::BigInt->new(6) ** 40), " ",
      Math::BigInt::blcm(Math::BigInt->new(2) ** 100, Math::BigInt->new(6) ** 40), "\n";
# expect: 1099511627776 15411671916547527940062634888554533226518912434176
print Math::BigInt::bgcd(12, 18, -30), " ", Math::BigInt::blcm(4, 6, 10), "\n";   # expect: 6 60

#### binomials, integer roots and logarithms
use Math::BigFloat;
print Math::BigInt->new(100)->bnok(50), " ", Math::BigInt->new(10)->bnok(3), " ", Math::BigInt->new(5)->bnok(7), " ", Math::BigInt->new(-5)->bnok(2), "\n";
# expect: 100891344545564193334812497256 120 0 NaN
print Math::BigInt->new("1" . "0" x 100)->broot(2), " ", (Math::BigInt->new(2) ** 200)->broot(50), " ", Math::BigInt->new(999)->broot(3), " ", Math::BigInt->new(-8)->broot(3), "\n";
# expect: 100000000000000000000000000000000000000000000000000 16 9 NaN
print Math::BigInt->new(1000)->blog(10), " ", Math::BigInt->new(999)->blog(10), " ", (Math::BigInt->new(3) ** 500 - 1)->blog(3), " ", Math::BigInt->new(100)->blog, " ", Math::BigInt->new(0)->blog(2), "\n";
# expect: 3 2 499 4 -inf
print Math::BigFloat->new(27)->broot(3), " ", Math::BigFloat->new(2)->broot(3), " ", Math::BigFloat->new("0.001")->broot(3), "\n";
# expect: 3 1.25992104989487316476721060727822835057 0.1

#### division and remainder are floored, the remainder taking the divisor's sign
use Math::BigInt;
foreach $pair ([-7, 2], [7, -2], [-7, -2], [7, 2], [6, -3]) {
    my ($n, $d) = @$pair;
    my ($q, $r) = Math::BigInt->new($n)->bdiv($d);
    print "$n/$d: $q $r ", Math::BigInt->new($n) / $d, " ", Math::BigInt->new($n) % $d, "\n";
}
# expect: -7/2: -4 1 -4 1
# expect: 7/-2: -4 -1 -4 -1
# expect: -7/-2: 3 -1 3 -1
# expect: 7/2: 3 1 3 1
# expect: 6/-3: -2 0 -2 0
print 100 / Math::BigInt->new(7), " ", 100 % Math::BigInt->new(7), " ", 10 - Math::BigInt->new(3), " ", 2 ** Math::BigInt->new(10), "\n";
# expect: 14 2 7 1024
print Math::BigInt->new(1) / 0, " ", Math::BigInt->new(-1) / 0, " ", Math::BigInt->new(0) / 0, " ", Math::BigInt->new(5) % 0, "\n";
# expect: inf -inf NaN 5

#### what new accepts; anything else is NaN, and NaN stays NaN
use Math::BigInt;
foreach $text ("  123 ", "+0", "-0", "1_000", "1e3", "12.0", "1.20e1", "0x1f", "0b101", "-inf",
               "1.5", "1e-1", "abc", "", "1e", "1__0", "--1", "12a", "0b2") {
    print "[$text] ", Math::BigInt->new($text), "\n";
}
# expect: [  123 ] 123
# expect: [+0] 0
# expect: [-0] 0
# expect: [1_000] 1000
# expect: [1e3] 1000
# expect: [12.0] 12
# expect: [1.20e1] 12
# expect: [0x1f] 31
# expect: [0b101] 5
# expect: [-inf] -inf
# expect: [1.5] NaN
# expect: [1e-1] NaN
# expect: [abc] NaN
# expect: [] NaN
# expect: [1e] NaN
# expect: [1__0] NaN
# expect: [--1] NaN
# expect: [12a] NaN
# expect: [0b2] NaN
$nan = Math::BigInt->new("x");
print $nan + 1, " ", 2 * $nan, " ", $nan ** 0, " ", -$nan, " ", $nan->is_nan, " ", Math::BigInt->new(1)->is_nan, "\n";
# expect: NaN NaN NaN NaN 1 0
print $nan == $nan ? "eq" : "not eq", ", ", $nan != 1 ? "ne" : "not ne", ", ", $nan < 1 || $nan >= 1 ? "ordered" : "unordered",
      ", ", defined($nan->bcmp(1)) ? "defined" : "undef", ", ", $nan ? "true" : "false", "\n";
# expect: not eq, ne, unordered, undef, false

#### methods change their object and return it; operators leave operands alone
use Math::BigInt;
$x = Math::BigInt->new(10);
$y = $x->copy;
$r = $x->badd(5)->bmul(3);
print "$x $r $y\n";                                  # expect: 45 45 10
$x->bsub(50); print "$x";
print " ", $x->babs->bstr; print " ", $x->bneg->bstr, "\n";   # expect: -5 5 -5
$x->binc; $x->binc; $x->bdec; print "$x\n";          # expect: -4
$z = $y; $y++; print "$y $z\n";                      # expect: 11 10
$w = $y + 1; print "$y $w\n";                        # expect: 11 12
$y += 10; $y *= 2; $y -= 1; $y /= 3; print "$y\n";   # expect: 13
print Math::BigInt->new(1200)->bsstr, " ", Math::BigInt->new(-7)->bsstr, " ", Math::BigInt->new(0)->bsstr, "\n";
# expect: 12e+2 -7e+0 0e+0
print Math::BigInt->new("-12345678901234567890")->length, " ", Math::BigInt->new("123456")->numify + 1, "\n";
# expect: 20 123457
foreach $n (0, 1, -1, 2, -3) {
    my $b = Math::BigInt->new($n);
    print "$n:", join(",", $b->is_zero, $b->is_one, $b->is_one('-'), $b->is_odd, $b->is_even, $b->sign), " ";
}
print "\n";
# expect: 0:1,0,0,0,1,+ 1:0,1,0,1,0,+ -1:0,0,1,1,0,- 2:0,0,0,0,1,+ -3:0,0,0,1,0,- 
print Math::BigInt->new(-5)->bcmp(3), " ", Math::BigInt->new(-5)->bacmp(3), " ", Math::BigInt->new(3) <=> 3, "\n";
# expect: -1 1 0
@sorted = sort { $a <=> $b } map { Math::BigInt->new($_) } ("100000000000000000000", -3, "99999999999999999999", 0);
print "@sorted\n";                                   # expect: -3 0 99999999999999999999 100000000000000000000
print Math::BigInt->new(1) << 70, " ", Math::BigInt->new("1180591620717411303424") >> 69, "\n";
# expect: 1180591620717411303424 2
print Math::BigInt->new(123456)->bround(2), " ", Math::BigInt->new(125)->bround(2), " ", Math::BigInt->new(-123456)->bfround(3), " ", Math::BigInt->new(7)->bfloor, "\n";
# expect: 120000 120 -123000 7
print Math::BigInt->new(2) ** -1, " ", Math::BigInt->new(-1) ** -3, " ", Math::BigInt->new(-8)->bsqrt, " ", Math::BigInt->new(-3)->bfac, "\n";
# expect: 0 -1 NaN NaN

#### bitwise operators in two's complement, and text in bases 16, 8 and 2
use Math::BigFloat;
foreach $pair ([12, 10], [-12, 10], [12, -10], [-12, -10],
               ["123456789012345678901234567890", "-987654321098765432109876543210"]) {
    my ($x, $y) = map { Math::BigInt->new($_) } @$pair;
    print join(" ", $x & $y, $x | $y, $x ^ $y, ~$x), "\n";
}
# expect: 8 14 6 -13
# expect: 0 -2 -2 11
# expect: 4 -2 -6 -13
# expect: -12 -10 2 11
# expect: 121512828827855409466171785234 -985710360914275162674813760554 -1107223189742130572140985545788 -123456789012345678901234567891
$x = Math::BigInt->new("123456789012345678901234567890");
print $x->as_hex, " ", $x->as_oct, " ", Math::BigInt->new(-10)->as_bin, " ", Math::BigInt->new(0)->as_hex, "\n";
# expect: 0x18ee90ff6c373e0ee4e3f0ad2 0143564417755415637016711617605322 -0b1010 0x0
print Math::BigInt->from_hex("0x18EE90FF6C373E0EE4E3F0AD2"), " ", Math::BigInt->from_hex("-ff"), " ", Math::BigInt->from_bin("0b1_0000"), " ",
      Math::BigInt->from_oct("0777"), " ", Math::BigInt->from_hex("0xfg"), " ", Math::BigInt->from_oct("8"), "\n";
# expect: 123456789012345678901234567890 -255 16 511 NaN NaN
print Math::BigFloat->new(12) & 10, " ", Math::BigFloat->new("12.5") | 1, " ", Math::BigInt->new("nan") ^ 1, "\n";   # expect: 8 NaN NaN

#### floats: quotients and roots to 40 digits, exact sums and products
use Math::BigFloat;
print Math::BigFloat->new(1) / 3, "\n";        # expect: 0.3333333333333333333333333333333333333333
print Math::BigFloat->new(2) / 3, "\n";        # expect: 0.6666666666666666666666666666666666666667
print Math::BigFloat->new(2)->bsqrt, "\n";     # expect: 1.41421356237309504880168872420969807857
print Math::BigFloat->new(1) / 4, " ", Math::BigFloat->new(-1) / 8, " ", Math::BigFloat->new(16)->bsqrt, "\n";
# expect: 0.25 -0.125 4
print Math::BigFloat->new("0.1") + "0.2", " ", Math::BigFloat->new("0.1") + "0.2" == "0.3" ? "exact" : "inexact", "\n";
# expect: 0.3 exact
print Math::BigFloat->new("1.5") * "-1.5", " ", Math::BigFloat->new("1e30") - "1e-30", "\n";
# expect: -2.25 999999999999999999999999999999.999999999999999999999999999999
print Math::BigFloat->new("1.5") ** 3, " ", Math::BigFloat->new(2) ** -2, " ", Math::BigFloat->new(3) ** -1, "\n";
# expect: 3.375 0.25 0.3333333333333333333333333333333333333333
print scalar Math::BigFloat->new(1)->bdiv(3, 10), " ", Math::BigFloat->new(2)->bsqrt(10), "\n";
# expect: 0.3333333333 1.414213562
Math::BigFloat->div_scale(20);
print Math::BigFloat->new(10) / 7, "\n";       # expect: 1.4285714285714285714
Math::BigFloat->div_scale(40);
foreach $text ("0.001", ".5", "5.", "-12.5e2", "1_000.000_1", "1.2.3", "e5", "abc") {
    print "[$text] ", Math::BigFloat->new($text), " ";
}
print "\n";
# expect: [0.001] 0.001 [.5] 0.5 [5.] 5 [-12.5e2] -1250 [1_000.000_1] 1000.0001 [1.2.3] NaN [e5] NaN [abc] NaN 
print Math::BigFloat->new("0.00125")->bsstr, " ", Math::BigFloat->new(1200)->bsstr, " ", Math::BigFloat->new("abc") * 2, "\n";
# expect: 125e-5 12e+2 NaN
print Math::BigFloat->new(1) / 0, " ", Math::BigFloat->new(-2)->bsqrt, " ", Math::BigFloat->new(0) / 0, "\n";
# expect: inf NaN NaN

#### floats: exponentials, logarithms and powers with fractions, to 40 digits
use Math::BigFloat;
print Math::BigFloat->new(1)->bexp, " ", Math::BigFloat->new(-1)->bexp, "\n";
# expect: 2.718281828459045235360287471352662497757 0.3678794411714423215955237701614608674458
print Math::BigFloat->new(2)->blog, " ", Math::BigFloat->new("0.999999")->blog, "\n";
# expect: 0.6931471805599453094172321214581765680755 -0.000001000000500000333333583333533333500000143
print Math::BigFloat->new(100)->bexp, " ", Math::BigFloat->new("3e-18")->blog, "\n";
# expect: 26881171418161354484126255515800135873610000 -40.34791938522471262092860094739603003217
print Math::BigFloat->new(2) ** "0.5", " ", Math::BigFloat->new("2.5") ** "-1.5", " ", Math::BigFloat->new(8)->blog(2), " ", Math::BigFloat->new(1000)->blog(10), "\n";
# expect: 1.41421356237309504880168872420969807857 0.2529822128134703465599114835546174826976 3 3
print Math::BigFloat->new(2)->bexp(10), " ", Math::BigFloat->new(10)->blog(undef, 5), " ", Math::BigFloat->new(0)->blog, " ", Math::BigFloat->new(-1)->blog, " ", Math::BigFloat->new(-8) ** "0.5", "\n";
# expect: 7.389056099 2.3026 -inf NaN NaN

#### floats: floored remainders, integer parts and conversions
use Math::BigFloat;
print Math::BigFloat->new("7.5") % 2, " ", Math::BigFloat->new("-7.5") % 2, " ", Math::BigFloat->new("7.5") % "-2", "\n";
# expect: 1.5 0.5 -0.5
($q, $r) = Math::BigFloat->new("-7.5")->bdiv(2);
print "$q $r\n";                               # expect: -4 0.5
foreach $n ("-2.5", "2.5", "-3", "0.5") {
    my $x = Math::BigFloat->new($n);
    print "$n: ", $x->copy->bfloor, " ", $x->copy->bceil, " ", $x->copy->bint, " ", $x->as_int, "\n";
}
# expect: -2.5: -3 -2 -2 -2
# expect: 2.5: 2 3 2 2
# expect: -3: -3 -3 -3 -3
# expect: 0.5: 0 1 0 0
print Math::BigInt->new(3) + Math::BigFloat->new("0.5"), " ", ref(Math::BigInt->new(3) * Math::BigFloat->new(2)), " ",
      Math::BigInt->new(Math::BigFloat->new("1.5")), " ", Math::BigInt->new(Math::BigFloat->new("1.5e3")), "\n";
# expect: 3.5 Math::BigFloat NaN 1500
print Math::BigFloat->new(Math::BigInt->new(1200))->bsstr, " ", (Math::BigInt->new(100) * Math::BigFloat->new("0.5"))->bsstr, "\n";
# expect: 12e+2 5e+1
print Math::BigFloat->new("2.5")->numify * 2, " ", Math::BigFloat->new(5)->bfac, " ", Math::BigFloat->new("0.5") <=> "0.25", "\n";
# expect: 5 120 1

#### floats: rounding modes, accuracy and precision
use Math::BigFloat;
foreach $mode ('even', 'odd', '+inf', '-inf', 'zero', 'common', 'trunc') {
    print "$mode:";
    foreach $n ("2.5", "3.5", "-2.5", "2.51", "2.49") {
        print " ", Math::BigFloat->new($n)->bround(1, $mode);
    }
    print "\n";
}
# expect: even: 2 4 -2 3 2
# expect: odd: 3 3 -3 3 2
# expect: +inf: 3 4 -2 3 2
# expect: -inf: 2 3 -3 3 2
# expect: zero: 2 3 -2 3 2
# expect: common: 3 4 -3 3 2
# expect: trunc: 2 3 -2 2 2
print Math::BigFloat->new("3.14159")->bfround(-2), " ", Math::BigFloat->new("1234.5")->bfround(2), " ", Math::BigFloat->new("0.0049")->bfround(-2), "\n";
# expect: 3.14 1200 0.00
$x = Math::BigFloat->new(3); $x->accuracy(5);
$y = Math::BigFloat->new(3); $y->precision(-2);
print "$x ", $x / 7, " ", $x->accuracy, " $y ", $y / 7, " ", $y->precision, "\n";
# expect: 3.0000 0.42857 5 3.00 0.43 -2
Math::BigFloat->accuracy(3);
print Math::BigFloat->new("3.14159"), " ", Math::BigFloat->new(2) / 3, "\n";   # expect: 3.14 0.667
Math::BigFloat->accuracy(undef);
Math::BigFloat->round_mode('common');
print Math::BigFloat->new("0.125")->bround(2), " ", Math::BigFloat->round_mode, "\n";   # expect: 0.13 common
eval { Math::BigFloat->round_mode('up') }; print $@;
# expect: Unknown round mode 'up' at bigint.t line 237.

#### no warnings from the modules under -w
# switches: -w
use Math::BigFloat;
$i = Math::BigInt->new("123456789012345678901234567890");
$f = Math::BigFloat->new("-1.25e-3");
($q, $r) = $i->copy->bdiv(7);
print $i * $i / 3 % 1000, " $q $r ", $f * 3 / 7, " ", $f->copy->bround(2), " ", abs($f)->bsqrt(5), " ", $i <=> $f, " ", Math::BigInt->new("bad") + 1, "\n";
# expect: 700 17636684144620811271604938270 0 -0.0005357142857142857142857142857142857142857 -0.0012 0.035355 1 NaN

#### a number of more digits than memory could hold is refused, not attempted
use Math::BigFloat;
eval { Math::BigInt->new("1e10000000000") }; print $@;   # expect: Math::BigInt::new: too many digits to hold at bigint.t line 251.
$x = Math::BigFloat->new("1e999999999999");
$y = $x * $x; print $y->bsstr, "\n";                    # expect: 1e+1999999999998
eval { print "$x\n" }; print $@;                        # expect: Math::BigFloat::bstr: too many digits to hold at bigint.t line 254.
eval { $x + 1 }; print $@;                              # expect: Math::BigFloat: too many digits to hold at bigint.t line 255.
