# system, exec, backticks, wait, time and the user database.
$r = system("sh -c 'exit 3'"); print "$r $?\n";     # expect: 768 768
system("echo", "two words"); print "st=$?\n";        # expect: two words
# expect: st=0
@l = `echo a; echo b`; print scalar(@l), " $l[0]$l[1]";  # expect: 2 a
# expect: b
$o = `echo hello`; print "[$o]\n";                   # expect: [hello
# expect: ]
`sh -c 'exit 2'`; print $? >> 8, "\n";               # expect: 2
print wait, "\n";                                    # expect: -1
print scalar(gmtime(0)), "\n";                       # expect: Thu Jan  1 00:00:00 1970
@t = gmtime(86400 * 365); print "@t\n";              # expect: 0 0 0 1 0 71 5 0 0
print scalar(getpwnam("root")), "\n";                # expect: 0
@p = getpwuid(0); print "$p[0] $p[2]\n";             # expect: root 0
print time > 1000000000 ? "time\n" : "no time\n";    # expect: time

#### exec replaces the program
exec "echo", "from exec";
print "not reached\n";
# expect: from exec

#### localtime follows a TZ the program sets, even after an earlier call
$ENV{TZ} = "UTC0"; @t = localtime(0); print "$t[2]\n";    # expect: 0
$ENV{TZ} = "EST5"; @t = localtime(0); print "$t[2] $t[3]\n";   # expect: 19 31
print scalar(gmtime(0)), "\n";                  # expect: Thu Jan  1 00:00:00 1970

#### kill with signal and process numbers beyond the system's range fails
print kill(2147483648, $$), kill(-2147483648, $$), kill(0, 2147483648), kill(0, -2147483648), kill(0, $$), "\n";
# expect: 00001
