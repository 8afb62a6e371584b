# `EXPR for LIST` and `EXPR foreach LIST`.

#### $_ is aliased to each element and restored afterwards
$_ = "kept";
@n = (1, 2, 3);
$_ *= 10 for @n;
print "@n $_\n";                                # expect: 10 20 30 kept
print "<$_>" foreach qw(a b);
print "\n";                                     # expect: <a><b>
$count = 0;
$count++ foreach keys %{{ x => 1, y => 2 }};
print "$count\n";                               # expect: 2
push @m, $_ * 2 for grep { $_ % 2 } 1 .. 5;
print "@m\n";                                   # expect: 2 6 10

#### the modifier binds looser than the low-precedence operators
@seen = ();
push(@seen, $_) and $t++ for 1 .. 3;
print "@seen $t\n";                             # expect: 1 2 3 3

#### last and next act on the enclosing loop
for $i (1 .. 3) {
    print("$i:$_ "), $_ == 2 && last for 1 .. 3;
}
print "\n";                                     # expect: 1:1 1:2 
for $i (1 .. 3) {
    $i == 2 and next for 1;
    print "$i ";
}
print "\n";                                     # expect: 1 3 
OUTER: while (1) { $_ > 1 and last OUTER for 1 .. 5; print "never\n" }
print "out\n";                                  # expect: out

#### a loop body made of for modifiers, left with last
for $i (1 .. 5) { print "$i" for 1 .. 2; last if $i == 2 }
print "\n";                                     # expect: 1122
