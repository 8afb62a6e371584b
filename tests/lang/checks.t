# Operand checks, defaults, constant folding and the peephole pass, as a
# program sees them.

#### an array operand must be an array
push $x, 1;
# stderr: Type of arg 1 to push must be array (not scalar deref) at checks.t line 5, near "1;"
# stderr: Execution of checks.t aborted due to compilation errors.
# exit: 255

#### a prototype asks for more arguments
sub f($$);
f(1);
# stderr: Not enough arguments for main::f at checks.t line 12, near "1)"
# stderr: Execution of checks.t aborted due to compilation errors.
# exit: 255

#### split takes at most three operands
split /,/, $s, 3, 4;
# stderr: Too many arguments for split at checks.t line 18, near "4;"
# stderr: Execution of checks.t aborted due to compilation errors.
# exit: 255

#### a malformed prototype is fatal
sub mp(q);
mp(1);
# stderr: Malformed prototype for main::mp: q at checks.t line 25.
# exit: 255

#### delete needs a hash element
delete $x;
# stderr: delete argument is not a HASH element at checks.t line 30.
# exit: 255

#### shift alone takes @ARGV in the main program and @_ in a sub
$first = shift;
sub second { my $y = shift; warn $y, "\n" }
warn $first, "\n";
second("in the sub");
# argv: a b
# stderr: a
# stderr: in the sub

#### a reference prototype passes the array itself
sub count(\@) { warn scalar(@{$_[0]}), "\n" }
@q = (1, 2, 3);
count(@q);
# stderr: 3

#### a constant range is expanded once and its elements stay writable
@x = (1..3);
$x[0] = 9;
warn @x, "\n";
for (1..2) { warn $_, "\n" }
# stderr: 923
# stderr: 1
# stderr: 2

#### constant subscripts use the index base of their own statement
@a = (5, 6, 7);
$[ = 1;
warn $a[1], "\n";
$[ = 0;
warn $a[1], "\n";
# stderr: 5
# stderr: 6

#### constant expressions are computed once; whole results in range are integers
print 2*3+1, " ", 10/4, " ", 6/3, " ", 2**0.5, " ", 2**53, " ", 2**64;
# expect: 7 2.5 2 1.4142135623731 9007199254740992 1.84467440737096e+19
# switches: -l

#### a constant division by zero stops the compilation
print 1/0;
BEGIN { print "not reached\n" }
# stderr: Illegal division by zero at checks.t line 73.
# exit: 255

#### comparisons and sums of variables keep their fractions and range
$x = -0.5;
print "negative" if $x < 0;
print hex("8000000000000000") + 0;
# expect: negative
# expect: 9.22337203685478e+18
# switches: -l

#### operators alone work on $_; print HANDLE prints $_ to it
$_ = "abc\n";
chop;
chop;
print STDOUT;
# expect-raw: ab

#### sort, grep and map run their blocks per element
print join(",", sort { $b <=> $a } 3, 1, 2);
print join(",", grep { $_ > 1 } 1, 2, 3);
print join(",", map { $_ * 2 } 1, 2);
# expect: 3,2,1
# expect: 2,3
# expect: 2,4
# switches: -l

#### a bareword array operand is converted, with a warning under -w
push FOO, 1, 2;
print scalar(@FOO);
# stderr: Array @FOO missing the @ in argument 1 of push() at checks.t line 103.
# expect: 2
# switches: -w -l

#### use integer picks the integer operators, constant or not
use integer;
$x = 10;
print 7/2, " ", $x / 3, " ", -7 % 3;
no integer;
print 7/2;
# expect: 3 3 -1
# expect: 3.5
# switches: -l

#### deep nesting compiles in linear time, or is refused as too deep
# nested anonymous lists and hashes fold without walking the subtree at every level
eval('$l = ' . '[' x 100000 . '1' . ']' x 100000 . '; $h = ' . '{ k => ' x 100000 . '1' . '}' x 100000);
for ($d = 0; ref $l; $d++) { $l = $l->[0] }
for ($e = 0; ref $h; $e++) { $h = $h->{k} }
print "$d $e $l $h\n";  # expect: 100000 100000 1 1
$x = eval('do {' x 20000 . '7' . '}' x 20000);
print "$x\n";  # expect: 7
# deeper than the machine stack allows: a compilation error, not a crash
eval('$x = ' . 'do {' x 1000000 . '1' . '}' x 1000000);
print $@ =~ /^Program nested too deeply to compile at \(eval \d+\) line \d+, near "}/ ? "refused\n" : "got: $@\n";
# expect: refused

#### a constant subscript at the integer edge under a moved index base
$[ = 1;
@a = (5, 6);
print defined($a[-9223372036854775808]) ? "defined\n" : "undefined\n";  # expect: undefined
