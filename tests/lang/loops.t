# Loops, labels and ranges.
@a = (1, 2, 3);
foreach $x (@a) { $x *= 2 }
print "@a\n";                               # expect: 2 4 6

$count = 0;
foreach (1..3) { push @g, 4; $count++ }
print "$count\n";                           # expect: 3

$x = "outer"; $q = 0;
foreach $x (1, 2) { }
print "$x\n";                               # expect: outer

$i = 0;
while ($i < 5) { $i++; next if $i == 2; last if $i == 4; $seen .= $i }
print "$seen\n";                            # expect: 13

OUTER: for $p (1..3) { for $q (1..3) { next OUTER if $q == 2; $pairs .= "$p$q " } }
print "$pairs\n";                           # expect: 11 21 31 

@r = ("aa" .. "ad"); print "@r\n";          # expect: aa ab ac ad
@r = ("01" .. "03"); print "@r\n";          # expect: 01 02 03
@r = (5 .. 1); print scalar(@r), "\n";      # expect: 0

$k = 0;
{ $k++; last; $k++ }
print "$k\n";                               # expect: 1

#### last outside a loop
last;
# stderr: Can't "last" outside a block at loops.t line 30.
# exit: 255

#### goto a label later in the program and inside a loop body
goto SKIP;
print "not reached\n";
SKIP: print "skipped\n";          # expect: skipped
$n = 0;
AGAIN: $n++;
goto AGAIN if $n < 3;
print "$n\n";                     # expect: 3
goto NOWHERE;
# stderr: Can't find label NOWHERE at loops.t line 42.
# exit: 255

#### goto into a foreach body is refused
goto INSIDE;
foreach $x (1, 2) { INSIDE: print "in loop\n"; }
# stderr: Can't "goto" into the middle of a foreach loop at loops.t line 47.
# exit: 255

#### a loop ending on a tied value fetches it as before, in any context
package Countdown;
sub TIESCALAR { my $n = $_[1]; bless \$n, $_[0] }
sub FETCH { my $self = shift; print "FETCH $$self\n"; $$self-- > 0 ? 1 : 0 }
package main;
tie $t, 'Countdown', 1;
sub drain { for $round (1) { while ($t) { } } }
my @r = drain();
# expect: FETCH 1
# expect: FETCH 0
$n = 0;
for $i (1 .. 3) { for $j (1 .. 2) { $n += $i * $j } }
print "$n\n";                                # expect: 18

#### defined(...) && ... as a loop condition and as an expression
@q = (1, 0, "", 2); $i = 0; $seen = "";
while (defined($v = $q[$i++])) { $seen .= "<$v>" }
print "$seen $i\n";                              # expect: <1><0><><2> 5
$x = defined($q[1]) && "has"; $y = defined($q[9]) && "has";
print "[$x][", ($y eq "" ? "empty" : $y), "]\n";   # expect: [has][empty]
@r = (defined($u) && 1); print scalar(@r), "\n";  # expect: 1
sub f { return defined($_[0]) && $_[0] * 2 } print f(4), "|", f(undef), "|\n";  # expect: 8||
$n = 0; $n++ while defined($z) && $n < 3; print "$n\n";  # expect: 0
%h = (k => undef); print defined($h{k}) && "yes", defined(&f) && "sub", "\n";  # expect: sub

#### foreach over a range counts through it without building the list
for $i (1 .. 2147483647) { last if $i == 3 } print "$i|\n";   # expect: |
$seen = "";
for (1 .. 4) { $seen .= $_; $_ *= 10 } print "$seen\n";        # expect: 1234
$x = 3; $seen = "";
for (1 .. $x) { $seen .= $_; $x = 10 } print "$seen\n";        # expect: 123
@refs = (); for $v (-1 .. 1) { push @refs, \$v } print join(",", map { $$_ } @refs), "\n";  # expect: -1,0,1
$seen = ""; for ("aa" .. "ad") { $seen .= $_ } print "$seen\n";  # expect: aaabacad
$seen = ""; for ("09" .. "11") { $seen .= "$_ " } print "$seen\n";  # expect: 09 10 11 
for (5 .. 1) { print "never\n" }
$n = 0; for (1 .. 3) { $n++ } continue { $n += 10 } print "$n\n";  # expect: 33
sub first_even { for ($_[0] .. $_[1]) { return $_ unless $_ % 2 } "none" }
print first_even(3, 9), first_even(5, 5), "\n";                # expect: 4none

#### a range too large for memory
$n = 2147483647;
@a = (1 .. $n);
# stderr: Out of memory!
# exit: 1

#### a constant range too large for memory fails when it runs, not before
if (0) { @never = (1 .. 2147483647) }
print "compiled\n";
@a = (-9223372036854775808 .. 2);
# expect: compiled
# stderr: Out of memory!
# exit: 1

#### a range spanning more than an integer holds
$low = -9223372036854775807 - 1;
@a = ($low .. 2);
# stderr: Out of memory!
# exit: 1

#### the element a foreach aliases lives on when the body frees its array
@a = ("x"); for (@a) { @a = (); $_ = "z" x 100; @b = (1 .. 5) } print "@b\n";  # expect: 1 2 3 4 5
@a = (1, 2); for (@a) { *a = [7]; $seen .= $_ } print "$seen @a\n";          # expect: 12 7
sub each_once { my @l = (1, 2, 3); my $s = ""; for (@l) { undef @l; $s .= $_ } $s }
print each_once(), each_once(), "\n";                                     # expect: 11
sub grows { my @l = (1, 2); for (@l) { push @l, 3 if @l < 3 } "@l" } print grows(), "\n";  # expect: 1 2 3
@a = ("x", "y"); $seen = ""; for (@a, 1) { @a = (); $seen .= "[$_]" } print "$seen\n";  # expect: [x][y][1]
@a = ("x", "y"); for (reverse @a) { @a = (); $_ .= "!"; print $_ } print "\n";          # expect: y!x!
$x = 1; $y = 2; for ($x, $y) { $_ *= 10 } @a = (1, 2); for (@a, @a) { $_++ } print "$x $y @a\n";  # expect: 10 20 3 4

#### goto searching past an expression nested deeper than the stack allows fails cleanly
eval('$z = ' . '!' x 300000 . '$y; goto L; if (1) { L: print "found\n" }');
print $@;  # expect: Can't find label L: program nested too deeply at (eval 1) line 1.

#### a loop exit whose operand compiles to nothing
for (1 .. 2) { print "a"; last $[ = 0; } print "\n";   # expect: a
goto $[ = 0;
# stderr: goto must have label at loops.t line 127.
# exit: 255

#### a loop entered again and again inside deeply nested blocks finds its context at once
# (its time does not grow with the depth of the blocks around it)
sub nest { eval('sub { $i = 0; ' . '{' x $_[0] . 'L: { for (1) { redo L if ++$i < 20000 } }' . '}' x $_[0] . ' }') }
sub cpu { my $t0 = (times)[0]; &{$_[0]}(); (times)[0] - $t0 }
$shallow = cpu(nest(2)); $deep = cpu(nest(50000));
print "$i ", $deep < 3 * $shallow + 0.1 ? "linear" : "deep $deep, shallow $shallow", "\n";  # expect: 20000 linear
sub tail_block { { { (4, 5, 6) } } }
@a = tail_block(); $s = tail_block(); print "@a|$s\n";  # expect: 4 5 6|6
@e = eval { { { (7, 8) } } }; $e = eval { { { (7, 8) } } }; print "@e|$e\n";  # expect: 7 8|8
sub which { { for (1) { return wantarray ? "list" : defined(wantarray) ? "scalar" : "void" } } }
@w = which(); $w = which(); print "$w[0] $w\n";  # expect: list scalar

#### a foreach over a string range long enough to move the stack
$n = 0; for ("09" .. "11&") { $n++; $last = $_ } print "$n $last\n";   # expect: 991 999
$n = 0; for ("aaa" .. "zzz") { $n++ } print "$n\n";                   # expect: 17576
