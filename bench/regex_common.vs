# Counts the matches of a common literal in a 20 MB text.
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = 0;
while ($text =~ /the/g) { $n++ }
print "$n\n";
