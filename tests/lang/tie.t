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
