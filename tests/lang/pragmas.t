# The pragma modules of the library change how code is compiled.
use strict;
my $x = 1;
print "$x\n";                      # expect: 1
no strict;
$n = "v"; $$n = 2; print "$v\n";   # expect: 2
{ use integer; print 10 / 3, "\n"; }   # expect: 3
print 10 / 4, "\n";                # expect: 2.5

#### strict vars refuses an undeclared global
use strict;
$y = 1;
# stderr: Global symbol "y" requires explicit package name at pragmas.t line 12.
# stderr: Execution of pragmas.t aborted due to compilation errors.
# exit: 255

#### strict refs refuses a symbolic reference at run time
use strict 'refs';
$name = "v";
$$name = 1;
# stderr: Can't use string ("v") as a SCALAR ref while "strict refs" in use at pragmas.t line 20.
# exit: 255

#### use calls import with its list; a module without import is fine
BEGIN { package Greeter; sub import { shift; print "import(@_)\n" } $INC{'Greeter.vm'} = 1 }
use Greeter 'a', 'b';              # expect: import(a b)
BEGIN { package Quiet; $INC{'Quiet.vm'} = 1 }
use Quiet;
print "done\n";                    # expect: done

#### modules loaded by several BEGIN blocks leave the record separator intact
use strict;
BEGIN { unshift @INC, "/nonexistent" }
use integer;
BEGIN { require Config }
open F, $0;
print grep(/^use integer/, <F>);   # expect: use integer;
print defined $/ && $/ eq "\n" ? "newline\n" : "other\n";   # expect: newline

#### use vars declares globals that strict accepts
use strict;
use vars qw($count @items %seen);
$count = 2; @items = (1, 2); $seen{a} = 1;
print "$count @items $seen{a}\n";         # expect: 2 1 2 1
package Other;
use vars '$Other::x';
$Other::x = 5; print "$Other::x\n";       # expect: 5

#### use vars refuses what is not a variable name
use vars qw($ok bad);
# stderr: 'bad' is not a valid variable name at pragmas.t line 50.
# stderr: BEGIN failed--compilation aborted at pragmas.t line 50.
# exit: 255

#### use constant: scalars, lists, a hash of names, terms in expressions
use constant PI => 3.5;
use constant LIST => (1, 2, 3);
use constant EMPTY => ();
use constant { ONE => 1, TWO => 2 };
print PI * 2, " ", join(",", LIST), " ", ONE + TWO, "\n";   # expect: 7 1,2,3 3
my @l = LIST; my @e = EMPTY;
print scalar(@l), scalar(@e), "\n";       # expect: 30
print defined(prototype(\&PI)) && prototype(\&PI) eq '' ? "()\n" : "no\n";   # expect: ()
eval "use constant '1x' => 2; 1" or print $@;
# expect: Constant name '1x' is invalid at (eval 1) line 1.
# expect: BEGIN failed--compilation aborted at (eval 1) line 1.

#### use lib puts directories first, once; no lib takes them out
use lib '/tmp/lib-a', '/tmp/lib-b';
BEGIN { print "$INC[0] $INC[1]\n" }       # expect: /tmp/lib-a /tmp/lib-b
use lib '/tmp/lib-b';
BEGIN { print "$INC[0] $INC[1] ", scalar(grep($_ eq '/tmp/lib-b', @INC)), "\n" }   # expect: /tmp/lib-b /tmp/lib-a 1
no lib '/tmp/lib-a', '/tmp/lib-b';
BEGIN { print scalar(grep(m{^/tmp/lib-}, @INC)), "\n" }   # expect: 0

#### use subs lets a later sub be called without parentheses
use subs qw(later);
later 5, 6;                               # expect: later(5 6)
sub later { print "later(@_)\n" }

#### use warnings and no warnings switch -w's warnings while compiling; the last one holds at run time
BEGIN { print $^W ? "on\n" : "off\n" }    # expect: off
use warnings;
BEGIN { print warnings::enabled() ? "on\n" : "off\n" }   # expect: on
sub twice { 1 } sub twice { 2 }           # stderr: Subroutine twice redefined at pragmas.t line 85.
no warnings;
sub thrice { 1 } sub thrice { 2 }
warnings::warnif("quiet");
warnings::warn("always");                 # stderr: always at pragmas.t line 89.

#### use warnings alone holds at run time
use warnings;
my $x = "3 apples";
my $y = $x + 1;                           # stderr: Argument "3 apples" isn't numeric in add at pragmas.t line 94.
sub report { warnings::warnif("heed this") }
report();                                 # stderr: heed this at pragmas.t line 96.

#### use overload fills the class's operator table
package Num;
use overload '+' => \&add, '""' => sub { "Num(" . $_[0]->{v} . ")" }, '-' => 'minus', fallback => 1;
sub new { my ($c, $v) = @_; bless { v => $v }, $c }
sub add { Num->new($_[0]->{v} + (ref $_[1] ? $_[1]->{v} : $_[1])) }
sub minus { my ($a, $b, $swap) = @_; $b = ref $b ? $b->{v} : $b; Num->new($swap ? $b - $a->{v} : $a->{v} - $b) }
package main;
my $n = Num->new(3);
print $n + 4, " ", 10 - $n, " ", $n - 1, "\n";   # expect: Num(7) Num(7) Num(2)
print overload::StrVal($n) =~ /^Num=HASH\(0x[0-9a-f]+\)$/ ? "plain\n" : "overloaded\n";   # expect: plain
print "$n\n";                             # expect: Num(3)
print overload::Method($n, '+') == \&Num::add ? "add\n" : "other\n";     # expect: add
print overload::Method($n, '-') == \&Num::minus ? "minus\n" : "other\n"; # expect: minus
print defined(overload::Method($n, '*')) ? "has\n" : "none\n";           # expect: none
print overload::Overloaded($n), overload::Overloaded({}), overload::StrVal(7), "\n";   # expect: 107

#### overload without fallback: a missing operator is an error
package Add;
use overload '+' => sub { "added" };
package main;
my $a = bless {}, 'Add';
print $a + 1, "\n";                       # expect: added
print $a - 1, "\n";
# stderr: Operation `-': no method found,
# stderr: 	left argument in overloaded package Add,
# stderr: 	right argument has no overloaded magic at pragmas.t line 120.
# exit: 255

#### English names the special variables
use English;
"hello world" =~ /o w/;
print "$PREMATCH|$MATCH|$POSTMATCH\n";    # expect: hell|o w|orld
$OUTPUT_FIELD_SEPARATOR = "-"; print "a", "b"; $OFS = ""; print "\n";   # expect: a-b
sub args { print "@ARG\n" } args(7, 8);   # expect: 7 8
for (qw(x y)) { print $ARG } print "\n";  # expect: xy
open(F, $0); <F>; <F>; print "$INPUT_LINE_NUMBER $NR\n";   # expect: 2 2
$INPUT_RECORD_SEPARATOR = undef; print defined $/ ? "def\n" : "undef\n";   # expect: undef
print $PROCESS_ID == $$ && $PROGRAM_NAME eq $0 ? "same\n" : "differ\n";    # expect: same

#### under taint checks (no VESK5LIB, no ".") the program still finds its library
# switches: -T
use strict;
use Carp;
print scalar(grep($_ eq '.', @INC)), " ", defined $INC{'Carp.vm'} ? "found" : "lost", "\n";   # expect: 0 found
