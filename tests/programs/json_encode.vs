use strict;
use warnings;

# A small JSON writer and reader for nested data.
sub to_json {
    my ($d, $indent) = @_;
    $indent //= 0;
    my $pad = '  ' x ($indent + 1);
    my $end = '  ' x $indent;
    if (ref $d eq 'HASH') {
        return '{}' unless %$d;
        return "{\n" . join(",\n", map { $pad . quote($_) . ': ' . to_json($d->{$_}, $indent + 1) } sort keys %$d) . "\n$end}";
    } elsif (ref $d eq 'ARRAY') {
        return '[]' unless @$d;
        return '[' . join(', ', map { to_json($_, $indent + 1) } @$d) . ']';
    } elsif (!defined $d) {
        return 'null';
    } elsif ($d =~ /^-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][-+]?\d+)?$/) {
        return $d;
    }
    return quote($d);
}
sub quote {
    my $s = shift;
    my %esc = ("\n" => '\n', "\t" => '\t', '"' => '\"', '\\' => '\\\\');
    $s =~ s/(["\\\n\t])/$esc{$1}/g;
    $s =~ s/([\x00-\x1f])/sprintf('\u%04x', ord $1)/ge;
    return qq("$s");
}
sub from_json {
    my $text = shift;
    my $pos = 0;
    my $value = parse_value(\$text);
    $text =~ /\G\s*/g;
    return $value;
}
sub parse_value {
    my $t = shift;
    $$t =~ /\G\s*/gc;
    if ($$t =~ /\G\{/gc) {
        my %h;
        $$t =~ /\G\s*/gc;
        return \%h if $$t =~ /\G\}/gc;
        while (1) {
            my $k = parse_value($t);
            $$t =~ /\G\s*:/gc or die "expected : at " . pos($$t) . "\n";
            $h{$k} = parse_value($t);
            $$t =~ /\G\s*/gc;
            next if $$t =~ /\G,/gc;
            last if $$t =~ /\G\}/gc;
            die "expected , or } at " . pos($$t) . "\n";
        }
        return \%h;
    }
    if ($$t =~ /\G\[/gc) {
        my @a;
        $$t =~ /\G\s*/gc;
        return \@a if $$t =~ /\G\]/gc;
        while (1) {
            push @a, parse_value($t);
            $$t =~ /\G\s*/gc;
            next if $$t =~ /\G,/gc;
            last if $$t =~ /\G\]/gc;
            die "expected , or ] at " . pos($$t) . "\n";
        }
        return \@a;
    }
    if ($$t =~ /\G"((?:[^"\\]|\\.)*)"/gc) {
        my $s = $1;
        my %un = (n => "\n", t => "\t", '"' => '"', '\\' => '\\', '/' => '/');
        $s =~ s/\\u([0-9a-fA-F]{4})/chr hex $1/ge;
        $s =~ s/\\(.)/$un{$1}/g;
        return $s;
    }
    return $1 if $$t =~ /\G(-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)/gc;
    return undef if $$t =~ /\Gnull/gc;
    return 1 if $$t =~ /\Gtrue/gc;
    return 0 if $$t =~ /\Gfalse/gc;
    die "unexpected text at " . (pos($$t) // 0) . "\n";
}
my $data = {
    name => "Widget \"Pro\"",
    tags => ['a', 'b', "tab\there"],
    price => 12.5,
    stock => 0,
    dims => { w => 10, h => -2.5e3 },
    none => undef,
    empty => [],
    nested => [[1, 2], { x => [] }],
};
my $json = to_json($data);
print "$json\n";
my $back = from_json($json);
print "round trip: ", (to_json($back) eq $json ? "same" : "different"), "\n";
print "name: $back->{name}; tag 3: $back->{tags}[2]; h: $back->{dims}{h}\n";
my $list = from_json(' [1, "two", {"three": [3]}, null, true] ');
print scalar(@$list), " items, last ", $list->[-1], ", null is ", (defined $list->[3] ? "defined" : "undef"), "\n";
for my $bad ('[1, 2', '{"a" 1}', '@') {
    eval { from_json($bad) };
    print "bad '$bad': $@";
}
