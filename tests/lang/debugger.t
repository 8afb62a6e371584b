# -d compiles statements that call DB::DB; the library's debugger traces.
BEGIN { $DB::trace = 1 }
$x = 1;
$DB::trace = 0;
$y = 2;
print "done\n";
# switches: -d
# stderr: debugger.t:3
# stderr: debugger.t:4
# expect: done
