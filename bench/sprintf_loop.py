# String building: 300000 formatted records appended to one string.
parts = []
i = 0
while i < 300000:
    parts.append("%06d|%-8s|%8.3f|%x\n" % (i, "item", i / 7, i))
    i += 1
out = "".join(parts)
print("%d %s" % (len(out), out[-36:]), end="")
