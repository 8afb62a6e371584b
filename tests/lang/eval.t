# die, warn, eval and $@.
eval { die "x\n" }; print $@;               # expect: x
eval { 1 }; print "[$@]\n";                 # expect: []
eval { die }; print $@;                     # expect: Died at eval.t line 4.
eval { eval { die "a\n" }; die };
print $@;                                   # expect: a
# expect: 	...propagated at eval.t line 5.
$r = eval { 7 }; print "$r\n";              # expect: 7
warn "careful\n";                           # stderr: careful
warn "located";                             # stderr: located at eval.t line 10.

#### an uncaught die
die "bye\n";
# stderr: bye
# exit: 255
