#### input is tainted and a file operation on it is refused
# switches: -T
# stdin: foo
$x = <STDIN>; chomp $x;
eval { unlink $x }; print $@;
eval { mkdir $x, 0755 }; print $@;
eval { chmod 0644, "a", $x }; print $@;
# expect: Insecure dependency in unlink while running with -T switch at taint.t line 5, <STDIN> line 1.
# expect: Insecure dependency in mkdir while running with -T switch at taint.t line 6, <STDIN> line 1.
# expect: Insecure dependency in chmod while running with -T switch at taint.t line 7, <STDIN> line 1.

#### a captured group is clean; storing clean data removes the mark
# switches: -T
# stdin: foo
$x = <STDIN>;
$x =~ /(\w+)/;
print unlink($1), "\n";
$x = "plain";
print unlink($x), "\n";
# expect: 0
# expect: 0

#### commands need a clean PATH
# switches: -T
eval { system("true") }; print $@;
eval { $y = `true` }; print $@;
$ENV{PATH} = "/bin:/usr/bin";
print system("true"), "\n";
# expect: Insecure $ENV{PATH} while running with -T switch at taint.t line 25.
# expect: Insecure $ENV{PATH} while running with -T switch at taint.t line 26.
# expect: 0

#### arguments, environment and eval text from outside
# switches: -T
# argv: some-arg
eval { eval "1 # $ARGV[0]" }; print $@;
eval { open(F, ">$ENV{HOME}/x") }; print $@;
$clean = "1 + 1";
print eval($clean), "\n";
# expect: Insecure dependency in eval while running with -T switch at taint.t line 36.
# expect: Insecure dependency in open while running with -T switch at taint.t line 37.
# expect: 2

#### -U turns refusals into warnings under -w
# switches: -T -U -w
# stdin: foo
$x = <STDIN>; chomp $x;
print unlink($x), "\n";
# stderr: Insecure dependency in unlink while running with -T switch at taint.t line 48, <STDIN> line 1.
# expect: 0

#### local keeps the mark of the variable it hides
# switches: -T
# stdin: foo
$x = <STDIN>; chomp $x;
{ local $x = "clean"; print unlink($x), "\n"; }
eval { unlink $x }; print $@ ? "tainted again\n" : "clean\n";
# expect: 0
# expect: tainted again

#### stores made in place or through a proxy keep the mark of what was stored
# switches: -T
# argv: abc
$t = $ARGV[0];
sub tainted { !eval { join("", @_), kill 0; 1 } }
for ('$x = "clean"; $x =~ s/clean/$t/', '$x = "a b c"; $x =~ s/ /$t/g', '$x = "abcd"; $x =~ s/b/$t/',
     '$x = "abc"; substr($x, 0, 1) = $t', '$x = "abc"; vec($x, 0, 8) = ord($t)',
     '$x = "abc"; vec($x, 1, 1) = length($t)', '$^A = ""; formline("@*", $t); $x = $^A') {
    undef $x;
    eval;
    print tainted($x) ? "tainted" : "clean", ": $_\n";
}
# expect: tainted: $x = "clean"; $x =~ s/clean/$t/
# expect: tainted: $x = "a b c"; $x =~ s/ /$t/g
# expect: tainted: $x = "abcd"; $x =~ s/b/$t/
# expect: tainted: $x = "abc"; substr($x, 0, 1) = $t
# expect: tainted: $x = "abc"; vec($x, 0, 8) = ord($t)
# expect: tainted: $x = "abc"; vec($x, 1, 1) = length($t)
# expect: tainted: $^A = ""; formline("@*", $t); $x = $^A
# a clean replacement leaves a clean target clean
$x = "clean"; $x =~ s/clean/new/; substr($x, 0, 1) = "N";
print tainted($x) ? "tainted\n" : "clean\n";  # expect: clean
