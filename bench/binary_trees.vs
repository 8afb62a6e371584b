# Allocation: complete binary trees of anonymous arrays, built and walked.
# Size: the maximum depth (first argument, default 17).
my $max_depth = @ARGV ? $ARGV[0] : 17;
my $min_depth = 4;
$max_depth = $min_depth + 2 if $max_depth < $min_depth + 2;

sub bottom_up_tree {
    my ($depth) = @_;
    return [undef, undef] unless $depth;
    --$depth;
    return [bottom_up_tree($depth), bottom_up_tree($depth)];
}

sub item_check {
    my ($tree) = @_;
    return 1 unless defined $tree->[0];
    return 1 + item_check($tree->[0]) + item_check($tree->[1]);
}

my $stretch_depth = $max_depth + 1;
my $stretch_tree = bottom_up_tree($stretch_depth);
print "stretch tree of depth $stretch_depth\t check: ", item_check($stretch_tree), "\n";
undef $stretch_tree;

my $long_lived_tree = bottom_up_tree($max_depth);

my $depth;
for ($depth = $min_depth; $depth <= $max_depth; $depth += 2) {
    my $iterations = 2 ** ($max_depth - $depth + $min_depth);
    my $check = 0;
    my $i;
    for $i (1 .. $iterations) {
        $check += item_check(bottom_up_tree($depth));
    }
    print "$iterations\t trees of depth $depth\t check: $check\n";
}

print "long lived tree of depth $max_depth\t check: ", item_check($long_lived_tree), "\n";
