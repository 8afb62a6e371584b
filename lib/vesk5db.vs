# The debugger loaded by -d.  This one traces: with $DB::trace set, every
# statement reached is reported on standard error as "file:line"; the
# breakpoint and single-step hooks are kept so programs can drive it.
package DB;

$single = 0;
$trace = 0;
$signal = 0;

sub DB {
    my ($package, $file, $line) = caller;
    print STDERR "$file:$line\n" if $trace;
}

# Calls routed through the debugger run the named sub with the same
# arguments and context.
sub sub {
    return &$sub;
}

1;
