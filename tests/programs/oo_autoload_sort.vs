# AUTOLOAD that installs accessors, overloaded comparison for sorting versions.
use strict; use warnings;
package Node;
our $AUTOLOAD;
my %ok = map { $_ => 1 } qw(name value);
sub new { my $class = shift; my $self = bless { @_ }, ref($class) || $class; return $self }
sub AUTOLOAD {
    my $name = $AUTOLOAD; $name =~ s/.*:://;
    return if $name eq 'DESTROY';
    die "no method $name\n" unless $ok{$name};
    no strict 'refs';
    *{$AUTOLOAD} = sub { my $s = shift; $s->{$name} = shift if @_; $s->{$name} };
    goto &$AUTOLOAD;
}
package Version;
use overload '<=>' => \&compare, 'cmp' => \&compare, '""' => sub { join '.', @{$_[0]{parts}} }, 'bool' => sub { 1 };
sub new { my ($c, $s) = @_; bless { parts => [split /\./, $s] }, $c }
sub compare { my ($x, $y, $swap) = @_; $y = Version->new($y) unless ref $y; my $r = 0;
  for my $i (0 .. 2) { $r = ($x->{parts}[$i] // 0) <=> ($y->{parts}[$i] // 0) and last } $swap ? -$r : $r }
package main;
my $n = Node->new(name => 'root', value => 3);
print $n->name, " ", $n->value, "\n";
$n->value(10); print $n->value, " ", defined &Node::value ? "installed" : "not", "\n";
eval { $n->colour }; print "err: $@";
my $copy = $n->new(name => 'kid'); print ref($copy), " ", $copy->name, "\n";
print __PACKAGE__, "\n";
my @v = map { Version->new($_) } qw(1.10.0 1.2.3 1.2 2.0 0.9.9);
print join(" ", sort { $a <=> $b } @v), "\n";
print "max: ", (sort { $b <=> $a } @v)[0], "\n";
print "1.2 < 1.10: ", (Version->new("1.2") < Version->new("1.10") ? "yes" : "no"), "\n";
print "eq: ", (Version->new("1.2") == "1.2.0" ? "same" : "differ"), "\n";
my %seen = map { ("$_" => 1) } @v; print join(",", sort keys %seen), "\n";
print Node->can('new') ? "can\n" : "cannot\n";
print UNIVERSAL::isa($n, 'Node') ? "isa\n" : "not\n";
print UNIVERSAL::isa([], 'ARRAY') ? "array isa\n" : "array not\n";
