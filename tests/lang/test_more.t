# Test::More and Test::Simple: protocol lines, diagnostics, exit status.
#### passing tests under a plan
use Test::More tests => 6;
ok(1, 'ok with a name');
is("a", "a", 'is');
isnt(1, 2);
like("foobar", '/BAR/i', 'like');
unlike("foobar", 'baz', 'unlike with a plain pattern');
cmp_ok(1, '<', 2, 'cmp_ok');
# expect: 1..6
# expect: ok 1 - ok with a name
# expect: ok 2 - is
# expect: ok 3
# expect: ok 4 - like
# expect: ok 5 - unlike with a plain pattern
# expect: ok 6 - cmp_ok

#### failures say where and why; the exit status counts them
use Test::More tests => 8;
ok(0, 'a # in the name');
is(undef, "x", 'is undef');
isnt("same", "same");
like("foobar", '/baz/', 'like');
unlike("foobar", '/^foo/');
cmp_ok(3, '<', 2, 'cmp_ok');
cmp_ok(3, '==', 2);
fail('failed on purpose');
# expect: 1..8
# expect: not ok 1 - a \# in the name
# expect: not ok 2 - is undef
# expect: not ok 3
# expect: not ok 4 - like
# expect: not ok 5
# expect: not ok 6 - cmp_ok
# expect: not ok 7
# expect: not ok 8 - failed on purpose
# stderr: #   Failed test 'a \# in the name'
# stderr: #   at test_more.t line 20.
# stderr: #   Failed test 'is undef'
# stderr: #   at test_more.t line 21.
# stderr: #          got: undef
# stderr: #     expected: 'x'
# stderr: #   Failed test at test_more.t line 22.
# stderr: #          got: 'same'
# stderr: #     expected: anything else
# stderr: #   Failed test 'like'
# stderr: #   at test_more.t line 23.
# stderr: #                   'foobar'
# stderr: #     doesn't match '/baz/'
# stderr: #   Failed test at test_more.t line 24.
# stderr: #                   'foobar'
# stderr: #           matches '/^foo/'
# stderr: #   Failed test 'cmp_ok'
# stderr: #   at test_more.t line 25.
# stderr: #     '3'
# stderr: #         <
# stderr: #     '2'
# stderr: #   Failed test at test_more.t line 26.
# stderr: #          got: '3'
# stderr: #     expected: '2'
# stderr: #   Failed test 'failed on purpose'
# stderr: #   at test_more.t line 27.
# stderr: # Looks like you failed 8 tests of 8.
# exit: 8

#### is_deeply names the first difference
use Test::More tests => 5;
is_deeply([1, { a => [2, 3] }], [1, { a => [2, 3] }], 'alike');
is_deeply([1, { a => [2, 3] }], [1, { a => [2, 4] }], 'deep');
is_deeply({ a => 1, b => 2 }, { a => 1 });
is_deeply(\"x", \"y");
$p = [1]; push @$p, $p; $q = [1]; push @$q, $q;
is_deeply($p, $q, 'cycles end');
# expect: 1..5
# expect: ok 1 - alike
# expect: not ok 2 - deep
# expect: not ok 3
# expect: not ok 4
# expect: ok 5 - cycles end
# stderr: #   Failed test 'deep'
# stderr: #   at test_more.t line 69.
# stderr: #     Structures begin differing at:
# stderr: #          $got->[1]{a}[1] = '3'
# stderr: #     $expected->[1]{a}[1] = '4'
# stderr: #   Failed test at test_more.t line 70.
# stderr: #     Structures begin differing at:
# stderr: #          $got->{b} = '2'
# stderr: #     $expected->{b} = Does not exist
# stderr: #   Failed test at test_more.t line 71.
# stderr: #     Structures begin differing at:
# stderr: #          ${$got} = 'x'
# stderr: #     ${$expected} = 'y'
# stderr: # Looks like you failed 3 tests of 5.
# exit: 3

#### skip and TODO blocks, diag and note
use Test::More tests => 5;
SKIP: {
    skip "no network", 2;
    ok(0, 'never run');
}
TODO: {
    local $TODO = "not done";
    ok(0, 'unfinished');
    diag("inside todo");
}
ok(1, 'after') or diag("not shown");
diag("a note\nover two lines");
note("to standard output");
pass();
# expect: 1..5
# expect: ok 1 # skip no network
# expect: ok 2 # skip no network
# expect: not ok 3 - unfinished # TODO not done
# expect: #   Failed (TODO) test 'unfinished'
# expect: #   at test_more.t line 104.
# expect: # inside todo
# expect: ok 4 - after
# expect: # to standard output
# expect: ok 5
# stderr: # a note
# stderr: # over two lines

#### done_testing, no_plan and plans not kept
use Test::More;
ok(1);
ok(1, 'two');
done_testing();
# expect: ok 1
# expect: ok 2 - two
# expect: 1..2

#### a plan of more tests than ran fails with 255
use Test::More tests => 3;
ok(1);
# expect: 1..3
# expect: ok 1
# stderr: # Looks like you planned 3 tests but ran 1.
# exit: 255

#### no plan at all, and no_plan
use Test::More 'no_plan';
ok(1);
# expect: ok 1
# expect: 1..1

#### tests without a plan or done_testing
use Test::More;
ok(1);
# expect: ok 1
# stderr: # Tests were run but no plan was declared and done_testing() was not seen.
# exit: 254

#### skip_all and BAIL_OUT
use Test::More;
plan skip_all => "not on this system";
ok(0);
# expect: 1..0 # SKIP not on this system

#### BAIL_OUT stops the run
use Test::More tests => 2;
ok(1);
BAIL_OUT("cannot go on");
ok(1);
# expect: 1..2
# expect: ok 1
# expect: Bail out!  cannot go on
# exit: 255

#### can_ok, isa_ok, require_ok and use_ok
package Base; sub hello { 1 }
package Thing; @ISA = ('Base'); sub new { bless {}, shift }
package main;
use Test::More tests => 8;
$t = Thing->new;
can_ok($t, 'hello', 'new');
can_ok('Thing', 'missing');
isa_ok($t, 'Base');
isa_ok($t, 'Other', 'the thing');
isa_ok(undef, 'Base');
require_ok('Text::Abbrev');
use_ok('Text::Tabs', 'expand');
open(SAVED, ">&STDERR"); open(STDERR, ">/dev/null");
$missing = require_ok('No::Such::Module');
open(STDERR, ">&SAVED");
print "missing: $missing\n";
# expect: 1..8
# expect: ok 1 - Thing->can(...)
# expect: not ok 2 - Thing->can('missing')
# expect: ok 3 - The object isa Base
# expect: not ok 4 - the thing isa Other
# expect: not ok 5 - The object isa Base
# expect: ok 6 - require Text::Abbrev;
# expect: ok 7 - use Text::Tabs;
# expect: not ok 8 - require No::Such::Module;
# expect: missing: 0
# stderr: #   Failed test 'Thing->can('missing')'
# stderr: #   at test_more.t line 177.
# stderr: #     Thing->can('missing') failed
# stderr: #   Failed test 'the thing isa Other'
# stderr: #   at test_more.t line 179.
# stderr: #     the thing isn't a 'Other' it's a 'Thing'
# stderr: #   Failed test 'The object isa Base'
# stderr: #   at test_more.t line 180.
# stderr: #     The object isn't defined
# stderr: # Looks like you failed 4 tests of 8.
# exit: 4

#### a helper raising the level reports its caller's line; Test::Simple
use Test::Simple tests => 2;
sub check { local $Test::Builder::Level = $Test::Builder::Level + 1; ok($_[0], 'helper') }
check(1);
check(0);
# expect: 1..2
# expect: ok 1 - helper
# expect: not ok 2 - helper
# stderr: #   Failed test 'helper'
# stderr: #   at test_more.t line 213.
# stderr: # Looks like you failed 1 test of 2.
# exit: 1

#### can_ok needs methods to look for
use Test::More tests => 1;
can_ok('main');
# expect: 1..1
# expect: not ok 1 - main->can(...)
# stderr: #   Failed test 'main->can(...)'
# stderr: #   at test_more.t line 224.
# stderr: #     can_ok() called with no methods
# stderr: # Looks like you failed 1 test of 1.
# exit: 1

#### the protocol lines ignore the program's output separators
use Test::More tests => 2;
$\ = "!\n"; $, = "-";
ok(1, 'first');
note("noted");
print "own", "line";
ok(1);
# expect: 1..2
# expect: ok 1 - first
# expect: # noted
# expect: own-line!
# expect: ok 2

#### is_deeply looks inside objects past their overloaded text
package Same;
use overload '""' => sub { "same" }, 'eq' => sub { 1 };
sub new { bless { v => $_[1] }, $_[0] }
package main;
use Test::More tests => 2;
is_deeply([Same->new(1)], [Same->new(1)], 'alike');
is_deeply([Same->new(1)], [Same->new(2)], 'differ');
# expect: 1..2
# expect: ok 1 - alike
# expect: not ok 2 - differ
# stderr: #   Failed test 'differ'
# stderr: #   at test_more.t line 253.
# stderr: #     Structures begin differing at:
# stderr: #          $got->[0]{v} = '1'
# stderr: #     $expected->[0]{v} = '2'
# stderr: # Looks like you failed 1 test of 2.
# exit: 1

#### subtest runs a plan of its own, indented, as one test; new_ok makes an object
use Test::More;
ok(1, 'outer');
subtest 'inner' => sub {
    plan tests => 2;
    ok(1, 'a');
    ok(1, 'b');
};
subtest 'nested' => sub {
    ok(1, 'x');
    subtest 'deeper' => sub { ok(1, 'deep') };
};
subtest 'failing' => sub { ok(0, 'bad') };
subtest 'skipped' => sub { plan skip_all => 'not here'; ok(0) };
package Made; sub new { bless {}, shift } package main;
$object = new_ok('Made');
print ref($object), "\n";
done_testing();
# expect: ok 1 - outer
# expect:     # Subtest: inner
# expect:     1..2
# expect:     ok 1 - a
# expect:     ok 2 - b
# expect: ok 2 - inner
# expect:     # Subtest: nested
# expect:     ok 1 - x
# expect:         # Subtest: deeper
# expect:         ok 1 - deep
# expect:         1..1
# expect:     ok 2 - deeper
# expect:     1..2
# expect: ok 3 - nested
# expect:     # Subtest: failing
# expect:     not ok 1 - bad
# expect:     1..1
# expect: not ok 4 - failing
# expect:     # Subtest: skipped
# expect:     1..0 # SKIP not here
# expect: ok 5 - skipped
# expect: ok 6 - The object isa Made
# expect: Made
# expect: 1..6
# stderr:     #   Failed test 'bad'
# stderr:     #   at test_more.t line 277.
# stderr: #   Failed test 'failing'
# stderr: #   at test_more.t line 277.
# stderr: # Looks like you failed 1 test of 6.
# exit: 1
