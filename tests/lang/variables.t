# Package variables named by a constant are looked up by name, never
# written through the name itself.
$v = 5;
exit $v;
# exit: 5

#### a qualified name
$main::w = 6;
exit $w;
# exit: 6

#### a symbolic name
${"x"} = 7;
exit $x;
# exit: 7
