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
