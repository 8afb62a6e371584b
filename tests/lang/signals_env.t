# %ENV mirrors the process environment; %SIG holds hooks and handlers.
$ENV{VESK_TEST_VAR} = "hello";
open(P, "echo \$VESK_TEST_VAR |"); print <P>; close(P);   # expect: hello
delete $ENV{VESK_TEST_VAR};
open(P, "echo [\$VESK_TEST_VAR] |"); print <P>; close(P); # expect: []

$SIG{__WARN__} = sub { print "caught: $_[0]" };
warn "careful\n";                                 # expect: caught: careful
delete $SIG{__WARN__};
$SIG{__DIE__} = sub { print "dying: $_[0]" };
eval { die "inner\n" };                           # expect: dying: inner
print "after: $@";                                # expect: after: inner
$SIG{__DIE__} = 'DEFAULT';

$SIG{INT} = "handler";
print "$SIG{INT}\n";                              # expect: main::handler
sub on_usr1 { print "got $_[0]\n" }
$SIG{USR1} = \&on_usr1;
open(K, "kill -USR1 $$ |"); close(K);
$x = 1;                                           # expect: got USR1
print "done\n";                                   # expect: done

#### an unknown hook
$SIG{__NOPE__} = sub { };
# stderr: No such hook: __NOPE__ at signals_env.t line 24.
# exit: 255

#### a local hook given a glob gives its magic back at scope end
sub show { print "hook: $_[0]" }
{ local $SIG{__DIE__} = *2; }
print "ok\n";                                     # expect: ok
{ local $SIG{__DIE__} = *show; eval { die "in\n" }; }   # expect: hook: in
eval { die "out\n" }; print "after: $@";          # expect: after: out
$SIG{__DIE__} = *show;
{ local $SIG{__DIE__} = *2; }
eval { die "again\n" };                           # expect: hook: again
