# Strings: DNA sequences written as FASTA, one repeated and two drawn at
# random (a linear congruential generator) from weighted alphabets.
# Size: n (first argument, default 1500000).
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1500000
line_length = 60
alu = ('GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG'
       'GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA'
       'CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT'
       'ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA'
       'GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG'
       'AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC'
       'AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA')
iub = [('a', 0.27), ('c', 0.12), ('g', 0.12), ('t', 0.27),
       ('B', 0.02), ('D', 0.02), ('H', 0.02), ('K', 0.02),
       ('M', 0.02), ('N', 0.02), ('R', 0.02), ('S', 0.02),
       ('V', 0.02), ('W', 0.02), ('Y', 0.02)]
homo_sapiens = [('a', 0.3029549426680), ('c', 0.1979883004921),
                ('g', 0.1975473066391), ('t', 0.3015094502008)]
seed = 42
out = sys.stdout


def random_number(maximum):
    global seed
    seed = (seed * 3877 + 29573) % 139968
    return maximum * seed / 139968


def repeat_fasta(header, text, count):
    out.write(header)
    length = len(text)
    source = text * (line_length // length + 2)
    pos = 0
    while count > 0:
        line = count if count < line_length else line_length
        out.write(source[pos:pos + line] + "\n")
        pos += line
        if pos >= length:
            pos -= length
        count -= line


def random_fasta(header, table, count):
    out.write(header)
    letters, limits = [], []
    total = 0
    for letter, weight in table:
        total += weight
        letters.append(letter)
        limits.append(total)
    last = len(limits) - 1
    while count > 0:
        line = count if count < line_length else line_length
        text = ''
        for j in range(line):
            r = random_number(1.0)
            k = 0
            while k < last and limits[k] < r:
                k += 1
            text += letters[k]
        out.write(text + "\n")
        count -= line


repeat_fasta(">ONE Homo sapiens alu\n", alu, n * 2)
random_fasta(">TWO IUB ambiguity codes\n", iub, n * 3)
random_fasta(">THREE Homo sapiens frequency\n", homo_sapiens, n * 5)
