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
