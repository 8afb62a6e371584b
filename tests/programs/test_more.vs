use strict;
use warnings;
use Test::More tests => 9;

sub add { return $_[0] + $_[1] }
ok(add(1, 1) == 2, 'one plus one');
is(add(2, 3), 5, 'two plus three');
isnt(add(2, 2), 5, 'not five');
like("hello world", '/wor/', 'pattern string');
unlike("hello", '/z/', 'no z');
cmp_ok(add(10, 5), '>', 12, 'compare');
is_deeply([1, { a => [2, 3] }], [1, { a => [2, 3] }], 'deep');
can_ok('main', 'add');
isa_ok(bless({}, 'Foo'), 'Foo');
