# IO::Handle, IO::File, File::Spec and File::Temp.

#### File::Spec joins, cleans and splits names
use File::Spec;
print join("|", File::Spec->catfile("a", "b", "c.txt"), File::Spec->catfile("/x/", "y"), File::Spec->catfile("f")), "\n";
# expect: a/b/c.txt|/x/y|f
print join("|", File::Spec->catdir("a/", "/b", "c/"), File::Spec->canonpath("/a/./b//c/"), File::Spec->canonpath("./x"), File::Spec->canonpath("/../a")), "\n";
# expect: a/b/c|/a/b/c|x|/a
print join("|", File::Spec->rel2abs("q", "/base"), File::Spec->abs2rel("/a/b/c", "/a/d"), File::Spec->abs2rel("/a", "/a")), "\n";
# expect: /base/q|../b/c|.
print join("|", map { "[$_]" } File::Spec->splitdir("/a/b"), File::Spec->splitpath("/a/b/c.txt")), "\n";
# expect: []|[a]|[b]|[]|[/a/b/]|[c.txt]
print join("|", File::Spec->curdir, File::Spec->updir, File::Spec->rootdir, File::Spec->file_name_is_absolute("/x"), File::Spec->file_name_is_absolute("x"), File::Spec->no_upwards(".", "..", "f")), "\n";
# expect: .|..|/|1|0|f

#### File::Temp makes unique files and directories, removed at the end
use File::Temp qw(tempfile tempdir);
$dir = tempdir(CLEANUP => 1);
print -d $dir && $dir =~ m{^/tmp/} ? "directory\n" : "no directory: $dir\n";   # expect: directory
($fh, $name) = tempfile(DIR => $dir, SUFFIX => ".txt");
print $fh "data\n";
close $fh;
print -s $name, " ", $name =~ m{^\Q$dir\E/\w+\.txt$} ? "named" : $name, "\n";   # expect: 5 named
($fh2, $name2) = tempfile("runXXXXXX", DIR => $dir);
($fh3, $name3) = tempfile("runXXXXXX", DIR => $dir);
print $name2 ne $name3 && $name2 =~ m{/run\w{6}$} ? "distinct\n" : "same\n";   # expect: distinct
eval { tempfile("badXX") };
print $@ =~ /^The template must end with at least 4 'X' characters/ ? "short template refused\n" : $@;
# expect: short template refused
END { print -e $dir ? "left\n" : "removed\n" }  # expect: left

#### IO::Handle and IO::File give handles their methods
use IO::Handle;
use IO::File;
STDOUT->autoflush(1);
$file = "/tmp/vesk-io-file-$$";
$out = IO::File->new($file, "w") or die "open: $!";
print ref($out), "\n";                          # expect: IO::File
$out->print("first\n");
$out->printf("%03d\n", 7);
$out->close;
$in = IO::File->new("< $file") or die;
@lines = $in->getlines;
print scalar(@lines), " $lines[1]";             # expect: 2 007
undef $in;
print IO::File->new("/nonexistent/$$", "r") ? "opened\n" : "failed\n";   # expect: failed
unlink $file;
