# Text::Wrap, Text::Tabs, Text::ParseWords and Text::Abbrev.
#### wrap breaks at white space before $columns, with both leads
use Text::Wrap qw(wrap $columns);
$columns = 20;
print wrap("", "  ", "The quick brown fox jumps over the lazy dog and keeps running"), "|\n";
# expect: The quick brown fox
# expect:   jumps over the
# expect:   lazy dog and
# expect:   keeps running|
print wrap("> ", "> ", "abcdefghijklmnopqrstuvwxyz0123456789"), "|\n";
# expect: > abcdefghijklmnopq
# expect: > rstuvwxyz01234567
# expect: > 89|
print wrap("", "", "para one\n\npara two\n"), "|\n";
# expect: para one
# expect:
# expect: para two
# expect: |
print wrap("", "", "joined", "from", "pieces"), "|\n";  # expect: joined from pieces|

#### a word too long for a line: cut, left whole, or refused
use Text::Wrap;
$Text::Wrap::columns = 8;
$Text::Wrap::huge = 'overflow';
print wrap("", "", "a verylongword b"), "|\n";
# expect: a
# expect: verylongword
# expect: b|
$Text::Wrap::huge = 'die';
eval { wrap("", "", "verylongword") };
print $@ =~ /^couldn't wrap 'verylongword'/ ? "refused\n" : "not refused: $@\n";  # expect: refused
$Text::Wrap::huge = 'wrap';
$Text::Wrap::columns = 1;
print wrap("", "", "abc"), "|\n";
# expect: a
# expect: b
# expect: c|

#### fill wraps each paragraph on its own
use Text::Wrap qw(fill $columns);
$columns = 30;
print fill("", "", "one two three\n four   five six seven eight nine ten eleven twelve"), "|\n";
# expect: one two three
# expect:
# expect: four five six seven eight
# expect: nine ten eleven twelve|
print fill("  ", "", "a b\n c d"), "|\n";
# expect:   a b
# expect:   c d|

#### expand and unexpand, line by line, with $tabstop
use Text::Tabs;
print scalar(expand("a\tb\tc", "unused")), "|\n";       # expect: a       b       c|
@e = expand("\tx\n12345678\ty"); print "$e[0]|\n";
# expect:         x
# expect: 12345678        y|
sub tabs { my $t = shift; $t =~ s/\t/<T>/g; $t }
print tabs(unexpand("        x       y z")), "\n";    # expect: <T>x<T>y z
print tabs(unexpand("ab      cd  e\n        ")), "\n";
# expect: ab<T>cd  e
# expect: <T>
$tabstop = 4;
print expand("ab\tc"), "|", tabs(unexpand("a   b")), "\n";  # expect: ab  c|a<T>b

#### shellwords, quotewords and parse_line
use Text::ParseWords;
sub show { print join("|", map { defined $_ ? "<$_>" : "U" } @_), "\n" }
show(shellwords(q{  foo "bar baz" 'it''s' a\ b c\\\\d  }));   # expect: <foo>|<bar baz>|<its>|<a b>|<c\d>
show(quotewords('\s+', 1, q{a "b c" 'd e' f\ g}));            # expect: <a>|<"b c">|<'d e'>|<f\ g>
show(quotewords(',', 0, q{a,"b,c",,d}));                      # expect: <a>|<b,c>|<>|<d>
show(parse_line(',', 'delimiters', q{a,b}));                   # expect: <a>|<,>|<b>
show(parse_line('\s+', 0, q{'x\'y' "p\"q"}));                 # expect: <x\'y>|<p"q>
@w = shellwords(q{unbalanced "quote}); print scalar(@w), "\n";  # expect: 0
@n = nested_quotewords(':', 0, "a:b", "c"); print "@{$n[0]} @{$n[1]}\n";  # expect: a b c

#### abbrev: unambiguous prefixes, whole words always
use Text::Abbrev;
%h = abbrev(qw(list load));
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";  # expect: li=list,lis=list,list=list,lo=load,loa=load,load=load
abbrev(\%g, qw(car cart));
print join(",", map { "$_=$g{$_}" } sort keys %g), "\n";  # expect: car=car,cart=cart
$r = abbrev("x");
print ref($r), " $r->{x}\n";                              # expect: HASH x

#### unexpand with a stop below one character leaves the line as expand makes it
use Text::Tabs;
foreach $tabstop (-8, 0.5, -1e308) { print unexpand("a   b"), "|" } print "\n";  # expect: a   b|a   b|a   b|
$tabstop = 2.5;
print join("|", map { s/\t/<T>/g; $_ } unexpand("ab  c   d")), "\n";  # expect: ab<T>c <T>d
