use strict;
use warnings;

my %dispatch = (
    add  => sub { $_[0] + $_[1] },
    sub  => sub { $_[0] - $_[1] },
    mul  => sub { $_[0] * $_[1] },
    div  => sub { $_[1] == 0 ? die "division by zero\n" : $_[0] / $_[1] },
    help => \&help,
);
sub help { return "commands: " . join(', ', sort keys %dispatch) }

for my $cmd ("add 2 3", "mul 6 7", "div 1 0", "div 22 7", "pow 2 3", "help") {
    my ($op, @args) = split ' ', $cmd;
    my $f = $dispatch{$op};
    unless ($f) {
        print "$cmd: unknown command\n";
        next;
    }
    my $r = eval { $f->(@args) };
    if ($@) { print "$cmd: $@" }
    else    { printf "%s: %s\n", $cmd, $r =~ /\./ ? sprintf("%.4f", $r) : $r }
}

# closures: counters and generators
sub make_counter {
    my $n = shift // 0;
    return { inc => sub { ++$n }, dec => sub { --$n }, get => sub { $n } };
}
my $c1 = make_counter(10);
my $c2 = make_counter();
$c1->{inc}->() for 1 .. 3;
$c2->{dec}();
print "c1=", $c1->{get}->(), " c2=", $c2->{get}->(), "\n";

my @subs;
for my $i (1 .. 3) {
    push @subs, sub { $i * 10 };
}
print join(' ', map { $_->() } @subs), "\n";

sub compose {
    my @f = reverse @_;
    return sub { my @a = @_; @a = $_->(@a) for @f; wantarray ? @a : $a[0] };
}
my $inc_then_double = compose(sub { $_[0] * 2 }, sub { $_[0] + 1 });
print $inc_then_double->(5), "\n";
my $fib;
$fib = sub { my $n = shift; $n < 2 ? $n : $fib->($n - 1) + $fib->($n - 2) };
print "fib(20) = ", $fib->(20), "\n";
