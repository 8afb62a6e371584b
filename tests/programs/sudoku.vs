use strict;
use warnings;

my $puzzle = '530070000600195000098000060800060003400803001700020006060000280000419005000080079';
my @cell = split //, $puzzle;
my $tries = 0;
sub ok {
    my ($i, $d) = @_;
    my ($r, $c) = (int($i / 9), $i % 9);
    for my $k (0 .. 8) {
        return 0 if $cell[$r * 9 + $k] == $d || $cell[$k * 9 + $c] == $d;
    }
    my ($br, $bc) = (int($r / 3) * 3, int($c / 3) * 3);
    for my $rr ($br .. $br + 2) {
        for my $cc ($bc .. $bc + 2) {
            return 0 if $cell[$rr * 9 + $cc] == $d;
        }
    }
    return 1;
}
sub solve {
    my $i = 0;
    $i++ while $i < 81 && $cell[$i];
    return 1 if $i == 81;
    for my $d (1 .. 9) {
        next unless ok($i, $d);
        $tries++;
        $cell[$i] = $d;
        return 1 if solve();
    }
    $cell[$i] = 0;
    return 0;
}
if (solve()) {
    for my $r (0 .. 8) {
        print join(' ', map { join '', @cell[$r * 9 + $_ * 3 .. $r * 9 + $_ * 3 + 2] } 0 .. 2), "\n";
        print "\n" if $r % 3 == 2 && $r < 8;
    }
} else {
    print "no solution\n";
}
my $valid = 1;
for my $r (0 .. 8) {
    my %row = map { $_ => 1 } @cell[$r * 9 .. $r * 9 + 8];
    $valid &&= keys %row == 9;
}
print "valid rows: ", ($valid ? "yes" : "no"), ", placements tried: ", ($tries > 0 ? "some" : "none"), "\n";
