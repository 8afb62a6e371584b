# Long strings an operator computes move into the assigned variable; every
# other holder of such a string keeps its own copy.

#### a long computed string moves into the variable; the operator computes afresh next time
my @lens;
for my $n (1 .. 3) {
    my $s = "ab" x (10000 * $n);
    push @lens, length($s), substr($s, -3);
}
print "@lens\n";                       # expect: 20000 bab 40000 bab 60000 bab
our $g = "xy" x 20000;
our $h = $g . "z";
print length($g), " ", length($h), " ", substr($h, -2), "\n";   # expect: 40000 40001 yz

#### values others still see are copied
for ("c" x 20000) {
    my $copy = $_;
    print length($_), " ", length($copy), "\n";          # expect: 20000 20000
}
sub keep { my $first = $_[0]; return length($_[0]) + length($first) }
print keep("d" x 30000), "\n";                          # expect: 60000
my $ref = \("e" x 20000);
my $via = $$ref;
print length($$ref), " ", length($via), "\n";          # expect: 20000 20000
my $outer = (my $inner = "f" x 20000);
print length($inner), " ", length($outer), "\n";       # expect: 20000 20000
my ($or, $and, $defined) = ("", 1);
$or ||= "h" x 20000;
$and &&= "i" x 30000;
$defined //= "j" x 40000;
print length($or), " ", length($and), " ", length($defined), "\n";   # expect: 20000 30000 40000
my @two = map { my $m = $_; $m . $_ } ("g" x 20000);
print length($two[0]), "\n";                            # expect: 40000

#### a tied or read-only target goes through its own store
package Upper; sub TIESCALAR { my $v; bless \$v } sub STORE { ${$_[0]} = uc $_[1] } sub FETCH { ${$_[0]} }
package main;
tie my $t, 'Upper';
$t = "q" x 20000;
print substr($t, 0, 3), " ", length($t), "\n";          # expect: QQQ 20000
eval { for my $c (1) { $c = "r" x 20000 } };
print $@ =~ /^Modification of a read-only value attempted/ ? "refused\n" : "stored\n";   # expect: refused

#### under taint checks a tainted long string stays tainted in the variable, a clean one clean
# switches: -T
# argv: p
my $dirty = $ARGV[0] x 20000;
my $long = $dirty x 2;
my $clean = "c" x 40000;
print length($long), " ", (eval { kill 0, $long; 1 } ? "clean" : "tainted"), "\n";    # expect: 40000 tainted
print length($clean), " ", (eval { kill 0, $clean; 1 } ? "clean" : "tainted"), "\n";  # expect: 40000 clean
