# Exporter, Carp, Symbol, SelectSaver, FileHandle and DirHandle, used as
# scripts use them.
BEGIN {
    package Shapes;
    require Exporter;
    @ISA = ('Exporter');
    @EXPORT = qw(area);
    @EXPORT_OK = qw(perimeter $unit @sides %names);
    %EXPORT_TAGS = (all => [qw(area perimeter $unit)], lists => [qw(@sides %names)]);
    $VERSION = '2.10';
    $unit = 'cm'; @sides = (3, 4); %names = (sq => 'square');
    sub area { "area(@_)" }
    sub perimeter { "perimeter(@_)" }
    $INC{'Shapes.vm'} = 1;
}
use Shapes;
print area(1), "\n";                                  # expect: area(1)
print defined(&perimeter) ? "leak\n" : "none\n";      # expect: none
package P2;
use Shapes qw(:all);
print perimeter(2), " $unit\n";                       # expect: perimeter(2) cm
package P3;
use Shapes qw(:DEFAULT !area /^per/ :lists);
print defined(&area) ? "area\n" : "no area\n";        # expect: no area
print perimeter(3), " @sides $names{sq}\n";           # expect: perimeter(3) 3 4 square
package P4;
use Shapes qw(!area);
print defined(&area) ? "area\n" : "no area\n";        # expect: no area
package P5;
use Shapes 2.0, 'area';
print area(5), "\n";                                  # expect: area(5)
package P6;
use Shapes ();
print defined(&area) ? "area\n" : "no area\n";        # expect: no area
$unit = 'x'; print "$Shapes::unit\n";                 # expect: cm

#### Exporter refuses names the module does not export
BEGIN { package Tool; require Exporter; @ISA = ('Exporter'); @EXPORT_OK = ('hammer'); $INC{'Tool.vm'} = 1; sub hammer {} sub saw {} }
use Tool qw(hammer saw);
# stderr: "saw" is not exported by the Tool module
# stderr: Can't continue after import errors at modules.t line 39.
# stderr: BEGIN failed--compilation aborted at modules.t line 39.
# exit: 255

#### Exporter: an unknown tag, @EXPORT_FAIL, export_to_level, export_tags, require_version
BEGIN {
    package Kit;
    require Exporter;
    @ISA = ('Exporter');
    %EXPORT_TAGS = (a => ['one', 'two'], b => ['three']);
    Exporter::export_ok_tags('a');
    Exporter::export_tags('b');
    @EXPORT_FAIL = ('two');
    $VERSION = 3;
    sub one { 1 } sub two { 2 } sub three { 3 }
    sub export_fail { shift; print "export_fail(@_)\n"; () }
    $INC{'Kit.vm'} = 1;
    package Wrapper;
    @ISA = ('Exporter');
    sub import { print "Wrapper import\n"; Kit->export_to_level(1, @_) }
    $INC{'Wrapper.vm'} = 1;
}
# expect: export_fail(two)
# expect: Wrapper import
package A;
use Kit;
print three(), "\n";                     # expect: 3
use Kit qw(one two);
print one() + two(), "\n";               # expect: 3
package B;
use Wrapper qw(one);
print one(), "\n";                       # expect: 1
print "@Kit::EXPORT | @Kit::EXPORT_OK\n";   # expect: three | one two
eval { Kit->require_version(4) }; print $@;
# expect: Kit version 4 required--this is only version 3 at modules.t line 74.
eval "package C; use Kit ':nope'; 1" or print $@;
# expect: Can't continue after import errors at (eval 1) line 1.
# expect: BEGIN failed--compilation aborted at (eval 1) line 1.
# stderr: "nope" is not defined in %Kit::EXPORT_TAGS

#### Carp reports from the caller's side
use Carp;
use Carp qw(cluck);
package Lib;
sub check { Carp::croak("bad value '$_[0]'") if $_[0] eq 'x'; "ok" }
sub inner { Carp::croak("from inner") }
sub outer { inner() }
sub noisy { Carp::carp("careful") }
sub deep { Carp::confess("deep trouble") }
sub level { local $Carp::CarpLevel = 1; Carp::croak("one out") }
package main;
print Lib::check('y'), "\n";            # expect: ok
eval { Lib::check('x') }; print $@;     # expect: bad value 'x' at modules.t line 93.
eval { Lib::outer() }; print $@;        # expect: from inner at modules.t line 94.
Lib::noisy();                           # stderr: careful at modules.t line 95.
sub call_level { Lib::level() }
eval { call_level() }; print $@;        # expect: one out at modules.t line 97.
sub outer2 { Lib::deep(@_) }
eval { outer2(1, "it's", undef) }; print $@;
# expect: deep trouble at modules.t line 89
# expect: 	Lib::deep(1, 'it\'s', undef) called at modules.t line 98
# expect: 	main::outer2(1, 'it\'s', undef) called at modules.t line 99
# expect: 	eval {...} called at modules.t line 99
eval { croak("top") }; print $@;        # expect: top at modules.t line 104
# expect: 	eval {...} called at modules.t line 104
sub warns { cluck("look") }
warns(2);
# stderr: look at modules.t line 106
# stderr: 	main::warns(2) called at modules.t line 107
