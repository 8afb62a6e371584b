# Element access, the array base, definedness, increments and logic.
my @a = (1, 2, 3);
$[ = 1;
print $a[1], $a[3], $a[-1], "\n";  # expect: 133

#### $#array reads and sets the last index
my @a = (1, 2, 3);
my $n = $#a;
$#a = 0;
print $n, " ", scalar(@a), "\n";  # expect: 2 1

#### increments and decrements
my $i = 0;
$i++;
++$i;
my $u;
my $before = $u++;
my $w;
my $down = $w--;
print "$i $before $u ", defined($down) ? "d" : "u", " $w\n";  # expect: 2 0 1 u -1
my $s = "az";
$s++;
print "$s\n";  # expect: ba

#### logic operators give their deciding operand
my $x = 0 || "five";
my $y = 1 && "six";
my $z = "" || 0;
print "$x $y $z\n";  # expect: five six 0
print !1, "|", !0, "|", (1 ? "a" : "b"), "\n";  # expect: |1|a

#### match position
my $str = "hello";
pos($str) = 2;
print pos($str), "\n";  # expect: 2
pos($str) = -1;
print pos($str), "\n";  # expect: 4
pos($str) = 9;
print pos($str), "\n";  # expect: 5

#### numeric and string equality
print 1 == 1.0 ? "y" : "n", "abc" == 0 ? "y" : "n", "1.0" eq "1" ? "y" : "n", "\n";  # expect: yyn

#### defined and undef on scalars and elements
my %h = (k => undef);
print defined($h{k}) ? 1 : 0, defined($h{none}) ? 1 : 0, "\n";  # expect: 00
my $x = "text";
undef $x;
print defined($x) ? "defined\n" : "undefined\n";  # expect: undefined

#### undef frees an array's storage
my @d = (1);
undef @d;
print defined(@d) ? "yes" : "no", "\n";  # expect: no

#### my variables start empty on each iteration
for (1, 2) { my @x; push @x, $_; print scalar(@x); }
print "\n";  # expect: 11

#### exists and defined subs
my %h = (k => undef);
print exists $h{k} ? 1 : 0, exists $h{none} ? 1 : 0, "\n";  # expect: 10
sub known {}
print defined(&known) ? 1 : 0, defined(&unknown) ? 1 : 0, "\n";  # expect: 10

#### local restores package variables and elements
$z = 5;
{ local $z = 7; print "$z\n"; }  # expect: 7
print "$z\n";  # expect: 5
my %e = (a => 1);
{ local $e{a} = 2; print $e{a}; }
print $e{a}, "\n";  # expect: 21
@g = (1, 2);
{ local @g = (3); print scalar(@g); }
print scalar(@g), "\n";  # expect: 12

#### an increment of a constant is refused
my $r = \5;
$$r++;
# stderr: Modification of a read-only value attempted at core_values.t line 79.
# exit: 255

#### a hash in scalar context tells its bucket use
my %h;
print scalar(%h), "\n";  # expect: 0
$h{a} = 1;
print scalar(%h), "\n";  # expect: 1/8
print %h ? "true\n" : "false\n";  # expect: true

#### glob elements name the glob and its package
$Foo::bar = 1;
print *Foo::bar{NAME}, " ", *Foo::bar{PACKAGE}, " ", ${*Foo::bar{SCALAR}}, "\n";  # expect: bar Foo 1
print defined(*Foo::bar{ARRAY}) ? "array\n" : "no array\n";  # expect: no array

#### local on a glob gives fresh slots and then the old ones
$lg = 1; @lg = (1, 2);
sub lg { "sub" }
{ local *lg; print defined($lg) ? 1 : 0, scalar(@lg), "\n"; }  # expect: 00
print $lg, scalar(@lg), lg(), "\n";  # expect: 12sub

#### $#array counts from the array base
my @a = (5, 6, 7);
$[ = 1;
print $#a, "\n";  # expect: 3

#### a negative subscript before the start cannot be stored
my @a = (1);
$a[-2] = 1;
# stderr: Modification of non-creatable array value attempted, subscript -2 at core_values.t line 108.
# exit: 255

#### a local element comes back after its array or hash grew, shrank or was freed
@a = (1);
{ local $a[0] = 2; push @a, 1 .. 1000; }
print "$a[0] ", scalar(@a), "\n";  # expect: 1 1001
%h = (a => 1);
{ local $h{a} = 2; for (1 .. 1000) { $h{$_} = 1 } undef %h; }
print "$h{a} ", scalar(keys %h), "\n";  # expect: 1 1
@b = (1, 2, 3);
{ local $b[-1] = 9; pop @b; }
print "@b\n";  # expect: 1 2 3
%e = (a => 1);
{ local [$e{a}]->[0] = 2; }
print "ok\n";  # expect: ok

#### an array length past what its indices reach is more than memory holds
my @a = (1);
print "before\n";
$#a = 0x7fffffff;
# expect: before
# stderr: Out of memory!
# exit: 1
