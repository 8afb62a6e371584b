# Sorts 10^6 pseudo-random words with the default string comparison.
def main():
    x = 42
    w = []
    for i in range(1000000):
        x = (x * 16807) % 2147483647
        w.append("w" + str(x % 9999991))
    s = sorted(w)
    print(len(s), s[0], s[500000], s[-1])
main()
