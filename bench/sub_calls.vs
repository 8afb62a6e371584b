sub inc { return $_[0] + 1 }
$n = 0;
for ($i = 0; $i < 1000000; $i++) { $n = inc($n) }
print "$n\n";
