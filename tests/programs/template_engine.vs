use strict;
use warnings;

# A small template engine: {{ var }}, {{ var | filter }}, loops and
# conditionals over nested data, expanded with s///e and recursion.
my %filters = (
    upper => sub { uc $_[0] },
    lower => sub { lc $_[0] },
    title => sub { join ' ', map { ucfirst lc } split / /, $_[0] },
    money => sub { my $n = sprintf '%.2f', $_[0]; 1 while $n =~ s/^(\d+)(\d{3})/$1,$2/; "\$$n" },
    length => sub { length $_[0] },
);
sub lookup {
    my ($data, $path) = @_;
    my $v = $data;
    for my $part (split /\./, $path) {
        if (ref $v eq 'HASH') { $v = $v->{$part} }
        elsif (ref $v eq 'ARRAY' && $part =~ /^\d+$/) { $v = $v->[$part] }
        else { return undef }
    }
    return $v;
}
sub render {
    my ($tpl, $data) = @_;
    $tpl =~ s{\{%\s*for\s+(\w+)\s+in\s+([\w.]+)\s*%\}(.*?)\{%\s*endfor\s*%\}}{
        my ($var, $list, $body) = ($1, $2, $3);
        my $items = lookup($data, $list) || [];
        my $i = 0;
        join '', map { render($body, { %$data, $var => $_, loop => { index => ++$i, last => $i == @$items } }) } @$items;
    }gse;
    $tpl =~ s{\{%\s*if\s+([\w.]+)\s*%\}(.*?)(?:\{%\s*else\s*%\}(.*?))?\{%\s*endif\s*%\}}{
        lookup($data, $1) ? render($2, $data) : defined $3 ? render($3, $data) : ''
    }gse;
    $tpl =~ s{\{\{\s*([\w.]+)\s*(?:\|\s*(\w+)\s*)?\}\}}{
        my $v = lookup($data, $1);
        $v = '' unless defined $v;
        $v = $filters{$2} ? $filters{$2}->($v) : "[no filter $2]" if defined $2;
        $v;
    }ge;
    return $tpl;
}
my $data = {
    shop => { name => 'the corner shop', owner => 'ANN LEE' },
    items => [
        { name => 'tea', price => 3.5, qty => 2 },
        { name => 'coffee beans', price => 1234.567, qty => 1 },
        { name => 'mug', price => 8, qty => 0 },
    ],
    vip => 1,
};
my $tpl = <<'TPL';
Welcome to {{ shop.name | title }}, run by {{ shop.owner|title }}.
{% for item in items %}{{ loop.index }}. {{ item.name | upper }} at {{ item.price | money }}{% if item.qty %} ({{ item.qty }} left){% else %} (sold out){% endif %}
{% endfor %}{% if vip %}Thank you for being a VIP!{% else %}Join our club.{% endif %}
Name length: {{ shop.name | length }}; missing: [{{ nothing.here }}]; bad: {{ vip | shout }}
First item: {{ items.0.name }}
TPL
print render($tpl, $data);
