# Cwd, File::Basename, File::Path, File::Find, File::Copy and File::Compare
# on a scratch tree.
use Cwd;
use File::Path;
use File::Find;
use File::Copy;
use File::Compare;
$top = "/tmp/vesk-filemod-$$";
mkdir($top, 0755) || die "mkdir: $!";
chdir($top) || die;
$here = getcwd();
print $here eq $top && cwd() eq $top && fastcwd() eq $top ? "cwd\n" : "cwd $here\n";   # expect: cwd
@made = mkpath(["tree/a/b", "tree/c"], 0, 0755);
print "@made\n";                              # expect: tree tree/a tree/a/b tree/c
print scalar(mkpath("tree/a")), "\n";         # expect: 0
eval { mkpath("tree/c/g.c/x") if open(F, ">tree/c/g.c") && close(F) }; print $@ =~ m{^mkdir tree/c/g.c: File exists at } ? "refused\n" : "?? $@";   # expect: refused
open(F, ">tree/a/b/f.txt"); print F "hello\n" x 1000; close F;
open(F, ">tree/c/g.c"); print F "int x;\n"; close F;
print copy("tree/a/b/f.txt", "tree/c"), " ", -s "tree/c/f.txt", "\n";                    # expect: 1 6000
print compare("tree/a/b/f.txt", "tree/c/f.txt"), compare("tree/a/b/f.txt", "tree/c/g.c"), compare("tree/none", "tree/c/g.c"), "\n";   # expect: 01-1
print copy("tree/none", "x") ? "copied\n" : ($! =~ /No such file/ ? "no source\n" : "$!\n");   # expect: no source
print copy("tree/c/g.c", "tree/c/g.c"), "\n";   # expect: 0
# stderr: 'tree/c/g.c' and 'tree/c/g.c' are identical (not copied) at file_modules.t line 22.
open(IN, "tree/c/g.c"); open(OUT, ">tree/handles.c");
print copy(\*IN, \*OUT), "\n";                 # expect: 1
close(IN); close(OUT);
print compare("tree/handles.c", "tree/c/g.c"), compare_text_like(), "\n";   # expect: 00
sub compare_text_like { File::Compare::compare_text("tree/handles.c", "tree/c/g.c", sub { lc $_[0] ne lc $_[1] }) }
print move("tree/c/f.txt", "tree/moved.txt"), -e "tree/c/f.txt" ? " still" : " gone", "\n";   # expect: 1 gone
print move("tree/moved.txt", "tree/a"), -e "tree/a/moved.txt" ? " into" : " lost", "\n";      # expect: 1 into
chdir("/"); rmtree($top);

#### File::Find walks, prunes, goes depth first and keeps the caller's directory
use Cwd;
use File::Find;
use File::Path;
$top = "/tmp/vesk-find-$$";
mkpath(["$top/tree/a/b", "$top/tree/c"]);
foreach $f ("tree/a/b/f.txt", "tree/c/g.c", "tree/top.txt") { open(F, ">$top/$f") || die "$f: $!"; close F }
chdir($top);
find(sub { push(@found, "$File::Find::name:$_") }, "tree");
print join(" ", sort @found), "\n";
# expect: tree/a/b/f.txt:f.txt tree/a/b:b tree/a:a tree/c/g.c:g.c tree/c:c tree/top.txt:top.txt tree:.
finddepth(sub { push(@order, $_) }, "tree/a");
print "@order\n";                             # expect: f.txt b .
find(sub { $File::Find::prune = 1 if $_ eq 'a'; push(@pruned, $_) }, "tree");
print join(" ", sort @pruned), "\n";          # expect: . a c g.c top.txt
find({ wanted => sub { push(@plain, $_) if -f }, no_chdir => 1 }, "tree");
print join(" ", sort @plain), "\n";           # expect: tree/a/b/f.txt tree/c/g.c tree/top.txt
find(sub { $in{$File::Find::dir}++ if -f $_ && getcwd() =~ m{/\Q$File::Find::dir\E$} }, "tree");
print join(" ", map("$_=$in{$_}", sort keys %in)), "\n";   # expect: tree=1 tree/a/b=1 tree/c=1
find(sub { push(@abs, $File::Find::name) if /\.c$/ }, "$top/tree/c", "tree/top.txt");
print join(" ", map { s/^\Q$top\E/TOP/; $_ } @abs), "\n";   # expect: TOP/tree/c/g.c
print getcwd() eq $top ? "back\n" : "moved\n";             # expect: back
eval { find("nothing", "tree") }; print $@;                 # expect: no &wanted subroutine given at file_modules.t line 55.
print rmtree("tree"), -d "tree" ? " still" : " removed", "\n";   # expect: 7 removed
chdir("/"); rmtree($top);

#### File::Basename splits paths
use File::Basename;
print join(" ", basename("/a/b/c.txt"), basename("/a/b/c.txt", ".txt"), basename("/a/b/"), basename(".txt", ".txt"), basename("a.b.c", ".x", ".c")), "\n";
# expect: c.txt c b .txt a.b
print join(" ", dirname("/a/b/c"), dirname("c"), dirname("/"), dirname("/a"), dirname("a/b/"), dirname("a//b")), "\n";
# expect: /a/b . / / a a
print join("|", fileparse("/x/y/lib.tar.gz", '\.gz', '\.tar')), "\n";   # expect: lib|/x/y/|.tar.gz
print join("|", fileparse("lib.tar.gz", '\..*')), "\n";                 # expect: lib|./|.tar.gz
print join("|", fileparse("/x/y/")), "\n";                              # expect: |/x/y/|
print scalar(fileparse("/x/y.c", '\.c')), "\n";                         # expect: y
print fileparse_set_fstype(), "\n";                                     # expect: Unix

#### Cwd's chdir keeps $ENV{PWD}; abs_path resolves
use Cwd qw(chdir abs_path getcwd);
chdir("/tmp"); print "$ENV{PWD} ", getcwd(), "\n";         # expect: /tmp /tmp
mkdir("/tmp/vesk-cwd-$$", 0755);
chdir("vesk-cwd-$$/../vesk-cwd-$$/.");
print $ENV{PWD} eq "/tmp/vesk-cwd-$$" ? "logical\n" : "$ENV{PWD}\n";   # expect: logical
chdir(".."); print "$ENV{PWD}\n";                         # expect: /tmp
print chdir("/nonexistent") ? "went\n" : "stayed $ENV{PWD}\n";   # expect: stayed /tmp
print abs_path("/tmp/vesk-cwd-$$/.."), " ", defined(abs_path("/nonexistent/x")) ? "found" : "undef", "\n";   # expect: /tmp undef
rmdir("/tmp/vesk-cwd-$$");

#### Fcntl's constants read as terms and open files with sysopen
use Fcntl;
use Fcntl qw(:flock SEEK_END);
print O_WRONLY | O_CREAT, " ", O_RDONLY, " ", LOCK_EX, " ", SEEK_END, "\n";   # expect: 65 0 2 2
$name = "/tmp/vesk-fcntl-$$";
sysopen(F, $name, O_WRONLY | O_CREAT | O_TRUNC, 0644) || die "sysopen: $!";
print F "data"; close F;
print -s $name, "\n";                     # expect: 4
unlink($name);
eval "package Q; use Fcntl 'LOCK_XX'; 1" or print $@ =~ /^Can't continue after import errors/ ? "refused\n" : $@;   # expect: refused
# stderr: "LOCK_XX" is not exported by the Fcntl module
