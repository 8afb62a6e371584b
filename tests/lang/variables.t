# Package variables named by a constant are looked up by name, never
# written through the name itself.
$v = 5;
exit $v;
# exit: 5

#### a qualified name
$main::w = 6;
exit $w;
# exit: 6

#### a symbolic name
${"x"} = 7;
exit $x;
# exit: 7

#### hash elements through a glob, a reference, a name and a localized hash
$c{a}++; $c{a}++; $r = \%c; $r->{b} = 5; $$r{c} = 6;
print join(",", map { "$_=$c{$_}" } sort keys %c), "\n";  # expect: a=2,b=5,c=6
$name = "c"; ${$name}{d} = 7; print $c{d}, " ", exists $new{x} ? "yes" : "no", " ", scalar(keys %new), "\n";  # expect: 7 no 0
sub peek { return defined $c{a} ? $c{a} : "none" }
{ local %c; $c{a} = "inner"; print peek(), " " } print peek(), "\n";  # expect: inner 2
*alias = \%c; $alias{e} = 8; print "$c{e}\n";  # expect: 8
$s = 1; eval { $s->{x} = 1 }; print $@ ? "err\n" : "ok $1{x}\n";  # expect: ok 1
$ar = [1]; eval { my $v = $ar->{x} }; print $@ =~ /^Not a HASH reference at / ? "not a hash\n" : $@;  # expect: not a hash

#### under -w a name used once in the program is reported, in a file and with -e
# switches: -w
$typo = 1;
$twice = 1; $twice++;
system($^X, "-w", "-e", '$other = 1; $seen = 2; print $seen, "\n"');
# stderr: Identifier "main::typo" used only once: possible typo at variables.t line 29.
# stderr: Identifier "main::other" used only once: possible typo at -e line 1.
# expect: 2
