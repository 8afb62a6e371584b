# The empty file handle reads each file of @ARGV in turn and skips the
# ones it cannot open.
@ARGV = ('missing', 'argv.t');
while (<>) { $last = $_ }
print $last;
# stderr: Can't open missing: No such file or directory
# expect: # the last line
# the last line
#### in-place editing keeps a backup and writes the new content over the file
open(F, ">f"); print F "a\nb\n"; close(F);
$^I = ".bak"; @ARGV = ("f");
while (<>) { print "x$_" }
undef $^I;
open(F, "f"); print <F>; close(F);
# expect: xa
# expect: xb
open(F, "f.bak"); print <F>; close(F);
# expect: a
# expect: b

#### without a suffix no backup is left, and output modes are read as names
open(F, ">g"); print F "q\n"; close(F);
$^I = ""; @ARGV = ("g");
while (<>) { print "new:$_" }
undef $^I;
open(F, "g"); print <F>; close(F);               # expect: new:q
print open(F, "g.bak") ? "backup\n" : "no backup\n";  # expect: no backup
@ARGV = (">y");
while (<>) { }
# stderr: Can't open >y: No such file or directory
print open(F, "y") ? "y was made\n" : "y untouched\n";  # expect: y untouched

#### an edit whose backup cannot be made keeps the original and fails
$name = "e" x 250;
open(F, ">$name"); print F "keep\n"; close(F);
$^I = ".backup"; @ARGV = ($name);
eval { while (<>) { print "changed\n" } };
print $@ =~ /^Can't rename e+ to e+\.backup: File name too long/ ? "refused\n" : "no: $@";
undef $^I;
open(F, $name); print <F>; close(F);
opendir(D, "."); @left = grep(/vesk-edit/, readdir(D)); closedir(D);
print scalar(@left), " temporary files left\n";
unlink $name;
# expect: refused
# expect: keep
# expect: 0 temporary files left

#### an edit that ends early keeps the original and leaves no temporary
sub show {
    open(F, "f"); my $text = join("", <F>); close(F);
    opendir(D, "."); my @left = grep(/vesk-edit/, readdir(D)); closedir(D);
    $text =~ s/\n/,/g;
    print "$_[0]: $text ", scalar(@left), " left\n";
}
for $how ('die "stop\n" if $. == 2', 'exit 3 if $. == 2', 'kill "TERM", $$ if $. == 2',
          'exec "true" if $. == 2', 'last if $. == 2') {
    open(F, ">f"); print F "a\nb\nc\n"; close(F);
    system($^X, "-i", "-pe", "s/^/x/; $how", "f");
    show($how);
}
# stderr: stop
# expect: die "stop\n" if $. == 2: a,b,c, 0 left
# expect: exit 3 if $. == 2: a,b,c, 0 left
# expect: kill "TERM", $$ if $. == 2: a,b,c, 0 left
# expect: exec "true" if $. == 2: a,b,c, 0 left
# expect: last if $. == 2: a,b,c, 0 left
# an exec that fails lets the edit go on to the end
open(F, ">f"); print F "a\nb\nc\n"; close(F);
system($^X, "-i", "-pe", 's/^/x/; exec "/nonexistent/cmd" if $. == 2', "f");
show("failed exec");  # expect: failed exec: xa,xb,xc, 0 left

#### a file named twice is edited twice and backed up once, from its original
open(F, ">f"); print F "a\n"; close(F);
system($^X, "-pi.bak", "-e", 's/^/x/', "f", "f");
open(F, "f"); print <F>; close(F);          # expect: xxa
open(F, "f.bak"); print <F>; close(F);      # expect: a
