# The empty file handle reads each file of @ARGV in turn and skips the
# ones it cannot open.
@ARGV = ('missing', 'argv.t');
while (<>) { $last = $_ }
print $last;
# stderr: Can't open missing: No such file or directory
# expect: # the last line
# the last line
