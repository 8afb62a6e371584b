# String editing: 200000 replacements through slices on a 10000-byte string,
# with find and rfind to find where to edit.
text = bytearray(b"abcdefghij" * 1000)
count = 0
i = 0
while i < 200000:
    at = (i * 7919) % 9990
    text[at:at + 3] = bytes(text[at:at + 3]).upper()
    text[at + 5:at + 7] = bytes(text[at + 5:at + 7]).lower()
    if text.find(b"CDE", at) >= 0:
        count += 1
    i += 1
count += text.rfind(b"ABC")
print("%d %d %s" % (count, len(text), text[:20].decode()))
