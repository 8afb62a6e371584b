use strict;
use warnings;

package Person;
use vars '$AUTOLOAD';
my %fields = (name => 1, age => 1, email => 1);
sub new {
    my $class = shift;
    my $self = { @_ };
    print "creating $self->{name}\n";
    return bless $self, $class;
}
sub AUTOLOAD {
    my $self = shift;
    my $name = $AUTOLOAD;
    $name =~ s/.*:://;
    return if $name eq 'DESTROY';
    die "no method '$name' in ", ref($self), "\n" unless $fields{$name};
    $self->{$name} = shift if @_;
    return $self->{$name};
}
package Temp;
sub new { my ($c, $n) = @_; print "  open $n\n"; bless { n => $n }, $c }
sub DESTROY { my $s = shift; print "  close $s->{n}\n" }

package main;
my $p = Person->new(name => 'Ann', age => 31);
print $p->name, " is ", $p->age, "\n";
$p->age(32);
$p->email('ann@example.com');
print $p->name, " is now ", $p->age, ", mail ", $p->email, "\n";
eval { $p->phone };
print "error: $@";

print "scope start\n";
{
    my $t1 = Temp->new('one');
    {
        my $t2 = Temp->new('two');
    }
    print "inner done\n";
}
print "scope end\n";
my $t3 = Temp->new('three');
undef $t3;
my @list = map { Temp->new("item$_") } 1 .. 2;
@list = ();
print "list cleared\n";
my $keep = Temp->new('global');
print "end of program\n";
