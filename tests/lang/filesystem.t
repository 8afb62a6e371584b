# mkdir and rmdir: results, errno, and the mode less the umask.
umask(022);
print mkdir("d", 0777), "\n";                               # expect: 1
printf "%o\n", (stat("d"))[2] & 07777;                      # expect: 755
chmod 0700, "d";
print mkdir("d", 0777), " $!\n";                            # expect: 0 File exists
printf "%o\n", (stat("d"))[2] & 07777;                      # expect: 700
print mkdir("no/such", 0777), " $!\n";                      # expect: 0 No such file or directory
print mkdir("d/e", 0750), " ", -d "d/e" ? "made" : "not", "\n";   # expect: 1 made
printf "%o\n", (stat("d/e"))[2] & 07777;                    # expect: 750
print rmdir("d"), " $!\n";                                  # expect: 0 Directory not empty
print rmdir("d/e"), rmdir("d"), (-e "d" ? " there" : " gone"), "\n";   # expect: 11 gone
print rmdir("d"), " $!\n";                                  # expect: 0 No such file or directory
mkdir "t", 0755; $_ = "t"; print rmdir, "\n";               # expect: 1

#### names reach the system as they are, never through a shell
@names = ("a b", "semi;colon", "\$(touch x)", "quote'\"", "star*", "-dash");
for (@names) { mkdir($_, 0755) || print "mkdir $_: $!\n" }
opendir(D, ".") || die; @got = sort grep { !/^\./ && $_ ne "filesystem.t" } readdir(D); closedir D;
print join("|", @got), "\n";   # expect: $(touch x)|-dash|a b|quote'"|semi;colon|star*
for (@names) { rmdir($_) || print "rmdir $_: $!\n" }
print -e "x" ? "ran\n" : "nothing ran\n";   # expect: nothing ran

#### chdir to a directory, to HOME, to LOGDIR
mkdir "sub", 0755; mkdir "home", 0755; mkdir "logdir", 0755;
open(F, ">sub/mark"); close F;
print chdir("sub"), -e "mark" ? " in sub" : " lost", "\n";   # expect: 1 in sub
print chdir(".."), "\n";                                     # expect: 1
print chdir("missing"), " $!\n";                             # expect: 0 No such file or directory
$ENV{HOME} = "home"; print chdir(), "\n";                    # expect: 1
chdir ".."; $ENV{HOME} = ""; $ENV{LOGDIR} = "logdir"; print chdir(""), "\n";   # expect: 1
opendir(D, "."); print grep($_ eq "logdir", readdir(D)) ? "wrong\n" : "right\n";   # expect: right
chdir ".."; delete $ENV{HOME}; delete $ENV{LOGDIR}; print chdir(), "\n";   # expect: 0

#### rename replaces the target, and a name onto itself is kept
open(F, ">a"); print F "A"; close F;
open(F, ">b"); print F "B"; close F;
print rename("a", "b"), "\n";                   # expect: 1
open(F, "b"); print <F>, (-e "a" ? " a" : " no a"), "\n"; close F;   # expect: A no a
print rename("b", "./b"), " ", -s "b", "\n";    # expect: 1 1
print rename("missing", "c"), " $!\n";          # expect: 0 No such file or directory
mkdir "dir", 0755; open(F, ">dir/in"); close F;
print rename("dir", "moved"), -e "moved/in" ? " moved\n" : " not\n";   # expect: 1 moved
open(F, ">c"); close F;
print rename("c", "moved"), " ", -f "c" ? "kept" : "lost", "\n";   # expect: 0 kept

#### directory handles
mkdir "d", 0755;
for (qw(one two three)) { open(F, ">d/$_"); close F }
print opendir(D, "d") ? "open\n" : "failed\n";   # expect: open
@all = sort readdir(D); print "@all\n";          # expect: . .. one three two
print defined(readdir(D)) ? "more\n" : "end\n";  # expect: end
@rest = readdir(D); print scalar(@rest), "\n";   # expect: 0
opendir(D, "d");
$n = 0; while (defined($e = readdir(D))) { $n++ } print "$n\n";   # expect: 5
print closedir(D) ? "closed\n" : "not\n";        # expect: closed
$! = 0;
print defined(closedir(D)) ? "def" : "undef", " $!\n";   # expect: undef Bad file descriptor
print defined(readdir(D)) ? "def\n" : "undef\n";         # expect: undef
print defined(opendir(E, "none")) ? "def" : "undef", " $!\n";   # expect: undef No such file or directory
opendir(E, "d"); opendir(E, "."); print grep($_ eq "d", readdir(E)) ? "reopened\n" : "old\n";   # expect: reopened

#### telldir, seekdir and rewinddir return to earlier entries
for (qw(a b c)) { open(F, ">$_"); close F }
opendir(D, ".");
$first = readdir(D);
$here = telldir(D);
@rest = readdir(D);
seekdir(D, $here); @again = readdir(D);
print "@rest" eq "@again" ? "same\n" : "differ\n";         # expect: same
rewinddir(D); print readdir(D) eq $first ? "rewound\n" : "not\n";   # expect: rewound
closedir(D);
print defined(telldir(D)) ? "def" : "undef", " $!\n";        # expect: undef Bad file descriptor
print defined(seekdir(D, 0)) || defined(rewinddir(D)) ? "def\n" : "undef\n";   # expect: undef

#### chmod, utime and unlink count the files acted on
for (qw(a b c)) { open(F, ">$_"); close F }
print chmod(0600, "a", "b", "none"), "\n";                    # expect: 2
printf "%o %o\n", (stat "a")[2] & 0777, (stat "c")[2] & 0777;   # expect: 600 644
print chmod(0600), "\n";                                      # expect: 0
print utime(100, 200, "a", "none"), "\n";                     # expect: 1
@s = stat("a"); print "$s[8] $s[9]\n";                        # expect: 100 200
print utime(100, "a"), "\n";                                  # expect: 0
mkdir "dir", 0755;
print unlink("a", "b", "none", "dir"), "\n";                  # expect: 2
print -e "a" || -e "b" ? "left\n" : "removed\n";              # expect: removed
print -d "dir" ? "dir kept\n" : "dir lost\n";                 # expect: dir kept
$_ = "c"; print unlink, "\n";                                 # expect: 1

#### kill by number and by name
print kill(0, $$), " ", kill(0, $$, $$), "\n";   # expect: 1 2
print kill(0, 2 ** 30), " ", ($! ? "errno set" : "no errno"), "\n";   # expect: 0 errno set
$SIG{USR1} = sub { print "got $_[0]\n" };
print kill("SIGUSR1", $$), "\n";
print kill("USR1", $$), "\n";
# expect: 1
# expect: got USR1
# expect: 1
# expect: got USR1
eval { kill "FOO", $$ }; print $@;
# expect: Unrecognized signal name "FOO" at filesystem.t line 100.
eval { kill "SIGBAR", $$ }; print $@;
# expect: Unrecognized signal name "BAR" at filesystem.t line 102.

#### a negative signal goes to process groups
chomp($plain = `sh -c 'sleep 30 >/dev/null 2>&1 & echo \$!'`);
chomp($leader = `sh -c 'setsid sleep 30 >/dev/null 2>&1 & echo \$!'`);
# wait until the leader's own group exists
for (1 .. 20) { last if kill(0, -$leader); sleep 1 }
print kill(-15, $plain), kill(15, $plain), " ", kill(-15, $leader), "\n";   # expect: 01 1

#### symlink, readlink, lstat and -l
open(F, ">target"); print F "12345"; close F;
print symlink("target", "sym"), link("target", "hard"), "\n";   # expect: 11
print readlink("sym"), " ", defined(readlink("target")) ? "def" : "undef", "\n";   # expect: target undef
print -l "sym" ? "link" : "file", " ", -l "target" ? "link" : "file", "\n";   # expect: link file
@l = lstat("sym"); @s = stat("sym");
print $l[7] == length("target") ? "lstat" : "no", " $s[7] ", (stat "target")[3], "\n";   # expect: lstat 5 2
lstat("sym"); print -l _ ? "cached link\n" : "no\n";             # expect: cached link
stat("sym"); eval { -l _ }; print $@;
# expect: The stat preceding -l _ wasn't an lstat at filesystem.t line 120.
unlink("target"); print -e "sym" ? "e" : "dangling", " ", -l "sym" ? "link\n" : "none\n";   # expect: dangling link
print symlink("x", "sym") ? "made\n" : "$!\n";                   # expect: File exists
print link("none", "other") ? "made\n" : "$!\n";                 # expect: No such file or directory
$_ = "sym"; print readlink, "\n";                                 # expect: target

#### chown and chroot
open(F, ">owned"); close F;
print chown($<, $( + 0, "owned", "none"), " ", chown(1), "\n";   # expect: 1 0
print chown(12345, 12345, "owned"), " ", (stat "owned")[4], "\n";   # expect: 1 12345
print chroot("no/such/dir") ? "in\n" : "$!\n";                  # expect: No such file or directory

#### changes by name refuse tainted names
$bad = "f" . substr($ENV{PATH}, 0, 0);
$pid = $$ . substr($ENV{PATH}, 0, 0);
for $code ('symlink($bad, "l")', 'link("x", $bad)', 'chown(0, 0, $bad)', 'chroot($bad)', 'truncate($bad, 0)',
           'setpgrp($pid, 0)', 'setpriority(0, $pid, 0)') {
    eval $code; print $@;
}
# switches: -T
# expect: Insecure dependency in symlink while running with -T switch at (eval 1) line 1.
# expect: Insecure dependency in link while running with -T switch at (eval 2) line 1.
# expect: Insecure dependency in chown while running with -T switch at (eval 3) line 1.
# expect: Insecure dependency in chroot while running with -T switch at (eval 4) line 1.
# expect: Insecure dependency in truncate while running with -T switch at (eval 5) line 1.
# expect: Insecure dependency in setpgrp while running with -T switch at (eval 6) line 1.
# expect: Insecure dependency in setpriority while running with -T switch at (eval 7) line 1.
