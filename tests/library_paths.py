#!/usr/bin/env python3
"""The program finds its own library with no -I and no VESK5LIB: run from
the build tree, and after an install into a fresh prefix, moved, from there.
The script uses strict, Exporter (through a module of its own) and
Getopt::Long."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# A module of the program's own, exporting through the library's Exporter,
# and a script that also uses the library's pragmas.
MODULE = """package Greeting;
use strict;
use Exporter;
use vars qw(@ISA @EXPORT_OK $VERSION);
@ISA = ('Exporter');
@EXPORT_OK = ('hello');
$VERSION = '1.5';
sub hello { "hello, $_[0]" }
1;
"""
SCRIPT = """use strict;
use lib 'mods';
use Greeting 1.2, 'hello';
use Getopt::Long;
use vars qw($who);
GetOptions('who=s' => \\$who) || die "bad options\\n";
print hello($who), "\\n";
print defined $INC{'Exporter.vm'} ? "found\\n" : "lost\\n";
"""
EXPECTED = "hello, world\nfound\n"


def run(vesk, workdir, env):
    result = subprocess.run([vesk, "prog.vs", "--who", "world"], cwd=workdir, env=env, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vesk", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("VESK5LIB", "VESKLIB")}
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "work")
        os.makedirs(os.path.join(work, "mods"))
        with open(os.path.join(work, "mods", "Greeting.vm"), "w") as f:
            f.write(MODULE)
        with open(os.path.join(work, "prog.vs"), "w") as f:
            f.write(SCRIPT)

        got = run(os.path.abspath(args.vesk), work, env)
        if got != (0, EXPECTED, ""):
            failures.append(f"build tree: {got!r}")

        prefix = os.path.join(tmp, "prefix")
        install = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                                 capture_output=True, text=True)
        if install.returncode != 0:
            failures.append(f"install: {install.stdout}{install.stderr}")
        else:
            # Moved after installing: the prefix is not where it was installed.
            moved = os.path.join(tmp, "moved")
            shutil.move(prefix, moved)
            vesk = os.path.join(moved, "bin", "vesk")
            got = run(vesk, work, env)
            if got != (0, EXPECTED, ""):
                failures.append(f"install: {got!r}")
            inc = subprocess.run([vesk, "-e", 'print join("\\n", @INC), "\\n"'], cwd=work, env=env,
                                 capture_output=True, text=True).stdout.split("\n")
            if os.path.join(moved, "lib") not in inc:
                failures.append(f"install: @INC lacks the prefix's lib: {inc!r}")
            if not os.path.isfile(os.path.join(moved, "share", "man", "man1", "vesk.1")):
                failures.append("install: no manual page")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
