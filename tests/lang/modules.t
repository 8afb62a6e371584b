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
BEGIN { package Plain; use Exporter 'import'; @EXPORT = ('plain'); sub plain { "plain" } $INC{'Plain.vm'} = 1 }
use Plain;
print plain(), " ", scalar(@Plain::ISA) ? "inherits" : "own import", "\n";   # expect: plain own import
package P6;
use Shapes ();
print defined(&area) ? "area\n" : "no area\n";        # expect: no area
$unit = 'x'; print "$Shapes::unit\n";                 # expect: cm

#### Exporter refuses names the module does not export
BEGIN { package Tool; require Exporter; @ISA = ('Exporter'); @EXPORT_OK = ('hammer'); $INC{'Tool.vm'} = 1; sub hammer {} sub saw {} }
use Tool qw(hammer saw);
# stderr: "saw" is not exported by the Tool module
# stderr: Can't continue after import errors at modules.t line 42.
# stderr: BEGIN failed--compilation aborted at modules.t line 42.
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
# expect: Kit version 4 required--this is only version 3 at modules.t line 77.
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
eval { Lib::check('x') }; print $@;     # expect: bad value 'x' at modules.t line 96.
eval { Lib::outer() }; print $@;        # expect: from inner at modules.t line 97.
Lib::noisy();                           # stderr: careful at modules.t line 98.
sub call_level { Lib::level() }
eval { call_level() }; print $@;        # expect: one out at modules.t line 100.
sub outer2 { Lib::deep(@_) }
eval { outer2(1, "it's", undef) }; print $@;
# expect: deep trouble at modules.t line 92
# expect: 	Lib::deep(1, 'it\'s', undef) called at modules.t line 101
# expect: 	main::outer2(1, 'it\'s', undef) called at modules.t line 102
# expect: 	eval {...} called at modules.t line 102
eval { croak("top") }; print $@;        # expect: top at modules.t line 107
# expect: 	eval {...} called at modules.t line 107
sub warns { cluck("look") }
warns(2);
# stderr: look at modules.t line 109
# stderr: 	main::warns(2) called at modules.t line 110

#### Symbol: gensym, qualify, qualify_to_ref
use Symbol;
$s = gensym;
print ref($s), " ", (grep(/^GEN/, keys %Symbol::) ? "kept" : "anonymous"), "\n";   # expect: GLOB anonymous
open($s, $0) || die; $first = <$s>; close($s);
print defined $first ? "read\n" : "not read\n";   # expect: read
print join(" ", qualify("x"), qualify("x", "P"), qualify("STDIN", "P"), qualify("a::b", "P"), qualify("'b"), qualify('$', "P")), "\n";
# expect: main::x P::x main::STDIN a::b main::b main::$
package P; print Symbol::qualify("y"), "\n";    # expect: P::y
package main;
$r = qualify_to_ref("OUT", "P"); print ref($r), " ", *$r, "\n";   # expect: GLOB *P::OUT
print qualify_to_ref($r) == $r ? "same\n" : "other\n";            # expect: same

#### SelectSaver restores the selected handle when it goes
use SelectSaver;
{
    my $saver = new SelectSaver(STDERR);
    print STDOUT select, "\n";            # expect: main::STDERR
    print "to stderr\n";                  # stderr: to stderr
}
print select, "\n";                       # expect: main::STDOUT
{ my $saver = SelectSaver->new; select(STDERR); }
print select, "\n";                       # expect: main::STDOUT

#### FileHandle objects over the built-in handles
use FileHandle;
$name = "/tmp/vesk-fh-$$";
$fh = new FileHandle $name, "w";
print defined $fh ? "opened\n" : "failed $!\n";        # expect: opened
$fh->print("one\n", "two\n");
$fh->printf("%03d\n", 7);
print $fh->opened, " ", $fh->fileno > 2 ? "fd" : "nofd", "\n";   # expect: 1 fd
$fh->close;
print $fh->opened, "\n";                  # expect: 0
$fh = FileHandle->new($name, "r");
print $fh->getline;                       # expect: one
@rest = $fh->getlines; print scalar(@rest), " $rest[1]";   # expect: 2 007
print $fh->eof ? "eof\n" : "more\n";      # expect: eof
eval { $x = $fh->getlines }; print $@ =~ /^Can't call \$fh->getlines in a scalar context/ ? "refused\n" : "?? $@";   # expect: refused
$fh = FileHandle->new("< $name"); print scalar(<$fh>);     # expect: one
$fh = FileHandle->new($name, O_RDONLY()); print $fh ? scalar(<$fh>) : "no sysopen\n";   # expect: one
sub O_RDONLY { 0 }
$fh = FileHandle->new($name, "a"); $fh->print("four\n"); undef $fh;
open(F, $name); @all = <F>; close F; print scalar(@all), "\n";   # expect: 4
print defined(FileHandle->new("/nonexistent/x", "r")) ? "bad\n" : "undef\n";   # expect: undef
eval { FileHandle->new($name, "rw") }; print $@;    # expect: FileHandle: bad open mode: rw at modules.t line 159.
STDOUT->autoflush(1); print "$|\n";                 # expect: 1
$was = STDOUT->autoflush(0) . $|; STDOUT->autoflush(1);
print "$was\n";                                     # expect: 10
$dup = FileHandle->new_from_fd(fileno(STDOUT), "w"); $dup->print("dup\n"); $dup->close;   # expect: dup
$dup = FileHandle->new_from_fd(STDOUT, "w"); $dup->autoflush; $dup->print("dup2\n"); undef $dup;   # expect: dup2
print "still open\n";                               # expect: still open
$t = FileHandle->new_tmpfile; $t->print("tmp\n"); $t->seek(0, 0); print $t->getline;   # expect: tmp
unlink($name);

#### DirHandle reads, rewinds and closes directories
use DirHandle;
$dir = "/tmp/vesk-dh-$$";
mkdir($dir, 0755); open(T, ">$dir/a"); close T; open(T, ">$dir/b"); close T;
$d = new DirHandle $dir;
@e = sort grep(!/^\./, $d->read); print "@e\n";   # expect: a b
print defined($d->read) ? "more\n" : "end\n";     # expect: end
$d->rewind; $n = 0; while (defined($x = $d->read)) { $n++ } print "$n\n";   # expect: 4
$d->close;
print defined(DirHandle->new("/nonexistent")) ? "bad\n" : "undef\n";   # expect: undef
unlink("$dir/a", "$dir/b"); rmdir($dir);

#### the library loads and runs quietly under -w
# switches: -w
use strict;
use Carp;
use Config;
use English;
use Fcntl qw(:DEFAULT :flock);
use FileHandle;
use DirHandle;
use File::Basename;
use File::Compare;
use File::Find;
my $n = 0;
find(sub { $n++ }, dirname($0));
print $n > 0 ? "found\n" : "none\n";                 # expect: found
print compare($0, $0), "\n";                         # expect: 0
my $fh = FileHandle->new($0, "r"); my $line = $fh->getline; $fh->close;
print defined $line ? "read\n" : "unread\n";         # expect: read
