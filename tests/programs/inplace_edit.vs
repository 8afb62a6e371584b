use strict;
use warnings;

# Edits files in place the way `vesk -i.bak -pe '...' FILES` does, running
# the interpreter itself on files of a scratch directory.
my $dir = "inplace_work";
mkdir $dir or die "mkdir $dir: $!";
my @files = map { "$dir/$_.txt" } qw(one two);
for my $f (@files) {
    open my $fh, '>', $f or die "$f: $!";
    print $fh "colour: red\nflavour: sweet\n", "$f\n";
    close $fh;
}
system($^X, '-i.bak', '-pe', 's/our\b/or/g; $_ = "$ARGV:$.: $_"; close ARGV if eof', @files) == 0
    or die "edit failed: $?";
for my $f (@files) {
    open my $fh, '<', $f or die;
    print <$fh>;
    close $fh;
    print "backup kept\n" if -e "$f.bak";
}
my @lines = `$^X -ne 'print if /sweet/' $dir/one.txt.bak`;
print "from backup: @lines";
print `$^X -le 'print for reverse 1..3'`;
print `echo 'a b c' | $^X -lane 'print scalar(\@F), " fields, last \$F[-1]"'`;
unlink map { ($_, "$_.bak") } @files;
rmdir $dir or die "rmdir: $!";
