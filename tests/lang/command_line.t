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

#### the compiled-in extensions are registered at start-up
Fcntl::bootstrap("Fcntl");
exit(Fcntl::constant("O_CREAT", 0));
# exit: 64

#### a version mismatch stops the boot
Fcntl::bootstrap("Fcntl", "1.01");
# stderr: Fcntl object version 1.00 does not match Fcntl.vm $VERSION 1.01 at command_line.t line 34.
# exit: 255

#### -P runs the program through the C preprocessor
#define GREETING "hi from the preprocessor\n"
print GREETING;
# switches: -P
# expect: hi from the preprocessor

#### -V prints the configuration through the library's Config module
1;
# switches: -V:osname
# expect: osname='linux';

#### the FileHandle functions
FileHandle::bootstrap("FileHandle");
print FileHandle::flush(STDOUT), "\n";         # expect: 0 but true
print FileHandle::constant("_IONBF"), "\n";    # expect: 2
$fh = FileHandle::new_tmpfile();
print $fh "kept\n"; seek($fh, 0, 0);
print ref($fh), " ", scalar(<$fh>);            # expect: FileHandle kept
$pos = FileHandle::getpos($fh); print length($pos) > 0 ? "position\n" : "none\n";   # expect: position
print FileHandle::setpos($fh, $pos), " ", defined(FileHandle::setpos($fh, "x")) ? "odd\n" : "$!\n";   # expect: 0 but true Invalid argument
print $fh "again\n"; FileHandle::setpos($fh, $pos); print scalar(<$fh>);   # expect: again

#### -s sets variables from the leading switch arguments
# switches: -s
# argv: -foo -bar=a=b -- -baz rest
print "$foo|$bar|@ARGV\n";
# expect: 1|a=b|-baz rest
