use strict;
use warnings;

package Account;
use Carp;
my $next_id = 1;
sub new {
    my $proto = shift;
    my $class = ref($proto) || $proto;
    my %args = (balance => 0, @_);
    croak "owner required" unless defined $args{owner};
    my $self = bless { id => $next_id++, owner => $args{owner}, balance => $args{balance}, log => [] }, $class;
    return $self;
}
for my $field (qw(id owner balance)) {
    no strict 'refs';
    *{"Account::$field"} = sub { $_[0]->{$field} };
}
sub deposit {
    my ($self, $amt) = @_;
    croak "bad amount" unless $amt > 0;
    $self->{balance} += $amt;
    push @{ $self->{log} }, "+$amt";
    return $self;
}
sub withdraw {
    my ($self, $amt) = @_;
    die sprintf("insufficient funds in %d: %.2f < %.2f\n", $self->id, $self->balance, $amt)
        if $amt > $self->available;
    $self->{balance} -= $amt;
    push @{ $self->{log} }, "-$amt";
    return $self;
}
sub available { $_[0]->balance }
sub history { @{ $_[0]{log} } }
sub to_string { my $s = shift; sprintf "#%d %-6s %8.2f", $s->id, $s->owner, $s->balance }

package Savings;
our @ISA = ('Account');
sub new {
    my ($class, %args) = @_;
    my $rate = delete $args{rate} || 0.02;
    my $self = Account::new($class, %args);
    $self->{rate} = $rate;
    return $self;
}
sub add_interest { my $s = shift; $s->deposit(sprintf "%.2f", $s->balance * $s->{rate}) }
sub to_string { my $s = shift; $s->SUPER::to_string() . sprintf(" (%.1f%%)", $s->{rate} * 100) }

package Checking;
our @ISA = ('Account');
sub new { my $class = shift; my $self = $class->SUPER::new(@_); $self->{overdraft} = 100; $self }
sub available { my $s = shift; $s->SUPER::available() + $s->{overdraft} }

package main;

my @accounts = (
    Savings->new(owner => 'ann', balance => 1000, rate => 0.05),
    Checking->new(owner => 'bob', balance => 50),
    Account->new(owner => 'cy'),
);
$accounts[0]->add_interest->withdraw(25.5);
$accounts[1]->withdraw(120);
$accounts[2]->deposit(10)->deposit(5);
for my $op ([1, 40], [2, 100]) {
    my ($i, $amt) = @$op;
    eval { $accounts[$i]->withdraw($amt); 1 } or print "failed: $@";
}
eval { Account->new(balance => 5) };
print "croak: ", ($@ =~ /^owner required at \S+ line \d+/ ? "reported at caller" : $@), "\n";
eval { $accounts[2]->deposit(-1) };
print "croak: ", ($@ =~ /^bad amount at/ ? "bad amount" : $@), "\n";
print $_->to_string, "\n" for @accounts;
print "history of ", $_->owner, ": ", join(' ', $_->history), "\n" for @accounts;
my $clone = $accounts[0]->new(owner => 'dee');
print ref($clone), " ", $clone->id, "\n";
printf "total %.2f\n", eval { my $t = 0; $t += $_->balance for @accounts; $t };
