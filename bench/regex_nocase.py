# Counts a word in a 20 MB text, ignoring case.
import re
from regex_text import make_text

text = make_text()
print(sum(1 for _ in re.finditer(re.compile(r"error", re.I), text)))
