# String building: 300000 formatted records appended to one string.
my $out = "";
my $i;
for ($i = 0; $i < 300000; $i++) {
    $out .= sprintf("%06d|%-8s|%8.3f|%x\n", $i, "item", $i / 7, $i);
}
printf("%d %s", length($out), substr($out, -36));
