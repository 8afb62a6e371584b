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
print NOWHERE 'lost';  # stderr: Identifier "main::NOWHERE" used only once: possible typo at print.t line 24.
print 'after';
# switches: -w -l
# stderr: Filehandle main::NOWHERE never opened at print.t line 24.
# expect: after

#### the output field and record separators
$, = '-';
$\ = '!';
print 'a', 'b';
$, = '';
$\ = '';
print 'c';
# expect-raw: a-b!c

#### the numeric output format applies to non-zero numbers
$# = '%.2f';
print 3.14159, ' ', 0, ' ', 'text';
# expect-raw: 3.14 0 text

#### printing to an input handle fails and warns under -w
print STDIN 'x' or print 'failed';
# switches: -w -l
# stderr: Filehandle main::STDIN opened only for input at print.t line 45.
# expect: failed
