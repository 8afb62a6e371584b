# Digest::MD5: the test vectors of RFC 1321, the object interface fed in
# pieces and from files, and binary data.  Further digests were computed
# with md5sum and python3's hashlib on the same bytes.
#### the RFC 1321 test suite
use Digest::MD5 qw(md5 md5_hex md5_base64);
foreach $text ("", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
               "1234567890" x 8) {
    print md5_hex($text), "\n";
}
# expect: d41d8cd98f00b204e9800998ecf8427e
# expect: 0cc175b9c0f1b6a831c399e269772661
# expect: 900150983cd24fb0d6963f7d28e17f72
# expect: f96b697d7cb7938d525a2f31aaf161d0
# expect: c3fcd3d76192e4007dfb496cca67e13b
# expect: d174ab98d277d9f5a5611c2c9f419d9f
# expect: 57edf4a22be3c955ac49da2e2107b67a
print length(md5("abc")), " ", unpack("H*", md5("abc")), " ", md5_base64(""), "\n";
# expect: 16 900150983cd24fb0d6963f7d28e17f72 1B2M2Y8AsgTpgAmY7PhCfg
print md5_hex("a", "b", "c"), " ", md5_hex(join("", map { chr } 0 .. 255)), "\n";
# expect: 900150983cd24fb0d6963f7d28e17f72 e2c865db4162bed963bfaa9ef6ac18f0
print md5_hex("a" x 1000000), "\n";          # expect: 7707d6ae4e027c70eea2a935c2296f21

#### the object: data in pieces of every size, reset by each digest
use Digest::MD5;
$data = join("", map { chr($_ % 251) } 0 .. 99999);
foreach $piece (1, 63, 64, 65, 1000, 100000) {
    my $ctx = Digest::MD5->new;
    my $pos;
    for ($pos = 0; $pos < length $data; $pos += $piece) { $ctx->add(substr($data, $pos, $piece)) }
    print "$piece ", $ctx->hexdigest, "\n";
}
# expect: 1 28cb595c158e9b74e34ae9e8da710fff
# expect: 63 28cb595c158e9b74e34ae9e8da710fff
# expect: 64 28cb595c158e9b74e34ae9e8da710fff
# expect: 65 28cb595c158e9b74e34ae9e8da710fff
# expect: 1000 28cb595c158e9b74e34ae9e8da710fff
# expect: 100000 28cb595c158e9b74e34ae9e8da710fff
$ctx = Digest::MD5->new;
$ctx->add("The quick brown fox ")->add("jumps over the lazy dog");
$copy = $ctx->clone;
print $ctx->hexdigest, " ", $ctx->hexdigest, " ", $copy->b64digest, "\n";
# expect: 9e107d9d372bb6826bd81d3542a419d6 d41d8cd98f00b204e9800998ecf8427e nhB9nTcrtoJr2B01QqQZ1g
$ctx->add("abc"); $ctx->reset; $ctx->add("a");
print unpack("H*", $ctx->digest), "\n";      # expect: 0cc175b9c0f1b6a831c399e269772661

#### addfile reads a handle to its end
use Digest::MD5;
open(OUT, ">data.bin"); binmode OUT;
print OUT join("", map { chr($_ % 251) } 0 .. 99999);
close(OUT);
open(IN, "data.bin"); binmode IN;
print Digest::MD5->new->addfile(*IN)->hexdigest, "\n";   # expect: 28cb595c158e9b74e34ae9e8da710fff
close(IN);
open(IN, "data.bin");
read(IN, $head, 10);
print Digest::MD5->new->add($head)->addfile(\*IN)->hexdigest, "\n";   # expect: 28cb595c158e9b74e34ae9e8da710fff
open(D, ".");
eval { Digest::MD5->new->addfile(*D) }; print $@;   # expect: Digest::MD5::addfile: reading failed: Is a directory at digest.t line 59.
eval { Digest::MD5->new->addfile(*NEVER_OPENED) }; print $@;   # expect: Digest::MD5::addfile: reading failed at digest.t line 60.

#### no warnings from the modules under -w
# switches: -w
use Digest::MD5 qw(md5_hex md5_base64);
open(OUT, ">small.txt"); print OUT "abc"; close(OUT);
open(IN, "small.txt");
print md5_hex("abc"), " ", md5_base64("abc"), " ", Digest::MD5->new->addfile(*IN)->b64digest, "\n";
# expect: 900150983cd24fb0d6963f7d28e17f72 kAFQmDzST7DWlj99KOF/cg kAFQmDzST7DWlj99KOF/cg
