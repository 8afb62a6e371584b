# sort with the comparisons that are done without running the block: the
# results must match a block that does the same comparison the long way.

#### numeric order of numbers, numeric strings, other strings and undef
@in = (10, "9", "abc", undef, 2.5, "3x", -1, "", "1e1", 0, " 7 ", -0.5);
@up = sort { $a <=> $b } @in;
print join(",", map { $_ + 0 } @up), "\n";      # expect: -1,-0.5,0,0,0,0,2.5,3,7,9,10,10
print join(",", sort map { defined $_ ? $_ : "u" } @up), "\n";  # expect: , 7 ,-0.5,-1,0,10,1e1,2.5,3x,9,abc,u
@long = sort { my $r = $a <=> $b; $r } @in;
print join("|", @up) eq join("|", @long) ? "same\n" : "differs\n";  # expect: same
@down = sort { $b <=> $a } @in;
print join(",", map { $_ + 0 } @down), "\n";    # expect: 10,10,9,7,3,2.5,0,0,0,0,-0.5,-1
@long = sort { my $r = $b <=> $a; $r } @in;
print join("|", @down) eq join("|", @long) ? "same\n" : "differs\n";  # expect: same

#### numbers beyond integers, infinities and NaN compare as the block does
$inf = 9**9**9; $nan = $inf - $inf;
@in = (3, $nan, -$inf, 1e300, 2, $nan, $inf, 0, 18446744073709551615, -2**63);
for $cmp (0, 1) {
    @fast = $cmp ? sort { $b <=> $a } @in : sort { $a <=> $b } @in;
    @long = $cmp ? sort { my $r = $b <=> $a; $r } @in : sort { my $r = $a <=> $b; $r } @in;
    print join("|", @fast) eq join("|", @long) ? "same\n" : "differs: @fast / @long\n";
}
# expect: same
# expect: same
@n = sort { $a <=> $b } (1e300, -$inf, 5, $inf);
print "@n\n";                                    # expect: -inf 5 1e+300 inf

#### thousands of values: negative, fractional, zeros of both signs, repeats
$x = 7;
@in = ();
for ($i = 0; $i < 3000; $i++) {
    $x = ($x * 16807) % 2147483647;
    push(@in, ($x % 2001 - 1000) / 4, $x % 3 ? -$x : "-0", $i % 500 ? $x : "z$i");
}
for $cmp (0, 1) {
    @fast = $cmp ? sort { $b <=> $a } @in : sort { $a <=> $b } @in;
    @long = $cmp ? sort { my $r = $b <=> $a; $r } @in : sort { my $r = $a <=> $b; $r } @in;
    $ordered = 1;
    for ($i = 1; $i < @fast; $i++) { $ordered = 0 if ($cmp ? $fast[$i] > $fast[$i - 1] : $fast[$i] < $fast[$i - 1]) }
    print scalar(@fast), " $ordered ", join("|", @fast) eq join("|", @long) ? "same\n" : "differs\n";
}
# expect: 9000 1 same
# expect: 9000 1 same

#### thousands of strings sharing long prefixes, repeats and empty ones
$x = 11;
@in = ();
for ($i = 0; $i < 3000; $i++) {
    $x = ($x * 16807) % 2147483647;
    push(@in, "prefix__" . ($x % 97), "p" . ($x % 1000), $x % 7 ? "pre" . ("\0" x ($x % 3)) : "");
}
$default = join("|", sort @in);
for $cmp (0, 1) {
    @fast = $cmp ? sort { $b cmp $a } @in : sort { $a cmp $b } @in;
    @long = $cmp ? sort { my $r = $b cmp $a; $r } @in : sort { my $r = $a cmp $b; $r } @in;
    $ordered = 1;
    for ($i = 1; $i < @fast; $i++) { $ordered = 0 if ($fast[$i] cmp $fast[$i - 1]) == ($cmp ? 1 : -1) }
    print scalar(@fast), " $ordered ", join("|", @fast) eq join("|", @long) ? "same" : "differs",
        $cmp || join("|", @fast) eq $default ? "\n" : " but not as the default\n";
}
# expect: 9000 1 same
# expect: 9000 1 same

#### sorted values are the originals, with their numbers taken
@v = ("10", "9", "x2");
@r = sort { $a <=> $b } @v;
print "@r\n";                                    # expect: x2 9 10
$r[0] = "changed";
print "@v\n";                                    # expect: 10 9 x2
for (sort { $a <=> $b } @v) { $_ .= "!" }
print "@v\n";                                    # expect: 10! 9! x2!

#### warnings under -w come from the comparisons as before
# switches: -w
@s = sort { $a <=> $b } ("10", "9", " 8 ", "1.5e0");
print "@s\n";                                    # expect: 1.5e0  8  9 10
@w = (3, "x", 1);
@s = sort { $a <=> $b } @w;
print "@s\n";                                    # expect: x 1 3
# stderr: Argument "x" isn't numeric in ncmp at sort.t line 79.

#### string order: prefixes, bytes above 127, NULs and long common prefixes
@in = ("abcdefgh2", "abcdefgh10", "b", "abcdefgh", "abc\0", "abc", "\xff", "", "abcdefgh\0", "B");
sub show { join(",", map { my $s = $_; $s =~ s/([^ -~])/sprintf("\\x%02x", ord $1)/ge; $s } @_) }
print show(sort @in), "\n";                      # expect: ,B,abc,abc\x00,abcdefgh,abcdefgh\x00,abcdefgh10,abcdefgh2,b,\xff
print show(sort { $a cmp $b } @in), "\n";        # expect: ,B,abc,abc\x00,abcdefgh,abcdefgh\x00,abcdefgh10,abcdefgh2,b,\xff
print show(sort { $b cmp $a } @in), "\n";        # expect: \xff,b,abcdefgh2,abcdefgh10,abcdefgh\x00,abcdefgh,abc\x00,abc,B,
print show(sort (3, 10, undef, 2.5)), "\n";      # expect: ,10,2.5,3

#### a package's own $a and $b; other variables keep the block running
package Foo;
@s = sort { $a <=> $b } (3, 10, 2); print "@s\n";    # expect: 2 3 10
@s = sort { $b cmp $a } (3, 10, 2); print "@s\n";    # expect: 3 2 10
package Counted;
sub TIESCALAR { my ($class, $v) = @_; return bless \$v, $class }
sub FETCH { $main::fetches++; return ${$_[0]} }
package Foo;
tie $main::a, 'Counted', 0; tie $main::b, 'Counted', 0;
@s = sort { $main::a <=> $main::b } (3, 1, 2);
print $main::fetches > 0 ? "block ran\n" : "block skipped\n";  # expect: block ran

#### tied values are fetched as often as the block fetches them
package Counted;
sub TIESCALAR { my ($class, $v) = @_; return bless \$v, $class }
sub FETCH { $main::fetches++; return ${$_[0]} }
package main;
sub fetches_of {
    my $block = shift;
    my @t;
    for $i (0 .. $#_) { tie $t[$i], 'Counted', $_[$i] }
    $fetches = 0;
    my @s = &$block(@t);
    return "@s: $fetches";
}
$fast = fetches_of(sub { sort { $a <=> $b } @_ }, 3, 1, 2, 5, 4);
$long = fetches_of(sub { sort { my $r = $a <=> $b; $r } @_ }, 3, 1, 2, 5, 4);
print "$fast\n";                                 # expect: 1 2 3 4 5: 10
print $fast eq $long ? "same\n" : "differs: $long\n";  # expect: same

#### overloaded comparisons are called
package Rev;
%OVERLOAD = ('<=>' => sub { my ($x, $y, $swap) = @_; my $r = $y->{v} <=> $x->{v}; $swap ? -$r : $r },
             'cmp' => sub { my ($x, $y, $swap) = @_; my $r = $y->{v} cmp $x->{v}; $swap ? -$r : $r },
             '""' => sub { "R" . $_[0]->{v} });
sub new { bless { v => $_[1] }, $_[0] }
package main;
@r = map { Rev->new($_) } (2, 3, 1);
print join(",", sort { $a <=> $b } @r), "\n";    # expect: R3,R2,R1
print join(",", sort { $a cmp $b } @r), "\n";    # expect: R3,R2,R1
print join(",", sort { $a <=> $b } (2, @r[0, 1])), "\n";  # expect: R3,R2,2

#### a sort inside a comparison keeps both comparisons and both lists apart
@a = sort { @b = sort { $x = 1; $b <=> $a } (2, 1, 3); $b <=> $a } (3, 1, 2, 5, 4);
print "@a | @b\n";  # expect: 5 4 3 2 1 | 3 2 1
sub by_number_down { $b <=> $a }
@a = sort { @b = sort by_number_down (map { $_ } 1 .. 40); return $a <=> $b } (3, 1, 2);
print "@a | @b[0, 1, 39]\n";  # expect: 1 2 3 | 40 39 1
# an eval in the comparison catches a die from the inner sort's comparison
@a = sort { eval { @b = sort { die "x\n" } (1, 2) }; $a <=> $b } (3, 1, 2);
print "@a $@";  # expect: 1 2 3 x

#### goto cannot leave a sort block, but may jump inside it
eval { @a = sort { goto OUT } (1, 2) };
print $@;                                   # expect: Can't "goto" outside a loop block at sort.t line 144.
sub g { 1 } sub f { @a = sort { goto &g } (1, 2); 5 }
eval { f() }; print $@;                     # expect: Can't "goto" outside a loop block at sort.t line 146.
@b = sort { goto IN; IN: $a <=> $b } (2, 1); print "@b\n";   # expect: 1 2
OUT: print "out\n";                         # expect: out

#### a sort inside a comparison puts the outer comparison back
@a = sort { @b = sort { $b <=> $a } (1, 2); $a <=> $b } (3, 1, 2, 5, 4);
print "@a | @b\n";                          # expect: 1 2 3 4 5 | 2 1

#### a comparison that copies $a or $b leaves the values being sorted whole
@b = sort { $x = $a; $x <=> $b } (3, 1, 2); print "@b\n";                 # expect: 1 2 3
@c = sort { $x = $a; $x <=> $b } map { $_ * 1 } (3, 1, 2); print "@c\n";  # expect: 1 2 3
@d = sort { $y = $b; $a cmp $y } map { $_ . "" } qw(b c a); print "@d\n"; # expect: a b c
