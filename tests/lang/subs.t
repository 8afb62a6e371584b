# Subroutine calls, @_, return values, recursion, wantarray, AUTOLOAD.
sub add { return $_[0] + $_[1] }
print add(2, 3), "\n";                      # expect: 5

sub bump { $_[0]++ }
$n = 1; bump($n); print "$n\n";             # expect: 2

sub inner { return scalar(@_) }
sub outer { &inner }
print outer(1, 2, 3), "\n";                 # expect: 3
sub outer_empty { &inner() }
print outer_empty(1, 2), "\n";              # expect: 0

sub fact { my $n = shift; return $n <= 1 ? 1 : $n * fact($n - 1) }
print fact(10), "\n";                       # expect: 3628800

sub ctx { return wantarray ? "list" : "scalar" }
@l = ctx(); $s = ctx();
print "$l[0] $s\n";                         # expect: list scalar

sub two { return (1, 2) }
$last = two(); @both = two();
print "$last @both\n";                      # expect: 2 1 2

sub lexical { my $x = shift; return $x }
$a1 = lexical("a"); $b1 = lexical("b");
print "$a1$b1\n";                           # expect: ab

#### AUTOLOAD for a missing sub
package Auto;
sub AUTOLOAD { return "called $AUTOLOAD" }
package main;
print Auto::missing(), "\n";                # expect: called Auto::missing

#### undefined sub
nothing_here();
# stderr: Undefined subroutine &main::nothing_here called at subs.t line 36.
# exit: 255

#### goto &sub
sub target { return "target got @_" }
sub jumper { goto &target }
print jumper(5), "\n";                      # expect: target got 5

#### a sub declared by taking a reference to its name can be defined later
$r = \&{"main::later"};
eval "sub later { 6 }";
print &$r(), "\n";
package Q; sub AUTOLOAD { eval "sub $AUTOLOAD () { 5 }"; 5 }
package main;
*main::E = \&{"Q::E"};
print E(), E(), "\n";
# expect: 6
# expect: 55

#### recursion through nested calls ends in an error, not a crash
sub through_sort { my @a = sort { through_sort() } (1, 2); }
eval { through_sort() };
print $@;
# expect: Nested calls too deep for the machine stack at subs.t line 57.
