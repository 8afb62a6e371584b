# Allocation: complete binary trees of lists, built and walked.
# Size: the maximum depth (first argument, default 17).
import sys

max_depth = int(sys.argv[1]) if len(sys.argv) > 1 else 17
min_depth = 4
if max_depth < min_depth + 2:
    max_depth = min_depth + 2


def bottom_up_tree(depth):
    if not depth:
        return [None, None]
    depth -= 1
    return [bottom_up_tree(depth), bottom_up_tree(depth)]


def item_check(tree):
    if tree[0] is None:
        return 1
    return 1 + item_check(tree[0]) + item_check(tree[1])


stretch_depth = max_depth + 1
stretch_tree = bottom_up_tree(stretch_depth)
print(f"stretch tree of depth {stretch_depth}\t check: {item_check(stretch_tree)}")
del stretch_tree

long_lived_tree = bottom_up_tree(max_depth)

for depth in range(min_depth, max_depth + 1, 2):
    iterations = 2 ** (max_depth - depth + min_depth)
    check = 0
    for i in range(1, iterations + 1):
        check += item_check(bottom_up_tree(depth))
    print(f"{iterations}\t trees of depth {depth}\t check: {check}")

print(f"long lived tree of depth {max_depth}\t check: {item_check(long_lived_tree)}")
