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

#### ops reading a list keep working when a tied value's FETCH grows the stack
package Big; sub TIESCALAR { bless [] } sub FETCH { my @x = (1 .. $main::n); "v" } sub STORE { my @x = (1 .. $main::n) }
package main;
$n = 3000;  # not a constant: the list is built on the stack
tie $t, "Big";
print $t, $t, "\n";                               # expect: vv
print join(",", $t, $t), " ", sprintf("%s%s", $t, $t), " ", pack("A1A1", $t, $t), "\n";  # expect: v,v vv vv
@l = ($t, $t); ($p, $q) = ($t, $t); %h = ($t, $t); print "@l $p$q $h{v}\n";   # expect: v v vv v
@p = (1); push @p, $t, $t; unshift @p, $t; splice(@p, 1, 1, $t); print "@p\n";  # expect: v v v v
@s = sort ($t, "a"); @r = reverse($t, "b"); print "@s @r\n";  # expect: a v b v
sub args { scalar(@_) } print args($t, $t, $t), "\n";        # expect: 3
($t, $u) = (1, 2); print "$u\n";                            # expect: 2

#### a die, last or goto in a tie method reaches the caller's code cleanly
package Fail; sub TIESCALAR { bless [] }
sub FETCH { my @x = (1 .. $main::n); die "fetch died\n" if $main::how eq "die"; last if $main::how eq "last"; goto AWAY if $main::how eq "goto"; "v" }
package main;
$n = 3000;
tie $f, "Fail";
$how = "die"; $r = eval { print "a", $f; 1 }; print defined $r ? "defined\n" : "undef: $@";  # expect: aundef: fetch died
@l = (7, eval { join(",", 1, $f) }, 8); print "@l\n";                  # expect: 7 8
$how = "last"; for (1 .. 2) { eval { "$f" }; print $@ }
# expect: Can't "last" outside a block at tie.t line 87.
# expect: Can't "last" outside a block at tie.t line 87.
$how = "goto"; eval { "$f" }; print $@;                                # expect: Can't find label AWAY at tie.t line 87.
AWAY: print "end\n";                                                   # expect: end

#### destructors, overloaded operators and warning hooks that grow the stack
package Heavy; sub new { bless {} } sub DESTROY { my @x = (1 .. $main::n) }
package Shown; %OVERLOAD = ('""' => sub { my @x = (1 .. $main::n); "s" }); sub new { bless {} }
package main;
$n = 3000;
@objects = map { Heavy->new } 1 .. 3; @objects = (1, 2, 3); print "@objects\n";  # expect: 1 2 3
$o = Shown->new; print join(",", $o, $o), "\n";                           # expect: s,s
$SIG{__WARN__} = sub { my @x = (1 .. $main::n); $warned++ };
$^W = 1; $j = join("-", 1, undef, 2); print "$j $warned\n";           # expect: 1--2 1

#### a FETCH that grows the context stack while a block or sub returns the tied value
package Deep; sub TIESCALAR { bless [] } sub down { $_[0] ? down($_[0] - 1) : 0 } sub FETCH { down(3000); "v" }
package main;
tie $d, "Deep";
sub list_result { my @l = (1); ($d, $d) } sub returned { return ($d, $d) } sub one { $d } sub one_returned { return $d }
@a = list_result(); @b = returned(); print "@a @b ", one(), one_returned(), "\n";   # expect: v v v v vv
@e = eval { ($d, $d) }; $s = eval q{$d}; $o = do { 1; $d }; print "@e $s$o\n";       # expect: v v vv
$u = ""; for (1 .. 2) { $u .= $d } print "$u\n";                                    # expect: vv

#### local on an element of a tied array or hash stores the saved value back through the tie
package TA; sub TIEARRAY { bless { v => [8, 9] }, $_[0] } sub FETCH { $_[0]{v}[$_[1]] } sub STORE { $_[0]{v}[$_[1]] = $_[2] }
sub FETCHSIZE { scalar @{$_[0]{v}} } sub STORESIZE { $#{$_[0]{v}} = $_[1] - 1 } sub CLEAR { @{$_[0]{v}} = () } sub EXTEND {}
package TH; sub TIEHASH { bless { v => { k => 8, j => 9 } }, $_[0] } sub FETCH { $_[0]{v}{$_[1]} } sub STORE { $_[0]{v}{$_[1]} = $_[2] }
sub EXISTS { exists $_[0]{v}{$_[1]} } sub DELETE { delete $_[0]{v}{$_[1]} }
package main;
my (@a, %h);
tie @a, "TA";
tie %h, "TH";
{ local $a[0] = 6; my $other = $a[1]; print "in: $a[0] $other\n"; }   # expect: in: 6 9
print "out: $a[0]\n";                               # expect: out: 8
{ local $a[1]; print defined $a[1] ? "defined\n" : "undef\n"; }   # expect: undef
print "after: @{[ $a[0], $a[1] ]}\n";               # expect: after: 8 9
{ local $h{k} = 6; my $other = $h{j}; print "in: $h{k} $other\n"; }   # expect: in: 6 9
print "out: $h{k}\n";                               # expect: out: 8
my $r = [1, 2];
undef @$r;
tie @$r, "TA";
{ local $r->[0] = 5; print "anon: $r->[0]\n"; }     # expect: anon: 5
print "anon after: $r->[0]\n";                      # expect: anon after: 8
