# Floating point: the spectral norm of the 100 x 100 matrix (n x n when the
# first argument gives n)
# a(i, j) = 1 / ((i + j) (i + j + 1) / 2 + i + 1), by ten power iterations.
my $n = @ARGV ? $ARGV[0] : 100;

sub a_entry {
    my ($i, $j) = @_;
    return 1.0 / (($i + $j) * ($i + $j + 1) / 2 + $i + 1);
}

# a times v, or its transpose times v.
sub multiply {
    my ($v, $transposed) = @_;
    my @result;
    my ($i, $j, $sum);
    for $i (0 .. $n - 1) {
        $sum = 0;
        for $j (0 .. $n - 1) {
            $sum += ($transposed ? a_entry($j, $i) : a_entry($i, $j)) * $v->[$j];
        }
        $result[$i] = $sum;
    }
    return \@result;
}

sub multiply_at_a {
    my ($v) = @_;
    return multiply(multiply($v, 0), 1);
}

my $u = [(1) x $n];
my $v;
my $round;
for $round (1 .. 10) {
    $v = multiply_at_a($u);
    $u = multiply_at_a($v);
}
my ($vbv, $vv) = (0, 0);
my $i;
for $i (0 .. $n - 1) {
    $vbv += $u->[$i] * $v->[$i];
    $vv += $v->[$i] * $v->[$i];
}
printf("%0.9f\n", sqrt($vbv / $vv));
