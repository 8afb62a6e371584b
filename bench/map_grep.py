# map and grep over 10^6 elements.
def main():
    a = list(range(1, 1000001))
    b = [v * 2 for v in a]
    c = [v for v in b if v % 3 == 0]
    total = 0
    for v in c:
        total += v
    print(len(b), len(c), total)
main()
