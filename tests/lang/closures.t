# Lexical variables, closures and sub definitions as a program sees them.

#### nested anonymous subs capture the variable of their own call
sub mk { my $x = shift; sub { sub { $x } } }
$f = mk(1);
$g = &$f();
$f2 = mk(2);
$g2 = &$f2();
print &$g(), &$g2(), "\n";
# expect: 12

#### each closure made in a loop keeps that iteration's variable
for $i (1 .. 3) { my $j = $i * 10; push(@subs, sub { $j }); }
foreach $s (@subs) { print &$s(), " "; }
print "\n";
# expect: 10 20 30 

#### a named sub shares the variable that existed when it was compiled
my $n = 7;
sub named { $n }
$n = 8;
print named(), "\n";
# expect: 8

#### a new my variable is visible from the next statement only
$x = 5;
{ my $x = $x + 1; print "$x\n"; }
print "$x\n";
# expect: 6
# expect: 5

#### block variables end with their block
my $v = "outer";
{ my $v = "inner"; print "$v\n"; }
print "$v\n";
# expect: inner
# expect: outer

#### redefining a sub warns and replaces it
sub f { 1 }
sub f { 2 }
print f(), "\n";
# switches: -w
# stderr: Subroutine f redefined at closures.t line 41.
# expect: 2

#### a declared prototype that differs is reported
sub g($);
sub g($$) { $_[0] + $_[1] }
print g(1, 2), "\n";
# stderr: Prototype mismatch: ($) vs ($$) at closures.t line 49.
# expect: 3

#### values in void context are useless
$x = 1;
"text";
1;
$x;
# switches: -w
# stderr: Useless use of a constant in void context at closures.t line 56.
# stderr: Useless use of a variable in void context at closures.t line 58.

#### assigning a constant in a condition
$y = 0;
if ($y = 1) { print "yes\n" }
# switches: -w
# stderr: Found = in conditional, should be == at closures.t line 65.
# expect: yes

#### a constant cannot be assigned to
1 = 2;
# stderr: Can't modify constant item in scalar assignment at closures.t line 71, near "2;"
# stderr: Execution of closures.t aborted due to compilation errors.
# exit: 255

#### END blocks run last-defined first, after the program
END { print "first defined\n" }
END { print "last defined\n" }
print "main\n";
# expect: main
# expect: last defined
# expect: first defined

#### statement-modifier loops
$n = 0;
do { $n++ } while 0;
$i = 0;
$i++ while $i < 5;
$k = 3;
$k-- until $k <= 0;
print "$n $i $k\n";
# expect: 1 5 0

#### a list assignment may swap its own variables
($a, $b) = (1, 2);
($a, $b) = ($b, $a);
print "$a $b\n";
# expect: 2 1

#### a closure made by a string eval outlives the eval's code
my $n = 5;
$c = eval q{sub { $n }};
$d = eval q{sub { $n + 1 }};
print &$c(), &$d(), "\n";
$n = 9;
print &$c(), "\n";
# expect: 56
# expect: 9

#### a string eval inside a sub sees that call's variables
sub mk_eval { my $x = shift; eval q{sub { $x }} }
$p = mk_eval(3);
$q = mk_eval(4);
print &$p(), &$q(), "\n";
# expect: 34

#### BEGIN blocks run as soon as they are compiled
print "main\n";
BEGIN { print "first begin\n" }
BEGIN { print "second begin\n" }
# expect: first begin
# expect: second begin
# expect: main

#### a closure keeps the prototype of its source
my $w = 1;
$c = sub ($$) { $w };
print prototype($c), "\n";             # expect: $$
BEGIN { my $v = 3; *THREE = sub () { $v } }
print THREE * 2, "\n";                 # expect: 6

#### a lexical seen through subs nested a hundred thousand deep is found without deep recursion
my $x = 7;
my $f = eval("sub { " x 100000 . '$x' . " }" x 100000) or print $@;
my $depth = 0;
while (ref $f) { $f = $f->(); $depth++ }
print "$depth $f\n";   # expect: 100000 7
