#!/usr/bin/env python3
"""Checks the language test runner against a stand-in interpreter.

The stand-in reads its program and obeys lines "out TEXT", "err TEXT",
"exit N" and "cat" (copy standard input), so the runner's parsing and its
comparisons can be checked without the real interpreter.
"""
import os
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_lang  # noqa: E402

STAND_IN = r'''#!/usr/bin/env python3
import sys
args = sys.argv[1:]
switches = [a for a in args if a.startswith("-")]
rest = [a for a in args if not a.startswith("-")]
status = 0
for line in open(rest[0]):
    word, _, text = line.rstrip("\n").partition(" ")
    text = text.split("#")[0].rstrip()
    if word == "out": print(text)
    elif word == "err": print(text, file=sys.stderr)
    elif word == "exit": status = int(text)
    elif word == "cat": sys.stdout.write(sys.stdin.read())
    elif word == "args": print(" ".join(switches + rest[1:]))
    elif word == "name": print(rest[0], file=sys.stderr)
sys.exit(status)
'''


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.vesk = os.path.join(self.dir.name, "stand-in")
        with open(self.vesk, "w") as f:
            f.write(STAND_IN)
        os.chmod(self.vesk, os.stat(self.vesk).st_mode | stat.S_IEXEC)

    def tearDown(self):
        self.dir.cleanup()

    def run_file(self, text):
        path = os.path.join(self.dir.name, "case.t")
        with open(path, "w") as f:
            f.write(text)
        return run_lang.main(["--vesk", self.vesk, "-j", "2", path])

    def test_passing_cases(self):
        text = ("out a   # expect: a\n"
                "out     # expect:\n"
                "err e   # stderr: e\n"
                "exit 3  # exit: 3\n"
                "#### stdin and arguments\n"
                "cat     # stdin: in\n"
                "# expect: in\n"
                "args    # switches: -w\n"
                "# argv: x y\n"
                "# expect: -w x y\n"
                "#### file name in messages\n"
                "name    # stderr: case.t\n")
        self.assertEqual(self.run_file(text), 0)

    def test_each_mismatch_fails(self):
        for text in ("out a  # expect: b\n",
                     "err a  # stderr: b\n",
                     "out a  # expect: a\nexit 1\n",
                     "out a\n"):
            with self.subTest(text=text):
                self.assertEqual(self.run_file(text), 1)

    def test_cases_split_on_headers(self):
        cases = run_lang.parse_cases("f.t", "out 1 # expect: 1\n#### two\nout 2 # expect: 2\n#### empty\n# only\n")
        self.assertEqual([(c.name, c.stdout, c.first_line) for c in cases], [("", "1\n", 1), ("two", "2\n", 2)])

    def test_line_numbers_are_kept(self):
        text = "out a # expect: a\n#### second\nline # stdin: x\n"
        cases = run_lang.parse_cases("f.t", text)
        # the second case's first code line is line 3 of the file
        self.assertEqual(cases[1].first_line, 2)


if __name__ == "__main__":
    unittest.main()
