# exit: 3
use strict;
use warnings;

sub risky {
    my $n = shift;
    die "negative\n" if $n < 0;
    die { code => 42 } if $n == 0 and 0;
    return sqrt $n;
}
for my $n (4, -1, 9) {
    my $r = eval { risky($n) };
    if ($@) { chomp(my $e = $@); print "risky($n) failed: $e\n" }
    else    { print "risky($n) = $r\n" }
}
eval { my $x = 1; my $y = 0; my $z = $x / $y; };
print "caught: ", ($@ =~ /^Illegal division by zero at / ? "division" : $@), "\n";
eval { my @a = (1); $a[0]->method };
print "caught: ", ($@ =~ /^Can't call method "method" without a package or object reference/ ? "method" : $@), "\n";
my $ok = eval "1 +;";
print "syntax error caught\n" if !defined $ok && $@ =~ /syntax error/;
local $SIG{__WARN__} = sub { print "warning handled: $_[0]" };
warn "careful\n";
local $SIG{__DIE__} = sub { print "die hook: $_[0]" };
eval { die "inside eval\n" };
print "after: $@";
sub cleanup { print "cleanup ran\n" }
END { cleanup() }
print "exiting with 3\n";
exit 3;
