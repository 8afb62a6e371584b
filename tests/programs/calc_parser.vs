use strict;
use warnings;

# A recursive-descent calculator with variables.
my %vars = (pi => 3.14159);
my @tokens;

sub tokenize {
    my $s = shift;
    my @t;
    while ($s =~ /\G\s*(\d+(?:\.\d+)?|[A-Za-z_]\w*|\*\*|[-+*\/()=%])/g) {
        push @t, $1;
    }
    return @t;
}
sub peek { $tokens[0] }
sub take {
    my $want = shift;
    my $t = shift @tokens;
    die "expected '$want' but found '" . ($t // 'end') . "'\n" if defined $want && (!defined $t || $t ne $want);
    return $t;
}
sub statement {
    if (@tokens > 1 && $tokens[1] eq '=' && $tokens[0] =~ /^[A-Za-z_]/) {
        my $name = take();
        take('=');
        return $vars{$name} = expr();
    }
    return expr();
}
sub expr {
    my $v = term();
    while (defined(peek()) && peek() =~ /^[-+]$/) {
        my $op = take();
        my $r = term();
        $v = $op eq '+' ? $v + $r : $v - $r;
    }
    return $v;
}
sub term {
    my $v = power();
    while (defined(peek()) && peek() =~ m{^[*/%]$}) {
        my $op = take();
        my $r = power();
        die "division by zero\n" if $op ne '*' && $r == 0;
        $v = $op eq '*' ? $v * $r : $op eq '/' ? $v / $r : $v % $r;
    }
    return $v;
}
sub power {
    my $b = factor();
    if (defined(peek()) && peek() eq '**') {
        take();
        return $b ** power();
    }
    return $b;
}
sub factor {
    my $t = take();
    die "unexpected end\n" unless defined $t;
    return -factor() if $t eq '-';
    if ($t eq '(') { my $v = expr(); take(')'); return $v }
    return $t if $t =~ /^\d/;
    die "unknown variable '$t'\n" unless exists $vars{$t};
    return $vars{$t};
}
for my $line ('1 + 2 * 3', '(1 + 2) * 3', '2 ** 3 ** 2', 'x = 10', 'y = x * 2 + 1', 'y % 7',
              '-x + pi', '10 / (5 - 5)', '2 * (3 + ', 'z + 1', '7 / 2') {
    @tokens = tokenize($line);
    my $r = eval {
        my $v = statement();
        die "trailing '$tokens[0]'\n" if @tokens;
        $v;
    };
    printf "%-14s => %s", $line, defined $r ? "$r\n" : "error: $@";
}
