# argv: --name=World -v -v --count 3 --tag a --tag b --no-color --size 2.5 rest1 rest2
use strict;
use warnings;
use Getopt::Long;

my $name = 'nobody';
my $verbose = 0;
my $count = 1;
my @tags;
my $color = 1;
my $size;
my %define;
GetOptions(
    'name=s'   => \$name,
    'verbose|v+' => \$verbose,
    'count=i'  => \$count,
    'tag=s'    => \@tags,
    'color!'   => \$color,
    'size=f'   => \$size,
    'define=s' => \%define,
) or die "usage error\n";
print "name=$name verbose=$verbose count=$count\n";
print "tags=@tags color=$color size=$size\n";
print "rest=@ARGV\n";
print "Hello, $name!\n" x $count;

local @ARGV = ('--count=x', '--bogus', '-d', 'k=v');
my %opts;
my $ok = GetOptions(\%opts, 'count=i', 'define|d=s%');
print "ok=", ($ok ? 1 : 0), " define=", join(',', map { "$_:$opts{define}{$_}" } keys %{ $opts{define} || {} }), "\n";
