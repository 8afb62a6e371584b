# Sorts 10^6 pseudo-random words with the default string comparison.
$x = 42;
@w = ();
for ($i = 0; $i < 1000000; $i++) {
    $x = ($x * 16807) % 2147483647;
    push(@w, "w" . ($x % 9999991));
}
@s = sort @w;
print scalar(@s), " $s[0] $s[500000] $s[-1]\n";
