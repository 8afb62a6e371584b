# `our`: package variables declared for the rest of the block or file.

#### strict vars accepts the declared names, in subs and closures too
use strict;
our $count = 1;
our (@list, %seen) = (1, 2, 3);
our @more = (4, 5);
$count++;
print "$count $main::count @list $more[1]\n";   # expect: 2 2 1 2 3 5
sub total { my $t = 0; $t += $_ for @list, @more; $t }
print total(), "\n";                            # expect: 15
my $bump = sub { our %hits; $hits{$_[0]}++ };
$bump->("a") for 1 .. 2;
print $main::hits{a}, "\n";                     # expect: 2
our $last;
print defined($last) ? "set" : "undef", "\n";   # expect: undef

#### the package is the one where the declaration stands
use strict;
package Counter;
our $n = 10;
package main;
print "$n $Counter::n\n";                       # expect: 10 10
$n++;
print "$Counter::n\n";                          # expect: 11

#### a block's our ends with the block; my and our hide each other
my $x = "lexical";
{ our $x = "package"; print "$x\n"; }           # expect: package
print "$x $main::x\n";                          # expect: lexical package
our $y = "pkg";
{ my $y = "inner"; print "$y\n"; }              # expect: inner
print "$y\n";                                   # expect: pkg

#### outside its block the name needs a package again
use strict;
{ our $inside = 1; }
$inside = 2;
# stderr: Variable "$inside" is not imported at our.t line 38.
# stderr: Global symbol "inside" requires explicit package name at our.t line 38.
# stderr: Execution of our.t aborted due to compilation errors.
# exit: 255

#### a declaration alone is no useless use, and string evals see it
our $quiet;
our ($a1, @a2);
our $seen = 5;
print eval('$seen + 1'), "\n";                  # expect: 6
# switches: -w

#### punctuation variables cannot be declared
our $1;
# stderr: Can't use global $1 in "our" at our.t line 52.
# exit: 255

#### a qualified name is refused
our @Other::list;
# stderr: No package name allowed for variable @Other::list in "our" at our.t line 57.
# exit: 255

#### a module loaded while compiling leaves the record separator alone
use strict;
our $x = 1;
our @l;
print length($/), "\n";                         # expect: 1

#### an undeclared name in a string eval fails the eval with the message in $@
use strict;
our $declared = 1;
my $result = eval q{ $declared + $undeclared };
print defined($result) ? "ran\n" : "failed: $@";
# expect: failed: Global symbol "undeclared" requires explicit package name at (eval 1) line 1.
