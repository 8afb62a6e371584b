use strict;
use warnings;
use Time::Local;
use POSIX qw(strftime floor ceil);

my @days = qw(Sunday Monday Tuesday Wednesday Thursday Friday Saturday);
sub is_leap { my $y = shift; ($y % 4 == 0 && $y % 100 != 0) || $y % 400 == 0 }
print join(' ', map { "$_:" . (is_leap($_) ? 'leap' : 'no') } 1900, 2000, 2023, 2024), "\n";

for my $date ('1970-01-01', '2000-02-29', '2024-12-25', '1999-12-31') {
    my ($y, $m, $d) = split /-/, $date;
    my $t = timegm(0, 0, 12, $d, $m - 1, $y);
    my @g = gmtime($t);
    printf "%s is a %s, day %d of the year, epoch %d\n", $date, $days[$g[6]], $g[7] + 1, $t;
}
my $t = timegm(30, 45, 13, 14, 6, 2021);
print strftime("%Y-%m-%d %H:%M:%S %a %b %j", gmtime $t), "\n";
my $diff = timegm(0, 0, 0, 1, 0, 2025) - timegm(0, 0, 0, 1, 0, 2024);
print "days in 2024: ", $diff / 86400, "\n";
print "floor/ceil: ", floor(-2.5), " ", ceil(-2.5), " ", floor(2.5), " ", ceil(2.1), "\n";
my $secs = 200000;
printf "%d seconds = %dd %02dh %02dm %02ds\n", $secs, int($secs / 86400), ($secs / 3600) % 24, ($secs / 60) % 60, $secs % 60;
my $scalar = gmtime(0);
print "$scalar\n";
# Zeller's congruence agrees with gmtime
my $bad = 0;
for my $y (1990 .. 2030) {
    for my $m (1 .. 12) {
        my ($mm, $yy) = $m < 3 ? ($m + 12, $y - 1) : ($m, $y);
        my $h = (13 + int(13 * ($mm + 1) / 5) + $yy % 100 + int(($yy % 100) / 4) + int($yy / 400) + 5 * int($yy / 100)) % 7;
        my $dow = ($h + 6) % 7;
        $bad++ if $dow != (gmtime(timegm(0, 0, 0, 13, $m - 1, $y)))[6];
    }
}
print "zeller mismatches: $bad\n";
