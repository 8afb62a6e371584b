#!/usr/bin/env python3
"""Times each bench program against its Python 3 twin.

Every NAME.vs in this folder that has a NAME.py beside it is run with vesk
and with python3, both outputs are compared, and the best of --runs wall
times is printed with the ratio vesk / python3 (below 1.0: vesk is faster).
"""
import argparse
import os
import subprocess
import sys
import time


def best_time(command, runs):
    best, output = None, None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.PIPE, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        output = result.stdout
    return best, output


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vesk", default=os.path.join(here, "..", "build", "vesk"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("names", nargs="*", help="programs to run (default: every pair)")
    args = parser.parse_args()
    names = args.names or sorted(
        f[:-3] for f in os.listdir(here) if f.endswith(".vs") and os.path.exists(os.path.join(here, f[:-3] + ".py")))
    failed = False
    for name in names:
        vesk_time, vesk_out = best_time([args.vesk, os.path.join(here, name + ".vs")], args.runs)
        python_time, python_out = best_time([sys.executable, os.path.join(here, name + ".py")], args.runs)
        note = "" if vesk_out == python_out else "  OUTPUT DIFFERS"
        failed |= bool(note)
        print(f"{name:16} vesk {vesk_time:7.3f}s  python3 {python_time:7.3f}s  ratio {vesk_time / python_time:5.2f}{note}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
