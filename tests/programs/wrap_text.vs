use strict;
use warnings;
use Text::Wrap qw(wrap $columns);

my $text = <<'END';
It was the best of times, it was the worst of times, it was the age of
wisdom, it was the age of foolishness, it was the epoch of belief, it was
the epoch of incredulity.
END
$text =~ s/\s+/ /g;
$text =~ s/ $//;

$columns = 30;
print wrap("", "", $text), "\n";
print "-" x 30, "\n";
$columns = 40;
print wrap("  * ", "    ", $text), "\n";
print "-" x 30, "\n";

# a greedy wrapper by hand, right-justified
my $width = 25;
my @lines;
my $cur = '';
for my $w (split ' ', $text) {
    if (length($cur) + length($w) + ($cur ne '' ? 1 : 0) > $width) {
        push @lines, $cur;
        $cur = $w;
    } else {
        $cur = $cur eq '' ? $w : "$cur $w";
    }
}
push @lines, $cur if length $cur;
printf "|%${width}s|\n", $_ for @lines;
