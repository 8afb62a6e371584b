# Pattern matching: the matcher's node kinds, the match operator in its
# contexts, repeated matching with pos, once-only patterns and the match
# variables.

#### node kinds, table of pattern, subject and what matched with its groups
@cases = (
    'ab*c',          'xabbbcx',
    'a.c',           "a\nc abc",
    '[a-c]+',        'xxbcaz',
    '[^a-c]+',       'abxyzc',
    '\w+\s+\d+',     '--foo  42--',
    '\W\S\D',        'ab-cd',
    '^b',            'ab',
    'b$',            "ab\n",
    '\bwo',          'sword word',
    'o\B.',          'foo bar',
    '(a|b)+c',       'xxababcx',
    '(a)(b)?(c)',    'ac',
    '(\w)\1',        'abccd',
    'a{2,3}',        'aaaa',
    'a{2,}?',        'aaaa',
    'a+?b',          'aaab',
    '(?:ab)+',       'ababa',
    'x(?=y)',        'xzxy',
    'x(?!y)',        'xyxz',
    '(a*)*b',        'aaac',
    '(a*)+b',        'aab',
    '^(\d+)\.(\d*)$', '12.5',
    '(((a)))',       'a',
    'a|',            'b',
    '\Gab',          'abab',
    '(a)|b',         'b',
);
while (($p, $s) = splice(@cases, 0, 2)) {
    if ($s =~ /$p/) {
        my @g = map { defined $_ ? "<$_>" : "U" } ($1, $2, $3);
        print "$p: [$&] @g\n";
    } else {
        print "$p: none\n";
    }
}
# expect: ab*c: [abbbc] U U U
# expect: a.c: [abc] U U U
# expect: [a-c]+: [bca] U U U
# expect: [^a-c]+: [xyz] U U U
# expect: \w+\s+\d+: [foo  42] U U U
# expect: \W\S\D: [-cd] U U U
# expect: ^b: none
# expect: b$: [b] U U U
# expect: \bwo: [wo] U U U
# expect: o\B.: [oo] U U U
# expect: (a|b)+c: [ababc] <b> U U
# expect: (a)(b)?(c): [ac] <a> U <c>
# expect: (\w)\1: [cc] <c> U U
# expect: a{2,3}: [aaa] U U U
# expect: a{2,}?: [aa] U U U
# expect: a+?b: [aaab] U U U
# expect: (?:ab)+: [abab] U U U
# expect: x(?=y): [x] U U U
# expect: x(?!y): [x] U U U
# expect: (a*)*b: none
# expect: (a*)+b: [aab] <> U U
# expect: ^(\d+)\.(\d*)$: [12.5] <12> <5> U
# expect: (((a))): [a] <a> <a> <a>
# expect: a|: [] U U U
# expect: \Gab: [ab] U U U
# expect: (a)|b: [b] U U U

#### case-blind matching reports the caller's text
($a) = "xAbCx" =~ /(abc)/i;
print "$a ", ("aBc" =~ /ABC/i ? 1 : 0), ("abd" =~ /ABC/i ? 1 : 0), "\n";
$long = "Ab" x 200;
print ((("x" . lc($long) . "y") =~ /$long/i) ? "long ok\n" : "long missed\n");
print ((("x" . uc($long) . "y") =~ /x${long}y/i) ? "long ok\n" : "long missed\n");
$subject = "x" . uc($long) . "y";
print eval "\$subject =~ /$long/i" ? "constant long ok\n" : "constant long missed\n";
# expect: AbC 10
# expect: long ok
# expect: long ok
# expect: constant long ok

#### anchors and multi-line mode
$_ = "a\n";
@p = (); while (/^/mg) { push @p, pos } print "@p\n";
$_ = "ab\n";
@p = (); while (/$/g) { push @p, pos } print "@p\n";
@p = (); while (/\Z/g) { push @p, pos } print "@p\n";
$_ = "a\nb\n";
@p = (); while (/$/mg) { push @p, pos } print "@p\n";
$* = 1;
@p = (); while (/^./g) { push @p, $& } print "@p\n";
$* = 0;
@p = (); while (/^./g) { push @p, $& } print "@p\n";
print "a\nb" =~ /a.b/ ? 1 : 0, "a\nb" =~ /a.b/s ? 1 : 0, "\n";
# expect: 0
# expect: 2 3
# expect: 2 3
# expect: 1 3 4
# expect: a b
# expect: a
# expect: 01

#### NUL bytes against the negated classes
print "a\0b" =~ /a\Sb/ ? 1 : 0, "a\0b" =~ /a\Wb/ ? 1 : 0, "a\0b" =~ /a\Db/ ? 1 : 0, "\n";
# expect: 011

#### list context: groups, a 1 without groups, the false value on failure
@l = ("b" =~ /b/); print scalar(@l), "[@l]\n";
@l = ("a" =~ /b/); print scalar(@l), "[@l]\n";
@l = ("a-b" =~ /(\w)-(\w)/); print "@l\n";
@l = ("a-b" =~ /(x)/); print scalar(@l), "\n";
# expect: 1[1]
# expect: 1[]
# expect: a b
# expect: 0

#### repeated matching in list context
$_ = "aaa"; @x = /a/g; print scalar(@x), " @x\n";
$_ = "ab"; @x = /x*/g; print scalar(@x), "\n";
$_ = "k1=v1,k2=v2"; %h = /(\w+)=(\w+)/g; print join(",", map { "$_:$h{$_}" } sort keys %h), "\n";
# expect: 3 a a a
# expect: 3
# expect: k1:v1,k2:v2

#### repeated matching in scalar context walks with pos
$_ = "abc";
while (/(\w)/g) { print $1, pos($_), " " }
print defined(pos($_)) ? "defined\n" : "undef\n";
$s = "aXbX";
$s =~ /X/g; print pos($s), " ";
pos($s) = 0; $s =~ /X/g; print pos($s), " ";
$s =~ /nope/g; print defined(pos($s)) ? "defined\n" : "reset\n";
$_ = "ab"; @p = (); while (/x*/g) { push @p, pos } print "@p\n";
# expect: a1 b2 c3 undef
# expect: 2 2 reset
# expect: 0 1 2

#### once-only patterns until reset
sub once { my $r = ""; for $s ("x", "x") { $r .= ($s =~ m?x?) ? 1 : 0 } $r }
print once(), once();
reset;
print once(), "\n";
# expect: 100010

#### once-only patterns of freed code leave reset's list
$s = "x";
for (1..3) { eval 'print $s =~ m?x? ? 1 : 0' }
reset;
print "\n";
# expect: 111

#### run-time patterns, recompiled when the text changes, kept with o
for $p ("a", "b", "a") { print "xab" =~ /$p/ ? $& : "-" }
print "\n";
for $p ("c", "d") { print "xcd" =~ /$p/o ? $& : "-" }
print "\n";
"abc" =~ /b/; print "ab" =~ // ? "empty reuses\n" : "empty fresh\n";
# expect: aba
# expect: cc
# expect: empty reuses

#### match variables survive changes to the subject
$s = "hello world";
$s =~ /(w\w+)/;
$s = "x" x 100;
print "$1 $& [$`] [$']\n";
$s = "abcdef";
@l = ($s =~ /(b)(c)/g);
$s = "";
print "$1$2 $&\n";
$t = "xaxbxc";
while ($t =~ /x(.)/g) {
    print "$1 $& [$']|";
    if ($1 eq "a") { substr($t, 3, 1) = "Q"; pos($t) = 2; }
}
print "\n";
$t = "ab" x 1000; $n = 0;
while ($t =~ /b/g) { $n += length($`) }
print "$n\n";
# expect: world world [hello ] []
# expect: bc bc
# expect: a xa [xbxc]|Q xQ [xc]|c xc []|
# expect: 1000000

#### match variables are scoped to the enclosing block
"outer" =~ /(out)/;
{ "inner" =~ /(inn)/; print "$1 "; }
print "$1 $+\n";
# expect: inn out out

#### pathological patterns and long subjects finish without crashing
$_ = "ab," x 30000;
print /^(?:(?:a|b)*,)*$/ ? "deep\n" : "shallow\n";
$_ = "a" x 100000;
print /^a*$/ ? "simple\n" : "no\n";
print /^(?:a)*$/ ? "capped\n" : "stops after 32767\n";
print /^(a|b)*$/ ? "groups\n" : "no groups\n";
print(("a" x 25) =~ /^(a*)*b/ ? "y\n" : "n\n");
@l = ("xabcd" =~ /^x(?:(a)|bc|d)*$/);
print scalar(@l), "\n";
# expect: deep
# expect: simple
# expect: stops after 32767
# expect: no groups
# expect: n
# expect: 1

#### studied subjects
$s = "the quick brown fox" x 3;
study $s;
$word = $s =~ /(q\w+)/ ? $1 : "-";
print $s =~ /brown/ ? 1 : 0, $s =~ /zebra/ ? 1 : 0, $word, $s =~ /FOX/i ? 1 : 0, "\n";
$s .= "zebra";
print $s =~ /zebra/ ? 1 : 0, "\n";
# expect: 10quick1
# expect: 1

#### a scalar /g loop over a constant keeps its position and ends
$n = 0; while ("aXbXc" =~ /X/g) { last if ++$n > 5 } print "$n\n";  # expect: 2
sub count_b { my $c = 0; $c++ while "abab" =~ /b/g; return $c } print count_b(), count_b(), "\n";  # expect: 22
for (1 .. 3) { print "x" =~ /x/g ? "m" : "n" } print "\n";  # expect: mnm
