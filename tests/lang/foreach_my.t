# `foreach my $x (LIST)`: a loop variable of the loop's own.

#### the variable aliases each element and is seen in the body and continue
@a = (1, 2, 3);
foreach my $x (@a) { $x *= 2 }
print "@a\n";                                   # expect: 2 4 6
for my $x (1 .. 2) { print "in $x " } continue { print "next $x " }
print "\n";                                     # expect: in 1 next 1 in 2 next 2 

#### the list sees the outer variable of the same name
use strict;
my $x = [5, 6];
my $sum = 0;
for my $x (@$x) { $sum += $x }
print "$sum @$x\n";                             # expect: 11 5 6

#### the variable is gone after the loop
use strict;
for my $y (1) { }
$y = 2;
# stderr: Global symbol "y" requires explicit package name at foreach_my.t line 20.
# stderr: Execution of foreach_my.t aborted due to compilation errors.
# exit: 255

#### closures made in the body each keep their own element
my @subs;
for my $i (1 .. 3) { push @subs, sub { $i * 10 } }
foreach my $n (qw(a b)) { push @subs, sub { $n } }
print join(",", map { &$_() } @subs), "\n";     # expect: 10,20,30,a,b

#### nested loops, labels and the same name again
OUTER: for my $i (1 .. 3) {
    for my $j (1 .. 3) {
        next OUTER if $j > $i;
        print "$i$j ";
    }
}
print "\n";                                     # expect: 11 21 22 31 32 33 
for my $i (1) { for my $i (7) { print "$i " } print "$i\n" }   # expect: 7 1

#### `for my` without a variable
for my (1, 2) { }
# stderr: syntax error at foreach_my.t line 42, near "my ("
# stderr: Execution of foreach_my.t aborted due to compilation errors.
# exit: 255

#### `for my` with two variables is refused
for my ($a, $b) (1, 2) { }
# stderr: syntax error at foreach_my.t line 48, near "my ("
# stderr: Execution of foreach_my.t aborted due to compilation errors.
# exit: 255

#### a word other than my still needs the $
foreach local $x (1) { }
# stderr: Missing $ on loop variable at foreach_my.t line 54.
# exit: 255
