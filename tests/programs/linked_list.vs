use strict;
use warnings;

my $head;
for my $v (reverse 1 .. 5) {
    $head = { value => $v, link => $head };
}
sub show {
    my $node = shift;
    my @v;
    while ($node) {
        push @v, $node->{value};
        $node = $node->{link};
    }
    return join(' -> ', @v) || '(empty)';
}
print show($head), "\n";

sub reverse_list {
    my $node = shift;
    my $prev;
    while ($node) {
        my $next = $node->{link};
        $node->{link} = $prev;
        $prev = $node;
        $node = $next;
    }
    return $prev;
}
$head = reverse_list($head);
print show($head), "\n";

# insert in sorted order after reversing back
$head = reverse_list($head);
sub insert_sorted {
    my ($list, $v) = @_;
    return { value => $v, link => $list } if !$list || $v < $list->{value};
    my $n = $list;
    $n = $n->{link} while $n->{link} && $n->{link}{value} < $v;
    $n->{link} = { value => $v, link => $n->{link} };
    return $list;
}
$head = insert_sorted($head, $_) for 0, 3.5, 9;
print show($head), "\n";
# delete every even value
my $dummy = { link => $head };
for (my $n = $dummy; $n->{link}; ) {
    if ($n->{link}{value} =~ /^\d+$/ && $n->{link}{value} % 2 == 0) {
        $n->{link} = $n->{link}{link};
    } else {
        $n = $n->{link};
    }
}
print show($dummy->{link}), "\n";
print show(undef), "\n";
