use strict;
use warnings;

my $dir = "/tmp/vesk_prog_fileio_$$";
mkdir $dir or die "mkdir: $!";
my $file = "$dir/data.txt";

open(my $out, '>', $file) or die "Cannot open $file: $!";
printf $out "%d\t%s\n", $_, "line $_" for 1 .. 5;
print {$out} "last\n";
close($out) or die "close: $!";

open(my $in, '<', $file) or die "Cannot read $file: $!";
my $count = 0;
while (my $l = <$in>) {
    chomp $l;
    $count++;
    print "$.: $l\n" if $. <= 2;
}
close $in;
print "read $count lines\n";

open(my $app, '>>', $file) or die;
print $app "appended\n";
close $app;

open($in, '<', $file) or die;
my @lines = <$in>;
close $in;
print "now ", scalar(@lines), " lines, last: $lines[-1]";

my $content = do {
    local $/;
    open my $fh, '<', $file or die;
    <$fh>;
};
print "bytes: ", length($content), "\n";
my $size = -s $file;
print "size matches\n" if $size == length $content;
print "exists\n" if -e $file;
print "is file\n" if -f $file && !-d $file;

open(my $bad, '<', "$dir/nope") or print "open failed as expected\n";
rename $file, "$dir/moved.txt" or die;
opendir(my $dh, $dir) or die;
my @entries = sort grep { !/^\./ } readdir $dh;
closedir $dh;
print "entries: @entries\n";
unlink "$dir/moved.txt" or die;
rmdir $dir or die "rmdir: $!";
print "cleaned up\n" unless -d $dir;
