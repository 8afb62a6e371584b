# List::Util and Memoize.
#### the list operations, including empty lists and the caller's $a and $b
use List::Util qw(first sum sum0 min max minstr maxstr reduce shuffle uniq);
@l = (4, 9, 2, 9.5);
print sum(@l), " ", sum0(), " ", defined(sum()) ? "def" : "undef", "\n";   # expect: 24.5 0 undef
print min(@l), " ", max(@l), " ", minstr(qw(pear apple fig)), " ", maxstr(qw(pear apple fig)), "\n";  # expect: 2 9.5 apple pear
print first { $_ > 5 } @l; print "\n";                    # expect: 9
print defined(first { 0 } 1, 2) ? "found\n" : "none\n";   # expect: none
$a = "mine"; $b = "too";
print reduce { $a * $b } 1 .. 5; print " $a $b\n";        # expect: 120 mine too
print reduce { $a . $b } qw(x y z); print "\n";           # expect: xyz
print defined(reduce { $a + $b } ()) ? "def\n" : "undef\n";  # expect: undef
print scalar(reduce { $a + $b } 7), "\n";                 # expect: 7
@s = sort { $a <=> $b } shuffle(1 .. 10); print "@s\n";   # expect: 1 2 3 4 5 6 7 8 9 10
@u = uniq(1, 1, 2, "a", "a", undef, undef, "");
print scalar(@u), " ", scalar(uniq(3, 3, 4)), "\n";       # expect: 5 2
eval "sum2(1)"; print $@ =~ /^Undefined subroutine &main::sum2/ ? "not imported\n" : $@;  # expect: not imported

#### a block sees each element in $_, and reduce works from another package
package Other;
use List::Util qw(reduce first);
print reduce { $a > $b ? $a : $b } 3, 8, 5; print "\n";   # expect: 8
@words = qw(apple banana cherry);
print first { /an/ } @words; print "\n";                  # expect: banana

#### memoize remembers results by arguments and context
use Memoize;
sub fib { my $n = shift; $calls++; $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
memoize('fib');
print fib(30), " $calls\n";                               # expect: 832040 31
print fib(30), " $calls\n";                               # expect: 832040 31
sub pair { $pairs++; ($_[0], $_[0] * 2) }
memoize('pair');
@p = pair(3); @p = pair(3); $s = pair(3);
print "@p $s $pairs\n";                                   # expect: 3 6 6 2

#### memoize options, flush_cache and unmemoize
use Memoize qw(memoize unmemoize flush_cache);
sub slow { $runs++; lc $_[0] }
memoize('slow', NORMALIZER => sub { lc $_[0] });
slow("A"); slow("a");
print "$runs\n";                                          # expect: 1
flush_cache('slow'); slow("a");
print "$runs\n";                                          # expect: 2
unmemoize('slow'); slow("a");
print "$runs\n";                                          # expect: 3
$fast = memoize(sub { $anon++; $_[0] + 1 }, INSTALL => 'quick');
print quick(1), quick(1), &$fast(1), " $anon\n";          # expect: 222 1
eval { memoize('nothing_here') }; print $@ =~ /^Cannot operate on nonexistent function `nothing_here'/ ? "refused\n" : $@;  # expect: refused
eval { unmemoize('fib') }; print $@ =~ /was not memoized/ ? "refused\n" : $@;  # expect: refused
