# switches: -l -a -n -F:
# stdin: passwd.in
# The fields of a colon-separated file, as `vesk -lanF: -e '...'` reads them.
BEGIN { print "user       uid  shell" }
next if /^#/;
printf "%-10s %4d %s\n", $F[0], $F[2], $F[-1];
$shells{$F[-1]}++;
END {
    print "$_: $shells{$_}" for sort keys %shells;
    print "lines read: $.";
}
