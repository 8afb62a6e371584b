# 10^5 round trips of a 20-element array through join and split.
def main():
    parts = ["item" + str(i) for i in range(20)]
    total = 0
    for i in range(100000):
        s = ",".join(parts)
        parts = s.split(",")
        total += len(parts)
    print(total, len(s), parts[7])
main()
