use strict;
use warnings;

my @words = qw(listen silent enlist google tinsel banana inlets gogole elbow below bowel state taste);
my %groups;
push @{ $groups{ join '', sort split //, lc $_ } }, $_ for @words;
for my $key (sort { @{ $groups{$b} } <=> @{ $groups{$a} } || $a cmp $b } keys %groups) {
    my @g = @{ $groups{$key} };
    next if @g < 2;
    printf "%-8s %d: %s\n", $key, scalar @g, join(', ', sort @g);
}
my $sentence = "the quick brown fox jumps over the lazy dog";
print join(' ', reverse split / /, $sentence), "\n";
print join(' ', map { scalar reverse $_ } split / /, $sentence), "\n";
my %letters;
$letters{$_}++ for grep { /[a-z]/ } split //, $sentence;
print "pangram\n" if keys %letters == 26;
my @most = sort { $letters{$b} <=> $letters{$a} || $a cmp $b } keys %letters;
print "most common: $most[0] ($letters{$most[0]})\n";
my $title = join ' ', map { ucfirst } split / /, $sentence;
print "$title\n";
print "vowels: ", ($sentence =~ tr/aeiou//), "\n";
my $s = "Mississippi";
my %pos;
while ($s =~ /(ss)/g) { push @{ $pos{$1} }, pos($s) - 2 }
print "ss at @{ $pos{ss} }\n";
print "index: ", index($s, "issi"), " rindex: ", rindex($s, "issi"), "\n";
print ucfirst(lc("hELLO")), " ", lcfirst("ABC"), " ", "ab" x 3, " ", "-" x 0, "|\n";
print sprintf("%s", join(",", ("x") x 3)), "\n";
