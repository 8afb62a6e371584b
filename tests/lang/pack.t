# pack and unpack.
sub hex_of { join(" ", map { sprintf("%02x", $_) } unpack("C*", $_[0])) }
print hex_of(pack("A3 a3", "x", "y")), "\n";          # expect: 78 20 20 79 00 00
print pack("a*", "abc"), pack("A2", "abcd"), "\n";    # expect: abcab
print hex_of(pack("n N v V", 258, 16909060, 258, 16909060)), "\n";  # expect: 01 02 01 02 03 04 02 01 04 03 02 01
print hex_of(pack("c", 300)), " ", unpack("c", "\xff"), " ", unpack("C", "\xff"), "\n";  # expect: 2c -1 255
print hex_of(pack("B8 b8 B4", "10000001", "10000001", "1111")), "\n";  # expect: 81 81 f0
print unpack("B*", "\x81"), "\n";                     # expect: 10000001
print hex_of(pack("H4 h2", "a1b2", "1a")), " ", unpack("H*", "\xa1"), "\n";  # expect: a1 b2 a1 a1
print length(pack("x3")), " ", pack("a4 X2", "abcd"), " ", hex_of(pack('a @4', "z")), "\n";  # expect: 3 ab 7a 00 00 00
print pack("u", "abc");                               # expect: #86)C
print unpack("u", "#86)C\n"), "\n";                   # expect: abc
print unpack("%32C*", "abc"), " ", unpack("%8C*", "\xff\xff"), "\n";  # expect: 294 254
print unpack("N", "\xff\xff\xff\xff"), "\n";          # expect: 4294967295
$s = unpack("a2 a2", "abcd"); print "$s\n";           # expect: ab
@l = unpack("s l q", pack("s l q", -2, -70000, -5000000000)); print "@l\n";  # expect: -2 -70000 -5000000000
@d = unpack("d f", pack("d f", 1.5, 0.25)); print "@d\n";  # expect: 1.5 0.25
$p = pack("p", "pointed"); print unpack("p", $p), "\n";  # expect: pointed
print defined(unpack("p", pack("Q", 12345))) ? "read\n" : "refused\n";  # expect: refused

#### errors
eval { pack("a2 X3", "ab") }; print $@;               # expect: X outside of string at pack.t line 22.
eval { unpack("x5", "abc") }; print $@;               # expect: x outside of string at pack.t line 23.
pack("%");
# stderr: % may only be used in unpack at pack.t line 24.
# exit: 255

#### A strips any mix of trailing NULs and white space
$x = unpack("A*", "ab \0 \t\n"); print "[$x]\n";   # expect: [ab]
$x = unpack("A3", "a\0\0b"); print "[$x]\n";       # expect: [a]

#### checksums of the 32-bit letters wrap at 32 bits, wider ones add up exactly
$ff = "\xff" x 8;
print join(" ", map { unpack("%32$_*", $ff) } qw(N V L I i l)), "\n";
# expect: 4294967294 4294967294 4294967294 4294967294 4294967294 4294967294
print unpack("%16N*", $ff), " ", unpack("%64N*", $ff), " ", unpack("%33i*", $ff), "\n";
# expect: 65534 8589934590 8589934590
