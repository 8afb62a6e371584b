#!/usr/bin/env python3
"""Times each bench program against its Python 3 twin.

Every NAME.vs in this folder that has a NAME.py beside it is run with vesk
and with python3, both outputs are compared, and the best (or, with
--median, the median) of --runs wall times is printed with the ratio
vesk / python3 (below 1.0: vesk is faster) and each side's peak resident
memory.  The two programs of a pair run alternately, so both see the same
load.  --classic runs the classic benchmark programs at their full sizes
and prints the geometric mean of their ratios.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The classic programs and the size each is measured at (its first argument).
CLASSIC = {
    "binary_trees": "17",
    "fannkuch_redux": "10",
    "mandelbrot": "1200",
    "spectral_norm": "700",
    "fasta": "1500000",
    "nbody": "500000",
}


def run_once(command):
    """Wall time, output and peak resident memory (KiB) of one run.

    The peak is read by GNU time: a child forked from this script would
    report this script's own memory as its floor.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                stdout=subprocess.PIPE, check=True)
        elapsed = time.perf_counter() - start
        return elapsed, result.stdout, int(report.read().split()[-1])


def measure(commands, runs, pick):
    """Alternates the commands; returns (time, output, memory) for each."""
    samples = [[] for _ in commands]
    for _ in range(runs):
        for index, command in enumerate(commands):
            samples[index].append(run_once(command))
    return [(pick([s[0] for s in taken]), taken[-1][1], max(s[2] for s in taken)) for taken in samples]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vesk", default=os.path.join(here, "..", "build", "vesk"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--median", action="store_true", help="report medians instead of best times")
    parser.add_argument("--classic", action="store_true", help="the classic programs at their full sizes")
    parser.add_argument("names", nargs="*", help="programs to run (default: every pair)")
    args = parser.parse_args()
    if args.classic:
        names = args.names or list(CLASSIC)
        sizes = CLASSIC
        args.median = True
    else:
        names = args.names or sorted(
            f[:-3] for f in os.listdir(here) if f.endswith(".vs") and os.path.exists(os.path.join(here, f[:-3] + ".py")))
        sizes = {}
    pick = statistics.median if args.median else min
    failed = False
    ratios = []
    for name in names:
        extra = [sizes[name]] if name in sizes else []
        (vesk_time, vesk_out, vesk_mem), (python_time, python_out, python_mem) = measure(
            [[args.vesk, os.path.join(here, name + ".vs")] + extra,
             [sys.executable, os.path.join(here, name + ".py")] + extra], args.runs, pick)
        note = "" if vesk_out == python_out else "  OUTPUT DIFFERS"
        failed |= bool(note)
        ratios.append(vesk_time / python_time)
        print(f"{name:16} vesk {vesk_time:7.3f}s {vesk_mem // 1024:5d} MB  "
              f"python3 {python_time:7.3f}s {python_mem // 1024:5d} MB  ratio {ratios[-1]:5.2f}{note}", flush=True)
    if args.classic and len(ratios) > 1:
        print(f"geometric mean of the ratios {math.exp(sum(map(math.log, ratios)) / len(ratios)):.2f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
