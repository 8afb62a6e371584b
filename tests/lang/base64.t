# MIME::Base64: the RFC 4648 vectors, 76-character lines with a chosen
# end of line, and decoding that ignores what is not base64.  Expected
# texts come from python3's base64 module.
#### encoding
use MIME::Base64;
foreach $text ("", "f", "fo", "foo", "foob", "fooba", "foobar") { print "[", encode_base64($text), "]" }
print "\n";
# expect: [][Zg==
# expect: ][Zm8=
# expect: ][Zm9v
# expect: ][Zm9vYg==
# expect: ][Zm9vYmE=
# expect: ][Zm9vYmFy
# expect: ]
$bytes = join("", map { chr } 0 .. 99);
print encode_base64($bytes);
# expect: AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4
# expect: OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==
print encode_base64($bytes, "\r\n") eq join("\r\n", encode_base64($bytes) =~ /(.+)/g) . "\r\n" ? "crlf\n" : "wrong\n";   # expect: crlf
print encode_base64(join("", map { chr } 0 .. 255), ""), "\n";
# expect: AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==
@lines = split(/\n/, encode_base64("x" x 57 . "y" x 57));
print scalar(@lines), " ", length($lines[0]), " ", length($lines[1]), "\n";   # expect: 2 76 76

#### decoding
use MIME::Base64;
foreach $text ("Zm9vYmFy", "Zm9vYg==", "Zm9vYg", "Zm9v\nYmE=\n", " Z m 9 v ", "Zm9vYg==Zm9v", "Zm9vY", "", "!!!") {
    print "[", decode_base64($text), "]";
}
print "\n";                                   # expect: [foobar][foob][foob][fooba][foo][foob][foo][][]
$all = join("", map { chr } 0 .. 255);
foreach $n (0, 1, 2, 3, 45, 46, 100, 256) {
    $part = substr($all, 0, $n);
    print decode_base64(encode_base64($part)) eq $part ? "" : "round trip of $n bytes failed\n";
}
print MIME::Base64::encoded_base64_length($all), " ", length(encode_base64($all)), " ",
      MIME::Base64::decoded_base64_length(encode_base64($all)), "\n";   # expect: 349 349 256
print MIME::Base64::encode_base64url("\xfb\xff\xbf"), " ", MIME::Base64::decode_base64url("-_-_") eq "\xfb\xff\xbf" ? "back" : "lost", "\n";
# expect: -_-_ back

#### no warnings from the module under -w
# switches: -w
use MIME::Base64;
print encode_base64("hello", ""), " ", decode_base64("aGVsbG8=\n"), " ", MIME::Base64::encoded_base64_length("hello"), "\n";   # expect: aGVsbG8= hello 9
