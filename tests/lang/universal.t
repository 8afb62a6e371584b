# Every program has the UNIVERSAL methods, and `use` checks versions with them.
package Animal; $VERSION = 1.5; sub new { bless {}, shift } sub speak { "..." }
package Dog; @ISA = ('Animal');
package main;
$d = Dog->new;
print UNIVERSAL::isa($d, 'Animal') ? "yes\n" : "no\n";      # expect: yes
print $d->isa('HASH') ? "yes\n" : "no\n";                   # expect: yes
print Dog->isa('UNIVERSAL') ? "yes\n" : "no\n";             # expect: yes
print $d->can('speak') ? "can\n" : "cannot\n";              # expect: can
print defined(Dog->can('fly')) ? "can\n" : "cannot\n";      # expect: cannot
print Animal->VERSION, "\n";                                # expect: 1.5
eval { Animal->VERSION(2) }; print $@;                      # expect: Animal version 2 required--this is only version 1.5 at universal.t line 12.
eval { Dog->VERSION(1) }; print $@;                         # expect: Dog version 1 required--this is only version (undef) at universal.t line 13.

#### use Module VERSION checks the version, then imports nothing
BEGIN { package Mod; $VERSION = '1.50'; sub import { shift; print "import(@_)\n" } $INC{'Mod.vm'} = 1 }
use Mod 1.2;            # expect: import()
use Mod '1.2';          # expect: import(1.2)
use Mod 1.2, 'x';       # expect: import(1.2 x)
no Mod 1.2;
BEGIN { eval "use Mod 2; 1" or print $@ }
# expect: Mod version 2 required--this is only version 1.50 at (eval 1) line 1.
# expect: BEGIN failed--compilation aborted at (eval 1) line 1.

#### a version too low stops the compilation
BEGIN { package Old; $VERSION = '0.9'; $INC{'Old.vm'} = 1 }
use Old 1;
print "not reached\n";
# stderr: Old version 1 required--this is only version 0.9 at universal.t line 27.
# stderr: BEGIN failed--compilation aborted at universal.t line 27.
# exit: 255
