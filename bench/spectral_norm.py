# Floating point: the spectral norm of the 100 x 100 matrix (n x n when the
# first argument gives n)
# a(i, j) = 1 / ((i + j) (i + j + 1) / 2 + i + 1), by ten power iterations.
import math
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 100


def a_entry(i, j):
    return 1.0 / ((i + j) * (i + j + 1) / 2 + i + 1)


# a times v, or its transpose times v.
def multiply(v, transposed):
    result = []
    for i in range(n):
        total = 0
        for j in range(n):
            total += (a_entry(j, i) if transposed else a_entry(i, j)) * v[j]
        result.append(total)
    return result


def multiply_at_a(v):
    return multiply(multiply(v, 0), 1)


u = [1] * n
v = None
for _ in range(10):
    v = multiply_at_a(u)
    u = multiply_at_a(v)
vbv = vv = 0
for i in range(n):
    vbv += u[i] * v[i]
    vv += v[i] * v[i]
print("%0.9f" % math.sqrt(vbv / vv))
