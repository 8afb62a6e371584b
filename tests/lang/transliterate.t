# tr///, chop, chomp and vec as an lvalue.
($s = "hello") =~ tr/a-y/b-z/; print "$s\n";          # expect: ifmmp
$s = "hello"; $n = ($s =~ tr/l//); print "$n $s\n";    # expect: 2 hello
$s = "aabbccdd"; $n = ($s =~ tr/a-z//s); print "$s $n\n";  # expect: abcd 8
$s = "abcdef"; $n = ($s =~ tr/a-c//d); print "$s $n\n";    # expect: def 3
$s = "a1b2"; $s =~ tr/a-zA-Z//cd; print "$s\n";       # expect: ab
$_ = "xyz"; tr/x/X/; print "$_\n";                     # expect: Xyz

$s = "abc"; $c = chop($s); print "$c $s\n";           # expect: c ab
$e = ""; $c = chop($e); print "[$c]\n";               # expect: []
$x = "ab"; $y = "cd"; $c = chop($x, $y); print "$c $x $y\n";  # expect: b a c
$s = "line\n"; $n = chomp($s); print "$n [$s]\n";     # expect: 1 [line]
{ local $/ = ""; $s = "a\n\n\n"; $n = chomp($s); print "$n [$s]\n"; }  # expect: 3 [a]
{ local $/ = "END"; $s = "xEND"; $n = chomp($s); print "$n [$s]\n"; }  # expect: 3 [x]
{ local $/; $s = "a\n"; $n = chomp($s); print "$n\n"; }  # expect: 0

vec($v, 0, 8) = 65; print "$v\n";                      # expect: A
$w = ""; vec($w, 1, 16) = 0x4142; print length($w), substr($w, 2), "\n";  # expect: 4AB

#### transliterating a read-only value
$n = ("abc" =~ tr/a/b/);
# stderr: Can't modify constant item in character translation at transliterate.t line 21, near "tr/a/b/)"
# stderr: Execution of transliterate.t aborted due to compilation errors.
# exit: 255

#### counting over a long string leaves it as it was
$s = ("abcab\n" x 300) . "z";
$n = ($s =~ tr/a//); print "$n\n";              # expect: 600
$n = ($s =~ tr/a-c//c); print "$n\n";           # expect: 301
$n = ($s =~ tr/a-c/a-c/); print "$n\n";         # expect: 1500
print length($s), " ", $s eq ("abcab\n" x 300) . "z" ? "kept" : "changed", "\n";  # expect: 1801 kept
$n = ($s =~ tr/a-c/A-C/); print "$n ", substr($s, 1794), "\n";  # expect: 1500 ABCAB
# expect: z
$t = "aab" x 400; $n = ($t =~ tr/a//s); print "$n ", length($t), "\n";  # expect: 800 800
$t = "aab" x 400; $n = ($t =~ tr/b//d); print "$n ", length($t), "\n";  # expect: 400 800
