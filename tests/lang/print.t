# print writes its items, without separators by default.
print 'a', 'b', 1, 2.5;
# expect-raw: ab12.5

#### print returns true
print(print 'x');
# expect-raw: x1

#### -l ends every print with a newline
print 'one';
print 'two', 'three';
# switches: -l
# expect: one
# expect: twothree

#### a named handle
print STDOUT 'out';
print STDERR 'err';
# switches: -l
# expect: out
# stderr: err

#### printing to a handle never opened warns under -w
print NOWHERE 'lost';
print 'after';
# switches: -w -l
# stderr: Filehandle main::NOWHERE never opened at print.t line 24.
# expect: after
