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

#### a returned number is a copy of its own for each call
sub half { my $x = shift; return $x / 2 }
sub same { return $_[0] }
my @r = map { half($_) } 1, 2, 3;
print "@r\n";                               # expect: 0.5 1 1.5
my $k = 7;
my $c = same($k); $c++;
print "$k $c\n";                            # expect: 7 8
my @refs = map { \half($_) } 4, 6;
print ${$refs[0]}, " ", ${$refs[1]}, "\n";  # expect: 2 3
sub last_count { my @a = (5, 6); return $a[1] }
print last_count() + last_count(), "\n";    # expect: 12

#### deep recursion warns once per sub under -w and each depth has its own lexicals
# switches: -w
sub down { my $n = shift; my $here = $n; return $n ? down($n - 1) + ($here == $n ? 0 : 1) : 0 }
print down(150), "\n";                      # expect: 0
# stderr: Deep recursion on subroutine "down" at subs.t line 60.

#### @_ of a named call is the argument list, also when localized
sub count_args { return scalar(@_) . ":" . join(",", @_) }
print count_args(1, 2), " ", count_args(), "\n";  # expect: 2:1,2 0:
@g = (1, 2, 3);
sub show_g { return "@g" }
sub with_local { local @g = (9); return show_g() }
print with_local(), " ", show_g(), "\n";    # expect: 9 1 2 3
sub defined_later;
eval { defined_later() };
print $@;                                   # expect: Undefined subroutine &main::defined_later called at subs.t line 72.

#### a die deep in calls restores each caller's lexicals and temporaries
sub thrower { my $x = "inner"; die "oops\n" if $_[0] == 0; return thrower($_[0] - 1) . $x }
sub catcher { my $y = "outer"; my $r = eval { thrower(3) }; return "$y " . (defined $r ? $r : $@) }
print catcher();                            # expect: outer oops
print join(",", map { catcher() =~ /outer/ ? "ok" : "bad" } 1 .. 3), "\n";  # expect: ok,ok,ok

#### goto &sub and return from inside a loop keep depths and pads apart
sub count_down { my $n = shift; return "done" if $n == 0; @_ = ($n - 1); goto &count_down }
print count_down(5), "\n";                  # expect: done
sub first_big { my $limit = shift; my $v; for $v (@_) { return $v if $v > $limit } return "none" }
print first_big(2, 1, 5, 9), " ", first_big(10, 1, 2), "\n";  # expect: 5 none
sub depth_sum { my $n = shift; my $here = $n; return 0 unless $n; my $below = depth_sum($n - 1); return $here + $below }
print depth_sum(10), "\n";                  # expect: 55
my @sorted = sort { return $b <=> $a } 3, 1, 2;
print "@sorted\n";                          # expect: 3 2 1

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
# expect: Nested calls too deep for the machine stack at subs.t line 103.

#### goto &sub hands on temporaries, owned and aliased arguments alike
package Obj; sub new { bless { n => $_[1] }, 'Obj' } sub DESTROY { $main::gone .= $_[0]->{n} }
package main;
sub show { return join(",", map { ref($_) ? "obj" . $_->{n} : $_ } @_) }
sub hop { @_ = (Obj->new(1), "t" . $_[0], $_[1]); goto &show }
$v = "v"; print hop("x", $v), " [$gone]\n";         # expect: obj1,tx,v []
print "[$gone]\n";                                   # expect: [1]
sub keep { $kept = \$_[0]; goto &show }
print keep(uc("abc")), " $$kept\n";                  # expect: ABC ABC
sub alias_on { goto &change } sub change { $_[0] = "changed" }
$w = "orig"; alias_on($w); print "$w\n";            # expect: changed
sub loop_goto { for $i (1, 2) { @_ = ("in loop $i"); goto &show } }
print loop_goto(), "\n";                             # expect: in loop 1
$n = 0; sub spin { return "$n $_[0]->{n}" if ++$n >= 50000; @_ = (Obj->new($n % 2)); goto &spin }
$gone = ""; print spin(), " ", length($gone), "\n";   # expect: 50000 1 49998
print length($gone), "\n";                           # expect: 49999

#### recursion deeper than 65,536 and 131,072 levels returns and leaves the sub callable
sub with_lexical { my $x = 1; return $_[0] ? with_lexical($_[0] - 1) : $x }
sub without_lexical { return $_[0] ? without_lexical($_[0] - 1) : 2 }
print with_lexical(65536), " ", without_lexical(131072), "\n";   # expect: 1 2
print with_lexical(3), " ", without_lexical(3), "\n";           # expect: 1 2

#### a sub redefined while it runs lives until its calls return
sub f { eval "sub f { 3 }"; my $x = 1; 1 }
print f(), f(), "\n";                           # expect: 13
sub g { my $y = 2; "g$y" }
sub h { my $x = 1; eval "sub h { 4 }"; goto &g }
print h(), h(), "\n";                           # expect: g24
sub by { eval 'sub by { $b <=> $a }'; my $x = 1; $a <=> $b }
@x = sort by 3, 1, 2; print "@x\n";             # expect: 1 2 3
@x = sort by 3, 1, 2; print "@x\n";             # expect: 3 2 1

#### a sub called after its package table is emptied
sub kept { "kept @_" }
$code = \&kept;
%main:: = ();
print &$code(1), "\n";                          # expect: kept 1
eval { die "still caught\n" }; print $@;        # expect: still caught

#### a prototype that is not a text is a syntax error
sub f <F>;
# stderr: syntax error at subs.t line 149, near "sub f <F>"
# stderr: Execution of subs.t aborted due to compilation errors.
# exit: 255

#### the list after a block argument uses the caller's variables
sub r (&@) { my $f = shift; &$f(@_) }
sub h { 1 }
sub g { my $n = shift; r { my $m = shift; h($m - 1) + h($m - 2) } $n }
print g(3), "\n";                               # expect: 2
sub k { my $n = shift; my $o = 10; r { $_[0] + $_[1] + $n } $n, $o }
print k(3), "\n";                               # expect: 16

#### a block argument followed by a parenthesised list
sub pick(&@) { my $test = shift; foreach (@_) { return $_ if &$test() } "none" }
sub all_args(&@) { shift; join(",", @_) }
print pick { $_ > 2 } (1, 5, 3); print "\n";              # expect: 5
@got = (pick { $_ > 9 } (1, 2)); print "@got\n";          # expect: none
print all_args { 1 } (1, 2), (3, 4); print "\n";          # expect: 1,2,3,4
print all_args { 1 } ((1, 2) x 2); print "\n";            # expect: 1,2,1,2

#### a syntax error after a block argument frees the block once
sub r (&@) { }
r { 1 } 1 2;
# stderr: Number found where operator expected at subs.t line 172, near "1 2"
# stderr: 	(Missing operator before  2?)
# stderr: syntax error at subs.t line 172, near "1 2"
# stderr: Execution of subs.t aborted due to compilation errors.
# exit: 255

#### anonymous subs begun inside an interpolated subscript and ended after it
print "$x[sub { sub { 1] "}}, 5;
# stderr: syntax error at subs.t line 180, near "1]"
# stderr: Missing right bracket at subs.t line 180, near "] "
# stderr: Unmatched right bracket at subs.t line 180, at end of line
# stderr: Unmatched right bracket at subs.t line 180, at end of line
# stderr: syntax error at subs.t line 180, near "5;"
# stderr: Execution of subs.t aborted due to compilation errors.
# exit: 255
