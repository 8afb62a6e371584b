use strict;
use warnings;

my @rows;
my $header = <DATA>;
chomp $header;
my @fields = split /,/, $header;
while (<DATA>) {
    chomp;
    next if /^\s*$/;
    my %rec;
    @rec{@fields} = split /,/;
    push @rows, \%rec;
}
my %by_dept;
for my $r (@rows) {
    push @{ $by_dept{ $r->{dept} } }, $r;
}
print "Department report\n", "=" x 30, "\n";
my $grand = 0;
for my $dept (sort keys %by_dept) {
    my $list = $by_dept{$dept};
    my $sum = 0;
    $sum += $_->{salary} for @$list;
    $grand += $sum;
    printf "%-10s %2d staff  total %8.2f  avg %8.2f\n",
        $dept, scalar(@$list), $sum, $sum / @$list;
    for my $p (sort { $b->{salary} <=> $a->{salary} } @$list) {
        printf "    %-12s %9s\n", $p->{name}, commify($p->{salary});
    }
}
printf "%-10s %20.2f\n", "ALL", $grand;

sub commify {
    my $n = reverse sprintf "%.2f", shift;
    $n =~ s/(\d{3})(?=\d)/$1,/g;
    return scalar reverse $n;
}
__DATA__
name,dept,salary
Alice,Engineering,98000
Bob,Sales,45500.5
Carol,Engineering,105250
Dave,Support,38000

Eve,Sales,61000
Frank,Engineering,1234567.891
