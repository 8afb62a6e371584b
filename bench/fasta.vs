# Strings: DNA sequences written as FASTA, one repeated and two drawn at
# random (a linear congruential generator) from weighted alphabets.
# Size: n (first argument, default 1500000).
my $n = @ARGV ? $ARGV[0] : 1500000;
my $line_length = 60;
my $alu = 'GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG'
    . 'GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA'
    . 'CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT'
    . 'ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA'
    . 'GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG'
    . 'AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC'
    . 'AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA';
my @iub = (['a', 0.27], ['c', 0.12], ['g', 0.12], ['t', 0.27],
           ['B', 0.02], ['D', 0.02], ['H', 0.02], ['K', 0.02],
           ['M', 0.02], ['N', 0.02], ['R', 0.02], ['S', 0.02],
           ['V', 0.02], ['W', 0.02], ['Y', 0.02]);
my @homo_sapiens = (['a', 0.3029549426680], ['c', 0.1979883004921],
                    ['g', 0.1975473066391], ['t', 0.3015094502008]);
my $seed = 42;

sub random_number {
    my ($max) = @_;
    $seed = ($seed * 3877 + 29573) % 139968;
    return $max * $seed / 139968;
}

sub repeat_fasta {
    my ($header, $text, $count) = @_;
    print $header;
    my $len = length $text;
    my $source = $text x (int($line_length / $len) + 2);
    my $pos = 0;
    while ($count > 0) {
        my $line = $count < $line_length ? $count : $line_length;
        print substr($source, $pos, $line), "\n";
        $pos += $line;
        $pos -= $len if $pos >= $len;
        $count -= $line;
    }
}

sub random_fasta {
    my ($header, $table, $count) = @_;
    print $header;
    my (@letters, @limits);
    my $total = 0;
    my $entry;
    for $entry (@$table) {
        $total += $entry->[1];
        push @letters, $entry->[0];
        push @limits, $total;
    }
    my $last = $#limits;
    while ($count > 0) {
        my $line = $count < $line_length ? $count : $line_length;
        my $text = '';
        my $j;
        for ($j = 0; $j < $line; $j++) {
            my $r = random_number(1.0);
            my $k = 0;
            $k++ while $k < $last && $limits[$k] < $r;
            $text .= $letters[$k];
        }
        print $text, "\n";
        $count -= $line;
    }
}

repeat_fasta(">ONE Homo sapiens alu\n", $alu, $n * 2);
random_fasta(">TWO IUB ambiguity codes\n", \@iub, $n * 3);
random_fasta(">THREE Homo sapiens frequency\n", \@homo_sapiens, $n * 5);
