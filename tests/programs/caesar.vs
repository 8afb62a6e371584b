use strict;
use warnings;

sub caesar {
    my ($text, $shift) = @_;
    $shift %= 26;
    my $out = '';
    foreach my $ch (split //, $text) {
        if ($ch =~ /[a-z]/) {
            $out .= chr((ord($ch) - ord('a') + $shift) % 26 + ord('a'));
        } elsif ($ch =~ /[A-Z]/) {
            $out .= chr((ord($ch) - 65 + $shift) % 26 + 65);
        } else {
            $out .= $ch;
        }
    }
    return $out;
}
my $plain = "The Quick Brown Fox, 1999!";
my $enc = caesar($plain, 3);
print "$enc\n";
print caesar($enc, -3), "\n";
(my $rot = $plain) =~ tr/A-Za-z/N-ZA-Mn-za-m/;
print "$rot\n";
print caesar($plain, 13) eq $rot ? "rot13 agrees\n" : "rot13 differs\n";
