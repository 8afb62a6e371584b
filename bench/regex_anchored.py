# Counts the lines of a 20 MB text that begin with a given word.
import re
from regex_text import make_text

text = make_text()
print(sum(1 for _ in re.finditer(re.compile(r"^alpha", re.M), text)))
