use strict;
use warnings;

print 0.1 + 0.2, " ", 1 / 3, " ", 1e21, " ", 2 ** 53, " ", -7 / 2, "\n";
print int(7.9), " ", int(-7.9), " ", 7 % 3, " ", -7 % 3, " ", 7 % -3, "\n";
print 10 / 2, " ", 2 ** 0.5, " ", 1e-5, " ", 123456789 * 1000, "\n";
print 4294967295 + 1, " ", 0x1F, " ", 017, " ", 1_000_000, "\n";
print "10" + "20", " ", "3.5" * 2, " ", "1e3" + 0, " ", " 42 " + 0, "\n";
printf "%.2f %.0f %.0f %.0f %d\n", 2.675, 0.5, 1.5, 2.5, 3.99;
print sprintf("%.10g", 1 / 7), " ", sprintf("%08.3f", -3.14159), "\n";
my @nums = map { $_ * 1.1 } 1 .. 5;
print join(" ", map { sprintf "%.1f", $_ } @nums), "\n";
print "big: ", 2 ** 64, " ", -2 ** 63, " ", 18446744073709551615, "\n";
my $i = 2147483647;
$i++;
print "inc: $i\n";
my $s = "aa9"; $s++;
my $z = "Az"; $z++;
my $zz = "zz"; $zz++;
print "magic: $s $z $zz\n";
print "hex: ", hex("ff"), " ", hex("0x10"), " oct: ", oct("755"), " ", oct("0x1f"), "\n";
print "abs/sqrt: ", abs(-3), " ", sqrt(16), " ", 10 ** -1, "\n";
print "int division: ", int(17 / 5), " rem ", 17 % 5, "\n";
print "round: ", sprintf("%.0f", 3.5), " ", int(3.5 + 0.5), "\n";
print "cmp: ", join(",", 10 <=> 9, "10" cmp "9", 1 <=> 1, "a" lt "b"), "\n";
{
    use integer;
    print "integer: ", 7 / 2, " ", -7 / 2, "\n";
}
print "exp/log: ", sprintf("%.4f %.4f", exp(1), log(10)), "\n";
print "atan2: ", sprintf("%.6f", 4 * atan2(1, 1)), "\n";
srand(42);
my $r = rand(10);
print "rand in range\n" if $r >= 0 && $r < 10;
print "chained: ", 1 < 2, "|", (2 < 1) . "", "|", !!1, "|", !1, "|\n";
