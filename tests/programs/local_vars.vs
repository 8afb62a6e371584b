use strict;
use warnings;

our $level = 0;
our @stack = ('base');
sub show { print "  " x $level, "level=$level stack=@stack\n" }
sub nested {
    my $n = shift;
    local $level = $level + 1;
    local @stack = (@stack, "n$n");
    show();
    nested($n - 1) if $n > 1;
}
show();
nested(3);
show();

our %config = (debug => 0, verbose => 1);
sub with_debug {
    local $config{debug} = 1;
    return report();
}
sub report { join ',', map { "$_=$config{$_}" } sort keys %config }
print with_debug(), "\n";
print report(), "\n";

# local on special variables
my @words = qw(a b c);
{
    local $" = '-';
    local $, = '|';
    local $\ = "!\n";
    print "@words", "x";
}
print "@words\n";
sub slurp_para {
    local $/ = "";
    my @paras = <DATA>;
    return @paras;
}
my @p = slurp_para();
print scalar(@p), " paragraphs\n";
chomp(@p);
print "[$_]\n" for @p;
__DATA__
first para
line two


second para
third line
