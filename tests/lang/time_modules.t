# Time::Local and Benchmark.  The expected seconds were computed with
# python3's calendar.timegm and, in the zone given, time.mktime.
#### timegm and timelocal invert gmtime and localtime
use Time::Local;
print timegm(0, 0, 0, 1, 0, 1970), " ", timegm(56, 34, 12, 29, 1, 2000), " ", timegm(59, 59, 23, 31, 11, 1969), "\n";
# expect: 0 951827696 -1
print timegm(0, 0, 0, 1, 0, 100), " ", timegm(0, 0, 0, 1, 0, 2038), "\n";  # expect: 946684800 2145916800
print timegm(0, 0, 0, 1, 0, 99) == timegm(0, 0, 0, 1, 0, 1999) ? "two digits\n" : "wrong century\n";  # expect: two digits
@t = gmtime(timegm(7, 8, 9, 10, 10, 1999)); print "@t[0..5]\n";  # expect: 7 8 9 10 10 99
$ENV{TZ} = "EST5EDT,M3.2.0,M11.1.0";
print timelocal(0, 0, 12, 1, 6, 2020), " ", timelocal(0, 0, 12, 1, 0, 2020), "\n";  # expect: 1593619200 1577898000
print timelocal(0, 30, 1, 1, 10, 2020), "\n";            # expect: 1604208600
# years localtime reads as two digits, and moments outside its 32 bits
print timelocal(0, 0, 12, 1, 6, 1975), " ", timelocal(0, 0, 12, 1, 6, 2040), " ", timelocal(0, 0, 12, 1, 6, 1890), "\n";
# expect: 173462400 2224771200 -2508822000
print scalar(localtime(timelocal(30, 15, 2, 8, 2, 2020))), "\n";  # expect: Sun Mar  8 03:15:30 2020

#### fields out of range are refused at the caller's line
use Time::Local;
foreach $fields ([0, 0, 0, 30, 1, 2001], [0, 0, 0, 29, 1, 2000], [0, 0, 0, 1, 12, 2001],
                 [0, 0, 24, 1, 0, 2001], [0, 60, 0, 1, 0, 2001], [-1, 0, 0, 1, 0, 2001]) {
    eval { timegm(@$fields) };
    print $@ || "fine\n";
}
# expect: Day '30' out of range 1..28 at time_modules.t line 22.
# expect: fine
# expect: Month '12' out of range 0..11 at time_modules.t line 22.
# expect: Hour '24' out of range 0..23 at time_modules.t line 22.
# expect: Minute '60' out of range 0..59 at time_modules.t line 22.
# expect: Second '-1' out of range 0..59 at time_modules.t line 22.
print timegm_nocheck(0, 0, 0, 32, 0, 1970) == 31 * 86400 ? "unchecked\n" : "checked\n";  # expect: unchecked
use Time::Local qw(timegm_nocheck);

#### Benchmark objects, differences and the timing lines
use Benchmark;
$t0 = new Benchmark;
$x = 0; for ($i = 0; $i < 20000; $i++) { $x++ }
$d = timediff(Benchmark->new, $t0);
print ref($d), " ", timestr($d) =~ /^ *\d+ wallclock secs \( *\d+\.\d\d usr \+ *\d+\.\d\d sys = *\d+\.\d\d CPU\)$/ ? "noc" : timestr($d), "\n";  # expect: Benchmark noc
print timestr($d, 'all') =~ /usr +\d+\.\d\d sys \+ +\d+\.\d\d cusr +\d+\.\d\d csys = / ? "all\n" : "not all\n";  # expect: all
print timestr($d, 'none') eq '' ? "none\n" : "some\n";    # expect: none
$t = timeit(1000, q{ $count++ });
print $t->iters, " $count ", $t->cpu_p >= 0 ? "spent" : "negative", "\n";   # expect: 1000 1000 spent
open(SAVE, ">&STDOUT"); open(STDOUT, ">out.txt");
$r = timethis(500, sub { $this++ }, "title");
$all = timethese(200, { one => sub { $one++ }, two => q{ $two++ } });
open(STDOUT, ">&SAVE"); close(SAVE);
open(IN, "out.txt"); @lines = <IN>; close(IN);
print $lines[0] =~ /^title: +\d+ wallclock secs .* CPU\)/ ? "timethis line\n" : $lines[0];  # expect: timethis line
print $lines[1];                                          # expect:             (warning: too few iterations for a reliable count)
print $lines[2];                                          # expect: Benchmark: timing 200 iterations of one, two...
print $lines[3] =~ /^       one: / ? "padded name\n" : $lines[3];   # expect: padded name
print "$this $one $two ", join(",", sort keys %$all), " ", ref($all->{one}), "\n";  # expect: 500 200 200 one,two Benchmark

#### cmpthese tabulates rates, slowest first
use Benchmark qw(cmpthese);
# [wall, user, system, children's user, children's system, iterations]
$rows = cmpthese({ slow => bless([0, 2, 0, 0, 0, 100], 'Benchmark'),
                   fast => bless([0, 1, 0, 0, 0, 100], 'Benchmark'),
                   tiny => bless([0, 400, 0, 0, 0, 100], 'Benchmark') });
# expect:         Rate   tiny  slow  fast
# expect: tiny 0.250/s     -- -100% -100%
# expect: slow  50.0/s 19900%    --  -50%
# expect: fast   100/s 39900%  100%    --
print scalar(@$rows), " $rows->[3][1]\n";                # expect: 4 100/s

#### timelocal of a year far outside 32-bit times finds the zone's offset at once
use Time::Local;
$ENV{TZ} = "EST5EDT,M3.2.0,M11.1.0";
print timelocal(0, 0, 12, 1, 6, 2099) - timegm(0, 0, 12, 1, 6, 2099), " ",
      timelocal(0, 0, 12, 1, 0, 2099) - timegm(0, 0, 12, 1, 0, 2099), "\n";  # expect: 14400 18000
timelocal(0, 30, 1, 1, 10, $_) for 1e300, -1e300, 9e13;
print "done\n";                                            # expect: done
