# Sorts 10^6 pseudo-random integers numerically (Park-Miller generator).
$x = 42;
@n = ();
for ($i = 0; $i < 1000000; $i++) {
    $x = ($x * 16807) % 2147483647;
    push(@n, $x);
}
@s = sort { $a <=> $b } @n;
print scalar(@s), " $s[0] $s[500000] $s[-1]\n";
