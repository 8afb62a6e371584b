use strict;
use warnings;

sub encode {
    my $s = shift;
    $s =~ s/((.)\2*)/length($1) . $2/ge;
    return $s;
}
sub decode {
    my $s = shift;
    $s =~ s/(\d+)(.)/$2 x $1/ge;
    return $s;
}
for my $t ("WWWWWWWWWWWWBWWWWWWWWWWWWBBBWWWWWWWWWWWWWWWWWWWWWWWWBWWWWWWWWWWWWWW", "abc", "aabbbcccc", "") {
    my $e = encode($t);
    my $d = decode($e);
    print "'$e' ", ($d eq $t ? "ok" : "BAD"), "\n";
}
