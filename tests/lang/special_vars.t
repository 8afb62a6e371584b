# Special variables read and set interpreter state.
$, = '-'; $\ = '!';
print 1, 2;
# expect-raw: 1-2!
