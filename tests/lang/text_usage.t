# Pod::Usage: usage messages from the program's own documentation.

#### pod2usage(1) prints the synopsis on standard output and exits with 1
use Pod::Usage;
pod2usage(1);
print "not reached\n";
__END__

=head1 NAME

sample - do things with B<files>

=head1 SYNOPSIS

sample [options] [file ...]

 Options:
   -help   brief help

=head1 DESCRIPTION

B<This program> reads the given files and does something useful with the contents thereof, at length.

=cut
# expect: Usage:
# expect:     sample [options] [file ...]
# expect:
# expect:      Options:
# expect:        -help   brief help
# expect:
# exit: 1

#### a message and exit status 2 go to standard error; verbose 2 shows everything
use Pod::Usage;
pod2usage(-message => "no files given", -exitval => 'NOEXIT', -verbose => 0, -output => \*STDOUT);
pod2usage(-exitval => 'NOEXIT', -verbose => 2, -output => \*STDOUT);
pod2usage(-exitval => 3, -message => "bad option");
=head1 NAME

tool - a C<small> tool

=head1 SYNOPSIS

tool FILE

=head1 DESCRIPTION

Reads FILE and writes a report of every line in it that names an option, one line for each.

=cut
# expect: no files given
# expect: Usage:
# expect:     tool FILE
# expect:
# expect: NAME
# expect:     tool - a small tool
# expect:
# expect: SYNOPSIS
# expect:     tool FILE
# expect:
# expect: DESCRIPTION
# expect:     Reads FILE and writes a report of every line in it that names an option,
# expect:     one line for each.
# expect:
# stderr: bad option
# stderr: Usage:
# stderr:     tool FILE
# stderr:
# exit: 3
