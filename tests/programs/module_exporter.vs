use strict;
use warnings;

# Writes a small module into a scratch directory and uses it from there.
my $dir;
BEGIN {
    $dir = "modlib_work";
    mkdir $dir;
    mkdir "$dir/My";
    open my $fh, '>', "$dir/My/Stats.vm" or die "write module: $!";
    print $fh <<'MODULE';
package My::Stats;
use strict;
use Exporter;
use vars qw(@ISA @EXPORT @EXPORT_OK %EXPORT_TAGS $VERSION);
@ISA = ('Exporter');
$VERSION = '1.02';
@EXPORT = qw(mean);
@EXPORT_OK = qw(median mode stddev);
%EXPORT_TAGS = (all => [@EXPORT, @EXPORT_OK]);

sub mean { my $s = 0; $s += $_ for @_; return @_ ? $s / @_ : undef }
sub median {
    my @s = sort { $a <=> $b } @_;
    my $m = int(@s / 2);
    return @s % 2 ? $s[$m] : ($s[$m - 1] + $s[$m]) / 2;
}
sub mode {
    my %c;
    $c{$_}++ for @_;
    my ($best) = sort { $c{$b} <=> $c{$a} || $a <=> $b } keys %c;
    return $best;
}
sub stddev {
    my $m = mean(@_);
    my $v = 0;
    $v += ($_ - $m) ** 2 for @_;
    return sqrt($v / @_);
}
1;
MODULE
    close $fh;
}
use lib $dir;
use My::Stats qw(:all);

my @data = (2, 4, 4, 4, 5, 5, 7, 9);
printf "mean %.2f median %.2f mode %d stddev %.2f\n", mean(@data), median(@data), mode(@data), stddev(@data);
print "version ", My::Stats->VERSION, "\n";
eval "use My::Stats 2.0; 1" or print "too old: ", $@ =~ /version 2.*required/ ? "yes" : $@, "\n";
eval "use My::Stats qw(nosuch); 1" or print "not exported: ", ($@ =~ /^Can't continue after import errors/ ? "yes" : $@), "\n";
print "loaded from $INC{'My/Stats.vm'}\n";
unlink "$dir/My/Stats.vm";
rmdir "$dir/My";
rmdir $dir;
