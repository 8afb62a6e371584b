use strict;
use warnings;

my @employees = (
    ['Alice Johnson', 'Engineering', 98000, 'Leads the compiler team and reviews every change to the code generator'],
    ['Bob Li', 'Sales', 45500.5, 'Covers the northern region'],
    ['Carol de la Cruz-Montgomery', 'Support', 38000, ''],
);
our ($name, $dept, $salary, $notes);
format STDOUT_TOP =
Name                 Department     Salary  Notes
-------------------- ---------- ----------  ------------------
.
format STDOUT =
@<<<<<<<<<<<<<<<<<<< @<<<<<<<<< @######.##  ^<<<<<<<<<<<<<<<<<
$name,               $dept,     $salary,    $notes
~~                                          ^<<<<<<<<<<<<<<<<<
                                            $notes
.
for my $e (@employees) {
    ($name, $dept, $salary, $notes) = @$e;
    write;
}
$~ = 'SUMMARY';
our $total = 0;
$total += $_->[2] for @employees;
format SUMMARY =
                                ==========
Total                           @######.##
$total
@|||||||||||||||||||||||||||||||||||||||||
"end of report"
.
write;
