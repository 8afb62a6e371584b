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
