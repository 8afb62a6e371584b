use strict;
use warnings;

# A plugin registry: classes built with base and parent, found by name,
# checked with can/isa, and called through code references.
package Plugin;
my %registry;
sub register { my $class = shift; $registry{ $class->name } = $class }
sub name { my $class = ref($_[0]) || $_[0]; (my $n = lc $class) =~ s/.*:://; $n }
sub new { my ($class, %opt) = @_; bless { %opt }, $class }
sub run { my $self = shift; die ref($self) . " must implement run\n" }
sub plugins { map { $registry{$_} } sort keys %registry }

package Plugin::Upper;
use base 'Plugin';
sub run { my ($self, $text) = @_; uc $text }
__PACKAGE__->register;

package Plugin::Reverse;
use parent -norequire, 'Plugin';
sub run { my ($self, $text) = @_; scalar reverse $text }
__PACKAGE__->register;

package Plugin::Repeat;
use parent -norequire, 'Plugin::Upper';
sub run { my ($self, $text) = @_; my $up = $self->SUPER::run($text); join ' ', ($up) x ($self->{times} || 2) }
__PACKAGE__->register;

package Plugin::Broken;
use base 'Plugin';
__PACKAGE__->register;

package main;
use Scalar::Util qw(blessed);

my $text = "hello";
for my $class (Plugin->plugins) {
    my $p = $class->new(times => 3);
    my $out = eval { $p->run($text) };
    chomp(my $error = $@);
    printf "%-8s %-16s %s\n", $class->name, blessed($p), defined $out ? $out : "error: $error";
}
for my $class (Plugin->plugins) {
    printf "%-16s isa Upper: %-3s own run: %s\n", $class, ($class->isa('Plugin::Upper') ? 'yes' : 'no'),
        (defined &{"${class}::run"} ? 'yes' : 'no');
}
my $method = Plugin::Repeat->can('run');
print "through can: ", $method->(Plugin::Repeat->new, 'ab'), "\n";
my @chain = map { $_->new } grep { $_->can('run') != Plugin->can('run') } Plugin->plugins;
my $result = $text;
$result = $_->run($result) for @chain;
print "chained: $result\n";
