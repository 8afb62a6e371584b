# `my` in the head of a loop or conditional: visible in the rest of the
# construct, not after it.

#### a C-style for sees its variable in the condition, step and body
$i = "global";
for (my $i = 0; $i < 3; $i++) { print "$i " }
print "[$i]\n";                                 # expect: 0 1 2 [global]
$n = 0;
for (my $k = 10; $k > 0; $k -= 4) { $n++ }
print "$n\n";                                   # expect: 3

#### while and until conditions, continue blocks and closures
@q = ("a", "b", "0x");
while (my $item = shift @q) { print "$item " } continue { print "($item) " }
print "\n";                                     # expect: a (a) b (b) 0x (0x) 
@q = (1, 2, 3);
while (my $v = shift @q) { push @subs, sub { $v } }
print join(",", map { &$_() } @subs), "\n";     # expect: 1,2,3
$c = 0;
until ((my $left = 3 - $c) == 0) { print "$left "; $c++ }
print "\n";                                     # expect: 3 2 1 

#### if, elsif and else see the variables of the conditions before them
sub pick { my $x = shift; if ((my $d = $x * 2) > 5) { "big $d" } elsif ((my $h = $x + 1) > 2) { "mid $d $h" } else { "small $d $h" } }
print pick(3), "; ", pick(2), "; ", pick(0), "\n";   # expect: big 6; mid 4 3; small 0 1
unless ((my $u = 0)) { print "u=$u\n" }         # expect: u=0

#### the variables end with the construct
use strict;
my $x = "outer";
for (my $x = 1; $x < 2; $x++) { }
while (my $x = 0) { }
if ((my $x = 5) > 9) { }
print "$x\n";                                   # expect: outer

#### after the construct the name is a package variable again
use strict;
if (my $gone = 1) { }
$gone = 2;
# stderr: Global symbol "gone" requires explicit package name at loop_head_my.t line 39.
# stderr: Execution of loop_head_my.t aborted due to compilation errors.
# exit: 255

#### a record read into a variable of the head is tested for definedness
open(F, '>', "data"); print F "a\n0"; close F;
open(F, '<', "data");
while (my $line = <F>) { chomp $line; print "[$line]" }
print "\n";                                     # expect: [a][0]
open(F, '<', "data");
while ($line = <F>) { chomp $line; print "[$line]" }
print "\n";                                     # expect: [a]
mkdir "d", 0755; for (0, 1) { open(F, '>', "d/$_"); close F }
opendir(my $dh, "d");
$n = 0;
while (my $entry = readdir $dh) { $n++ }
print "$n\n";                                   # expect: 4
