use strict;
use warnings;

my $N = 6;
my @solutions;
my @cols;

sub safe {
    my ($row, $col) = @_;
    for my $r (0 .. $row - 1) {
        my $c = $cols[$r];
        return 0 if $c == $col || abs($c - $col) == $row - $r;
    }
    return 1;
}

sub place {
    my $row = shift;
    if ($row == $N) {
        push @solutions, [@cols];
        return;
    }
    foreach my $col (0 .. $N - 1) {
        next unless safe($row, $col);
        $cols[$row] = $col;
        place($row + 1);
    }
}
place(0);
print "Solutions for $N queens: ", scalar(@solutions), "\n";
for my $sol (@solutions) {
    print join(',', @$sol), "\n";
}
my $first = $solutions[0];
for my $r (0 .. $N - 1) {
    print join(' ', map { $_ == $first->[$r] ? 'Q' : '.' } 0 .. $N - 1), "\n";
}
