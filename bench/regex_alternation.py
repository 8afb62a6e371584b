# Counts the matches of an alternation of words in a 20 MB text.
import re
from regex_text import make_text

text = make_text()
print(sum(1 for _ in re.finditer(r"fox|dog|cat", text)))
