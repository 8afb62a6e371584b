# argv: --help
# exit: 1
use strict;
use warnings;
use Getopt::Long;
use Pod::Usage;

# A command-line tool asked for help: Getopt::Long reads the switches and
# Pod::Usage prints the synopsis from the documentation below.
my %opt = (count => 1);
GetOptions(\%opt, 'help|h', 'count|c=i', 'verbose|v') or pod2usage(2);
pod2usage(1) if $opt{help};
print "counting to $opt{count}\n";

__END__

=head1 NAME

counter - count things

=head1 SYNOPSIS

counter [--count N] [--verbose] [--help]

  --count N   how far to count (default 1)
  --verbose   say more
  --help      this message

=head1 DESCRIPTION

Counts from one to N and prints every number on a line of its own.

=cut
