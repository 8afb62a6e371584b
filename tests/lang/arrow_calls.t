# Calls through code references with the arrow.

#### the arrow call is &$code(ARGS): own @_, caller's context
$show = sub { "(@_)" . (wantarray ? "list" : "scalar") };
print $show->(1, 2), "\n";                      # expect: (1 2)list
$s = $show->();
print "$s\n";                                   # expect: ()scalar
@_ = ("outer");
$args = sub { scalar(@_) };
print $args->(), " ", &$args, "\n";             # expect: 0 1
sub proto($) { "p@_" }
$p = \&proto;
print $p->(1, 2), "\n";                         # expect: p1 2

#### every chained form
$f = sub { "f@_" };
%h = (cb => $f);
@a = ($f);
$obj = { handler => $f, list => [$f] };
print $h{cb}->(1), " ", $a[0]->(2), " ", $obj->{handler}->(3), "\n";   # expect: f1 f2 f3
%dispatch = (add => sub { $_[0] + $_[1] }, neg => sub { -$_[0] });
($name, @args) = ("add", 2, 3);
print $dispatch{$name}(@args), " ", $dispatch{neg}(4), "\n";          # expect: 5 -4
print $a[0](5), " ", $obj->{list}[0](6), " ", $obj->{list}->[0]->(7), "\n";  # expect: f5 f6 f7
$adder = sub { my $n = shift; sub { $n + shift } };
print $adder->(1)->(2), " ", $adder->(10)(20), "\n";                  # expect: 3 30
$table = [[sub { "deep" }]];
print $table->[0][0](), "\n";                   # expect: deep

#### in a string the call is text
$h{cb} = "X";
print "$h{cb}->(1) $h{cb}(2)\n";                # expect: X->(1) X(2)

#### a reference to something else is not code
$r = [1];
eval { $r->(1) };
print $@;                                       # expect: Not a CODE reference at arrow_calls.t line 36.
eval { $h{missing}->() };
print $@;                                       # expect: Can't use an undefined value as a subroutine reference at arrow_calls.t line 38.
