use strict;
use warnings;

# a stack-based evaluator of reverse polish notation
sub rpn {
    my @stack;
    my %ops = (
        '+' => sub { $_[0] + $_[1] },
        '-' => sub { $_[0] - $_[1] },
        '*' => sub { $_[0] * $_[1] },
        '/' => sub { $_[0] / $_[1] },
        '^' => sub { $_[0] ** $_[1] },
    );
    for my $tok (split ' ', shift) {
        if (exists $ops{$tok}) {
            die "stack underflow at '$tok'\n" if @stack < 2;
            my $y = pop @stack;
            my $x = pop @stack;
            push @stack, $ops{$tok}->($x, $y);
        } else {
            push @stack, $tok;
        }
    }
    return $stack[-1];
}
for my $e ("3 4 + 2 *", "5 1 2 + 4 * + 3 -", "2 3 ^ 1 -", "1 +") {
    my $v = eval { rpn($e) };
    print defined $v ? "$e = $v\n" : "$e: error: $@";
}

# a queue
my @queue = (1 .. 3);
push @queue, 4, 5;
my $first = shift @queue;
unshift @queue, 0;
print "first=$first queue=@queue size=", scalar(@queue), "\n";
while (defined(my $item = shift @queue)) {
    print "processing $item\n";
    push @queue, 10 * $item if $item == 2;
}
print "queue empty\n" unless @queue;
