use strict;
use warnings;

my @phrases = (
    "A man, a plan, a canal: Panama",
    "racecar",
    "hello",
    "Was it a car or a cat I saw?",
    "No lemon, no melon",
    "vesk",
    "",
);
foreach my $p (@phrases) {
    (my $clean = lc $p) =~ s/[^a-z0-9]//g;
    my $is = $clean eq reverse($clean) ? "yes" : "no";
    printf "%-32s %s\n", "'$p'", $is;
}
# longest palindromic substring
my $s = "forgeeksskeegfor";
my $best = "";
for my $i (0 .. length($s) - 1) {
    for my $j ($i .. length($s) - 1) {
        my $sub = substr($s, $i, $j - $i + 1);
        $best = $sub if length($sub) > length($best) && $sub eq reverse $sub;
    }
}
print "longest: $best\n";
