# split: white space, lines, patterns with groups, limits, trailing empty
# fields, and storing straight into an array.

#### table of splits: the fields joined with |, undefined shown as U
@cases = (
    '//',      'abc',        0,
    '/,/',     'a,b,,,',     0,
    '/,/',     'a,b,,,',     -1,
    '/,/',     'a,b,c',      2,
    '/,/',     ',a',         0,
    '/,/',     '',           0,
    '/\s+/',   '  a b',      0,
    '/(,)|(;)/', 'a,b;c',    0,
    '/(-)/',   'a-b',        0,
    '/^/',     "a\nb\n",     0,
    '/^/',     "a\nb",       0,
    '/x*/',    'axxb',       0,
    '/b/i',    'aBc',        0,
    '/,/',     'a,b,c,d',    3,
);
while (($p, $s, $lim) = splice(@cases, 0, 3)) {
    @f = eval "split $p, \$s, \$lim";
    $out = join("|", map { defined $_ ? $_ : "U" } @f);
    $out =~ s/\n/~/g;
    print scalar(@f), " $out\n";
}
# expect: 3 a|b|c
# expect: 2 a|b
# expect: 5 a|b|||
# expect: 2 a|b,c
# expect: 2 |a
# expect: 0 
# expect: 3 |a|b
# expect: 7 a|,|U|b|U|;|c
# expect: 3 a|-|b
# expect: 2 a~|b~
# expect: 2 a~|b
# expect: 2 a|b
# expect: 2 a|c
# expect: 3 a|b|c,d

#### white space splitting skips leading space
print join("|", split(' ', "  a b  \t c\n")), "\n";
$_ = " x  y ";
@w = split;
print scalar(@w), " @w\n";
# expect: a|b|c
# expect: 2 x y

#### scalar context stores the fields in @_
$n = split /,/, "a,b";
print "$n @_\n";
# expect: 2 a b

#### assignment straight into an array, also from one of its own elements
@a = split /:/, "x:y:z";
print scalar(@a), " @a\n";
@a = split /:/, $a[1] . ":" . $a[0];
print "@a\n";
@b = ("p:q");
@b = split /:/, $b[0];
print "@b\n";
$sep = ":";
print join("|", (@c = split /$sep/, "u:v")), " @c\n";
# expect: 3 x y z
# expect: y x
# expect: p q
# expect: u|v u v

#### a fixed number of scalars limits the fields
($x, $y) = split /,/, "1,2,3,4";
print "$x $y\n";
# expect: 1 2

#### word lists
@w = qw(alpha beta  gamma);
print scalar(@w), " $w[2]\n";
# expect: 3 gamma

#### splitting again into an array keeps what others hold of its old fields
@f = split ' ', "a b c";
$r = \$f[0];
$keep = $f[1];
@f = split ' ', "x y";
print "$$r $keep @f ", scalar(@f), "\n";
@f = split ' ', "1 2 3 4";
@f = split ' ', "5";
print "@f ", scalar(@f), "\n";
@f = split /(,)|;/, "a;b";
print defined($f[1]) ? "def" : "undef", " ", scalar(@f), "\n";
$_ = "p q"; @_ = ("u"); @_ = split;
print "@_\n";
# expect: a b x y 2
# expect: 5 1
# expect: undef 3
# expect: p q

#### a one-character separator splits as the general pattern does
for $s ("a,b,,c,,", ",a", "", ",", "abc") {
    for $limit (0, 2, -1) {
        $fast = join("|", split(/,/, $s, $limit));
        $slow = join("|", split(/[,]/, $s, $limit));
        print "differs: '$s' $limit '$fast' '$slow'\n" if $fast ne $slow;
    }
}
print join("|", split(/a/i, "xAyaz")), "\n";
# expect: x|y|z

#### the most negative limit keeps every field, as -1 does
$min = -9223372036854775807 - 1;
for $pattern (",", "(,)") {
    print scalar(split(/$pattern/, "a,b,,", $min)), " ", scalar(split(/$pattern/, "a,b,,", -1)), "\n";
}
print scalar(split(" ", " a b ", $min)), scalar(split(/^/, "a\nb\n", $min)), "\n";
# expect: 4 4
# expect: 7 7
# expect: 32
