# Counts doubled letters in a 20 MB text (a back reference).
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = 0;
while ($text =~ /(\w)\1/g) { $n++ }
print "$n\n";
