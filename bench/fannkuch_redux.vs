# Permutations: the maximum number of prefix reversals ("pancake flips") over
# all permutations of 1..n, and a checksum of the flip counts.
# Size: n (first argument, default 10).
my $n = @ARGV ? $ARGV[0] : 10;
my @perm1 = (0 .. $n - 1);
my @count = (0) x $n;
my ($max_flips, $checksum, $perm_count) = (0, 0, 0);
my $r = $n;
my @perm;
while (1) {
    while ($r != 1) {
        $count[$r - 1] = $r;
        $r--;
    }
    @perm = @perm1;
    my $flips = 0;
    my $k;
    while (($k = $perm[0]) != 0) {
        @perm[0 .. $k] = reverse @perm[0 .. $k];
        $flips++;
    }
    $max_flips = $flips if $flips > $max_flips;
    $checksum += $perm_count % 2 ? -$flips : $flips;
    while (1) {
        if ($r == $n) {
            print "$checksum\nPfannkuchen($n) = $max_flips\n";
            exit 0;
        }
        my $perm0 = $perm1[0];
        my $i;
        for ($i = 0; $i < $r; $i++) {
            $perm1[$i] = $perm1[$i + 1];
        }
        $perm1[$r] = $perm0;
        $count[$r]--;
        last if $count[$r] > 0;
        $r++;
    }
    $perm_count++;
}
