# Operation masks and compartments.

#### op numbers, names and descriptions convert into each other
use Safe;
print Safe::MAXO(), "\n";                                        # expect: 343
print join("|", Safe::opname(0), Safe::opdesc(0)), "\n";         # expect: null|null operation
print join(",", Safe::opcode("null operation", "print", "addition", "add")), "\n";  # expect: 0,206,60,60
print join(",", Safe::opname(206, 60, "5")), "\n";               # expect: print,add,const
print join(",", Safe::opdesc(206, 60, 5)), "\n";                 # expect: print,addition,constant item
$back = 0;
for $n (0 .. Safe::MAXO() - 1) {
    $back++ if Safe::opcode(Safe::opname($n)) == $n && Safe::opcode(Safe::opdesc($n)) == $n;
}
print "$back\n";                                                 # expect: 343

#### masks list their ops in op order; empty and full masks
use Safe;
print join(" ", Safe::mask_to_ops(Safe::ops_to_mask("print"))), "\n";                 # expect: print
print join(" ", Safe::mask_to_ops(Safe::ops_to_mask("system", "print", "add", "print"))), "\n";  # expect: add print system
$empty = Safe::ops_to_mask();
print length($empty), " ", ($empty eq "\0" x 343 ? "zeros" : "other"), " [", join(" ", Safe::mask_to_ops($empty)), "]\n";  # expect: 343 zeros []
$full = Safe::ops_to_mask(Safe::opname(0 .. Safe::MAXO() - 1));
print(($full eq "\1" x 343 ? "ones" : "other"), " ", scalar(@{[Safe::mask_to_ops($full)]}), "\n");  # expect: ones 343
# any non-zero byte forbids its op
print join(" ", Safe::mask_to_ops("\0" x 342 . "x")), "\n";     # expect: syscall

#### bad names, numbers, masks and argument counts
use Safe;
sub error_of { my $e = $@; $e =~ s/ at .* line \d+\.\n//; $e }
for $call ('Safe::ops_to_mask("print", "nosuch")', 'Safe::ops_to_mask("null operation")',
           'Safe::opcode("print", "pr")', 'Safe::opname(343)', 'Safe::opname(-1)', 'Safe::opdesc(343)',
           'Safe::mask_to_ops("short")', 'Safe::mask_to_ops("\0" x 344)', 'Safe::mask_to_ops()',
           'Safe::MAXO(1)', 'Safe::op_mask(1)', 'Safe::safe_call_sv(1, 2)', 'Safe::bootstrap("Safe", "2.00")') {
    eval $call;
    print error_of(), "\n";
}
# expect: bad op name "nosuch" in mask
# expect: bad op name "null operation" in mask
# expect: bad op name "pr"
# expect: opcode out of range
# expect: opcode out of range
# expect: opcode out of range
# expect: Bad mask length
# expect: Bad mask length
# expect: Usage: Safe::mask_to_ops(mask)
# expect: Usage: Safe::MAXO()
# expect: Usage: Safe::op_mask()
# expect: Usage: Safe::safe_call_sv(package, mask, codesv)
# expect: Safe object version 1.00 does not match Safe.vm $VERSION 2.00
eval { Safe::safe_call_sv("Box", "abc", sub { print "ran\n" }) };
print error_of(), "\n";                                          # expect: Bad mask length

#### a compartment refuses masked ops; what it compiles runs in its own main package
use Safe;
$mask = Safe::ops_to_mask("system", "open");
$file = "/tmp/vesk_safe_$$";
Safe::safe_call_sv("Box", $mask, sub { eval 'system("echo ran");' });
print $@;                                   # expect: system trapped by operation mask at (eval 1) line 1.
Safe::safe_call_sv("Box", $mask, sub { eval "open(F, '>$file');" });
print $@, -e $file ? "created\n" : "not created\n";
# expect: open trapped by operation mask at (eval 2) line 1.
# expect: not created
$r = Safe::safe_call_sv("Box", $mask, sub {
    eval 'package main; $v = 42; $main::w = 7; $::u = 3; sub hello { "hi" } $v + 1';
});
print "$r $Box::v $Box::w $Box::u [$main::v] ", Box::hello(), "\n";  # expect: 43 42 7 3 [] hi
$r = Safe::safe_call_sv("Box", $mask, sub { eval 'package main; join ",", sort grep /^[uvw]$/, keys %main::' });
print "$r\n";                                                   # expect: u,v,w
$r = Safe::safe_call_sv("Box", $mask, sub { join " ", Safe::mask_to_ops(Safe::op_mask()) });
print "$r\n";                                                   # expect: open system
print defined(Safe::op_mask()) ? "masked\n" : "unmasked\n";      # expect: unmasked
eval 'package main; $after = 1; system("true"); 1' or print $@;
print "$main::after [$Box::after]\n";                            # expect: 1 []

#### a die inside the compartment puts the mask and the main package back
use Safe;
$mask = Safe::ops_to_mask("print");
for (1, 2) {
    $@ = "";
    $r = Safe::safe_call_sv("Box", $mask, sub { eval 'package main; $inside = 1;'; die "boom\n" });
    ($e = $@) =~ s/\t/<TAB>/;
    print defined($r) ? "defined " : "undef ", $e;
}
# expect: undef <TAB>(in cleanup) boom
# expect: undef <TAB>(in cleanup) boom
print defined(Safe::op_mask()) ? "masked\n" : "unmasked\n";      # expect: unmasked
eval 'package main; print "compiled at top level\n"; $outside = 1;';  # expect: compiled at top level
print "$Box::inside $main::outside [$main::inside]\n";            # expect: 1 1 []

#### a compartment inside a compartment cannot lift the outer mask
use Safe;
Safe::safe_call_sv("Outer", Safe::ops_to_mask("system"), sub {
    Safe::safe_call_sv("Inner", Safe::ops_to_mask(), sub {
        eval 'system("echo ran");';
        print $@, join(" ", Safe::mask_to_ops(Safe::op_mask())), "\n";
    });
    print join(" ", Safe::mask_to_ops(Safe::op_mask())), "\n";
});
print defined(Safe::op_mask()) ? "masked\n" : "unmasked\n";
# expect: system trapped by operation mask at (eval 1) line 1.
# expect: system
# expect: system
# expect: unmasked

#### END blocks defined in a compartment are dropped
use Safe;
END { print "end outside\n" }
Safe::safe_call_sv("Box", Safe::ops_to_mask(), sub { eval 'END { print "end inside\n" } 1' });
print "main done\n";
# expect: main done
# expect: end outside

#### every way an op gets built passes the mask
use Safe;
sub error_of { my $e = $@; $e =~ s/ at .* line \d+\.\n//; $e }
for $case (["regcomp", '$p = "b"; "abc" =~ /$p/;'],              # made by the lexer
           ["substcont", '$_ = "a"; s/a/1 + 1/e;'],
           ["const", '1;'],
           ["gv", '$x;'],                                         # a name turned into a glob
           ["require", 'use strict;'],                            # ops made by use
           ["i_add", 'use integer; $n = 1 + $x;'],                # integer variant
           ["leaveeval", '1;'],
           ["system", 'OUTER: foreach $i (1, 2) { next OUTER if $i; system("x") }'],
           ["system", 'sub f { my $v = 1; system("x") } 1;']) {
    my ($op, $code) = @$case;
    $@ = "";
    Safe::safe_call_sv("Box", Safe::ops_to_mask($op), sub { eval $code });
    print "$op: ", error_of(), "\n";
}
# expect: regcomp: regexp compilation trapped by operation mask
# expect: substcont: substitution cont trapped by operation mask
# expect: const: constant item trapped by operation mask
# expect: gv: glob value trapped by operation mask
# expect: require: require trapped by operation mask
# expect: i_add: integer addition trapped by operation mask
# expect: leaveeval: eval exit trapped by operation mask
# expect: system: system trapped by operation mask
# expect: system: system trapped by operation mask
# ops the optimiser would fuse into a masked op stay unfused and still work
$r = Safe::safe_call_sv("Box", Safe::ops_to_mask("gvsv", "aelemfast"), sub { eval '$x = 5; @a = (7); "$x$a[0]"' });
print "$r [$@]\n";                                               # expect: 57 []

#### a sub finished before the refusal stays defined
use Safe;
Safe::safe_call_sv("Box", Safe::ops_to_mask("system"), sub { eval 'package main; sub early { "early" } system("x");' });
print Box::early(), "\n";                                        # expect: early
