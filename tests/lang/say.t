# `say` under `use feature`, and version requirements.

#### say is print with a newline in place of $\ for that call
use feature 'say';
say "hello";                                    # expect: hello
say "a", "b";                                   # expect: ab
{
    local $, = "-";
    local $\ = "!\n";
    say "x", "y";                               # expect: x-y
    print "p", "q";                             # expect: p-q!
}
say for 1 .. 2;
# expect: 1
# expect: 2
$_ = "topic";
say;                                            # expect: topic
say STDOUT "named";                             # expect: named
@list = (1, 2);
say "@list";                                    # expect: 1 2
$ok = say("returns");                           # expect: returns
say $ok;                                        # expect: 1

#### say to a lexical handle, and the list form
use feature qw(say);
open(my $fh, '>', "out") or die;
say $fh "first";
say {$fh} "second", "!";
close $fh;
open($fh, '<', "out"); print <$fh>;
# expect: first
# expect: second!

#### without the feature say is an ordinary word; no feature turns it off
sub say { "sub say(@_)" }
print say("x"), "\n";                           # expect: sub say(x)
{ use feature 'say'; say "keyword"; }           # expect: keyword
use feature 'say';
{ no feature 'say'; print say(1), "\n"; }       # expect: sub say(1)

#### other features warn and do nothing
use feature qw(say state switch);
say "still";                                    # expect: still
# stderr: Feature "state" is not supported at say.t line 42.
# stderr: Feature "switch" is not supported at say.t line 42.

#### a version this one meets is accepted
use 5.002;
use 5;
use v5.0.2;
print "accepted\n";                             # expect: accepted

#### later versions keep failing
use 5.010;
# stderr: Vesk 5.01 required--this is only version 5.00201, stopped at say.t line 54.
# stderr: BEGIN failed--compilation aborted at say.t line 54.
# exit: 255

#### a later v-string too
use v5.10;
# stderr: Vesk v5.10 required--this is only version 5.00201, stopped at say.t line 60.
# stderr: BEGIN failed--compilation aborted at say.t line 60.
# exit: 255
