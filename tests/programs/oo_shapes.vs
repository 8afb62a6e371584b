use strict;
use warnings;

package Shape;
my $count = 0;
sub new {
    my ($class, %args) = @_;
    my $self = bless { name => $args{name} || 'shape' }, $class;
    $count++;
    $self->init(%args);
    return $self;
}
sub init {}
sub name { $_[0]->{name} }
sub area { 0 }
sub describe {
    my $self = shift;
    return sprintf "%s %s with area %.2f", ref($self), $self->name, $self->area;
}
sub count { $count }

{
    package Circle;
    our @ISA = ('Shape');
    sub init { my ($self, %a) = @_; $self->{r} = $a{r} }
    sub area { my $s = shift; 3.14159265358979 * $s->{r} ** 2 }
}

package Rect;
use vars qw(@ISA);
@ISA = qw(Shape);
sub init { my ($self, %a) = @_; @$self{qw(w h)} = @a{qw(w h)} }
sub area { $_[0]{w} * $_[0]{h} }
sub describe {
    my $self = shift;
    my $base = $self->SUPER::describe();
    return "$base ($self->{w}x$self->{h})";
}

package Square;
@Square::ISA = ('Rect');
sub init { my ($self, %a) = @_; $self->SUPER::init(w => $a{side}, h => $a{side}) }

package main;

my @shapes = (
    Circle->new(name => 'disc', r => 2),
    Rect->new(name => 'door', w => 2, h => 5),
    Square->new(name => 'tile', side => 3),
    Shape->new,
);
print $_->describe, "\n" for @shapes;
print "made ", Shape->count, " shapes\n";
for my $s (@shapes) {
    printf "%-6s isa Rect: %s, can area: %s\n", $s->name,
        ($s->isa('Rect') ? 'yes' : 'no'), ($s->can('area') ? 'yes' : 'no');
}
my @by_area = sort { $a->area <=> $b->area } @shapes;
print join(', ', map { $_->name } @by_area), "\n";
my $method = "area";
printf "dynamic: %.1f\n", $shapes[0]->$method;
my $class = "Square";
my $sq = $class->new(name => 'dyn', side => 1.5);
print $sq->describe, "\n";
print ref(\$sq), " ", ref($sq), " ", ($sq =~ /^Square=HASH\(0x[0-9a-f]+\)$/ ? "addr" : "noaddr"), "\n";
