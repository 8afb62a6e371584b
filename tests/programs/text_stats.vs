use strict;
use warnings;

my $text = do { local $/; <DATA> };
my @paragraphs = split /\n{2,}/, $text;
my @sentences = $text =~ /([^.!?]+[.!?])/g;
my @words = $text =~ /\b([A-Za-z']+)\b/g;
my $chars = () = $text =~ /\S/g;
printf "%d paragraphs, %d sentences, %d words, %d non-space characters\n",
    scalar @paragraphs, scalar @sentences, scalar @words, $chars;
my %freq;
$freq{lc $_}++ for @words;
my @top = (sort { $freq{$b} <=> $freq{$a} || $a cmp $b } keys %freq)[0 .. 2];
print "top words: ", join(', ', map { "$_ ($freq{$_})" } @top), "\n";
my ($longest) = sort { length $b <=> length $a || $a cmp $b } @words;
print "longest word: $longest\n";
printf "average word length: %.2f\n", eval { my $t = 0; $t += length for @words; $t / @words };
for my $i (0 .. $#paragraphs) {
    my $p = $paragraphs[$i];
    $p =~ s/\s+/ /g;
    $p =~ s/^ | $//g;
    my $n = () = $p =~ /\w+/g;
    printf "para %d: %2d words, starts '%s'\n", $i + 1, $n, substr($p, 0, 15);
}
(my $squeezed = $text) =~ tr/ \n/ /s;
print "lines: ", ($text =~ tr/\n//), "\n";
my $multi = "first line\nsecond line\nthird";
my @starts = $multi =~ /^(\w+)/mg;
print "line starts: @starts\n";
print "dot matches newline: ", ($multi =~ /line.second/s ? "yes" : "no"), ", without s: ", ($multi =~ /line.second/ ? "yes" : "no"), "\n";
__DATA__
It was a bright cold day in April, and the clocks were striking thirteen.
Winston Smith slipped quickly through the glass doors.

The hallway smelt of boiled cabbage and old rag mats! At one end of it a
coloured poster, too large for indoor display, had been tacked to the wall.


Was it worth it? Nobody could say.
