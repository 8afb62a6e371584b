# Counts the matches of a common literal in a 20 MB text.
import re
from regex_text import make_text

text = make_text()
print(sum(1 for _ in re.finditer(r"the", text)))
