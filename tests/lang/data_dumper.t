# Data::Dumper: the text of nested, shared, cyclic and blessed values.
#### nested structures at the default indent, numbers and strings
use Data::Dumper;
$Data::Dumper::Sortkeys = 1;
print Dumper({ a => 1, b => [1, 'two', 3.5, undef, -12, "007"], c => { d => \"str" },
               'e f' => sub { 1 }, "it's" => '' });
# expect: $VAR1 = {
# expect:           'a' => 1,
# expect:           'b' => [
# expect:                    1,
# expect:                    'two',
# expect:                    '3.5',
# expect:                    undef,
# expect:                    -12,
# expect:                    '007'
# expect:                  ],
# expect:           'c' => {
# expect:                    'd' => \'str'
# expect:                  },
# expect:           'e f' => sub { "DUMMY" },
# expect:           'it\'s' => ''
# expect:         };
print Dumper(5, "a\\b", [], {}, \\1, 1234567890);
# expect: $VAR1 = 5;
# expect: $VAR2 = 'a\\b';
# expect: $VAR3 = [];
# expect: $VAR4 = {};
# expect: $VAR5 = \\1;
# expect: $VAR6 = '1234567890';

#### shared and cyclic structures name the place they were first met
use Data::Dumper;
$Data::Dumper::Sortkeys = 1;
$c = { name => 'loop' };
$c->{self} = $c;
$c->{list} = [$c, [1]];
push @{$c->{list}}, $c->{list}[1];
print Dumper($c, $c->{list});
# expect: $VAR1 = {
# expect:           'list' => [
# expect:                       $VAR1,
# expect:                       [
# expect:                         1
# expect:                       ],
# expect:                       $VAR1->{'list'}[1]
# expect:                     ],
# expect:           'name' => 'loop',
# expect:           'self' => $VAR1
# expect:         };
# expect: $VAR2 = $VAR1->{'list'};
$r = \$r;
print Dumper($r);                                        # expect: $VAR1 = \$VAR1;

#### blessed values, globs and the other indents
use Data::Dumper;
$o = bless { v => [1] }, 'My::Class';
print Dumper($o, \*STDOUT, *STDERR);
# expect: $VAR1 = bless( {
# expect:                  'v' => [
# expect:                           1
# expect:                         ]
# expect:                }, 'My::Class' );
# expect: $VAR2 = \*::STDOUT;
# expect: $VAR3 = *::STDERR;
$Data::Dumper::Indent = 1;
print Dumper($o);
# expect: $VAR1 = bless( {
# expect:   'v' => [
# expect:     1
# expect:   ]
# expect: }, 'My::Class' );
$Data::Dumper::Indent = 0;
print Dumper([1, { a => 2 }], 3), "|\n";                 # expect: $VAR1 = [1,{'a' => 2}];$VAR2 = 3;|
$Data::Dumper::Indent = 3;
print Dumper([5, 6]);
# expect: $VAR1 = [
# expect:           #0
# expect:           5,
# expect:           #1
# expect:           6
# expect:         ];

#### Terse, Useqq, Pad, Quotekeys, a Sortkeys sub and Maxdepth
use Data::Dumper;
$Data::Dumper::Terse = 1;
print Dumper([1, [2]]);
# expect: [
# expect:   1,
# expect:   [
# expect:     2
# expect:   ]
# expect: ]
$Data::Dumper::Terse = 0;
$Data::Dumper::Useqq = 1;
print Dumper("a\nb\$c\001\0012\t\"");                    # expect: $VAR1 = "a\nb\$c\1\0012\t\"";
$Data::Dumper::Useqq = 0;
$Data::Dumper::Pad = "# ";
print Dumper([1]);
# expect: # $VAR1 = [
# expect: #           1
# expect: #         ];
$Data::Dumper::Pad = "";
$Data::Dumper::Quotekeys = 0;
$Data::Dumper::Sortkeys = sub { [reverse sort keys %{$_[0]}] };
print Dumper({ b => 1, a => 2, 'x y' => 3, 10 => 4 });
# expect: $VAR1 = {
# expect:           'x y' => 3,
# expect:           b => 1,
# expect:           a => 2,
# expect:           10 => 4
# expect:         };
$Data::Dumper::Maxdepth = 1;
print Dumper([[1]]) =~ /^\$VAR1 = \[\n {10}'ARRAY\(0x[0-9a-f]+\)'\n {8}\];\n$/ ? "cut\n" : "not cut\n";  # expect: cut

#### the object interface: names, settings as methods, arrays and hashes by name
use Data::Dumper;
$d = Data::Dumper->new([[1, 2], { k => 1 }, 7], [qw(*arr *h $n)]);
print $d->Indent(1)->Dump;
# expect: @arr = (
# expect:   1,
# expect:   2
# expect: );
# expect: %h = (
# expect:   'k' => 1
# expect: );
# expect: $n = 7;
print $d->Indent, "\n";                                  # expect: 1
$x = [1];
print Data::Dumper->Dump([[$x, $x]], ['pair']);
# expect: $pair = [
# expect:           [
# expect:             1
# expect:           ],
# expect:           $pair->[0]
# expect:         ];
eval { Data::Dumper->new("x") }; print $@;               # expect: Usage:  PACKAGE->new(ARRAYREF, [ARRAYREF])

#### the text evaluates back to an equal structure
use Data::Dumper;
$Data::Dumper::Sortkeys = 1;
$in = { list => [1, "two\n", [3]], name => "it's \\ here", empty => {} };
$text = Dumper($in);
$VAR1 = undef;
eval $text;
print Dumper($VAR1) eq $text ? "same\n" : "differs\n";    # expect: same

#### an object with overloaded text is shown by what it holds
package Shown;
use overload '""' => sub { "text" };
package main;
use Data::Dumper;
$s = bless { a => 1 }, 'Shown';
print Dumper([$s, $s]);
# expect: $VAR1 = [
# expect:           bless( {
# expect:                    'a' => 1
# expect:                  }, 'Shown' ),
# expect:           $VAR1->[0]
# expect:         ];

#### Deepcopy writes a repeated value in full; a cycle stays a path
use Data::Dumper;
$Data::Dumper::Indent = 0;
$Data::Dumper::Sortkeys = 1;
$r = [1];
$c = { l => [$r, $r] };
$c->{me} = $c;
print Dumper([$r, $r]), "\n";                   # expect: $VAR1 = [[1],$VAR1->[0]];
$Data::Dumper::Deepcopy = 1;
print Dumper([$r, $r]), "\n";                   # expect: $VAR1 = [[1],[1]];
print Dumper($c), "\n";                         # expect: $VAR1 = {'l' => [[1],[1]],'me' => $VAR1};
print Data::Dumper->new([[$r, $r]])->Deepcopy(0)->Dump, "\n";   # expect: $VAR1 = [[1],$VAR1->[0]];
