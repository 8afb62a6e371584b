#!/usr/bin/env vesk
# Counts words read from standard input and lists the most frequent ones.
# stdin: wordcount.in
use strict;
use warnings;

my %count;
my $lines = 0;
while (my $line = <STDIN>) {
    chomp $line;
    $lines++;
    foreach my $word (split /\W+/, lc $line) {
        next unless length $word;
        $count{$word}++;
    }
}
my @words = sort { $count{$b} <=> $count{$a} || $a cmp $b } keys %count;
printf "%d lines, %d distinct words\n", $lines, scalar @words;
foreach my $w (@words[0 .. 4]) {
    printf "%-8s %3d\n", $w, $count{$w};
}
my $total = 0;
$total += $_ for values %count;
print "total words: $total\n";
