# References, dereference, autovivification and classes.
my @a = (4, 5);
my $r = \@a;
print $$r[0], $r->[1], scalar(@$r), "\n";  # expect: 452

#### nested elements spring into existence
my %h;
$h{x}{y} = 4;
$h{list}[2] = 1;
print ref($h{x}), " ", ref($h{list}), " ", scalar(@{$h{list}}), "\n";  # expect: HASH ARRAY 3

#### ref names the kind of the referent
my $code = sub { 42 };
print ref(\1), " ", ref([]), " ", ref({}), " ", ref($code), " ", ref(\\1), "\n";  # expect: SCALAR ARRAY HASH CODE REF
print ref("plain") eq "" ? "empty\n" : "not\n";  # expect: empty

#### dereferencing the wrong kind
my $s = \1;
my @x = @$s;
# stderr: Not an ARRAY reference at references.t line 19.
# exit: 255

#### glob elements
print *STDOUT{NAME}, " ", *STDOUT{PACKAGE}, "\n";  # expect: STDOUT main

#### blessing into a class
my $o = bless [], "Foo";
print ref($o), "\n";  # expect: Foo
my $p = bless {};
print ref($p), "\n";  # expect: main

#### a closure keeps the variable of its own run
my @subs;
foreach $n (1, 2) { my $i = $n; push @subs, sub { $i } }
print &{$subs[0]}(), &{$subs[1]}(), "\n";  # expect: 12

#### a reference to an op's result keeps that result
my @refs = map { \($_ * 2) } 1, 2;
print ${$refs[0]}, ${$refs[1]}, "\n";  # expect: 24

#### nested arrays made by assignment
my @m;
$m[1][2] = "x";
print scalar(@m), scalar(@{$m[1]}), $m[1][2], "\n";  # expect: 23x

#### freeing a very deep structure does not exhaust the machine stack
$x = [];
for (1 .. 200000) { $x = [$x] }
undef $x;
package O; sub DESTROY { $O::count++ }
package main;
for (1 .. 20000) { $y = bless [$y], "O" }
undef $y;
print "freed, $O::count destroyed\n";
# expect: freed, 20000 destroyed

#### an anonymous array keeps its own copy of every element
sub two { return (7, 8) }
$x = 1; $r = [$x, $x, two(), (two()) x 2];
$x = 5; $r->[0]++; $r->[2] = 0;
print "@$r $x\n";                           # expect: 2 1 0 8 7 8 7 8 5
@t = map { [$_ * 2, $_ * 2] } 1 .. 2;
$t[0][0] = "a"; $t[1][1] .= "b";
print "@{$t[0]} @{$t[1]}\n";                # expect: a 2 4 4b
$s = "k"; @m = map { [$s . $_] } 1 .. 2; $s = "z";
print $m[0][0], $m[1][0], "\n";             # expect: k1k2
@l = ([1 .. 3]) x 2; $l[0][0] = 9;
print "@{$l[1]}\n";                         # expect: 9 2 3

#### chains of a million references free without deep recursion, destructors outermost first
$r = eval("\\" x 1000000 . "1");
print ref($r), "\n";                        # expect: REF
undef $r;
for (1 .. 1000000) { my $n = $r; $r = \$n }
undef $r;
$l = [$l] for 1 .. 1000000;
undef $l;
package Node; sub DESTROY { push @main::order, $_[0][1] }
package main;
$c = bless [$c, $_], "Node" for 1 .. 1000;
undef $c;
$descending = grep { $order[$_] == 1000 - $_ } 0 .. $#order;
print scalar(@order), " $descending\n";     # expect: 1000 1000

#### running out of memory with deep chains live: one message, status 1, END blocks run
$sanitized = defined $ENV{ASAN_OPTIONS};
open(P, ">chain.t");
print P 'END { print "end\n" } sub f { my $n = ', "\\" x 2000, ' shift; ',
  'f() if ++$d < ', ($sanitized ? 100 : 1e9), '; $big = ("x" x 1000) x 2147483647 } f();';
close P;
# the sanitizer's shadow memory allows no address-space limit: there the
# huge repetition is the request that fails
$limit = $sanitized ? "" : "ulimit -v 400000;";
print grep { !/^==/ } `$limit $^X chain.t 2>&1`;
print "status ", $? >> 8, "\n";
# expect: Out of memory!
# expect: end
# expect: status 1

#### a reference read as a number or a string, appended to, replaced and swapped keeps or drops its referent
my $r = [5, 6];
my $n = $r + 1;
print $n - $r, " $r->[1] ", ($r == $n - 1 ? "same" : "differ"), "\n";   # expect: 1 6 same
my $s = "$r";
print(($s =~ /^ARRAY\(0x[0-9a-f]+\)$/ ? "text" : "odd"), " $$r[0] ", ($s eq "$r" ? "stable" : "moved"), "\n");   # expect: text 5 stable
my $t = $r;
$t .= "!";
print(($t =~ /\)!$/ ? "appended" : "odd"), " ", ref($t) eq "" ? "plain" : "ref", " @$r\n");   # expect: appended plain 5 6
$t = \"lit";
print "$$t ", ref $t, "\n";                         # expect: lit SCALAR
$t = 7;
print "$t ", (defined $t ? "d" : "u"), "\n";        # expect: 7 d
$t = [8];
print "$t->[0]\n";                                  # expect: 8
undef $t;
print defined $t ? "d\n" : "u\n";                   # expect: u
my ($p, $q) = ([1], [2]);
($p, $q) = ($q, $p);
print "$$p[0] $$q[0]\n";                            # expect: 2 1
my $rr = \$r;
print "$$rr->[0] ", ref $rr, "\n";                  # expect: 5 REF
our $g = [1];
{ local $g = [2]; print "$g->[0] "; }
print "$g->[0]\n";                                  # expect: 2 1
my $o = bless [3], "K";
my $os = "$o";
print ref($o), " ", ($os =~ /^K=ARRAY/ ? "named" : "odd"), " $o->[0]\n";   # expect: K named 3
my @sorted = sort { $a->[0] <=> $b->[0] } ([3], [1], [2]);
print join(",", map { $_->[0] } @sorted), "\n";     # expect: 1,2,3
my $code = sub { "called @_" };
print $code->(1), " ", ref($code), " ", ref(\$code), " ", ref(\*STDOUT), "\n";   # expect: called 1 CODE REF GLOB
my $num = \$n;
$$num = 3;
print "$n\n";                                       # expect: 3

#### \(@array) takes a reference to each element, of a lexical array as of a global one
my @lex = (1, 2); @glob = (3, 4);
my @l = \(@lex); my @g = \(@glob); my @both = \(@lex, 5);
${$l[0]} = 7; ${$g[1]} = 8;
print scalar(@l), ref($l[1]), " ", scalar(@g), ref($g[0]), " @lex @glob ", ref($both[0]), "\n";   # expect: 2SCALAR 2SCALAR 7 2 3 8 ARRAY
