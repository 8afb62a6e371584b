use strict;
use warnings;

# Iterators and generators built from closures.
sub make_iter {
    my @items = @_;
    my $i = 0;
    return sub { return $i < @items ? $items[$i++] : undef };
}
sub imap {
    my ($f, $it) = @_;
    return sub { my $v = $it->(); return defined $v ? $f->($v) : undef };
}
sub igrep {
    my ($f, $it) = @_;
    return sub {
        while (defined(my $v = $it->())) { return $v if $f->($v) }
        return;
    };
}
sub take {
    my ($n, $it) = @_;
    my @out;
    while ($n-- > 0) { my $v = $it->(); last unless defined $v; push @out, $v }
    return @out;
}
sub naturals { my $n = 0; return sub { return $n++ } }
my $squares_of_odds = imap(sub { $_[0] ** 2 }, igrep(sub { $_[0] % 2 }, naturals()));
print join(' ', take(6, $squares_of_odds)), "\n";
my $it = make_iter(qw(a b c));
while (defined(my $x = $it->())) { print "item $x\n" }

# a counter generator with shared state between two closures
sub make_account {
    my $balance = shift;
    my %ops = (
        deposit  => sub { $balance += shift },
        withdraw => sub { my $a = shift; die "insufficient\n" if $a > $balance; $balance -= $a },
        balance  => sub { $balance },
    );
    return sub { my $op = shift; my $f = $ops{$op} or die "no op $op\n"; $f->(@_) };
}
my $acct = make_account(100);
$acct->('deposit', 50);
eval { $acct->('withdraw', 500) };
print "error: $@";
$acct->('withdraw', 30);
print "balance: ", $acct->('balance'), "\n";

# memoizing by hand with a closure over a cache
sub memoize_fn {
    my $f = shift;
    my %cache;
    return sub { my $k = join $;, @_; $cache{$k} //= $f->(@_) };
}
my $calls = 0;
my $slow_square = sub { $calls++; $_[0] * $_[0] };
my $fast = memoize_fn($slow_square);
$fast->($_) for 1 .. 5, 1 .. 5;
print "calls: $calls\n";
# closures in a loop capture each iteration's variable
my @subs = map { my $n = $_; sub { $n * 100 } } 1 .. 3;
print join(',', map { $_->() } @subs), "\n";
my @later;
for my $word (qw(x y z)) { push @later, sub { uc $word } }
print join('', map { $_->() } @later), "\n";
# string functions as first-class values
my %fmt = (upper => sub { uc shift }, lower => sub { lc shift }, title => sub { join ' ', map { ucfirst lc } split / /, shift });
print "$_: ", $fmt{$_}->("hello WORLD foo"), "\n" for sort keys %fmt;
my $curry = sub { my $x = shift; sub { my $y = shift; sub { $x + $y + shift } } };
print "curried: ", $curry->(1)->(2)->(3), "\n";
