# Paths that make whole programs fast (stack growth, early release of a
# sub's temporaries, array construction, slices, calls) must give the same
# results as the general paths wherever those differ.

#### one statement holding many temporaries and a deep argument stack
sub pair { return [$_[0], $_[0] + 1] }
my @pairs = map { pair($_) } 1 .. 200000;
print scalar(@pairs), " $pairs[-1][1]\n";          # expect: 200000 200001
my @flat = (map { ($_, $_) } 1 .. 300000);
print scalar(@flat), "\n";                          # expect: 600000
sub count_args { scalar(@_) }
print count_args(@flat, @flat), "\n";               # expect: 1200000

#### a sub's temporaries holding the last reference to an object die at the end of the caller's statement
package Noisy;
sub new { my ($class, $name) = @_; bless { name => $name }, $class }
sub name { $_[0]{name} }
sub DESTROY { print "destroyed $_[0]{name}\n" }
package main;
sub label { return length(Noisy->new("temp")->name) }
sub label_list { return (Noisy->new("a")->name, Noisy->new("b")->name) }
sub keeps { my $kept = Noisy->new("lexical"); return 7 }
print "len ", label(), "\n";
print "list ", label_list(), "\n";
print "keeps ", keeps(), "\n";
print "after\n";
# expect: len 4
# expect: destroyed temp
# expect: list ab
# expect: destroyed b
# expect: destroyed a
# expect: keeps 7
# expect: destroyed lexical
# expect: after

#### results shared with the sub's own temporaries survive the return
sub pair { my @x = (1, 2); return (\@x, \@x, [@x]) }
my ($p, $q, $r) = pair();
print "@$p @$q @$r ", ($p == $q ? "same" : "differ"), "\n";   # expect: 1 2 1 2 1 2 same
sub many { return map { [$_] } 1 .. 6 }
print join(",", map { $_->[0] } many()), "\n";                # expect: 1,2,3,4,5,6
sub nested { return [[1, [2]], "x" . $_[0]] }
my $n = nested(3);
print "$n->[0][1][0] $n->[1]\n";                              # expect: 2 x3
sub twice { my $t = $_[0] . "!"; return ($t, $t) }
print join("|", twice("a"), twice("b")), "\n";                # expect: a!|a!|b!|b!

#### the record separator in force survives BEGIN blocks that load modules
use strict;
no strict;
use integer;
print "sep ", ($/ eq "\n" ? "newline" : "other"), "\n";       # expect: sep newline
$n = "v"; $$n = 2; print "$v\n";                              # expect: 2

#### a two-element array freed by its element's destructor while emptied still frees its other element
package Dropper;
my $holder;
my @later;
sub new { bless { name => $_[1] }, $_[0] }
sub DESTROY {
    print "gone $_[0]{name}\n";
    return unless $_[0]{name} eq "b";
    undef $holder;                          # the array goes while undef empties it
    @later = map { [$_, "x$_"] } 1 .. 4;    # new arrays take its storage
}
package main;
$holder = [Dropper->new("a"), Dropper->new("b")];
undef @$holder;
# expect: gone b
# expect: gone a
print "later: @{$later[0]} @{$later[3]}\n";         # expect: later: 1 x1 4 x4

#### anonymous arrays: exact storage grows, elements are copies, a reference is made once
my $e = [];
push @$e, 1 .. 5;
print scalar(@$e), " $$e[4]\n";                     # expect: 5 5
my $two = [1, 2];
push @$two, 3; unshift @$two, 0; $$two[9] = 9;
print "@$two[0 .. 3] $#$two\n";                     # expect: 0 1 2 3 9
my @small = ([1], [1, 2], [3, 4]);
shift @{$small[1]}; push @{$small[1]}, 5, 6;
unshift @{$small[0]}, 0;
splice(@{$small[2]}, 1, 0, 7, 8);
$#{$small[0]} = 4;
print "@{$small[1]} | @{$small[0]}[0, 1] $#{$small[0]} | @{$small[2]}\n";   # expect: 2 5 6 | 0 1 4 | 3 7 8 4
undef @{$small[1]}; push @{$small[1]}, "again";
print "@{$small[1]}\n";                             # expect: again
my @src = (1, 2);
my $copy = [@src, @src];
$src[0] = 7;
print "@$copy\n";                                   # expect: 1 2 1 2
my $x = "s";
my @refs = \($x, $x);
print ref($refs[0]), " ", ($refs[0] == $refs[1] ? "same" : "differ"), "\n";   # expect: SCALAR same
my $r = [$x, $x . "t"];
$x = "changed";
print "@$r ", ref($r), " ", ref(\$r), "\n";         # expect: s st ARRAY REF
package Counted; my $live = 0;
sub new { $live++; bless [], shift } sub DESTROY { $live-- }
package main;
{ my $held = [Counted->new, Counted->new]; print "live $live\n"; }   # expect: live 2
print "live $live\n";                               # expect: live 0
[Counted->new];
print "void $live\n";                               # expect: void 0

#### a list assigned its own reversal
my @p = (1 .. 6);
my $k = 3;
@p[0 .. $k] = reverse @p[0 .. $k];
print "@p\n";                                       # expect: 4 3 2 1 5 6
my ($a, $b, $c) = ("x", 2, [3]);
($a, $b, $c) = ($c, $b, $a);
print ref($a), " $b $c\n";                          # expect: ARRAY 2 x
my $ref = \$p[0];
@p[0, 1] = @p[1, 0];
print "$$ref @p[0, 1]\n";                           # expect: 3 3 4
($a, $b, $a, $b) = ($b, $a, $b, $a);                # a target twice: copied out first
print "$a ", ref($b), "\n";                         # expect: 2 ARRAY
my @q = (1, 2, 3);
my $n = (@q[0 .. 2] = reverse @q[0 .. 2]);
my @r = (@q[0, 1] = @q[1, 0]);
print "$n @q @r\n";                                 # expect: 3 2 3 1 2 3
@q[1 .. 4] = reverse @q[1 .. 4];                    # past the end: made as undef
print scalar(@q), defined $q[1] ? " def" : " undef", " $q[4]\n";   # expect: 5 undef 3
$[ = 1;
@q = (1, 2, 3);
@q[1 .. 2] = reverse @q[1 .. 2];
print "@q\n";                                       # expect: 2 1 3

#### a slice reversed in place: elements others hold, odd bounds and arrays take the general path
my @p = (1, "two", 3.5, [4], 5);
my $k = 3;
sub show { join(" ", map { ref($_) ? "ref" : defined($_) ? $_ : "undef" } @_) }
@p[0 .. $k] = reverse @p[0 .. $k];
print show(@p), "\n";                                # expect: ref 3.5 two 1 5
my $held = \$p[0];                                   # another holder of an element
@p[0 .. 2] = reverse @p[0 .. 2];
print show($$held, @p), "\n";                        # expect: two two 3.5 ref 1 5
for my $alias (@p) { @p[0 .. 1] = reverse @p[0 .. 1]; print show($alias), "\n"; last }   # expect: 3.5
for my $bound ("2", 2.7, -1) {                       # a string, a float, an empty range
    my @q = (1 .. 4);
    @q[0 .. $bound] = reverse @q[0 .. $bound];
    print "@q\n";
}
# expect: 3 2 1 4
# expect: 3 2 1 4
# expect: 1 2 3 4
my @r = (1 .. 4);
@r[-3 .. -1] = reverse @r[-3 .. -1];                 # negative indices
print "@r\n";                                        # expect: 1 4 3 2
@r[2 .. 5] = reverse @r[2 .. 5];                     # past the end
print show(@r), "\n";                                # expect: 1 4 undef undef 2 3
sub recurse { my ($d) = @_; my @s = ($d, $d + 1, $d + 2); recurse($d - 1) if $d; @s[0 .. 2] = reverse @s[0 .. 2]; return "@s" }
print recurse(2), "\n";                              # expect: 4 3 2
package Noted;
sub TIEARRAY { bless { a => [10, 20, 30] }, shift }
sub FETCH { $_[0]{a}[$_[1]] }
sub STORE { print "store $_[1] $_[2]\n"; $_[0]{a}[$_[1]] = $_[2] }
sub FETCHSIZE { 3 }
package Seven;
sub TIESCALAR { my $v = 7; bless \$v }
sub FETCH { ${$_[0]} }
sub STORE { print "store $_[1]\n" }
package main;
my @t;
tie @t, 'Noted';
@t[0 .. 1] = reverse @t[0 .. 1];
print "$t[0]\n";
# expect: store 0 20
# expect: store 1 10
# expect: 20
my @e = (1, 2, 3);
tie $e[1], 'Seven';                                  # a tied element
@e[0 .. 2] = reverse @e[0 .. 2];
print "@e\n";
# expect: store 7
# expect: 3 7 1

#### a slice reversed under taint checks
# switches: -T
my @p = (1 .. 5);
my $k = 2;
@p[0 .. $k] = reverse @p[0 .. $k];
print "@p\n";                                        # expect: 3 2 1 4 5

#### reversal of tied and read-only values takes the general path
package Logged;
sub TIESCALAR { my ($class, $v) = @_; bless \$v, $class }
sub FETCH { print "FETCH ${$_[0]}\n"; ${$_[0]} }
sub STORE { print "STORE $_[1]\n"; ${$_[0]} = $_[1] }
package main;
tie $t, 'Logged', 1;
$u = 2;
($t, $u) = ($u, $t);
print "$u\n";
# expect: FETCH 1
# expect: STORE 2
# expect: 1
eval { for (1) { ($_, $u) = ($u, $_) } };
print $@ =~ /^Modification of a read-only value attempted/ ? "read-only\n" : "[$@]\n";   # expect: read-only

#### assigning a list to an array keeps the old elements that others still hold
my @a = (1, 2, 3);
my $first = \$a[0];
my @b = (7, 8);
@a = @b;
print "@a $$first ", scalar(@a), "\n";              # expect: 7 8 1 2
my @c = (1, 2);
@c = (@c, 3, @c);
print "@c\n";                                       # expect: 1 2 3 1 2
@c = ("s", 1.5, [1]);
@c = (4) x 5;
print "@c\n";                                       # expect: 4 4 4 4 4
@c = ();
print scalar(@c), "\n";                             # expect: 0

#### numbers returned into the calling op's target stay separate values
sub num { return $_[0] * 2 }
sub fib { my ($n) = @_; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
print fib(15), "\n";                                # expect: 610
my @refs = map { \ num($_) } 1 .. 3;
print join(",", map { $$_ } @refs), "\n";           # expect: 2,4,6
my @list = map { scalar(num($_)) } 1 .. 3;
print "@list\n";                                    # expect: 2 4 6
my ($x, $y) = (num(1), num(2));
my $r = \$x;
$x = num(5);
print "$$r $y ", num(3) . num(4), "\n";             # expect: 10 4 68
sub context { return wantarray ? "list" : 7 }
my @in_list = context();
print scalar(context()), " @in_list\n";             # expect: 7 list
sub last_value { $_[0] + 1 }
my $s = 0;
foreach (1 .. 4) { $s += last_value($_) }
print "$s\n";                                       # expect: 14
sub inner { 5 } sub outer { goto &inner }
print outer() + outer(), "\n";                      # expect: 10

#### a foreach over a range counts through it
my @refs;
for $i (1 .. 3) { push @refs, \$i; $i *= 10; }
print join(",", map { $$_ } @refs), "\n";           # expect: 10,20,30
my $s = "";
for (1 .. 6) { next if $_ == 2; redo if ($_ .= "r") eq "3r"; last if $_ > 5; $s .= "$_,"; }
print "$s\n";                                       # expect: 1r,3rr,4r,5r,
$_ = "kept"; $i = "old";
for (1 .. 2) { } for $i (4 .. 5) { }
print "$_ $i\n";                                    # expect: kept old
my $j = "mine";
for $j (0 .. 2) { $s = $j } print "$j $s\n";        # expect: mine 2
for (3 .. 1) { print "never\n" }
for ('x' .. 'z') { print } print "\n";              # expect: xyz
my $n = 0;
for (1 .. 1000000) { $n++ } print "$n\n";           # expect: 1000000
my @seen;
eval { for $k (1 .. 5) { push @seen, $k; die "stop\n" if $k == 3 } };
print "@seen $@";                                   # expect: 1 2 3 stop
sub first_over { for (1 .. 10) { return $_ if $_ * $_ > $_[0] } }
print first_over(20), "\n";                         # expect: 5
for $x (1 .. 2) { for $y (1 .. 2) { print "$x$y," } } print "\n";   # expect: 11,12,21,22,
for (1 .. 3) { $_ = [$_] } print "ok\n";            # expect: ok
my ($lo, $hi) = (1, 3);
OUTER: for $p ($lo .. $hi) { for $q ($lo .. $hi) { next OUTER if $q > $p; print "$p$q," } } print "\n";
# expect: 11,21,22,31,32,33,
for $p ($lo .. $hi) { eval { for $q ($lo .. $hi) { die "d$p$q,\n" if $q == 2 } }; chomp($e = $@); print $e } print "\n";
# expect: d12,d22,d32,
for $p (1 .. 2) { for (1 .. 3) { print; $_ *= 10 } } print "\n";   # each pass counts the range afresh
# expect: 123123

#### arithmetic assigned to a lexical stores straight into it
my ($x, $y, $z) = (2, 3, "str");
$x = $x + 1; $y = $x * $y; $z = $y - $x;
print "$x $y $z\n";                                 # expect: 3 9 6
my $r = \$z;
$z = $x / 2;
print "$$r\n";                                      # expect: 1.5
my $m = 17;
$m = $m % 5;
eval { $m = $x % 0 };
print "$m ", $@ =~ /^Illegal modulus zero/ ? "died" : "[$@]", "\n";   # expect: 2 died
my $c = 1;
$z = $c ? $x + 1 : $y + 1;
$c = 0;
my $w = $c ? $x + 1 : $y + 1;
print "$z $w\n";                                    # expect: 4 10
($z = $x + $y) += 100;
my $ref = \($w = $x - $y);
$$ref = 0;
print "$z $w\n";                                    # expect: 112 0
sub make_counter { my $n = 0; return sub { $n = $n + 1 } }
my $counter = make_counter();
&$counter(); print &$counter(), "\n";               # expect: 2
sub depth { my ($d) = @_; my $t; $t = $d * 10; depth($d - 1) if $d > 0; print "$t,"; }
depth(2); print "\n";                               # expect: 0,10,20,
package Doomed; sub DESTROY { print "destroyed\n" }
package main;
my $obj = bless [], 'Doomed';
$obj = $x + 1;
print "now $obj\n";
# expect: destroyed
# expect: now 4

#### arithmetic into a tied or overloaded lexical goes through the tie and the overload
package Watch;
sub TIESCALAR { my $v = 0; bless \$v, shift }
sub FETCH { ${$_[0]} }
sub STORE { print "STORE $_[1]\n"; ${$_[0]} = $_[1] }
package Num;
sub new { bless { v => $_[1] }, $_[0] }
sub add { Num->new($_[0]{v} + (ref $_[1] ? $_[1]{v} : $_[1])) }
%OVERLOAD = ('+' => \&add, '""' => sub { "Num($_[0]{v})" });
package main;
my $t;
tie $t, 'Watch';
my $a = 4;
$t = $a + 1;
print "$t\n";
# expect: STORE 5
# expect: 5
my $n = Num->new(1);
my $m;
$m = $n + 2;
$n = $n + $m;
print "$m $n\n";                                    # expect: Num(3) Num(4)

#### a returned value that is a number in a larger body, or a string that reads as one
my $text = "12.50";
sub as_string { return $text }
sub as_number { my $v = $text; return $v + 0 }
sub read_then_return { my $v = "7"; my $ignored = $v + 1; return $v }
sub int_in_float_body { my $v = 0.5; $v = 3; return $v }
my $n = $text + 0;
print as_string(), " ", as_number(), " ", read_then_return() . "x", " ", int_in_float_body() / 2, "\n";
# expect: 12.50 12.5 7x 1.5

#### the count a list assignment gives, where it is used
my $count = (my ($a, $b) = (5, 6, 7));
sub last_statement { my ($x) = @_ }
my @list = (my ($c, $d) = (1));
print "$count ", scalar(last_statement(1, 2)), " ", scalar(@list), " ", (($a) = ()) ? "t" : "f", "\n";
# expect: 3 2 2 f

#### statement-modifier loops with and without a scope of their own
my $k = 0;
{ local $x = 5; $k++ while $k < 3; print "$x $k\n"; }   # expect: 5 3
$y = "outer";
$n = 0;
{ local $y = "in"; local $y = "turn" . $n while ++$n < 3; print "$y\n"; }   # expect: in
print "$y\n";                                       # expect: outer
my @got;
push @got, (my $z = $k--) while $k > 0;
print "@got\n";                                     # expect: 3 2 1
my @words = qw(a b c);
my $joined = "";
$joined .= shift(@words) . "," until !@words;
print "$joined\n";                                  # expect: a,b,c,
$k = 0;
for $i (1 .. 3) { $k++ while $k < $i * 2; next if $k == 4; print "k$k,"; } print "\n";
# expect: k2,k6,
$k = 0;
eval { $k++, ($k == 2 && die "at $k\n") while $k < 5 };
print $@;                                           # expect: at 2

#### binding the arguments to new lexicals copies them, and @_ stays as it was
package Fetched;
sub TIESCALAR { my $v = $_[1]; bless \$v, $_[0] }
sub FETCH { print "FETCH\n"; ${$_[0]} }
package main;
sub pair { my ($a, $b, $c) = @_; $a .= "!"; print "$a ", defined $b ? $b : "undef", defined $c ? " $c" : " undef", " [@_]\n"; }
my $v = "x";
pair($v);                                           # expect: x! undef undef [x]
print "$v\n";                                       # expect: x
sub shares { &pair; }
shares("s", "t");                                   # expect: s! t undef [s t]
sub after { my ($first) = @_; $_[0] = "changed"; print "$first\n"; }
my $w = "orig";
after($w);
print "$w\n";
# expect: orig
# expect: changed
tie $t, 'Fetched', 5;
sub once { my ($x) = @_; print "$x $x\n"; }
once($t);
# expect: FETCH
# expect: 5 5
sub last_one { my ($x, $y) = @_ }
print scalar(last_one(1, 2, 3)), "\n";              # expect: 3
sub checked { (my ($x) = @_) or return "none"; "got $x" }
print checked(), " ", checked(0), "\n";             # expect: none got 0
sub again { my ($n) = @_; return $n ? again($n - 1) . $n : "" }
print again(4), "\n";                               # expect: 1234
sub localized { local @_ = ("L"); my ($x) = @_; $x }
print localized("A"), "\n";                         # expect: L

#### leaving a sub clears its lexicals: plain ones in place, held, tied, offset and reference ones by the general path
package Tally; sub TIESCALAR { bless [0], shift } sub FETCH { "fetched" } sub STORE {} sub DESTROY { print "untied\n" }
package main;
my @kept;
sub lexicals {
    my ($n, $s, $t, $r) = @_;
    push @kept, \$n if $_[0] == 1;
    $s =~ s/^..//;
    tie $t, 'Tally' if $_[0] == 1;
    $r = [$_[0]];
    return "$n $s $t @$r";
}
print lexicals(1, "abcd", "x"), "\n";
# expect: untied
# expect: 1 cd fetched 1
print lexicals(2, "efgh", "y"), "\n";               # expect: 2 gh y 2
print "${$kept[0]}\n";                              # expect: 1

#### the value standing for $#array is kept aside for the array and goes with its storage
my @a = (1, 2, 3);
my $r = \$#a;
$$r = 4;
print scalar(@a), " ", ($r == \$#a ? "same" : "differ"), "\n";   # expect: 5 same
undef @a;
print "$#a $$r\n";                                  # expect: -1 -1
push @a, 1;
my @lengths = map { my @x = (1) x $_; my $l = \$#x; "$$l" } 1 .. 50;
print "@lengths[0, 9, 49] $#a\n";                   # expect: 0 9 49 0
my $t = [5, 6];
my $lr = \$#$t;
$#$t = 0;
print "@$t $$lr\n";                                 # expect: 5 0
my $kept_length;
{ my $gone = [5, 6]; $kept_length = \$#$gone; }
my @fill = map { [$_, $_] } 1 .. 100;              # new arrays take the freed one's place
print defined($$kept_length) ? "defined\n" : "undef\n";   # expect: undef

#### a small anonymous array blessed, tied or given magic keeps its elements, aliases and storage
package Pair;
sub new { my $c = shift; bless [@_], $c }
sub sum { $_[0][0] + $_[0][1] }
sub DESTROY { print "destroy @{$_[0]}\n" }
package Slots;
sub TIEARRAY { my ($c, @v) = @_; bless { v => [@v] }, $c }
sub FETCH { "t$_[0]{v}[$_[1]]" }
sub STORE { $_[0]{v}[$_[1]] = $_[2] }
sub FETCHSIZE { scalar @{$_[0]{v}} }
sub STORESIZE { $#{$_[0]{v}} = $_[1] - 1 }
sub CLEAR { @{$_[0]{v}} = () }
sub EXTEND {}
package main;
my $r = [3, 4];
my $first = \$r->[0];
bless $r, "Pair";
$$first = 5;
print ref($r), " ", $r->sum, " @$r\n";              # expect: Pair 9 5 4
push @$r, 6;
print scalar(@$r), " $#$r\n";                       # expect: 3 2
bless $r, "Other"; print ref($r), "\n";             # expect: Other
bless $r, "Pair";
undef $r;                                           # expect: destroy 5 4 6
my $s = [1, 2];
shift @$s;
bless $s, "Pair";
push @$s, 9;
print "@$s\n";                                      # expect: 2 9
undef $s;                                           # expect: destroy 2 9
my $one = bless [7], "Pair";
print scalar(@$one), " ", (defined $one->[1] ? "d" : "u"), " ", (exists $one->[1] ? "e" : "n"), "\n";   # expect: 1 u n
@$one = ();
print defined(@$one) ? "storage\n" : "none\n";      # expect: storage
undef $one;                                         # expect: destroy 
my $t = [1, 2];
tie @$t, "Slots", 8, 9;
print "@$t ", scalar(@$t), "\n";                    # expect: t8 t9 2
$t->[1] = 5; print "$t->[1]\n";                     # expect: t5
untie @$t;
print "@$t\n";                                      # expect: 1 2
# an element's destructor blesses the array it is being emptied from
my $holder;
package Blesser;
sub DESTROY { bless $holder, "Pair"; print "blesser done\n" }
package main;
$holder = [1, bless({}, "Blesser")];
@$holder = ();                                      # expect: blesser done
print ref($holder), " ", scalar(@$holder), "\n";    # expect: Pair 0
push @$holder, 4, 5; print "@$holder\n";            # expect: 4 5
undef $holder;                                      # expect: destroy 4 5
my $f = [10, 20];
for my $e (@$f) { bless $f, "Pair" if $e == 10; $e++ }
print "@$f\n";                                      # expect: 11 21
# expect: destroy 11 21

#### copying a reference into undefined, reference, string, number, read-only and glob values
package Shown;
use overload '""' => sub { "shown:" . $_[0]{n} }, '==' => sub { 1 };
package main;
my $o = bless { n => 4 }, "Shown";
my $c = $o;
print "$c ", ref($c), "\n";                         # expect: shown:4 Shown
my $plain;
$plain = [1, 2];
my $again = $plain;
$again = $o;
print "$again @$plain\n";                           # expect: shown:4 1 2
my $str = "text";
$str = $plain;
print ref($str), " $$str[1]\n";                     # expect: ARRAY 2
my $num = 5;
$num = $plain;
print ref($num), " ", ($num == $plain ? "same" : "differ"), "\n";   # expect: ARRAY same
for my $k (1) { eval { $k = $plain }; print $@ =~ /^Modification of a read-only value attempted/ ? "refused\n" : "stored\n" }   # expect: refused
our @alias; *alias = $plain;
print "@alias\n";                                   # expect: 1 2
my @held = ($plain) x 3;
print scalar(@held), " ", ($held[2] == $plain ? "shared" : "copied"), "\n";   # expect: 3 shared

#### a range loop's variable: reused when nothing else holds it, a new value when something does
my (@held, @seen);
for my $i (1 .. 3) {
    my $f = $i * 0.5;          # reads the integer as a number too
    push @seen, "$i:$f";
    push @held, \$i if $i != 2;
}
print "@seen ${$held[0]} ${$held[1]}\n";          # expect: 1:0.5 2:1 3:1.5 1 3
my $n = 0;
for my $j (5 .. 4) { $n++ }
for my $j (7 .. 7) { $n += $j }
print "$n\n";                                     # expect: 7
my @list = (0, "", "0.0");
my $count = 0;
for (@list) { $count++ }
print "$count\n";                                 # expect: 3

#### a call binds my (...) = @_ at its entry once the binding has run: values, aliases, tied arguments, errors
package Loud;
sub TIESCALAR { my $v = $_[1]; bless \$v, $_[0] }
sub FETCH { my @c = caller(0); print "FETCH at line ", $c[2] - $main::base, "\n"; die "no value\n" if ${$_[0]} eq "die"; ${$_[0]} }
package main;
BEGIN { $base = __LINE__ }
sub show {
    my ($x, $y, $z) = @_;
    $_[0] = "set" if @_ && defined $_[0] && $_[0] eq "alias";
    return join(",", map { defined $_ ? $_ : "u" } $x, $y, $z) . " [" . scalar(@_) . "]";
}
my $arg = "alias";
for my $turn (1 .. 3) { print show($turn, "b"), " ", show(), " ", show(1, 2, 3, 4), "\n"; }
# expect: 1,b,u [2] u,u,u [0] 1,2,3 [4]
# expect: 2,b,u [2] u,u,u [0] 1,2,3 [4]
# expect: 3,b,u [2] u,u,u [0] 1,2,3 [4]
print show($arg), " $arg\n";                        # expect: alias,u,u [1] set
tie $t, 'Loud', 7;
print show($t, [1]) =~ /^7,ARRAY/ ? "tied ok\n" : "tied wrong\n";
# expect: FETCH at line 2
# expect: FETCH at line 3
# expect: FETCH at line 3
# expect: tied ok
tie $d, 'Loud', "die";
print eval { show($d) } // "died: $@";
# expect: FETCH at line 2
# expect: died: no value
print show(5), "\n";                                # expect: 5,u,u [1]
sub depth { my ($n, $acc) = @_; return $n ? depth($n - 1, "$acc$n") : $acc }
print depth(5, ""), "\n";                           # expect: 54321
package DB;
sub args_of { my @c = caller(1); return join(",", @DB::args) }
package main;
sub traced { my ($p, $q) = @_; $p = "changed"; return DB::args_of() }
print traced("a", "b"), " ", traced("c"), "\n";     # expect: a,b c

#### every way out of a call undoes its frame: die, last, goto &sub, sort blocks, formats and exit
package Obj; sub new { bless { n => $_[1] }, $_[0] } sub DESTROY { print "destroy $_[0]{n}\n" }
package main;
$g = "outer";
sub inner { my ($n) = @_; my $o = Obj->new("inner$n"); local $g = "inner"; die "deep $n\n" if $n == 1; last OUTER if $n == 2; return "r$n" }
sub outer { my ($n) = @_; my $o = Obj->new("outer$n"); local $g = "outer-local"; my $r = inner($n); return "$r/$g" }
print eval { outer(1) } // "caught: $@";
print "g=$g\n";
OUTER: for my $i (1 .. 2) { print "turn $i\n"; print outer(2), "\n"; print "not here\n"; }
print "g=$g\n";
print outer(3), "\n";
sub fact { my ($n) = @_; return $n <= 1 ? 1 : $n * fact($n - 1) }
my @s = sort { fact($a) <=> fact($b) } 4, 2, 3;
print "@s ", fact(10), "\n";
sub jumper { my ($n) = @_; my $o = Obj->new("jumper"); goto &inner }
print jumper(3), " g=$g\n";
format STDOUT =
@<<<< @>>>>
fact(3), outer(4)
.
write;
sub leaver { my $o = Obj->new("leaver"); local $g = "leaving"; exit 3 }
END { print "end g=$g\n" }
leaver();
# exit: 3
# expect: caught: deep 1
# expect: destroy outer1
# expect: destroy inner1
# expect: g=outer
# expect: turn 1
# expect: destroy outer2
# expect: destroy inner2
# expect: g=outer
# expect: destroy inner3
# expect: r3/outer-local
# expect: destroy outer3
# expect: 2 3 4 3628800
# expect: destroy jumper
# expect: r3 g=outer
# expect: destroy inner3
# expect: destroy inner4
# expect: 6     r4/ou
# expect: destroy outer4
# expect: end g=outer
# expect: destroy leaver

#### a call does its body's first statement boundary at once: the statement is named for warnings, errors and caller
BEGIN { $base = __LINE__ }
sub line_of { my ($text) = @_; $text =~ s/ at \S+ line (\d+)\.$/" at line " . ($1 - $base)/e; $text }
$SIG{__WARN__} = sub { print "warned: ", line_of($_[0]) };
sub warns { warn "first"; return 1 }
sub dies { die "in first" }
sub called_from { my @c = caller(0); return ($c[2] - $base) . " " . (caller(0))[3] }
sub shifts { my $n = shift; warn "n=$n"; return $n }
warns(); warns();
eval { dies() }; print line_of($@);
print called_from(), "\n";
print shifts(4) + shifts(5), "\n";
# expect: warned: first at line 3
# expect: warned: first at line 3
# expect: in first at line 4
# expect: 9 main::called_from
# expect: warned: n=4 at line 6
# expect: warned: n=5 at line 6
# expect: 9

#### a call of a sub that never reads @_ leaves its arguments on the stack: results, caller, aliases of *_ and what reads @_ after all
sub id { my ($n) = @_; return $n }
sub one { my ($n) = @_; return 1 }
print join(",", sort { id($a) <=> id($b) } 4, 2, 3), " ", join(",", sort { one($a) <=> one($b) } 4, 2, 3), "\n";
sub swap { my ($p, $q) = @_; ($q, $p) }
sub answer { 42 }
my @r = (swap(1, 2), answer(7, 8, 9), swap("a"));
print scalar(@r), ": @r[0 .. 3]\n";
sub context { my ($x) = @_; return wantarray ? "list" : "scalar" }
my @w = context(1); my $w = context(1);
print "$w[0] $w ", (sub { (caller(0))[4] })->(1), " ", hasargs(1), "\n";
sub hasargs { my ($x) = @_; return (caller(0))[4] }
@args = (); @seen = ();
sub alias_now { *args = *_ }
sub reader { my ($x) = @_; alias_now(); return "@args" }
print reader("x", "y"), "\n";
sub deep { my ($n) = @_; if (!$n) { alias_now(); return "@args" } return deep($n - 1) . $n }
print deep(3), "\n";
*seen = *_;
sub late { my ($x) = @_; return "@seen" }
print late("p", "q"), "\n";
sub inner2 { "@_" }
sub shares2 { my ($x) = @_; &inner2 }
sub ev { my ($x) = @_; eval '"@_"' }
sub cmpf { push @counts, scalar(@_); $a <=> $b }
sub sorter { my ($x) = @_; my @s = sort cmpf 3, 1, 2; "@s" }
sub sym { my ($x) = @_; return scalar(@{"_"}) }
print shares2(1, 2), "|", ev(3, 4), "|", sorter(5, 6, 7), " $counts[0]|", sym(8, 9), "\n";
package Fetch; sub TIESCALAR { bless [$_[1]], $_[0] } sub FETCH { print "fetch\n"; $_[0][0] }
package main;
tie $t, 'Fetch', "tv";
sub plain2 { my ($x) = @_; "<$x>" }
print plain2($t), "\n";
sub thrower { my ($x) = @_; die "thrown $x\n" }
print eval { thrower(5) } // $@;
# expect: 2,3,4 4,2,3
# expect: 5: 2 1 42 
# expect: list scalar 1 1
# expect: x y
# expect: 0123
# expect: p q
# expect: 1 2|3 4|1 2 3 3|2
# expect: fetch
# expect: <tv>
# expect: thrown 5

#### a leading my $x = shift binds the first argument left on the stack once quickening has seen it
sub sh { my $x = shift; return defined $x ? "[$x]" : "undef" }
print join(" ", sh(), sh(undef, 2), sh(0), sh("a", "b"), sh("a", "b")), "\n";
sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
print fib(15), "\n";
sub needs { my $x = shift or return "none"; return "got $x" }
print needs(0), " ", needs(3), " ", needs(3), "\n";
sub rest { my $x = shift; return "$x:@_" }
print rest(1, 2, 3), " ", rest(4), "\n";
package Fetch2; sub TIESCALAR { bless [$_[1]], $_[0] } sub FETCH { print "fetch\n"; $_[0][0] }
package main;
tie $tv, 'Fetch2', "tied";
print sh($tv), sh($tv), "\n";
sub changes { my $x = shift; $x .= "!"; return $x }
my $orig = "o";
print changes($orig), changes($orig), " $orig\n";
# expect: undef undef [0] [a] [a]
# expect: 610
# expect: none got 3 got 3
# expect: 1:2 3 4:
# expect: fetch
# expect: fetch
# expect: [tied][tied]
# expect: o!o! o

#### return hands over a value only the temporaries hold instead of copying it: separate values, destruction at the caller's statement end
package Obj; sub new { bless { n => $_[1] }, $_[0] } sub DESTROY { print "destroy $_[0]{n}\n" }
package main;
sub make { my ($n) = @_; return Obj->new($n) }
sub pair { my ($n) = @_; return ([$n], "s$n", $n . "x") }
sub joined { my ($a, $b) = @_; return $a . $b }
my @p = (pair(1), pair(2));
print scalar(@p), " $p[0][0] $p[1] $p[2] $p[3][0] $p[5]\n";
$p[0][0] = 9; print pair(1)->[0], " $p[0][0]\n";
for my $v (joined("a", "b"), joined("c", "d")) { $v .= "!"; print "$v " } print "\n";
print "name ", make("one")->{n}, "\n";
print "after\n";
my @objs = map { make($_) } 1 .. 2;
print "made ", scalar(@objs), "\n";
@objs = ();
print "cleared\n";
sub ret_list { return (make("l1"), make("l2")) }
my $count = () = ret_list();
print "count $count\n";
# expect: 6 1 s1 1x 2 2x
# expect:  9
# expect: ab! cd! 
# expect: name one
# expect: destroy one
# expect: after
# expect: made 2
# expect: destroy 2
# expect: destroy 1
# expect: cleared
# expect: destroy l2
# expect: destroy l1
# expect: count 2

#### binding a plain reference and clearing it at the return keep the counts of what it refers to
package Obj; sub new { bless { n => $_[1] }, $_[0] } sub DESTROY { print "destroy $_[0]{n}\n" }
package Num; use overload '""' => sub { "num" }, '+' => sub { 7 }; sub new { bless {}, $_[0] }
package main;
sub keep { my ($o, $n) = @_; return ref($o) . ($n // "") }
sub last_ref { my ($o) = @_; return ref($o) }
{
    my $obj = Obj->new("a");
    print keep($obj), keep($obj, 1), keep([1]), keep(\undef), keep(\"s"), "\n";
    print "in block\n";
}
print "after block\n";
print last_ref(Obj->new("temp")), "\n";
print "after temp\n";
my $o = Obj->new("b");
keep($o) for 1 .. 3;
undef $o;
print "undone\n";
my $num = Num->new;
print keep($num), " ", keep($num) + 0, " $num\n";
sub nested { my ($tree) = @_; return defined $tree->[0] ? 1 + nested($tree->[0]) : 1 }
print nested([[[[undef]]]]), "\n";
my $cycle = []; $cycle->[0] = $cycle;
print keep($cycle), " ", ($cycle->[0] == $cycle ? "same" : "differ"), "\n";
# expect: ObjObj1ARRAYSCALARSCALAR
# expect: in block
# expect: destroy a
# expect: after block
# expect: Obj
# expect: destroy temp
# expect: after temp
# expect: destroy b
# expect: undone
# expect: Num 0 num
# expect: 4
# expect: ARRAY same

#### ++ and -- of a lexical inside a statement step plain numbers and leave the rest to the operators
my ($n, $f, $s, $big) = (0, 0.5, "a9", 9223372036854775806);
$n++ while $n < 3;
$f++ while $f < 2;
$s++ for 1 .. 2;
$big++ for 1 .. 2;
my $down = 2;
$down-- while $down > -1;
print "$n $f $s $big $down\n";                      # expect: 3 2.5 b1 9.22337203685478e+18 -1
package Steps;
sub TIESCALAR { my $v = 0; bless \$v }
sub FETCH { ${$_[0]} }
sub STORE { print "store $_[1]\n"; ${$_[0]} = $_[1] }
package main;
tie my $t, 'Steps';
$t++ for 1 .. 2;
# expect: store 1
# expect: store 2
for my $ro (1) { eval { $ro++ for 1 }; print $@ }  # expect: Modification of a read-only value attempted at fast_paths.t line 790.

#### integers read as numbers: elements keep their integer body, other values their float cache, results alike
my @a = (7, -3, 2147483647, 2147483648, -2147483649, 0);
my @b = map { $_ * 2 } @a;
print "@b\n";                                     # expect: 14 -6 4294967294 4294967296 -4294967298 0
print "@a\n";                                     # expect: 7 -3 2147483647 2147483648 -2147483649 0
my @c = grep { $_ / 2 == int($_ / 2) } @a;
print "@c\n";                                     # expect: 2147483648 0
$_++ for @a;
print "@a[0, 2]\n";                               # expect: 8 2147483648
my $lex = 5;
my $sum = 0;
$sum += $lex * 0.5 for 1 .. 4;
print "$sum $lex\n";                              # expect: 10 5
our @big = map { $_ * 3 } 1 .. 200000;            # a statement leaving many temporaries
our @after = map { $_ + 1 } 1 .. 150000;
print scalar(@big), " $big[-1] ", scalar(@after), " $after[-1]\n";   # expect: 200000 600000 150000 150001
