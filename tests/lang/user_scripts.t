# Forms that scripts written today lean on, beyond the version's own grammar.

#### () = LIST counts the list in scalar context
$str = "a1b22c333";
$n = () = $str =~ /\d+/g;
print "$n\n";                                   # expect: 3
sub three { return (7, 8, 9) }
print scalar(() = three()), "\n";               # expect: 3
$m = (() = ());
print "$m\n";                                   # expect: 0
@got = (() = (1, 2));
print scalar(@got), "\n";                       # expect: 0
() = three();
print "void ok\n";                              # expect: void ok

#### () stays unassignable outside a list assignment
$x = 1;
() = 2 if 0;
eval '() .= "a"; 1' or print $@;
# expect: Can't modify stub in concatenation at (eval 1) line 1, near ""a";"
eval 'local () = 1; 1' or print $@;
# expect: Can't modify stub in local at (eval 2) line 1, near ") ="

#### shift // and pop // are defined-or
sub opt { my $n = shift // 'default'; my $m = shift // 0; "$n/$m" }
print opt(), " ", opt(0), " ", opt(undef, 5), "\n";   # expect: default/0 0/0 default/5
@a = (1, undef);
print pop @a // 'u', " ", pop(@a) // 'u', " ", pop // 'none', "\n";
# expect: u 1 none
@ARGV = ();
print shift // "no args", "\n";                 # expect: no args
@w = split //, "ab";
print "@w\n";                                   # expect: a b

#### $obj->$name with no argument list calls the method
package Counter;
sub new { bless { n => 0 }, shift }
sub bump { $_[0]{n}++; $_[0] }
sub value { $_[0]{n} }
package main;
$c = Counter->new;
$bump = "bump";
my $get = 'value';
$c->$bump;
$c->$bump->$bump;
print $c->$get, " ", $c->$get(), "\n";          # expect: 3 3
print "value: @{[ $c->$get ]}\n";               # expect: value: 3
$full = "Counter::value";
print $c->$full + 1, "\n";                      # expect: 4
$code = sub { "code:" . ref($_[0]) . ":@_[1..$#_]" };
print $c->$code, " ", $c->$code(1, 2), " ", Counter->$code(3), "\n";
# expect: code:Counter: code:Counter:1 2 code::3
my $m = Counter->can('value');
print $c->$m(), "\n";                           # expect: 3

#### lc, uc, lcfirst, ucfirst and quotemeta default to $_
for ("hello World") {
    print lc, " ", uc, " ", ucfirst, " ", lcfirst uc, "\n";
}
# expect: hello world HELLO WORLD Hello World hELLO WORLD
print join(",", map { ucfirst lc } qw(aPPLE bANANA)), "\n";   # expect: Apple,Banana
$_ = "a.b*c";
print quotemeta, "\n";                          # expect: a\.b\*c

#### mkdir's mode is optional
$d = "/tmp/vesk-mkdir-$$";
mkdir $d or die "mkdir: $!";
print -d $d ? "made" : "missing", " ", ((stat $d)[2] & 0777) == (0777 & ~umask) ? "0777" : "other", "\n";
rmdir $d;
mkdir("$d/x/y") and print "unexpected\n";
print "failed: ", ($! ? "yes" : "no"), "\n";    # expect: made 0777
# expect: failed: yes

#### delete of a hash slice removes every key and gives the values
%h = (a => 1, b => 2, c => 3, d => 4);
@v = delete @h{qw(a c zz)};
print scalar(@v), " $v[0] $v[1] ", defined $v[2] ? "def" : "undef", " left: ", join(",", sort keys %h), "\n";
# expect: 3 1 3 undef left: b,d
$last = delete @h{qw(b d)};
print "$last ", scalar(keys %h), "\n";           # expect: 4 0
$r = { x => 1, y => 2, z => 3 };
delete @$r{qw(x y)};
print join(",", keys %$r), "\n";                # expect: z
sub take { my $h = shift; delete @{$h}{@_} }
%m = (p => 1, q => 2, s => 3);
print join(",", take(\%m, 's', 'p')), " ", join(",", keys %m), "\n";   # expect: 3,1 q
$none = delete @m{()};
print defined $none ? "def" : "undef", "\n";    # expect: undef
eval 'delete @a[0, 1]; 1' or print $@;
# expect: delete argument is not a HASH element at (eval 1) line 1.

#### substr with a replacement changes the string and gives the old part
# switches: -w
my $s = "Hello, World";
my $old = substr($s, 0, 5, "Howdy");
print "$s|$old\n";                              # expect: Howdy, World|Hello
substr($s, -5, 5, "");
print "[$s]\n";                                 # expect: [Howdy, ]
substr($s, 0, 0, ">> ");
print "[$s]\n";                                 # expect: [>> Howdy, ]
$t = "abc";
substr($t, 1, 1, $t);
print "$t\n";                                   # expect: aabcc
@a = ("aaa"); %h = (k => "vv");
substr($a[0], 1, 1, "B"); substr($h{k}, 0, 1, "W");
print "$a[0] $h{k}\n";                          # expect: aBa Wv
eval { substr("const", 0, 1, "x") };
print $@;                                       # expect: Modification of a read-only value attempted at user_scripts.t line 107.
$z = "ab";
print defined(substr($z, 5, 1, "q")) ? "defined" : "undef", " $z\n";   # expect: undef ab
# stderr: substr outside of string at user_scripts.t line 110.

#### m//gc keeps pos() when the match fails, so a scanner can try the next rule
$_ = "abc 123 def";
my @tokens;
while (1) {
    if    (/\G([a-z]+)/gc) { push @tokens, "word:$1" }
    elsif (/\G(\d+)/gc)    { push @tokens, "num:$1" }
    elsif (/\G\s+/gc)      { }
    else                   { last }
}
print "@tokens at ", pos, "\n";                 # expect: word:abc num:123 word:def at 11
/\Gzzz/g;
print defined pos() ? "kept" : "reset", "\n";   # expect: reset
$y = "ab";
$y =~ /b/gc; $y =~ /z/gc;
print pos($y), "\n";                            # expect: 2
eval 's/a/b/c; 1' or print $@ =~ /^Bareword "c"|syntax error/ ? "no c on s///\n" : $@;
# expect: no c on s///
# stderr: Bare word found where operator expected at (eval 1) line 1, near "s/a/b/c"

#### methods on a lexical handle go to the class of its I/O value
use FileHandle;
$file = "/tmp/vesk-lexical-methods-$$";
open(my $out, '>', $file) or die;
$out->autoflush(1);
$out->print("one\n");
$out->printf("%s\n", "two");
print -s $file, "\n";                           # expect: 8
close $out;
open(my $in, '<', $file) or die;
print $in->getline;                             # expect: one
print $in->eof ? "eof" : "more", "\n";          # expect: more
close $in;
unlink $file;
$glob = \*STDOUT;
$glob->print("through a glob reference\n");     # expect: through a glob reference
eval { my $h = {}; $h->print };
print $@ =~ /^Can't call method "print" on unblessed reference/ ? "hash refused\n" : $@;   # expect: hash refused

#### __PACKAGE__ is the package being compiled
print __PACKAGE__, "\n";                        # expect: main
package Shape::Circle;
sub new { bless {}, __PACKAGE__ }
sub name { ref shift }
print __PACKAGE__->new->name, " ", "in " . __PACKAGE__, "\n";   # expect: Shape::Circle in Shape::Circle
{ package Inner; print __PACKAGE__, "\n" }      # expect: Inner
print eval q{__PACKAGE__}, "\n";                # expect: Shape::Circle
%h = (__PACKAGE__ => 1);
print keys %h, "\n";                            # expect: __PACKAGE__
package main;
sub where { __PACKAGE__ }
print where(), "\n";                            # expect: main

#### a list slice of references keeps them (only all-undefined slices are empty)
@refs = ({ n => 1 }, [2], \3, sub { 4 });
@w = (@refs)[0, 1];
print scalar(@w), " ", ref $w[0], " ", ref $w[1], "\n";   # expect: 2 HASH ARRAY
print ref((@refs)[2]), " ", (@refs)[3]->(), "\n";        # expect: SCALAR 4
$top = (sort { $b->{n} <=> $a->{n} } map { { n => $_ } } 3, 9, 5)[0];
print "first: $top->{n}\n";                    # expect: first: 9
@none = (undef, undef)[0, 1];
print scalar(@none), "\n";                      # expect: 0

#### use Module VERSION LIST checks the version and imports the list
BEGIN { $INC{"Custom.vm"} = 1; $Custom::VERSION = 3 }
sub Custom::import { shift; print "import: @_\n" }
use Custom 2 qw(a b);                           # expect: import: a b
use Custom 2.5 'x',
    'y';                                        # expect: import: x y
use Custom 2 ();
use List::Util 1.2 qw(sum);
print sum(1, 2, 3), "\n";                       # expect: 6
eval "use Custom 4 qw(a); 1" or print $@ =~ /^Custom version 4 required--this is only version 3/ ? "too old\n" : $@;
# expect: too old

#### an inherited method is not a sub of the class, before or after a call
package Base; sub greet { "hello" }
package Derived; @ISA = ('Base');
package main;
sub report { join " ", map { defined &{"${_}::greet"} ? "$_:yes" : "$_:no" } qw(Base Derived) }
print report(), "\n";                           # expect: Base:yes Derived:no
print Derived->greet, " ", Derived->can('greet') ? "can" : "cannot", "\n";   # expect: hello can
print report(), "\n";                           # expect: Base:yes Derived:no

#### exists on an array element: stored, and inside the array
my @a = (1, undef, 3);
$#a = 5;
$a[7] = 8;
print join(",", map { exists $a[$_] ? 1 : 0 } -1, 0 .. 8, -20), "\n";   # expect: 1,1,1,1,0,0,0,0,1,0,0
my $r = [1];
print exists $r->[0] ? "y" : "n", exists $r->[1] ? "y" : "n", "\n";   # expect: yn
@empty = ();
print exists $empty[0] ? "y" : "n", exists $empty[-9223372036854775808] ? "y" : "n", "\n";   # expect: nn
eval 'delete $a[0]; 1' or print $@;
# expect: delete argument is not a HASH element at (eval 1) line 1.

#### undef in a my list skips a value
sub pick { my (undef, $second, undef, $fourth) = @_; "$second $fourth" }
print pick(1, 2, 3, 4), "\n";                   # expect: 2 4
my (undef, undef, $line) = caller_line();
sub caller_line { return ('main', 'file', 42) }
print "$line\n";                                # expect: 42
eval 'my undef; 1' or print $@;
# expect: Can't declare undef operator in my at (eval 1) line 1, near "undef;"
