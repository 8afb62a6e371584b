use strict;
use warnings;
use File::Temp qw(tempdir);
use File::Spec;
use IO::Handle;

# Writes an INI file into a temporary directory, parses it, rewrites it
# sorted, and reads records of fixed width with pack and unpack.
my $dir = tempdir(CLEANUP => 1);
my $ini = File::Spec->catfile($dir, 'app.ini');
open(my $out, '>', $ini) or die "$ini: $!";
$out->autoflush(1);
print $out <<'INI';
; comment line
name = demo app
[database]
host=localhost
port = 5432
user = admin   ; trailing comment

[paths]
root = /srv/app
logs = ${root}/logs
INI
close $out;

my (%conf, $section);
open(my $in, '<', $ini) or die;
while (my $line = <$in>) {
    chomp $line;
    $line =~ s/\s*;.*$//;
    next unless $line =~ /\S/;
    if ($line =~ /^\s*\[([^\]]+)\]\s*$/) { $section = $1; next }
    my ($k, $v) = $line =~ /^\s*([^=]+?)\s*=\s*(.*?)\s*$/ or do { warn "bad line $.\n"; next };
    $conf{ $section // '_' }{$k} = $v;
}
close $in;
for my $s (keys %conf) {
    for my $k (keys %{ $conf{$s} }) {
        $conf{$s}{$k} =~ s/\$\{(\w+)\}/$conf{$s}{$1} \/\/ "?"/ge;
    }
}
for my $s (sort keys %conf) {
    print "[$s]\n";
    printf "  %-5s = %s\n", $_, $conf{$s}{$_} for sort keys %{ $conf{$s} };
}
print "port + 1 = ", $conf{database}{port} + 1, "\n";

my $data = File::Spec->catfile($dir, 'records.dat');
open(my $rec, '>', $data) or die;
binmode $rec;
my @people = (['Ann', 34, 55000], ['Bartholomew', 7, 0], ['Cy', 102, 123456]);
print $rec pack('A8 n N', @$_) for @people;
close $rec;
print "record file: ", -s $data, " bytes\n";
open($rec, '<', $data) or die;
binmode $rec;
my $buf;
while (read($rec, $buf, 14) == 14) {
    my ($n, $age, $pay) = unpack('A8 n N', $buf);
    printf "%-8s %3d %7d\n", $n, $age, $pay;
}
seek($rec, 14, 0);
read($rec, $buf, 8);
print "second name field: '", unpack('A8', $buf), "' at ", tell($rec), "\n";
close $rec;
my @files = do { opendir(my $dh, $dir) or die; sort grep { !/^\./ } readdir $dh };
print "files: @files\n";
