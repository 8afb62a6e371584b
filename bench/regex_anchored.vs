# Counts the lines of a 20 MB text that begin with a given word.
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = 0;
while ($text =~ /^alpha/mg) { $n++ }
print "$n\n";
