# Scalar and list assignment.
my ($x, $y) = (5, 6, 7);
print "$x $y\n";  # expect: 5 6

#### a placeholder undef skips a value
my $b;
(undef, $b) = (1, 2);
print "$b\n";  # expect: 2

#### a hash takes pairs and drops a last key without a value
my %h = (1, 2, 3);
my @k = keys %h;
print scalar(@k), " $h{1}\n";  # expect: 1 2

#### list assignment in scalar context counts the right-hand values
print scalar(my @a = (5, 6, 7)), "\n";  # expect: 3
print scalar(my ($p, $q) = (5, 6, 7)), "\n";  # expect: 3

#### an array takes all remaining values
my ($first, @rest) = (3, 4, 5);
print $first, " ", scalar(@rest), $rest[0], $rest[1], "\n";  # expect: 3 245

#### missing values leave the targets undefined
my ($m, $n) = (1);
print defined($n) ? "defined\n" : "undefined\n";  # expect: undefined

#### swapping through a list assignment
my ($s, $t) = (1, 2);
($s, $t) = ($t, $s);
print "$s$t\n";  # expect: 21

#### an array assigned from itself plus more
my @list = (1, 2);
@list = (@list, 3);
print scalar(@list), $list[0], $list[1], $list[2], "\n";  # expect: 3123

#### the assigned list in list context
my @got = (my ($u, $v) = (8));
print scalar(@got), "\n";  # expect: 2

#### appending to an undefined scalar
my $str;
$str .= "a";
print "$str\n";  # expect: a


#### arrays interpolate their elements
my ($head, @tail) = (3, 4, 5);
print "$head @tail\n";  # expect: 3 4 5

#### assignment to a constant is refused
my $r = \1;
$$r = 2;
# stderr: Modification of a read-only value attempted at assignment.t line 53.
# exit: 255

#### a hash assignment in list context gives the assigned pairs
my %h;
my @r = (%h = (a => 1, b => 2));
print scalar(@r), "\n";  # expect: 4

#### array assignment keeps every element a value of its own
sub two { my $v = shift; return ($v, $v) }
@a = two("x");
$a[0] .= "!";
@b = (lc("Q")) x 3;
$b[1] = "changed";
@c = map { $_ * 2 } 1 .. 3;
$r = \$c[0]; $$r = 99;
@d = (sort { $a <=> $b } 3, 1, 2);
print "@a|@b|@c|@d\n";
# expect: x! x|q changed q|99 4 6|1 2 3
