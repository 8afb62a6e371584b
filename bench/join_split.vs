# 10^5 round trips of a 20-element array through join and split.
@parts = map { "item$_" } (0 .. 19);
$total = 0;
for ($i = 0; $i < 100000; $i++) {
    $s = join(",", @parts);
    @parts = split(/,/, $s);
    $total += @parts;
}
print "$total ", length($s), " $parts[7]\n";
