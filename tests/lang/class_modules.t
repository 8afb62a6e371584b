# base, parent and Scalar::Util: the modules class hierarchies are built with.

#### use base and use parent append to @ISA
package Animal;
sub new { bless { name => $_[1] }, $_[0] }
sub speak { my $s = shift; "$s->{name} says " . $s->sound }
package Dog;
use base 'Animal';
use base 'Animal';
sub sound { 'woof' }
package Cat;
use parent -norequire, 'Animal';
sub sound { 'meow' }
package main;
print Dog->new('rex')->speak, "; ", Cat->new('tom')->speak, "\n";   # expect: rex says woof; tom says meow
print "@Dog::ISA|@Cat::ISA\n";                  # expect: Animal|Animal

#### use base loads the module; an empty package is refused
use base 'Exporter';
print "@main::ISA ", defined &Exporter::import ? "loaded" : "missing", "\n";   # expect: Exporter loaded
eval "package Bird; use base 'No::Such::Class'; 1" or print((split /\n/, $@)[0], "\n");
# expect: Base class package "No::Such::Class" is empty.
eval "package Fish; use base 'Fish'; 1" or print $@ =~ /^Class 'Fish' tried to inherit from itself/ ? "self\n" : $@;
# expect: self
eval "package Frog; use parent 'No::Such::Class'; 1" or print $@ =~ /^Can't locate No\/Such\/Class.vm in \@INC/ ? "parent requires\n" : $@;
# expect: parent requires

#### Scalar::Util answers about references and numbers
use Scalar::Util qw(blessed reftype refaddr looks_like_number readonly);
package Str; use overload '""' => sub { "text" }; package main;
$obj = bless [], 'Str';
$h = bless {}, 'Some::Class';
print blessed($h), " ", blessed($obj), " ", reftype($h), " ", reftype($obj), "\n";   # expect: Some::Class Str HASH ARRAY
print defined(blessed({})) ? "b" : "u", defined(blessed("Str")) ? "b" : "u", defined(reftype("x")) ? "r" : "-", "\n";   # expect: uu-
print reftype(\1), " ", reftype(sub {}), " ", reftype(\*STDOUT), "\n";   # expect: SCALAR CODE GLOB
print refaddr($h) == $h + 0 ? "address\n" : "other\n";   # expect: address
print join(",", map { looks_like_number($_) ? 1 : 0 } 1, "1.5", " 3 ", "1e5", ".5", "-7", "abc", "", undef, "0x10", "1.2.3", "Inf", []), "\n";
# expect: 1,1,1,1,1,1,0,0,0,0,0,1,0
$v = 1;
print readonly($v) ? "ro" : "rw", " ", readonly("const") ? "ro" : "rw", "\n";   # expect: rw ro

#### Tie::StdHash and Tie::StdScalar as base classes of ties
package UpperHash; use Tie::Hash; @ISA = ('Tie::StdHash');
sub STORE { $_[0]->{uc $_[1]} = $_[2] }
package Logged; use Tie::Scalar; @ISA = ('Tie::StdScalar');
sub STORE { push @Logged::log, $_[1]; ${$_[0]} = $_[1] }
package Extra; @ISA = ('Tie::ExtraHash');
package main;
tie %h, 'UpperHash';
$h{one} = 1; $h{Two} = 2;
print join(",", sort keys %h), " ", exists $h{ONE} ? "y" : "n", " $h{TWO}\n";   # expect: ONE,TWO y 2
delete $h{ONE};
print scalar(keys %h), "\n";                    # expect: 1
%h = ();
print scalar(keys %h), "\n";                    # expect: 0
tie $s, 'Logged', 5;
$s = 6; $s = 7;
print "$s @Logged::log\n";                      # expect: 7 6 7
$obj = tie %e, 'Extra', 'note';
$e{k} = 'v';
print "$e{k} $obj->[1] ", join(",", keys %e), "\n";   # expect: v note k
package Bare; @ISA = ('Tie::Hash'); package main;
eval { tie %x, 'Bare' };
print $@ =~ /^Bare doesn't define a TIEHASH method/ ? "croaked\n" : $@;   # expect: croaked
