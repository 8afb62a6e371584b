use strict;
use warnings;

# A binary min-heap of [priority, item] pairs.
package Heap;
sub new { bless { h => [] }, shift }
sub size { scalar @{ $_[0]{h} } }
sub push {
    my ($self, $pri, $item) = @_;
    my $h = $self->{h};
    push @$h, [$pri, $item];
    my $i = $#$h;
    while ($i > 0) {
        my $p = int(($i - 1) / 2);
        last if $h->[$p][0] <= $h->[$i][0];
        @$h[$p, $i] = @$h[$i, $p];
        $i = $p;
    }
}
sub pop {
    my $self = shift;
    my $h = $self->{h};
    return unless @$h;
    my $top = $h->[0];
    my $last = pop @$h;
    if (@$h) {
        $h->[0] = $last;
        my $i = 0;
        while (1) {
            my ($l, $r) = (2 * $i + 1, 2 * $i + 2);
            my $m = $i;
            $m = $l if $l < @$h && $h->[$l][0] < $h->[$m][0];
            $m = $r if $r < @$h && $h->[$r][0] < $h->[$m][0];
            last if $m == $i;
            @$h[$m, $i] = @$h[$i, $m];
            $i = $m;
        }
    }
    return wantarray ? @$top : $top->[1];
}
package main;

my $q = Heap->new;
$q->push(@$_) for [5, 'write report'], [1, 'fix outage'], [3, 'review'], [4, 'lunch'], [2, 'reply mail'];
print "queued: ", $q->size, "\n";
while ($q->size) {
    my ($p, $task) = $q->pop;
    print "$p: $task\n";
}
# Dijkstra on a small weighted graph
my %g = (A => { B => 7, C => 9, F => 14 }, B => { A => 7, C => 10, D => 15 },
         C => { A => 9, B => 10, D => 11, F => 2 }, D => { B => 15, C => 11, E => 6 },
         E => { D => 6, F => 9 }, F => { A => 14, C => 2, E => 9 });
my %dist = (A => 0);
my %prev;
my $pq = Heap->new;
$pq->push(0, 'A');
while ($pq->size) {
    my ($d, $u) = $pq->pop;
    next if $d > $dist{$u};
    for my $v (sort keys %{ $g{$u} }) {
        my $nd = $d + $g{$u}{$v};
        if (!defined $dist{$v} || $nd < $dist{$v}) {
            $dist{$v} = $nd;
            $prev{$v} = $u;
            $pq->push($nd, $v);
        }
    }
}
for my $n (sort keys %dist) {
    my @path = ($n);
    unshift @path, $prev{$path[0]} while exists $prev{$path[0]};
    printf "%s: %2d via %s\n", $n, $dist{$n}, join('>', @path);
}
