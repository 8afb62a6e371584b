use strict;
use warnings;

my (%status, %hosts, %bytes_by_day, @errors);
my $re = '^(\S+) \S+ \S+ \[(\d{2})/(\w{3})/(\d{4}):(\d{2}:\d{2}:\d{2}) [^\]]+\] "(\w+) ([^" ]+)[^"]*" (\d{3}) (\d+|-)';
while (my $line = <DATA>) {
    chomp $line;
    unless ($line =~ /$re/o) {
        push @errors, $.;
        next;
    }
    my ($host, $day, $mon, $year, $time, $method, $path, $code, $bytes) =
        ($1, $2, $3, $4, $5, $6, $7, $8, $9);
    $status{$code}++;
    $hosts{$host}++;
    $bytes = 0 if $bytes eq '-';
    $bytes_by_day{"$year-$mon-$day"} += $bytes;
}
print "Status codes:\n";
printf "  %s: %d\n", $_, $status{$_} for sort keys %status;
my ($top) = sort { $hosts{$b} <=> $hosts{$a} || $a cmp $b } keys %hosts;
print "Top host: $top ($hosts{$top} requests)\n";
print "Bytes per day:\n";
print map { "  $_ => $bytes_by_day{$_}\n" } sort keys %bytes_by_day;
print "Unparsed lines: @errors\n";

my @dates = ("2024-02-29", "1999-12-31", "not a date", "2023-13-01");
for my $d (@dates) {
    if (my ($y, $m, $dd) = $d =~ /^(\d{4})-(\d\d)-(\d\d)$/) {
        my $ok = $m >= 1 && $m <= 12 ? "valid" : "bad month";
        print "$d: year=$y month=$m day=$dd $ok\n";
    } else {
        print "$d: no match\n";
    }
}
my $text = "name=Alice; age=30;city = Paris ; empty=";
my %kv = $text =~ /(\w+)\s*=\s*([^;]*?)\s*(?:;|$)/g;
print join(", ", map { "$_=[$kv{$_}]" } sort keys %kv), "\n";
(my $snake = "parseHTTPResponseCode") =~ s/([a-z])([A-Z])/$1_\l$2/g;
print lc($snake), "\n";
my $camel = join '', map { ucfirst } split /_/, "make_it_camel_case";
print "$camel\n";
__DATA__
10.0.0.1 - - [10/Oct/2023:13:55:36 +0000] "GET /index.html HTTP/1.1" 200 2326
10.0.0.2 - - [10/Oct/2023:13:56:01 +0000] "POST /login HTTP/1.1" 302 -
garbage line here
10.0.0.1 - - [11/Oct/2023:09:00:00 +0000] "GET /missing HTTP/1.1" 404 512
10.0.0.3 - - [11/Oct/2023:09:01:10 +0000] "GET /index.html HTTP/1.0" 200 2326
10.0.0.1 - - [11/Oct/2023:09:02:00 +0000] "GET /img/logo.png HTTP/1.1" 200 10240
