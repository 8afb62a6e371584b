use strict;
use warnings;

# A hash that remembers the order keys were first stored in, and a scalar
# that counts how often it is read.
package OrderedHash;
sub TIEHASH  { my $c = shift; bless { keys => [], data => {} }, $c }
sub STORE    { my ($s, $k, $v) = @_; push @{ $s->{keys} }, $k unless exists $s->{data}{$k}; $s->{data}{$k} = $v }
sub FETCH    { $_[0]{data}{ $_[1] } }
sub EXISTS   { exists $_[0]{data}{ $_[1] } }
sub DELETE   { my ($s, $k) = @_; @{ $s->{keys} } = grep { $_ ne $k } @{ $s->{keys} }; delete $s->{data}{$k} }
sub CLEAR    { my $s = shift; $s->{keys} = []; $s->{data} = {} }
sub FIRSTKEY { $_[0]{pos} = 0; $_[0]{keys}[0] }
sub NEXTKEY  { my $s = shift; $s->{keys}[ ++$s->{pos} ] }

package ReadCounter;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v, reads => 0 }, $c }
sub FETCH     { my $s = shift; $s->{reads}++; $s->{v} }
sub STORE     { $_[0]{v} = $_[1] }

package main;
use Scalar::Util qw(blessed reftype looks_like_number);

tie my %h, 'OrderedHash';
$h{$_} = length $_ for qw(zebra apple mango kiwi);
$h{apple} = 'changed';
delete $h{mango};
print join(', ', map { "$_=$h{$_}" } keys %h), "\n";
print "exists kiwi: ", (exists $h{kiwi} ? 1 : 0), ", exists mango: ", (exists $h{mango} ? 1 : 0), "\n";
my $obj = tied %h;
print "tied object: ", blessed($obj), " ", reftype($obj), "\n";
%h = ();
print "after clear: ", scalar(keys %h), "\n";
untie %h;

tie my $counted, 'ReadCounter', 10;
my $sum = 0;
$sum += $counted for 1 .. 5;
$counted = 3;
$sum += $counted;
print "sum $sum, reads ", (tied $counted)->{reads}, "\n";

for my $v (42, '4.2e1', 'forty-two', '', ' 7 ', [1]) {
    printf "%-10s %s\n", ref $v ? 'ref' : "'$v'", looks_like_number($v) ? 'number' : 'not a number';
}
