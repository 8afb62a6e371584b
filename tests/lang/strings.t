# String comparisons: bytes in order, a shorter prefix first, numbers by
# their string form.
print join(",", "abc" lt "abd", "a" cmp "ab", "B" cmp "a", "b" cmp "B",
    "10" eq 10.0, "abc" lt 1, "1.0" ne 1, "" le "", "x" ge "y"), "\n";
# expect: 1,-1,-1,1,1,,1,1,

#### concatenation and appending
my $x;
$x .= "a";
$x .= $x;
print $x . 1 . 2.5 . "\n";
# expect: aa12.5

#### length, ord and chr
print length("hello"), " ", length(""), " ", length(1234.5), " ",
    ord(""), " ", ord("abc"), " ", chr(65), chr(321), "\n";
# expect: 5 0 6 0 97 AA

#### case conversion changes only ASCII letters
print uc("hello World"), " ", lc("HeLLo"), " ", ucfirst("abc"), " ", lcfirst("ABC"), "\n";
print uc("stra\xdfe") eq "STRA\xdfE" ? "ok\n" : "not ok\n";
# expect: HELLO WORLD hello Abc aBC
# expect: ok

#### quotemeta
print quotemeta("a.b*c"), " ", length(quotemeta("a.b*c")), " [", quotemeta(""), "]\n";
# expect: a\.b\*c 7 []

#### index and rindex
print join(",", index("hello", "l"), index("hello", "z"), index("hello", ""),
    rindex("hello", "l"), rindex("hello", "x"), rindex("hello", "")), "\n";
# expect: 2,-1,0,3,-1,5

#### the array base moves positions
$[ = 1;
print index("abc", "b"), " ", index("abc", "z"), "\n";
# expect: 2 0

#### vec reads big-endian fields
print join(",", vec("abc", 0, 8), vec("\x12\x34", 0, 16), vec("\xff\xff\xff\xff", 0, 32),
    vec("a", 3, 8), vec("\x01", 0, 1), vec("ab", 0, 3)), "\n";
# expect: 97,4660,-1,0,1,1

#### sprintf conversions
print sprintf("%s-%s|%d|%5s|%-5s|%.1s|%05s", "a", "", "12abc", "ab", "cd", "xyz", "ab"), "\n";
print sprintf("%d %ld %x %lx %o %e %5.2f %g", 4294967296, 4294967296, -1, 255, 8, 1234.5, 3.14159, 0.0001), "\n";
print sprintf("100%% %%%s a%lldb %c%c", "x", 5, 72, 105), "\n";
print sprintf("%s %s %s", 0.1 + 0.2, 1e21, 10 / 3), "\n";
# expect: a-|12|   ab|cd   |x|   ab
# expect: 0 4294967296 ffffffff ff 10 1.234500e+03  3.14 0.0001
# expect: 100% %x a5b Hi
# expect: 0.3 1e+21 3.33333333333333

#### sprintf keeps conversions it cannot hand on as text
print sprintf("%i|%p|%s", "x"), "\n";
# expect: %i|%p|x

#### sprintf refuses *
my $s = sprintf("%*d", 5, 3);
# stderr: Use of * in printf format not supported at strings.t line 59.
# exit: 255

#### join
print join(":", "a", "b", "c"), " ", join(":", "a"), " [", join(":"), "]\n";
# expect: a:b:c a []

#### crypt is unimplemented
crypt("secret", "ab");
# stderr: The crypt() function is unimplemented due to excessive paranoia. at strings.t line 68.
# exit: 255

#### substr as a value
print join("|", substr("abcdef", 2), substr("abcdef", -2), substr("abcdef", 1, -2),
    substr("abc", 3), defined(substr("abc", 5)) ? "def" : "undef"), "\n";
# expect: cdef|ef|bcd||undef

#### substr outside the string warns under -w
my $s = substr("abc", 5);
# switches: -w
# stderr: substr outside of string at strings.t line 78.

#### substr as an lvalue
my $x = "hello world";
substr($x, 0, 5) = "HOWDY";
substr($x, -5) = "there";
substr($x, 5, 1) = ", ";
print "$x\n";
# expect: HOWDY, there

#### substr as an lvalue outside the string
my $y = "abc";
substr($y, 5, 1) = "x";
# stderr: substr outside of string at strings.t line 92.
# stderr: Modification of a read-only value attempted at strings.t line 92.
# exit: 255

#### positions with the array base
$[ = 1;
print substr("abc", 1, 1), index("abc", "b"), index("abc", "z"), "\n";
# expect: a20

#### index and rindex from a position
print join(",", index("hello", "l", 3), index("hello", "", 9), rindex("hello", "l", 2)), "\n";
# expect: 3,5,2

#### list repetition
my @a = (1, 2) x 2;
print scalar(@a), " @a\n";
# expect: 4 1 2 1 2

#### a substr kept by reference writes into its string later
my $x = "hello";
my $r = \substr($x, 1, 3);
$$r = "ipp";
print "$x\n";
undef $x;
$$r = "Z";
print "[$x]\n";
# expect: hippo
# expect: [Z]

#### case conversions of intermediate results
my $w = "hELLO";
print ucfirst(lc($w)), " ", lcfirst(uc($w)), " $w\n";
# expect: Hello hELLO hELLO

#### case conversion of an undefined value warns under -w
my $u;
print "[", lc($u), "]\n";
# switches: -w
# expect: []
# stderr: Use of uninitialized value at strings.t line 129.
