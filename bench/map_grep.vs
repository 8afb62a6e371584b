# map and grep over 10^6 elements.
@a = (1 .. 1000000);
@b = map { $_ * 2 } @a;
@c = grep { $_ % 3 == 0 } @b;
$sum = 0;
foreach $v (@c) { $sum += $v }
print scalar(@b), " ", scalar(@c), " $sum\n";
