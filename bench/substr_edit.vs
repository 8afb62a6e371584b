# String editing: 200000 replacements through substr on a 10000-byte string,
# with index and rindex to find where to edit.
my $text = "abcdefghij" x 1000;
my ($i, $at, $count) = (0, 0, 0);
for ($i = 0; $i < 200000; $i++) {
    $at = ($i * 7919) % 9990;
    substr($text, $at, 3) = uc(substr($text, $at, 3));
    substr($text, $at + 5, 2) = lc(substr($text, $at + 5, 2));
    $count++ if index($text, "CDE", $at) >= 0;
}
$count += rindex($text, "ABC");
printf("%d %d %s\n", $count, length($text), substr($text, 0, 20));
