# Floating point: the Mandelbrot set on an n x n grid as a binary bitmap
# (portable bitmap, one bit per point).  Size: n (first argument, default 1200).
import sys

size = int(sys.argv[1]) if len(sys.argv) > 1 else 1200
out = sys.stdout.buffer
out.write(f"P4\n{size} {size}\n".encode())
for y in range(size):
    ci = 2.0 * y / size - 1.0
    bits = bit_count = 0
    row = bytearray()
    for x in range(size):
        cr = 2.0 * x / size - 1.5
        zr = zi = tr = ti = 0.0
        i = 0
        while i < 50 and tr + ti <= 4.0:
            zi = 2.0 * zr * zi + ci
            zr = tr - ti + cr
            tr = zr * zr
            ti = zi * zi
            i += 1
        bits = bits * 2 + (1 if tr + ti <= 4.0 else 0)
        bit_count += 1
        if bit_count == 8:
            row.append(bits)
            bits = bit_count = 0
    if bit_count:
        row.append(bits << (8 - bit_count))
    out.write(row)
