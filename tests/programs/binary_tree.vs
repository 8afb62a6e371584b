use strict;
use warnings;

sub insert {
    my ($tree, $v) = @_;
    unless ($tree) {
        return { v => $v, l => undef, r => undef };
    }
    if ($v < $tree->{v}) { $tree->{l} = insert($tree->{l}, $v) }
    else                 { $tree->{r} = insert($tree->{r}, $v) }
    return $tree;
}
sub inorder {
    my $t = shift or return ();
    return (inorder($t->{l}), $t->{v}, inorder($t->{r}));
}
sub depth {
    my $t = shift;
    return 0 unless defined $t;
    my ($l, $r) = (depth($t->{l}), depth($t->{r}));
    return 1 + ($l > $r ? $l : $r);
}
sub walk {
    my ($t, $cb, $level) = @_;
    return unless $t;
    $level //= 0;
    walk($t->{r}, $cb, $level + 1);
    $cb->($t->{v}, $level);
    walk($t->{l}, $cb, $level + 1);
}
my $root;
$root = insert($root, $_) for (50, 30, 70, 20, 40, 60, 80, 35, 45, 65);
print "sorted: ", join(' ', inorder($root)), "\n";
print "depth: ", depth($root), "\n";
walk($root, sub { my ($v, $lvl) = @_; print '    ' x $lvl, $v, "\n" });
my $count = () = inorder($root);
print "count: $count\n";
sub find {
    my ($t, $v) = @_;
    while ($t) {
        return 1 if $t->{v} == $v;
        $t = $v < $t->{v} ? $t->{l} : $t->{r};
    }
    return 0;
}
print "has $_: ", find($root, $_) ? "yes" : "no", "\n" for 45, 55;
