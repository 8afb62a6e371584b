# Paths that make whole programs fast (stack growth, early release of a
# sub's temporaries, array construction, slices, calls) must give the same
# results as the general paths wherever those differ.

#### one statement holding many temporaries and a deep argument stack
sub pair { return [$_[0], $_[0] + 1] }
my @pairs = map { pair($_) } 1 .. 200000;
print scalar(@pairs), " $pairs[-1][1]\n";          # expect: 200000 200001
my @flat = (map { ($_, $_) } 1 .. 300000);
print scalar(@flat), "\n";                          # expect: 600000
sub count_args { scalar(@_) }
print count_args(@flat, @flat), "\n";               # expect: 1200000
