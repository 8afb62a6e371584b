# Replaces every "the" of a 20 MB text with "THE" and counts the changes.
import re
from regex_text import make_text

text = make_text()
text, n = re.subn(r"the", "THE", text)
print(n, len(text), text[:30])
