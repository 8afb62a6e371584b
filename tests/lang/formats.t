#### formline fills text, centred, multi-line and numeric fields
formline("@<<< @>>>\n", "ab", "cd");
formline("@|||||\n", "ab");
formline("@*\n", "x\ny\n");
formline("@* end\n", "x");
formline("@##.##|@###|^###|\n", 3.14159, 12345.6, undef);
print $^A;
# expect: ab     cd
# expect:   ab
# expect: x
# expect: y
# expect: x end
# expect:   3.14|1234|    |

#### a ^ field takes words off its variable, breaking where $: allows
$t = "The quick brown fox";
formline("^<<<<<<<<<\n", $t); print "[$t]\n";
formline("^<<<<<<<<<\n", $t); print "[$t]\n";
$h = "well-known fact"; formline("^<<<<<<<\n", $h); print "[$h]\n";
$: = " "; $h = "well-known fact"; formline("^<<<<<<<\n", $h); print "[$h]\n";
$r = "ab\ncd\re"; formline("^<<<<<<<<<<\n", $r);
print $^A;
# expect: [brown fox]
# expect: []
# expect: [known fact]
# expect: [wn fact]
# expect: The quick
# expect: brown fox
# expect: well-
# expect: well-kno
# expect: ab cd

#### ~ drops an empty line, ~~ repeats until the fields are used up
$p = "~ [@<<]\n";
formline($p, "");
formline($p, "a");
print "[$p]\n";
$long = "one two three four";
formline("~~ ^<<<<<<\n", $long);
print $^A;
$^A = "";
formline("@<< @<<\n", "x");
print "[$^A]\n";
# expect: [  [@<<]
# expect: ]
# expect:   [a  ]
# expect:    one two
# expect:    three
# expect:    four
# expect: [x
# expect: ]

#### missing format arguments warn under -w
# switches: -w
formline("@< @<\n", "a");
print $^A;
# stderr: Not enough format arguments at formats.t line 55.
# expect: a

#### write with a header and paging
format STDOUT_TOP =
-- page @< --
$%
.
format STDOUT =
@<<<< @>>
$name, $n
@<<<<
$name
.
$= = 6;
$^L = "<FF>\n";
for (1 .. 3) { $name = "r$_"; $n = $_; write; }
print "left $-\n";
# expect: -- page 1  --
# expect: r1      1
# expect: r1
# expect: r2      2
# expect: r2
# expect: <FF>
# expect: -- page 2  --
# expect: r3      3
# expect: r3
# expect: left 3

#### a handle without a header never pages; $~ picks another format
format OTHER =
other @<<
$x
.
$= = 2; $x = 1;
for (1 .. 3) { write; }
$~ = "OTHER";
write;
format STDOUT =
line @<
$x
.
# expect: line 1
# expect: line 1
# expect: line 1
# expect: other 1

#### write to a file handle, select inside a format is undone
open(F, ">/tmp/vesk-format-test.$$") || die;
format F =
@<< @<<
$a, $b
.
($a, $b) = ("p", "q");
print((write F) ? "ok\n" : "not ok\n");
close F;
open(F, "/tmp/vesk-format-test.$$"); print <F>; close F; unlink "/tmp/vesk-format-test.$$";
# expect: ok
# expect: p   q

#### write failures
open(IN, "/dev/null");  # stderr: Identifier "main::NOFORMAT" used only once: possible typo at formats.t line 122.
format IN =
x
.
eval { write NOFORMAT }; print $@;
print((write IN) ? "wrote\n" : "refused\n");
# switches: -w
# expect: Undefined format "main::NOFORMAT" called at formats.t line 122.
# expect: refused
# stderr: Filehandle only opened for input at formats.t line 123.

#### a format dying leaves the default handle and the accumulator sound
format STDOUT =
@<<
&boom
.
sub boom { die "inside\n" }
eval { write }; print "caught $@";
formline("@<<\n", "ok"); print $^A;
# expect: caught inside
# expect: ok

#### a record taller than the room left is split across pages
format STDOUT_TOP =
top @<
$%
.
format STDOUT =
@*
$text
.
$= = 4; $^L = "FF\n";
$text = "l1\nl2\nl3\nl4\nl5";
write;
print "left $-\n";
# expect: top 1
# expect: l1
# expect: l2
# expect: l3
# expect: FF
# expect: top 2
# expect: l4
# expect: l5
# expect: left 1

#### a ~~ line that never runs out is stopped
sub same { "abc" }
eval { formline("~~^<<\n", same()) };
print $@;
# expect: Runaway format at formats.t line 165.

#### pictures with no text or with fields packed together
$^A = "";
formline("", "unused");
formline("@@@@@^|^|^|\n", 1, 2, 3, 4, 5, "a", "b", "c");
print "[$^A]\n";
# expect: [12345a b c
# expect: ]

#### a ~~ line is stopped after other lines of its picture or text already in $^A
for $case (sub { formline("x\n~~@<\n", "y") }, sub { formline("\0~~@<\n", "y") },
           sub { $^A = ""; formline("x\n"); formline("~~@*\n", "a\nb") }) {
    $^A = "";
    eval { &$case };
    print $@ =~ /^Runaway format/ ? "stopped\n" : "not stopped: $@\n";
}
# expect: stopped
# expect: stopped
# expect: stopped
# a ~~ line that consumes its value ends normally (150 lines of "  ab")
$^A = "";
$words = "ab " x 150;
formline("~~^<<\n", $words);
print length($^A), "\n";  # expect: 750

#### a page length at the integer edge
format STDOUT_TOP =
top
.
format STDOUT =
@*
$text
.
$= = -1e308;
$text = "l1\nl2";
write;
print "written\n";
# expect: top
# expect: l1
# expect: l2
# expect: written
