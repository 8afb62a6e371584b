use strict;
use warnings;

my %graph;
while (my $line = <DATA>) {
    chomp $line;
    my ($from, @to) = split /\s*[:,]\s*/, $line;
    $graph{$from} ||= [];
    for my $t (@to) {
        push @{ $graph{$from} }, $t;
        push @{ $graph{$t} }, $from;
    }
}
$graph{$_} = [ sort @{ $graph{$_} } ] for keys %graph;

sub bfs {
    my ($start, $goal) = @_;
    my %prev = ($start => undef);
    my @queue = ($start);
    while (@queue) {
        my $n = shift @queue;
        if ($n eq $goal) {
            my @path;
            for (my $p = $goal; defined $p; $p = $prev{$p}) { unshift @path, $p }
            return @path;
        }
        for my $m (@{ $graph{$n} }) {
            next if exists $prev{$m};
            $prev{$m} = $n;
            push @queue, $m;
        }
    }
    return;
}
my @order;
my %seen;
sub dfs {
    my $n = shift;
    return if $seen{$n}++;
    push @order, $n;
    dfs($_) for @{ $graph{$n} };
}
dfs('A');
print "DFS from A: @order\n";
print "BFS path A..G: ", join('-', bfs('A', 'G')), "\n";
my @none = bfs('A', 'Z');
print "A..Z: ", (@none ? "@none" : "no path"), "\n";
my @comp;
my %done;
for my $n (sort keys %graph) {
    next if $done{$n};
    my @stack = ($n);
    my @c;
    while (@stack) {
        my $x = pop @stack;
        next if $done{$x}++;
        push @c, $x;
        push @stack, @{ $graph{$x} };
    }
    push @comp, join('', sort @c);
}
print "components: @comp\n";
__DATA__
A: B, C
B: D
C: D, E
D: F
E: F
F: G
X: Y
