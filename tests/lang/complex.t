# Math::Complex: construction, arithmetic through the overloaded
# operators, the a+bi text, and the functions that extend the real ones.
# Expected values were computed with python3's cmath (printed to 15
# significant digits, as the language prints numbers).
#### arithmetic and the cartesian text
use Math::Complex;
$z = cplx(1, 2); $w = cplx(3, -4);
print "$z $w|", $z + $w, " ", $z - $w, " ", $z * $w, " ", $z / $w, "\n";   # expect: 1+2i 3-4i|4-2i -2+6i 11+2i -0.2+0.4i
print 1 + $z, " ", 10 - $z, " ", 2 * $z, " ", 1 / i, " ", $z ** 2, " ", $z ** -1, " ", -$z, " ", ~$z, "\n";
# expect: 2+2i 9-2i 2+4i -i -3+4i 0.2-0.4i -1-2i 1-2i
foreach $pair ([0, 0], [3, 0], [0, 2], [0, 1], [0, -1], [1, 1], [1, -1], [-2.5, 0.5], [-0.0, -0.0]) {
    print cplx(@$pair), " ";
}
print "\n";
# expect: 0 3 2i i -i 1+i 1-i -2.5+0.5i 0 
print i * i, " ", Re($z), " ", Im($z), " ", Re(7), " ", Im(7), " ", abs($w), " ", arg(cplx(0, -1)), "\n";
# expect: -1 1 2 7 0 5 -1.5707963267949
print $z == cplx(1, 2) ? "==" : "!=", " ", $z != $w ? "!=" : "==", " ", cplx(1, 2) <=> cplx(1, 3), " ", cplx(0, 0) ? "true" : "false", "\n";
# expect: == != -1 false
$z->Re(5); $z->Im(-1); print "$z [" . $z . "]\n";   # expect: 5-i [5-i]
$q = cplx(1, 1); $r = $q; $q++; $q += i; print "$q $r\n";   # expect: 2+2i 1+i

#### square roots, logarithms and friends over the whole plane
use Math::Complex;
print sqrt(-4), " ", sqrt(4), " ", sqrt(cplx(3, 4)), " ", sqrt(i), "\n";
# expect: 2i 2 2+i 0.707106781186548+0.707106781186548i
print log(-1), " ", log(exp(2)), " ", log10(-100), " ", exp(cplx(1, 1)), "\n";
# expect: 3.14159265358979i 2 2+1.36437635384184i 1.46869393991589+2.28735528717884i
print cplx(1, 2) ** 0.5, " ", 2 ** cplx(1, 2), "\n";   # expect: 1.27201964951407+0.786151377757423i 0.366913949486603+1.96605548082249i
print sin(cplx(1, 1)), " ", cos(cplx(1, 1)), " ", tan(cplx(1, 1)), " ", sinh(cplx(1, 1)), " ", atan(cplx(1, 2)), "\n";
# expect: 1.29845758141598+0.634963914784736i 0.833730025131149-0.988897705762865i 0.271752585319512+1.08392332733869i 0.634963914784736+1.29845758141598i 1.33897252229449+0.402359478108525i
print sec(1), " ", cot(cplx(1, 1)), " ", asinh(cplx(1, 1)), " ", acosh(0.5), " ", atanh(2), " ", atanh(0.5), "\n";
# expect: 1.85081571768093 0.217621561854403-0.868014142895925i 1.06127506190504+0.666239432492515i 1.0471975511966i 0.549306144334055+1.5707963267949i 0.549306144334055
$e = exp(i * pi); print abs($e + 1) < 1e-15 ? "e**(i pi) = -1\n" : "wrong: $e\n";   # expect: e**(i pi) = -1
@roots = root(16, 4); print scalar(@roots), " ", $roots[0], " ", abs($roots[1] - 2 * i) < 1e-15 ? "2i" : $roots[1], "\n";   # expect: 4 2 2i
$p = cplxe(2, pi / 2); print abs(Re($p)) < 1e-15 ? 0 : Re($p), " ", Im($p), "\n";   # expect: 0 2

#### polar and formatted display
use Math::Complex;
$z = cplx(1, 1);
$z->display_format('polar');
print "$z ", cplx(1, 1), "\n";               # expect: [1.4142135623731,0.785398163397448] 1+i
Math::Complex->display_format(format => '%.2f');
print cplx(1 / 3, -2 / 3), "\n";             # expect: 0.33-0.67i

#### errors point at the caller
use Math::Complex;
eval { $x = cplx(1, 1) / cplx(0, 0) }; print $@;   # expect: Math::Complex::divide: Division by zero at complex.t line 48.
eval { $x = log(cplx(0, 0)) }; print $@;          # expect: Math::Complex::log: Logarithm of zero at complex.t line 49.

#### no warnings from the module under -w
# switches: -w
use Math::Complex;
$z = cplx(3, 4);
print $z * i / 2, " ", sqrt(-9), " ", abs($z), " ", log($z) - log(cplx(3, 4)), " ", cplxe(1, 0), "\n";   # expect: -2+1.5i 3i 5 0 1
