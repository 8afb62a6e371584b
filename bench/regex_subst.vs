# Replaces every "the" of a 20 MB text with "THE" and counts the changes.
($here = $0) =~ s![^/]*$!!;
require "${here}regex_text.inc";
$n = ($text =~ s/the/THE/g);
print "$n ", length($text), " ", substr($text, 0, 30), "\n";
