$s = 0;
for ($i = 0; $i < 10000000; $i++) { $s += $i }
print "$s\n";
