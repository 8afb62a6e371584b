# Counts characters of a 50 MB string (counting only, no change).
import string
def main():
    s = "The quick brown fox jumps over the lazy dog. " * 1111111
    b = s.encode()
    a = s.count("a")
    v = len(b) - len(b.translate(None, b"aeiou"))
    lower = len(b) - len(b.translate(None, string.ascii_lowercase.encode()))
    other = len(b.translate(None, string.ascii_letters.encode()))
    print(len(s), a, v, lower, other)
main()
