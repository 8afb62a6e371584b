# Sorts 10^6 pseudo-random integers numerically (Park-Miller generator).
def main():
    x = 42
    n = []
    for i in range(1000000):
        x = (x * 16807) % 2147483647
        n.append(x)
    s = sorted(n)
    print(len(s), s[0], s[500000], s[-1])
main()
