# Switches read from the command line.
1;
# switches: -c
# stderr: command_line.t syntax OK

#### the program from -e, the file becomes an argument
1;
# switches: -c -e 1
# stderr: -e syntax OK

#### an unknown letter after a known one
1;
# switches: -wq
# stderr: Unrecognized switch: -q.
# exit: 255

#### -I takes the next argument as its directory
1;
# switches: -I -c
# exit: 0

#### -m with something after the module name
1;
# switches: -mFoo,x
# stderr: Can't use ',' after -mname.
# exit: 255
