# Counts a word in a 20 MB text, ignoring case.
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = 0;
while ($text =~ /error/ig) { $n++ }
print "$n\n";
