# switches: -p
# stdin: wordcount.in
# A stream edit as `vesk -pe '...'` runs it: numbered, with words swapped.
s/(\w+) (\w+)/$2 $1/;
s/^/$. /;
tr/a-z/A-Z/ if $. == 2;
