# exit: 2
# The open fails with "No such file or directory", whose number is the exit status.
use strict;
use warnings;

print "before\n";
$| = 1;
my %config = (name => 'x');
open(my $fh, '<', "/nonexistent/file/$$") or die "Cannot open config: No such file\n";
print "never\n";
