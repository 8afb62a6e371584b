# Tied scalars and hashes call their class's methods.
package Counter;
sub TIESCALAR { my ($class, $start) = @_; my $v = $start; return bless \$v, $class }
sub FETCH { my $self = shift; return $$self++ }
sub STORE { my ($self, $v) = @_; $$self = $v }
package UpperHash;
sub TIEHASH { return bless {}, $_[0] }
sub FETCH { print "FETCH($_[1])\n"; return uc $_[0]->{$_[1]} }
sub STORE { $_[0]->{$_[1]} = $_[2] }
sub EXISTS { exists $_[0]->{$_[1]} }
sub DELETE { delete $_[0]->{$_[1]} }
sub FIRSTKEY { my @k = sort keys %{$_[0]}; $k[0] }
sub NEXTKEY { my @k = sort keys %{$_[0]}; for $i (0 .. $#k) { return $k[$i + 1] if $k[$i] eq $_[1] } undef }
package main;
tie $c, 'Counter', 5;
print "$c $c $c\n";                            # expect: 5 6 7
$c = 10; print "$c\n";                         # expect: 10
print ref(tied $c), "\n";                      # expect: Counter
untie $c; print defined(tied $c) ? "tied\n" : "untied\n";  # expect: untied
tie %h, 'UpperHash';
$h{a} = "x"; $h{b} = "y";
print $h{a}, "\n";                             # expect: FETCH(a)
# expect: X
print join(",", keys %h), "\n";                # expect: a,b
print exists $h{b} ? "yes\n" : "no\n";         # expect: yes
eval { tie %z, 'NoSuchClass' }; print $@;      # expect: Can't locate object method "TIEHASH" via package "NoSuchClass" at tie.t line 26.

#### dbmopen keeps a hash in a file across opens
$db = "/tmp/vesk-dbm-test.$$";
dbmopen(%h, $db, 0644) || die "dbmopen: $!";
$h{one} = 1; $h{"two words"} = "line\nbreak";
dbmclose(%h);
dbmopen(%g, $db, 0) || die "reopen";
print join("|", map { "$_=$g{$_}" } sort keys %g), "\n";
delete $g{one};
dbmclose(%g);
dbmopen(%g, $db, 0);
print join(",", keys %g), "\n";
dbmclose(%g);
print dbmopen(%n, "$db-missing", 0) ? "opened\n" : "no file, no hash\n";
unlink "$db.db";
# expect: one=1|two words=line
# expect: break
# expect: two words
# expect: no file, no hash

#### tying a hash in the middle of each leaves its own entries intact
package Two; sub TIEHASH { bless {}, shift } sub FIRSTKEY { "x" } sub NEXTKEY { $_[1] eq "x" ? "y" : undef } sub FETCH { "v$_[1]" }
package main; %h = (alpha => 1, beta => 2, gamma => 3); ($k) = each %h; tie %h, 'Two';
while (($k, $v) = each %h) { print "$k=$v\n" } untie %h;
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";
# expect: x=vx
# expect: y=vy
# expect: alpha=1,beta=2,gamma=3

#### tie methods that grow the stack while a hash is listed
package Grow;
sub TIEHASH { my %d = map { ("k$_", $_) } 1 .. $_[1]; bless { d => \%d, k => [sort keys %d] }, $_[0] }
sub FETCH { my @pad = (1 .. 3000); $_[0]{d}{$_[1]} }
sub FIRSTKEY { my @pad = (1 .. 3000); $_[0]{i} = 0; $_[0]{k}[$_[0]{i}++] }
sub NEXTKEY { my @pad = (1 .. 3000); $_[0]{k}[$_[0]{i}++] }
package main;
for $n (126, 200) {
    tie %g, "Grow", $n;
    @k = keys %g; @v = values %g; @all = %g;
    print scalar(@k), " ", scalar(@v), " ", scalar(@all), "\n";
    untie %g;
}
# expect: 126 126 252
# expect: 200 200 400
