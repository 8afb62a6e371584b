# Env and Sys::Hostname.
#### Env ties the named variables to the environment both ways
use strict;
use Env qw(HOME VESK_TEST_VALUE);
print defined($VESK_TEST_VALUE) ? "set\n" : "unset\n";  # expect: unset
$VESK_TEST_VALUE = "x y";
print `echo "\$VESK_TEST_VALUE"`;                        # expect: x y
$ENV{VESK_TEST_VALUE} = "changed";
print "$VESK_TEST_VALUE\n";                              # expect: changed
undef $VESK_TEST_VALUE;
print exists $ENV{VESK_TEST_VALUE} ? "still there\n" : "removed\n";  # expect: removed
print $HOME eq $ENV{HOME} ? "home\n" : "no home\n";     # expect: home

#### Env with no list ties every variable of the environment
BEGIN { $ENV{VESK_TEST_OTHER} = "from the start"; $ENV{_} = "shell" }
use Env;
print "$VESK_TEST_OTHER\n";                              # expect: from the start
$_ = "topic";
print "$_ $ENV{_}\n";                                    # expect: topic shell
eval { Env->import('@LIST') }; print $@;                  # expect: Env: can only tie scalar variables, not "@LIST"

#### hostname is the kernel's host name
use Sys::Hostname;
open(NAME, "/proc/sys/kernel/hostname"); chomp($name = <NAME>); close(NAME);
print hostname() eq $name ? "same\n" : "differs: " . hostname() . " $name\n";  # expect: same
