use strict;
use warnings;
use Data::Dumper;
$Data::Dumper::Sortkeys = 1;

my $data = {
    name    => 'config',
    list    => [1, 'two', 3.5],
    nested  => { a => [], b => {} },
    undef   => undef,
};
print Dumper($data);
$Data::Dumper::Indent = 1;
print Dumper([1, [2, 3]], "str");
$Data::Dumper::Terse = 1;
$Data::Dumper::Indent = 0;
print Dumper({ x => 1, y => [ 'a' ] }), "\n";
my $obj = bless { id => 7 }, 'Thing';
print Dumper($obj), "\n";
my $cyc = { name => 'loop' };
$cyc->{self} = $cyc;
$Data::Dumper::Terse = 0;
$Data::Dumper::Indent = 2;
print Dumper($cyc);
print Dumper("it's", -12, "007", 1e3);
