# List and hash operators.
@a = (1, 2, 3, 4, 5);
@r = splice(@a, 1, 2); print "@r|@a\n";     # expect: 2 3|1 4 5
print scalar(push(@a, 6, 7)), "\n";         # expect: 5
unshift(@a, 0); print "@a\n";               # expect: 0 1 4 5 6 7
print pop(@a), shift(@a), "\n";             # expect: 70
print scalar(reverse("ab", "cd")), "\n";    # expect: dcba
print join(",", reverse(1, 2, 3)), "\n";    # expect: 3,2,1
print ((1, 2, 3)[1], "\n");                 # expect: 2
%h = (a => 1, b => 2);
print join(",", sort keys %h), "\n";        # expect: a,b
print scalar(keys %h), "\n";                # expect: 2
print exists $h{a} ? "y" : "n", "\n";       # expect: y
delete $h{a}; print exists $h{a} ? "y" : "n", "\n";  # expect: n
print join(",", sort { $a <=> $b } (3, 10, 2)), "\n";  # expect: 2,3,10
print join(",", sort (10, 9, 100)), "\n";   # expect: 10,100,9
print join(",", grep { $_ > 1 } (1, 2, 3)), "\n";  # expect: 2,3
print join(",", map { ($_, $_) } (1, 2)), "\n";    # expect: 1,1,2,2
$n = grep { $_ > 1 } (); print "[$n]\n";    # expect: []

#### join of plain strings, with the result or separator among the items
@w = ("ab", "", "c");
print join(",", @w), "|", join("--", @w), "|", join("", @w), "\n";  # expect: ab,,c|ab----c|abc
$sep = "+"; print join($sep, "a", $sep, "b"), "\n";  # expect: a+++b
$s = "x"; $s = join(",", $s, "y", $s); print "$s\n";  # expect: x,y,x
print join(",", "a", 2.5, undef, "b"), "\n";    # expect: a,2.5,,b
package Up; sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { uc ${$_[0]} }
package main;
tie $t, 'Up', "q"; print join(",", "a", $t, "b"), "\n";  # expect: a,Q,b

#### splice of an array that never had elements
@r = splice(@never, 0);
@s = splice(@never_either, 1, 2**63);
print scalar(@r), scalar(@s), scalar(@never), "\n";
# expect: 000

#### splice removing elements that were never stored gives undef for them
my @a = (1, 2);
@a = ();
$a[2] = 3;
my $first = splice(@a, 0, 1);
print scalar(@a), " ", defined $first ? "defined" : "undef", "\n";   # expect: 2 undef
my @b;
$b[3] = 4;
my @gone = splice(@b, 0, 2);
print scalar(@gone), " ", join(",", map { defined $_ ? $_ : "u" } @gone), " ", scalar(@b), " $b[1]\n";   # expect: 2 u,u 2 4
my $r = [1];
$#$r = 3;
my $last = splice(@$r, 1);
print defined $last ? "defined" : "undef", " @$r\n";   # expect: undef 1
