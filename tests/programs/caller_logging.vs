use strict;
use warnings;

# Logging that names the calling sub and line, through caller; a settings
# file read back with do.
sub whoami { (caller(1))[3] }
sub outer { print "in ", whoami(), "\n"; inner() }
sub inner {
    my @c = caller(0);
    print "inner: $c[3] called from ", (caller(1))[3], "\n";
    my ($pkg, $file, $line) = caller;
    print "caller package $pkg, line $line\n";
}
outer();

sub logmsg {
    my $msg = shift;
    my (undef, undef, $line) = caller;
    my $sub = (caller(1))[3] // 'main';
    printf "[%s:%d] %s\n", $sub, $line, $msg;
}
sub work { logmsg("working"); helper() }
sub helper { logmsg("helping") }
work();
logmsg("at top level");

sub trace {
    my @frames;
    my $i = 1;
    while (my @f = caller($i++)) { push @frames, "$f[3]\@$f[2]" }
    return join ' <- ', @frames;
}
sub a1 { b1() }
sub b1 { c1() }
sub c1 { print "stack: ", trace(), "\n" }
a1();

open(my $out, '>', 'settings.pl') or die "settings.pl: $!";
print $out "{ name => 'demo', retries => 3, hosts => [qw(alpha beta)] };\n";
close $out;
my $settings = do './settings.pl' or die "do failed: $@ $!";
print "settings: $settings->{name}, $settings->{retries} retries, hosts @{ $settings->{hosts} }\n";
unlink 'settings.pl';
