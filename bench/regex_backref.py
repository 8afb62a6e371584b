# Counts doubled letters in a 20 MB text (a back reference).
import re
from regex_text import make_text

text = make_text()
print(sum(1 for _ in re.finditer(r"(\w)\1", text)))
