# exit: 2
use strict;
use warnings;
use Test::More;

# A test script with failures: the protocol lines go to standard output,
# the diagnostics to standard error, and the exit status counts failures.
ok(1, 'passes');
is(1 + 1, 3, 'arithmetic is wrong on purpose');
is_deeply({ a => [1, 2] }, { a => [1, 3] }, 'deep difference');
SKIP: {
    skip "no network here", 2 unless 0;
    ok(0, 'never run');
    ok(0, 'never run either');
}
TODO: {
    local $TODO = "not written yet";
    ok(0, 'future feature');
}
like("abc", '/b/', 'like passes');
subtest_like();
sub subtest_like { cmp_ok(5, '<', 10, 'five is less than ten') }
done_testing();
