$s = "";
for ($i = 0; $i < 1000000; $i++) { $s .= "ab" }
print length($s), "\n";
