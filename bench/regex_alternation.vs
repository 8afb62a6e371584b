# Counts the matches of an alternation of words in a 20 MB text.
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = 0;
while ($text =~ /fox|dog|cat/g) { $n++ }
print "$n\n";
