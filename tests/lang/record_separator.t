# $/ across compile-time work: a module loaded by use, string evals and
# BEGIN blocks each compile with their own separator and must hand $/'s back.
use strict;
while (<STDIN>) { chomp; print "[$_]"; }
print "\n";
# stdin: a
# stdin: b
# expect: [a][b]

#### assigning $/ after a use
use strict;
$/ = 2; print "ok\n";        # expect: ok
$/ = "\n"; print "ok\n";     # expect: ok

#### string evals after a use
use strict;
print eval("3"), eval("4"), "\n";   # expect: 34

#### an eval in a BEGIN block leaves no separator to be freed twice
BEGIN { eval "1" }
sub T { my @p }
print "ok\n";                 # expect: ok

#### undef $/ at compile time
BEGIN { undef $/ }
my $all = <STDIN>;
print length($all), defined($/) ? " defined\n" : " undefined\n";
# stdin: a
# stdin: b
# expect: 4 undefined

#### $/ set inside a string eval holds after it; a failed require keeps it
eval q{ $/ = undef };
eval { require No::Such::Module };
print length(<STDIN>), "\n";
# stdin: a
# stdin: b
# expect: 4

#### a compile ended by a fatal error keeps $/
$/ = ":";
eval "\$x = q{";
print $@;
while (<STDIN>) { print "[$_]" }
print "\n";
# stdin: a:b:
# expect: Can't find string terminator "}" anywhere before EOF at (eval 1) line 1.
# expect: [a:][b:][
# expect: ]

#### -0 gives $/ after compilation, BEGIN blocks and evals included
# switches: -0072
BEGIN { eval "1" }
use strict;
print <STDIN> eq "a:" ? "colon\n" : "other\n";   # expect: colon
# stdin: a:b
