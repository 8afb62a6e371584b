# File tests on names: types, sizes, and undef for a missing file.
open(F, ">text"); print F "hello\n"; close F;
open(F, ">empty"); close F;
mkdir("dir", 0755);
sub show { join(",", map { defined($_) ? "[$_]" : "u" } @_) . "\n" }
print show(-e "text", -f "text", -d "text", -s "text", -z "text");  # expect: [1],[1],[],[6],[]
print show(-e "empty", -s "empty", -z "empty");                      # expect: [1],[0],[1]
print show(-e "dir", -f "dir", -d "dir", -p "dir", -S "dir");        # expect: [1],[],[1],[],[]
print show(-e "none", -f "none", -s "none", -M "none", -T "none");   # expect: u,u,u,u,u
print show(-c "/dev/null", -b "/dev/null", -f "/dev/null");          # expect: [1],[],[]
print show(-l "text", -l "none");                                    # expect: [],u

#### the tests default to $_ and stack with other operators
open(F, ">a"); close F;
for ("a", "b") { print "$_: ", (-e) ? "yes" : "no", "\n" }
# expect: a: yes
# expect: b: no
print -e "a" && -z "a" ? "both\n" : "not\n";    # expect: both
print -s "a" || "zero", "\n";                   # expect: zero

#### permission bits, owner and set-id bits
open(F, ">f"); close F;
chmod 0644, "f";
print -r "f" ? "r" : "-", -w "f" ? "w" : "-", -x "f" ? "x" : "-", "\n";   # expect: rw-
print -R "f" ? "r" : "-", -W "f" ? "w" : "-", -X "f" ? "x" : "-", "\n";   # expect: rw-
chmod 0755, "f";
print -x "f" ? "x\n" : "-\n";                                             # expect: x
print -o "f" ? "o" : "-", -O "f" ? "O" : "-", "\n";                       # expect: oO
print -u "f" ? "u" : "-", -g "f" ? "g" : "-", -k "f" ? "k" : "-", "\n";   # expect: ---
chmod 07755, "f";
print -u "f" ? "u" : "-", -g "f" ? "g" : "-", -k "f" ? "k" : "-", "\n";   # expect: ugk
print -x "." && -d "." ? "search\n" : "no\n";                             # expect: search

#### the ages count days back from the program's start
open(F, ">old"); close F;
utime($^T - 86400, $^T - 86400, "old");
print -M "old", " ", -A "old", "\n";          # expect: 1 1
utime($^T - 43200, $^T + 86400 * 2, "old");
print -A "old", " ", -M "old", "\n";          # expect: 0.5 -2
print -C "old" < 1 ? "recent\n" : "old\n";    # expect: recent

#### -T and -B judge the first block
open(F, ">t"); print F "plain text\n\twith a tab\e\r\f\b\n"; close F;
open(F, ">nul"); print F "abc\0def"; close F;
open(F, ">four"); print F "\x01\x02\x03\x80abcdef"; close F;   # 4 odd of 10
open(F, ">three"); print F "\x01\x02\x80abcdefg"; close F;     # 3 odd of 10
open(F, ">e"); close F;
mkdir "d", 0755;
for (qw(t nul four three e d)) { print "$_:", (-T $_ ? "T" : "-"), (-B $_ ? "B" : "-"), "\n" }
# expect: t:T-
# expect: nul:-B
# expect: four:-B
# expect: three:T-
# expect: e:TB
# expect: d:-B
-e "t"; print defined(-T "missing") ? "def" : "undef", defined(-e _) ? " stale\n" : " forgotten\n";   # expect: undef forgotten

#### only the first 512 bytes count
open(F, ">f"); print F "x" x 512, "\0" x 100; close F;
print -T "f" ? "text\n" : "binary\n";   # expect: text

#### _ reuses the last stat
open(F, ">f"); print F "12345"; close F;
print -e "f" && -f _ && !-d _ ? "file\n" : "?\n";   # expect: file
print -s _, "\n";                                    # expect: 5
unlink "f";
print -s _, " ", (-e "f" ? "still" : "gone"), "\n";  # expect: 5 gone
@s = stat(_); print scalar(@s), "\n";                # expect: 0
print defined(-f _) ? "def\n" : "undef\n";           # expect: undef

#### stat in both contexts
open(F, ">f"); print F "abc"; close F;
chmod 0640, "f";
utime(1000000, 2000000, "f");
@s = stat("f");
printf "%d %o %d %d %d [%s][%s]\n", scalar(@s), $s[2] & 07777, $s[7], $s[8], $s[9], $s[11], $s[12];
# expect: 13 640 3 1000000 2000000 [][]
print $s[3], " ", ($s[4] == $> ? "uid" : "?"), " ", ($s[1] > 0 ? "ino" : "?"), "\n";   # expect: 1 uid ino
@l = lstat("f"); print "@l" eq "@s" ? "same\n" : "differ\n";   # expect: same
print scalar(stat("f")), "|", defined(scalar(stat("none"))) ? "def" : "undef", "\n";  # expect: 1|undef
@n = stat("none"); print scalar(@n), " $!\n";  # expect: 0 No such file or directory
$_ = "f"; @d = stat; print $d[7], "\n";       # expect: 3

#### stat and the tests on handles
open(F, ">f"); print F "abcd"; close F;
open(F, "f") || die;
@s = stat(F); print "$s[7]\n";                  # expect: 4
print -f F ? "file\n" : "?\n";                  # expect: file
print -s _, "\n";                               # expect: 4
$fh = \*F; print -s $fh, "\n";                  # expect: 4
print -s *F, "\n";                              # expect: 4
close F;
print defined(-e F) ? "def\n" : "undef\n";      # expect: undef
print -t F ? "tty\n" : "no tty\n";              # expect: no tty
open(F, "f");
print defined(-e _) ? "def\n" : "undef\n";      # expect: undef
eval { -T F }; print $@;
# expect: -T and -B not implemented on filehandles at filetests.t line 97.
-e F; eval { -B _ }; print $@;
# expect: -T and -B not implemented on filehandles at filetests.t line 99.

#### -T _ after a stat by name reads that file
open(F, ">bin"); print F "\0\0"; close F;
-e "bin";
print -B _ ? "binary\n" : "text\n";   # expect: binary

#### -t takes a handle, a handle's name or a descriptor number
print -t STDIN ? "tty\n" : "no\n";          # expect: no
print((-t) ? "tty\n" : "no\n");             # expect: no
print -t "STDIN" ? "tty\n" : "no\n";        # expect: no
print -t "0" ? "tty\n" : "no\n";            # expect: no
print defined(-t "nothing") ? "def\n" : "undef\n";   # expect: undef

#### -l and lstat
open(F, ">f"); close F;
lstat("f");
print -l _ ? "link\n" : "not a link\n";    # expect: not a link
-l "f";
print -l _ ? "link\n" : "not a link\n";    # expect: not a link
stat("f");
eval { -l _ }; print $@;
# expect: The stat preceding -l _ wasn't an lstat at filetests.t line 121.
eval { -l STDIN }; print $@;
# expect: You can't use -l on a filehandle at filetests.t line 123.

#### warnings under -w
# switches: -w
print defined(-e "name\n") ? "def\n" : "undef\n";  # stderr: Identifier "main::s" used only once: possible typo at filetests.t line 129.
@s = stat("other\n");
print defined(-T "text\n") ? "def\n" : "undef\n";
print defined(-e NEVER) ? "def\n" : "undef\n";
print defined(-T NEVER) ? "def\n" : "undef\n", "$!\n";
lstat("x\n");
print defined(-e "plain") ? "def\n" : "undef\n";
# expect: undef
# expect: undef
# expect: undef
# expect: undef
# expect: Bad file descriptor
# expect: undef
# stderr: Unsuccessful stat on filename containing newline at filetests.t line 128.
# stderr: Unsuccessful stat on filename containing newline at filetests.t line 129.
# stderr: Unsuccessful open on filename containing newline at filetests.t line 130.
# stderr: Stat on unopened file <NEVER> at filetests.t line 131.
# stderr: Test on unopened file <NEVER> at filetests.t line 132.
# stderr: Unsuccessful lstat on filename containing newline at filetests.t line 133.

#### a name with a NUL byte names no file
open(F, ">f"); close F;
print defined(-e "f\0x") ? "found\n" : "none\n";   # expect: none
print unlink("f\0x"), (-e "f" ? " kept" : " lost"), "\n";   # expect: 0 kept

#### a reference to a file test's result tests the named file, not a handle
open(F, ">here"); close(F);
$r = \-e "here"; $s = \-e "not here";
print ref($r), " ", $$r ? "yes" : "no", " ", $$s ? "yes" : "no", "\n";  # expect: SCALAR yes no
