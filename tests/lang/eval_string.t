# eval STRING, require and do FILE.
$r = eval "1 + 2"; print "$r\n";                 # expect: 3
$x = 5; print eval q{$x * 2}, "\n";              # expect: 10
@l = eval "(1, 2, 3)"; print "@l\n";             # expect: 1 2 3
$r = eval "1 +"; print defined($r) ? "def\n" : "undef\n";  # expect: undef
print $@ ? "error\n" : "none\n";                 # expect: error
$@ = "kept"; eval ""; print "$@\n";              # expect: kept
eval "die qq{inner\\n}"; print "caught: $@";     # expect: caught: inner
require 5.002; print "version ok\n";             # expect: version ok

#### require loads a file once, do FILE just runs it
open(F, ">Lib.vs"); print F "\$loads++;\nsub hello { 'hi' }\n1;\n"; close(F);
require "Lib.vs"; require "Lib.vs";
print hello(), " $loads $INC{'Lib.vs'}\n";       # expect: hi 1 Lib.vs
open(F, ">Bad.vs"); print F "0;\n"; close(F);
$r = do "Bad.vs"; print "[$r]\n";                # expect: [0]
eval { require "Bad.vs" }; print $@;             # expect: Bad.vs did not return a true value at eval_string.t line 17.
print exists $INC{"Bad.vs"} ? "in\n" : "out\n";  # expect: out
@INC = ("one", "two");
eval { require "Missing.vs" }; print $@;         # expect: Can't locate Missing.vs in @INC (@INC contains: one two) at eval_string.t line 20.
eval { require "./Missing.vs" }; print $@;       # expect: Can't locate ./Missing.vs in @INC at eval_string.t line 21.

#### a newer version is refused
require 5.003;
# stderr: Vesk 5.003 required--this is only version 5.00201, stopped at eval_string.t line 24.
# exit: 255

#### a require that dies leaves no %INC entry, so it is tried again
open(F, ">Dies.vs"); print F "\$tries++; die qq{broken\\n};\n1;\n"; close(F);
eval { require "Dies.vs" }; print "1: $@";       # expect: 1: broken
print exists $INC{"Dies.vs"} ? "in\n" : "out\n"; # expect: out
eval { require "Dies.vs" }; print "2: $@";       # expect: 2: broken
print "$tries\n";                                # expect: 2

#### a die caught inside a sort block resumes inside the sort
@s = sort { eval { die "x\n" }; $a <=> $b } (3, 1, 2);
print "@s $@";                                   # expect: 1 2 3 x
eval { @s = sort { die "out\n" } (3, 1, 2) };
print "caught $@";                               # expect: caught out

#### a file required at compile time may require another one
BEGIN {
    open(F, ">Outer.vs"); print F "require 'Inner.vs';\n\$outer = \$inner + 1;\n1;\n"; close(F);
    open(F, ">Inner.vs"); print F "\$inner = 1;\n1;\n"; close(F);
    require "Outer.vs";
}
print "$inner $outer\n";                         # expect: 1 2
$/ = ":"; @parts = split(/:/, "a:b"); print "$parts[1]\n";  # expect: b

#### a file required while a BEGIN block requires another leaves the record separator intact
BEGIN {
    open(F, ">Inner.vs"); print F "\$inner = 'in';\n1;\n"; close(F);
    open(F, ">Outer.vs"); print F "require 'Inner.vs';\nrequire 'Inner.vs';\n1;\n"; close(F);
}
BEGIN { require 'Outer.vs' }
BEGIN { require 'Outer.vs'; $/ = ":" }
print "$inner [$/]\n";                           # expect: in [:]

#### a fatal error in a BEGIN block or a use frees what the parser had built
eval q{ BEGIN { die "first\n" } };                       print $@ =~ /^(.*)/, "\n";  # expect: first
eval q{ 1; if (1) { 3; BEGIN { die "nested\n" } } };     print $@ =~ /^(.*)/, "\n";  # expect: nested
eval q{ sub f { $x = 1; BEGIN { die "in sub\n" } } };    print $@ =~ /^(.*)/, "\n";  # expect: in sub
eval q{ $y = 2; use No::Such::Module; 3 }; print $@ =~ /^Can't locate No\/Such/ ? "use\n" : $@;  # expect: use
$z = eval q{ BEGIN { 1 } 5 }; print "$z\n";                          # expect: 5

#### a compilation that a fatal error ends frees what it built, and an eval inside a BEGIN does not end it
for (1 .. 2) { eval q{@x = (1, 2 / 0);}; print $@ }
eval q{sub keep { "kept" } my ($a, @b) = (1, 2); $y = 1 % 0;}; print $@, keep(), "\n";
eval q{BEGIN { eval { die "inner\n" }; print "begin: $@" } my @a = (1, 2, 3); print "@a\n"; 1} or print "lost: $@";
# expect: Illegal division by zero at (eval 1) line 1.
# expect: Illegal division by zero at (eval 2) line 1.
# expect: Illegal modulus zero at (eval 3) line 1.
# expect: kept
# expect: begin: inner
# expect: 1 2 3
