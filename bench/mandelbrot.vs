# Floating point: the Mandelbrot set on an n x n grid as a binary bitmap
# (portable bitmap, one bit per point).  Size: n (first argument, default 1200).
my $size = @ARGV ? $ARGV[0] : 1200;
binmode STDOUT;
print "P4\n$size $size\n";
my ($x, $y);
for ($y = 0; $y < $size; $y++) {
    my $ci = 2.0 * $y / $size - 1.0;
    my ($bits, $bit_count, $row) = (0, 0, '');
    for ($x = 0; $x < $size; $x++) {
        my $cr = 2.0 * $x / $size - 1.5;
        my ($zr, $zi, $tr, $ti) = (0.0, 0.0, 0.0, 0.0);
        my $i = 0;
        while ($i < 50 && $tr + $ti <= 4.0) {
            $zi = 2.0 * $zr * $zi + $ci;
            $zr = $tr - $ti + $cr;
            $tr = $zr * $zr;
            $ti = $zi * $zi;
            $i++;
        }
        $bits = $bits * 2 + ($tr + $ti <= 4.0 ? 1 : 0);
        if (++$bit_count == 8) {
            $row .= chr($bits);
            ($bits, $bit_count) = (0, 0);
        }
    }
    $row .= chr($bits << (8 - $bit_count)) if $bit_count;
    print $row;
}
