use strict;
use warnings;
use File::Basename qw(basename dirname fileparse);
use File::Path qw(mkpath rmtree);
use File::Find;
use File::Copy qw(copy move);
use Cwd qw(getcwd);

for my $p ("/usr/local/lib/libfoo.so.1", "relative/file.tar.gz", "plain", "/trailing/dir/") {
    printf "%-28s base=%-12s dir=%s\n", $p, basename($p), dirname($p);
}
my ($name, $path, $suffix) = fileparse("/tmp/report.final.txt", '\.txt', '\.csv');
print "name=$name path=$path suffix=$suffix\n";

my $root = "tree_work";
mkpath(["$root/a/b", "$root/c"], 0, 0755);
for my $f ("$root/top.txt", "$root/a/one.txt", "$root/a/b/two.txt", "$root/c/three.log") {
    open my $fh, '>', $f or die "$f: $!";
    print $fh "data for $f\n";
    close $fh;
}
copy("$root/top.txt", "$root/c/copy.txt") or die "copy: $!";
move("$root/c/three.log", "$root/a/three.log") or die "move: $!";
my @found;
find(sub { push @found, $File::Find::name if -f $_ && /\.txt$/ }, $root);
print "found: $_\n" for sort @found;
my @dirs;
find({ wanted => sub { push @dirs, $File::Find::name if -d }, no_chdir => 1 }, $root);
print "dirs: ", join(' ', sort @dirs), "\n";
my $total = 0;
find(sub { $total += -s $_ if -f $_ }, $root);
print "total bytes: $total\n";
my $cwd = getcwd();
chdir "$root/a" or die;
print "in a: ", (getcwd() eq "$cwd/$root/a" ? "yes" : "no"), "\n";
chdir $cwd;
rmtree($root);
print "removed: ", (-e $root ? "no" : "yes"), "\n";
