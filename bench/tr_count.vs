# Counts characters of a 50 MB string with tr (counting only, no change).
$s = "The quick brown fox jumps over the lazy dog. " x 1111111;
$a = ($s =~ tr/a//);
$v = ($s =~ tr/aeiou//);
$l = ($s =~ tr/a-z//);
$o = ($s =~ tr/a-zA-Z//c);
print length($s), " $a $v $l $o\n";
