#!/usr/bin/env python3
"""Runs the acceptance programs: whole programs written the way users write
them, each `NAME.vs` beside the output it must print, `NAME.out`.

A program's header comments (the lines starting with "#" before its first
line of code) may say how to run it:

    # stdin: FILE        standard input from FILE (beside the program),
                         else /dev/null
    # argv: a b 'c d'    arguments after the program file (shell words)
    # switches: -n -l    switches before the program file (shell words)
    # exit: N            the exit status it must end with (default 0)

Each program is copied into a scratch directory of its own and run there,
under its own file name, with `-I` naming the library; standard output must match `NAME.out` byte for byte and the exit
status must match.  Standard error is shown on failure but not compared.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HEADER = re.compile(r"#\s*(stdin|argv|switches|exit):\s?(.*)$")


def read_header(text):
    settings = {"stdin": None, "argv": [], "switches": [], "exit": 0}
    for line in text.splitlines():
        if not line.startswith("#"):
            break
        match = HEADER.match(line)
        if not match:
            continue
        kind, value = match.group(1), match.group(2).strip()
        if kind == "stdin":
            settings["stdin"] = value
        elif kind == "exit":
            settings["exit"] = int(value)
        else:
            settings[kind] += shlex.split(value)
    return settings


def run_one(vesk, lib, path, timeout):
    """Returns None when the program behaves, else a report of the failure."""
    folder = os.path.dirname(path)
    name = os.path.basename(path)[:-len(".vs")]
    with open(path, encoding="latin-1") as f:
        settings = read_header(f.read())
    try:
        with open(os.path.join(folder, name + ".out"), "rb") as f:
            expected = f.read()
    except OSError as error:
        return f"{name}: no expected output: {error}"
    stdin_path = os.path.join(folder, settings["stdin"]) if settings["stdin"] else os.devnull
    with tempfile.TemporaryDirectory(prefix="vesk-program-") as scratch, \
            open(stdin_path, "rb") as stdin:
        # the program runs as a file of the scratch directory, so that the
        # name its messages show is its own, wherever the tree is
        shutil.copy(path, os.path.join(scratch, name + ".vs"))
        command = [vesk, "-I", lib] + settings["switches"] + [name + ".vs"] + settings["argv"]
        try:
            done = subprocess.run(command, stdin=stdin, capture_output=True,
                                  cwd=scratch, timeout=timeout)
        except subprocess.TimeoutExpired:
            return f"{name}: timed out after {timeout}s"
    problems = []
    if done.returncode != settings["exit"]:
        problems.append(f"exit status {done.returncode}, expected {settings['exit']}")
    if done.stdout != expected:
        diff = difflib.unified_diff(
            expected.decode("latin-1").splitlines(keepends=True),
            done.stdout.decode("latin-1").splitlines(keepends=True),
            "expected", "actual")
        problems.append("standard output differs:\n" + "".join(diff))
    if not problems:
        return None
    report = f"{name}: " + "\n".join(problems)
    if done.stderr:
        report += "\nstandard error:\n" + done.stderr.decode("latin-1")
    return report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vesk", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("programs", nargs="*", help="program files (default: every *.vs here)")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    programs = [os.path.abspath(p) for p in args.programs] or sorted(
        os.path.join(here, f) for f in os.listdir(here) if f.endswith(".vs"))
    vesk = os.path.abspath(args.vesk)
    lib = os.path.abspath(args.lib)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        reports = list(pool.map(lambda p: run_one(vesk, lib, p, args.timeout), programs))
    failures = [r for r in reports if r]
    for report in failures:
        print(report, file=sys.stderr)
    print(f"{len(programs) - len(failures)} of {len(programs)} programs behave")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
