#!/usr/bin/env python3
"""Checks the link-level names of the deliverables with nm.

The program must define the interpreter names other units link against;
the unit `run` must define the run loop and its two data words and refer to
nothing but interpreter names and C library names.
"""
import argparse
import subprocess
import sys

PROGRAM_NAMES = [
    "Vesk_runops", "Vesk_op", "Vesk_stack_sp", "Vesk_stack_base", "Vesk_stack_limit",
    "Vesk_markstack_ptr", "Vesk_curpad", "Vesk_runlevel", "Vesk_tainted", "Vesk_dowarn",
    "Vesk_top_env", "Vesk_restartop", "Vesk_save_I32", "Vesk_sv_undef", "Vesk_sv_yes",
    "Vesk_sv_no", "Vesk_croak", "Vesk_warn", "Vesk_sv_free", "Vesk_sv_newmortal",
    "Vesk_alloc_bytes", "Vesk_free_bytes", "Vesk_leave_scope", "Vesk_watchaddr", "Vesk_watchok",
]
RUN_DEFINES = {"Vesk_runops": None, "Vesk_watchaddr": 8, "Vesk_watchok": 8}
RUN_USES = {"Vesk_op", "Vesk_runlevel", "Vesk_tainted", "Vesk_save_I32"}


INSTRUMENTATION = ("__odr_asan", "__asan", "__ubsan", "__sanitizer", "__lsan")


def symbols(path):
    """(name, kind, size) of every global symbol of an object or program,
    leaving out what the sanitizers add."""
    out = subprocess.run(["nm", "-S", "-g", path], capture_output=True, text=True, check=True).stdout
    result = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            result.append((parts[1], parts[0], None))
        elif len(parts) == 4:
            result.append((parts[3], parts[2], int(parts[1], 16)))
        elif len(parts) == 3:
            result.append((parts[2], parts[1], None))
    return [s for s in result if not s[0].startswith(INSTRUMENTATION)]


def check_program(path):
    defined = {name for name, kind, _ in symbols(path) if kind not in ("U", "w", "v")}
    return [f"program does not define {name}" for name in PROGRAM_NAMES if name not in defined]


def check_run_unit(path):
    problems = []
    syms = symbols(path)
    defined = {name: size for name, kind, size in syms if kind != "U"}
    undefined = {name for name, kind, _ in syms if kind == "U"}
    for name, size in RUN_DEFINES.items():
        if name not in defined:
            problems.append(f"run unit does not define {name}")
        elif size is not None and defined[name] != size:
            problems.append(f"run unit's {name} is {defined[name]} bytes, not {size}")
    for name in sorted(set(defined) - set(RUN_DEFINES)):
        problems.append(f"run unit defines an unexpected name {name}")
    for name in sorted(RUN_USES - undefined):
        problems.append(f"run unit does not use {name}")
    for name in sorted(undefined):
        if not name.startswith("Vesk_") and (name.startswith("_Z") or "gxx" in name or "Unwind" in name):
            problems.append(f"run unit refers to a non-interpreter, non-C name {name}")
    return problems


UNIVERSAL_DEFINES = {"Vesk_sv_derived_from", "Vesk_boot_core_UNIVERSAL"}


def check_universal_unit(path):
    problems = []
    syms = symbols(path)
    defined = {name for name, kind, _ in syms if kind not in ("U", "w", "v")}
    undefined = {name for name, kind, _ in syms if kind == "U"}
    for name in sorted(UNIVERSAL_DEFINES - defined):
        problems.append(f"universal unit does not define {name}")
    for name in sorted(defined - UNIVERSAL_DEFINES):
        if not name.startswith("_Z"):  # inline helpers the compiler emitted
            problems.append(f"universal unit defines an unexpected name {name}")
    for name in sorted(undefined):
        if not name.startswith("Vesk_") and (name.startswith("_Z") or "Unwind" in name):
            problems.append(f"universal unit refers to a non-interpreter, non-C name {name}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vesk", required=True)
    parser.add_argument("--run", required=True)
    parser.add_argument("--universal")
    args = parser.parse_args()
    problems = check_program(args.vesk) + check_run_unit(args.run)
    if args.universal:
        problems += check_universal_unit(args.universal)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
