# Classes: blessing, methods through @ISA, SUPER::, AUTOLOAD, DESTROY and
# overloaded operators.
package Animal;
sub new { my ($class, $name) = @_; return bless { name => $name }, $class }
sub name { $_[0]->{name} }
sub speak { my $self = shift; return $self->name . " says " . $self->sound }
sub sound { "..." }
package Dog;
@ISA = ('Animal');
sub sound { "woof" }
sub speak { my $self = shift; return $self->SUPER::speak() . "!" }
package main;
$d = Dog->new("Rex");
print $d->speak, "\n";                  # expect: Rex says woof!
print ref($d), "\n";                    # expect: Dog
$a1 = new Animal("Cat");
print $a1->speak, "\n";                 # expect: Cat says ...
*Animal::sound = sub { "meow" };   # redefined at run time: the method cache follows
print $a1->speak, "\n";                 # expect: Cat says meow

#### an inherited AUTOLOAD and a missing method
package Base; sub AUTOLOAD { my $n = $AUTOLOAD; return "auto($n)" } sub DESTROY { }
package Child; @ISA = ('Base');
package main;
$c = bless {}, 'Child';
print $c->whatever, "\n";               # expect: auto(Child::whatever)
$p = bless [], 'Plain';
$p->nothing;
# stderr: Can't locate object method "nothing" via package "Plain" at objects.t line 28.
# exit: 255

#### DESTROY runs when the last reference goes, found through @ISA
package Tracker; sub DESTROY { print "destroyed $_[0]->{id}\n" }
package Sub; @ISA = ('Tracker');
package main;
{ my $t = bless { id => 1 }, 'Sub'; }   # expect: destroyed 1
$u = bless { id => 2 }, 'Sub';
undef $u;                               # expect: destroyed 2
print "end\n";                          # expect: end

#### overloaded operators with fallback to <=>
package Num;
%OVERLOAD = ('+' => sub { Num->new($_[0]->{v} + (ref $_[1] ? $_[1]->{v} : $_[1])) },
             '<=>' => sub { my ($x, $y, $swap) = @_; my $r = $x->{v} <=> (ref $y ? $y->{v} : $y); $swap ? -$r : $r },
             '""' => sub { "Num(" . $_[0]->{v} . ")" });
sub new { bless { v => $_[1] }, $_[0] }
package main;
$x = Num->new(3); $y = Num->new(4);
print $x + $y, "\n";                    # expect: Num(7)
print $x + 1, "\n";                     # expect: Num(4)
print $x < $y ? "less\n" : "not less\n";  # expect: less
print "$x\n";                           # expect: Num(3)

#### an assignment form run through the plain operator passes undef as the third argument
package M;
sub third { defined $_[2] ? "[$_[2]]" : "undef" }
%OVERLOAD = ('-' => sub { print "- ", third(@_), "\n"; bless { v => $_[0]->{v} - $_[1] } },
             '.' => sub { print ". ", third(@_), "\n"; bless { v => $_[0]->{v} . $_[1] } },
             'x' => sub { print "x ", third(@_), "\n"; bless { v => $_[0]->{v} x $_[1] } },
             '**' => sub { print "** ", third(@_), "\n"; bless { v => $_[0]->{v} ** $_[1] } },
             '+' => sub { bless { v => $_[0]->{v} + $_[1] } });
package main;
$m = bless { v => 5 }, 'M';
$m -= 1; $m .= 2; $m x= 2; $m **= 1;  $m--;
# expect: - undef
# expect: . undef
# expect: x undef
# expect: ** undef
# expect: - undef
$n = $m - 1;
print $m->{v}, " ", $n->{v}, "\n";
# expect: - []
# expect: 4241 4240
# ++ through plain + makes a new object: no copy constructor is needed
$p = bless { v => 1 }, 'M';
$q = $p; $p++; $p += 1;
print $p->{v}, " ", $q->{v}, "\n";  # expect: 3 1
