use strict;
use warnings;

sub permute {
    my ($done, $rest, $out) = @_;
    unless (@$rest) {
        push @$out, join '', @$done;
        return;
    }
    for my $i (0 .. $#$rest) {
        my @r = @$rest;
        my ($x) = splice @r, $i, 1;
        permute([@$done, $x], \@r, $out);
    }
}
my @all;
permute([], [qw(a b c d)], \@all);
print scalar(@all), " permutations\n";
print join(' ', @all[0 .. 7]), "\n";
print "last: $all[-1]\n";
my %seen;
my @uniq = grep { !$seen{$_}++ } map { join '', sort split //, $_ } @all;
print "distinct sorted: @uniq\n";
