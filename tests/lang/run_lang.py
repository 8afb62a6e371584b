#!/usr/bin/env python3
"""Runs the language-level test programs and compares what they do.

A test file holds one or more cases; a line starting with "#### " begins a
new case named by the rest of the line (the text before the first such line
is a case of its own when it holds code).  Inside a case, comments carry the
expectations:

    print "ab\\n";   # expect: ab      one line of standard output
    # expect:                         an empty output line
    # stderr: text                    one line of standard error
    # exit: 2                         the exit status (default 0)
    # stdin: text                     one line given on standard input
    # switches: -w -l                 switches placed before the program file
    # argv: a b                       arguments placed after the program file
    # expect-raw: text                output with no newline after it

Standard output and standard error are compared exactly, each case's program
is run from its own file, and a failure prints a diff.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

DIRECTIVE = re.compile(r"#\s*(expect|expect-raw|stderr|exit|stdin|switches|argv):(?: ?)(.*)$")
CASE_START = "#### "


class Case:
    def __init__(self, path, name, first_line):
        self.path = path
        self.name = name
        self.first_line = first_line
        self.lines = []
        self.stdout = ""
        self.stderr = ""
        self.stdin = ""
        self.exit = 0
        self.switches = []
        self.argv = []

    def label(self):
        base = os.path.basename(self.path)
        return f"{base}: {self.name}" if self.name else base

    def has_code(self):
        return any(l.strip() and not l.lstrip().startswith("#") for l in self.lines)


def parse_cases(path, text):
    """Splits a test file into cases and reads their expectations."""
    cases = [Case(path, "", 1)]
    for number, line in enumerate(text.splitlines(keepends=True), start=1):
        if line.startswith(CASE_START):
            cases.append(Case(path, line[len(CASE_START):].strip(), number))
            continue
        case = cases[-1]
        case.lines.append(line)
        match = DIRECTIVE.search(line.rstrip("\n"))
        if not match:
            continue
        kind, value = match.group(1), match.group(2)
        if kind == "expect":
            case.stdout += value + "\n"
        elif kind == "expect-raw":
            case.stdout += value
        elif kind == "stderr":
            case.stderr += value + "\n"
        elif kind == "stdin":
            case.stdin += value + "\n"
        elif kind == "exit":
            case.exit = int(value)
        elif kind == "switches":
            case.switches += shlex.split(value)
        elif kind == "argv":
            case.argv += shlex.split(value)
    return [c for c in cases if c.has_code()]


def run_case(vesk, case, workdir, env):
    """Runs one case; returns None when it passed, else a report.

    The program is written under the test file's own name into a directory
    of its own and run by that relative name, so messages name the file as
    the test shows it."""
    case_dir = tempfile.mkdtemp(dir=workdir)
    program = os.path.basename(case.path)
    with open(os.path.join(case_dir, program), "w") as f:
        # keep the line numbers of the original file in messages
        f.write("\n" * (case.first_line if case.name else 0))
        f.writelines(case.lines)
    try:
        result = subprocess.run(
            [vesk] + case.switches + [program] + case.argv,
            input=case.stdin.encode(), capture_output=True, timeout=60, cwd=case_dir, env=env)
    except subprocess.TimeoutExpired:
        return f"{case.label()}: timed out"
    stdout = result.stdout.decode("utf-8", "replace")
    stderr = result.stderr.decode("utf-8", "replace")
    problems = []
    if stdout != case.stdout:
        problems.append(diff("stdout", case.stdout, stdout))
    if stderr != case.stderr:
        problems.append(diff("stderr", case.stderr, stderr))
    if result.returncode != case.exit:
        problems.append(f"exit status: expected {case.exit}, got {result.returncode}")
    if not problems:
        return None
    return f"FAIL {case.label()} (line {case.first_line})\n" + "\n".join(problems)


def diff(stream, expected, actual):
    lines = difflib.unified_diff(expected.splitlines(keepends=True), actual.splitlines(keepends=True),
                                 f"expected {stream}", f"actual {stream}")
    return "".join(l if l.endswith("\n") else l + "\n\\ no newline\n" for l in lines)


def collect(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, n) for n in os.listdir(p) if n.endswith(".t"))
        else:
            files.append(p)
    return files


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vesk", required=True, help="the interpreter to test")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--lib", help="the language's own library, searched first (VESK5LIB)")
    parser.add_argument("paths", nargs="+", help="test files or directories of them")
    args = parser.parse_args(argv)
    vesk = os.path.abspath(args.vesk)
    env = dict(os.environ)
    if args.lib:
        env["VESK5LIB"] = os.path.abspath(args.lib)
    cases = []
    for path in collect(args.paths):
        with open(path, encoding="utf-8") as f:
            cases += parse_cases(path, f.read())
    with tempfile.TemporaryDirectory(prefix="vesk-lang-") as workdir:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            reports = list(pool.map(lambda c: run_case(vesk, c, workdir, env), cases))
    failures = [r for r in reports if r]
    for report in failures:
        print(report)
    print(f"{len(cases) - len(failures)} of {len(cases)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
