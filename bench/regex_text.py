"""The text the regex benchmarks search (the twin of regex_text.inc)."""

WORDS = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "alpha", "beta",
         "Error", "warning", "info", "data", "value", "node", "letter", "common", "cat", "tree"]


def make_text():
    x = 1
    parts = []
    for _ in range(2000):
        for j in range(8):
            x = (x * 75 + 74) % 65537
            parts.append("xylophone" if x % 499 == 0 else WORDS[x % 20])
            parts.append(" " if j < 7 else "\n")
    block = "".join(parts)
    return block * (20000000 // len(block))
