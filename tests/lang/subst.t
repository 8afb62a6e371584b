# Substitution: in-place editing, the general path, every match with g,
# computed replacements with e and ee, and read-only targets.

#### table of substitutions: result and count
@cases = (
    'abc',       'b',    '',      '',   # shorter, in place, match inside
    'abc',       'a',    'X',     '',   # match at the start
    'abcdef',    'e',    'E',     '',   # less text after the match
    'abc',       'x*',   '-',     'g',  # empty matches everywhere
    'aXbXc',     'X',    '--',    'g',  # longer replacement
    'hello',     'l',    'L',     'g',
    'a b',       '\b.',  '-',     'g',  # decided on the unchanged text
    'a b',       '\b.',  '--',    'g',
    'aaa',       'a',    '',      'g',
    'abc',       'q',    'z',     'g',  # no match
    'AbAB',      'ab',   'x',     'gi',
    "a\nb\n",    '^',    '>',     'gm',
);
while (($s, $p, $r, $f) = splice(@cases, 0, 4)) {
    $t = $s;
    $n = $f eq 'g' ? ($t =~ s/$p/$r/g) : $f eq 'gi' ? ($t =~ s/$p/$r/gi)
       : $f eq 'gm' ? ($t =~ s/$p/$r/gm) : ($t =~ s/$p/$r/);
    $t =~ s/\n/|/g;
    print "$t ", ($n eq "" ? "false" : $n), "\n";
}
# expect: ac 1
# expect: Xbc 1
# expect: abcdEf 1
# expect: -a-b-c- 4
# expect: a--b--c 2
# expect: heLLo 2
# expect: --- 3
# expect: ------ 3
# expect:  3
# expect: abc false
# expect: xx 2
# expect: >a|>b| 2

#### groups in the replacement and after the substitution
$_ = "john smith";
s/(\w+) (\w+)/$2, $1/;
print "$_ [$1] [$&]\n";
$x = "a1b22";
$x =~ s/(\d+)/<$1>/g;
print "$x $1\n";
# expect: smith, john [john] [john smith]
# expect: a<1>b<22> 22

#### computed replacements
$x = "2+3 4+5";
$x =~ s/(\d)\+(\d)/$1+$2/ge;
print "$x\n";
$x = "a1b2";
$n = ($x =~ s/(\d)/$1*2/ge);
print "$x $n\n";
$code = '"<" . $1 . ">"';
$x = "ab";
$x =~ s/(\w)/$code/ee;
print "$x\n";
$x = "abc";
$x =~ s/(.)/{ $x = "changed"; uc $1 }/ge;
print "$x\n";
# expect: 5 9
# expect: a2b4 2
# expect: <a>b
# expect: ABC

#### a replacement that dies leaves the target unchanged
$x = "abc";
eval { $x =~ s/b/die "stop\n"/e };
print "$x $@";
"zz" =~ /(z)/;
print "$1\n";
# expect: abc stop
# expect: z

#### the target is $_ by default and may be a number
$_ = 12345;
s/3/-/;
print "$_\n";
$n = 100;
$n =~ s/0/9/g;
print $n + 1, "\n";
# expect: 12-45
# expect: 200

#### read-only targets fail only on a match
for ("abc") { eval { s/x/y/ }; print "[$@]\n"; eval { s/b/y/ }; print $@; }
# expect: []
# expect: Modification of a read-only value attempted at subst.t line 88.

#### a pattern that keeps matching empty strings stops
$_ = "x" x 1000;
$n = s/y*/-/g;
print length($_), " $n\n";
# expect: 2001 1001
