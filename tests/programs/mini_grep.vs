# argv: -i -n -c fox
use strict;
use warnings;
use Getopt::Long;

# A small grep over files it writes itself: options, then the pattern.
Getopt::Long::Configure('bundling') if 0;
my ($ignore_case, $numbers, $count, $invert) = (0, 0, 0, 0);
GetOptions('i' => \$ignore_case, 'n' => \$numbers, 'c' => \$count, 'v' => \$invert)
    or die "usage: $0 [-i] [-n] [-c] [-v] pattern\n";
my $pattern = shift @ARGV // die "no pattern\n";
$pattern = "(?i)$pattern" if $ignore_case;

my %files = (
    'a.txt' => "The quick brown Fox\njumps over\nthe lazy dog\n",
    'b.txt' => "no match here\nfoxes and FOXES\n",
    'c.txt' => "",
);
for my $f (sort keys %files) {
    open my $fh, '>', $f or die "$f: $!";
    print $fh $files{$f};
    close $fh;
}
@ARGV = sort keys %files;
my %hits;
while (my $line = <>) {
    my $match = $line =~ /$pattern/;
    $match = !$match if $invert;
    if ($match) {
        $hits{$ARGV}++;
        print "$ARGV:", ($numbers ? "$.:" : ''), $line unless $count;
    }
} continue {
    close ARGV if eof;
}
if ($count) {
    printf "%s:%d\n", $_, $hits{$_} || 0 for sort keys %files;
}
unlink keys %files;
