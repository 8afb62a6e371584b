# Values an op is still walking stay alive while code it runs (a block, a
# tie method, an overloaded operator) empties or replaces their array.

#### map, grep and sort blocks that empty or replace the array listed
@a = (1, 2, 3); @b = map { @a = (); $_ } @a; print "@b|@a\n";             # expect: 1 2 3|
@a = (1, 2, 3); @b = map { @a = (7, 8, 9, 10); $_ } @a; print "@b\n";     # expect: 1 2 3
@a = (1, 2, 3); @c = grep { @a = (); 1 } @a; @d = (4 .. 9); print "@c\n"; # expect: 1 2 3
@a = (1, 2, 3); $n = grep { undef @a; 1 } @a; print "$n\n";               # expect: 3
@a = (3, 1, 2); @s = sort { @a = (); $a <=> $b } @a; print "@s\n";        # expect: 1 2 3
sub by_number { @a = (5, 5, 5); $a <=> $b }
@a = (3, 1, 2); @s = sort by_number @a; print "@s|@a\n";                   # expect: 1 2 3|5 5 5
%h = (k => "v"); @k = map { %h = (); $_ } %h; print "@k\n";                # expect: k v
sub kept { my @l = ("x", "y"); grep { @l = (); 1 } @l } @r = kept(); @z = (1 .. 4); print "@r\n";  # expect: x y
@a = (1, 2); @b = map { my $v = $_; map { @a = (); "$v$_" } @a } @a; print "@b\n";  # expect: 11 12

#### reading a tied or overloaded element that empties its array
package Clears; sub TIESCALAR { bless [] } sub FETCH { @main::a = (); "t" }
package Text; use overload '""' => sub { @main::a = (); "o" };
package main;
sub fill { @a = (1, 2, 3); tie $a[0], 'Clears' }
fill(); print join(",", @a), "\n";            # expect: t,2,3
fill(); print "@a\n";                         # expect: t 2 3
fill(); print @a, "\n";                       # expect: t23
fill(); print scalar(reverse(@a)), "\n";      # expect: 32t
fill(); @m = map { $_ . "" } @a; print "@m\n";  # expect: t 2 3
@a = (bless([], 'Text'), 2, 3); print join(",", @a), "\n";  # expect: o,2,3
@a = (1, 2, 3); tie $a[1], 'Clears'; @g = grep { $_ ne "x" } @a; print "@g\n";  # expect: 1 t 3
@a = (3, 1, 2); tie $a[1], 'Clears'; @s = sort @a; print "@s\n";              # expect: 2 3 t

#### copying a list whose tied value empties the array of later values
package Clears; sub TIESCALAR { bless [] } sub FETCH { @main::a = (); %main::h = (); "t" }
package main;
tie $t, 'Clears';
@a = (1, 2); @a = ($t, @a); print "@a\n";                  # expect: t 1 2
@a = (1, 2); ($x, @b) = ($t, @a); print "$x|@b\n";         # expect: t|1 2
@a = (1, 2); %g = ($t, @a); print "$g{t}|", scalar(keys %g), "\n";  # expect: 1|1
%h = (k => "v"); @b = ($t, @h{"k"}); print "@b\n";         # expect: t v
@a = (1, 2); @b = (); push @b, $t, @a; print "@b\n";       # expect: t 1 2
@a = (1, 2); @b = (0); unshift @b, $t, @a; print "@b\n";   # expect: t 1 2 0
@a = (1, 2); print sprintf("%s %s %s", $t, @a), "\n";     # expect: t 1 2
sub listed { ($t, @a) } @a = (1, 2); @b = listed(); print "@b\n";            # expect: t 1 2
sub returned { return ($t, @a) } @a = (1, 2); @b = returned(); print "@b\n"; # expect: t 1 2
@a = (1, 2); @b = eval { ($t, @a) }; print "@b\n";         # expect: t 1 2

#### local on an element whose aggregate is emptied, grown or dropped
@a = (1, 2, 3); { local $a[0] = "L"; @a = (); } print scalar(@a), " $a[0]\n";  # expect: 1 1
@a = (1); { local $a[0] = "L"; push @a, 2 .. 1000; } print "$a[0] ", scalar(@a), "\n";  # expect: 1 1000
%h = (x => 1, y => 2); { local $h{x} = 2; %h = (); } print join(",", %h), "\n";  # expect: x,1
$r = [5, 6]; { local $r->[1] = 0; $r = undef; } print defined($r) ? "def\n" : "undef\n";  # expect: undef
@a = (1, 2, 3); { local @a[0, 1] = ("p", "q"); undef @a; } print "@a\n";       # expect: 1 2
%h = (a => 1); { local @h{"a", "b"} = (8, 9); %h = (z => 0); } print join(",", map { "$_=" . ($h{$_} // "u") } sort keys %h), "\n";  # expect: a=1,b=u,z=0
sub nine { local $a[1] = 9; @a = (); 5 } @a = (1, 2, 3); @r = map { nine() } @a; print "@r|@a\n";  # expect: 5 5 5| 2
@a = (5, 3, 4, 1); @s = sort { splice(@a, 0, 2); $a <=> $b } @a; print "@s|@a\n";  # expect: 1 3 4 5|
