#!/usr/bin/env python3
"""Mutates the language test programs and runs them under the sanitizer build.

Every case of tests/lang/*.t is a seed.  Each run picks a seed program, applies
one to four mutations (line, token and byte level: delete, duplicate, swap,
splice a line from another program, insert punctuation or a keyword, integer
edge values, deep nesting) and runs the result with stdin from /dev/null, in a
scratch directory of its own, under resource limits.  A run is a finding when
it prints a sanitizer report, dies by a signal or exceeds the time limit.
Findings are de-duplicated by the top frames of their first stack (or by the
sanitizer's source location, the signal, or the seed for timeouts); the first
reproducer of each is saved in the results folder with its report.

Programs that could harm the machine (processes, shell commands, file-system
changes, pipes, writes outside the scratch directory, long sleeps) are not
run: a mutated program containing such a call is skipped and drawn again.

    python3 tests/fuzz/fuzz.py --runs 20000 --seed 7 --jobs 6
"""
import argparse
import collections
import concurrent.futures
import hashlib
import os
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "lang"))
import run_lang  # noqa: E402  (the test-file parser)

# Words a mutated program may not contain at all: they start processes, change
# the file system, wait, or reach outside the scratch directory.
FORBIDDEN_WORDS = re.compile(r"""\b(?:system|exec|fork|kill|wait|waitpid|qx|readpipe|syscall|
    unlink|rmdir|mkdir|rename|link|symlink|chmod|chown|chroot|chdir|utime|truncate|
    dump|socket|socketpair|pipe|sleep|alarm|select|glob|setpgrp|setpriority|
    setsid|setuid|setgid|mkfifo|nice|_exit|tcsetpgrp|lock|flock|fcntl|ioctl|
    msgget|semget|shmget|dbmopen|umask)\b""", re.X)
# Opening is allowed, but not of pipes or of names that may leave the scratch
# directory (absolute paths, parent directories, home or environment names).
OPEN_WORDS = re.compile(r"\b(?:open|sysopen|opendir)\b")
UNSAFE_FOR_OPEN = re.compile(r"""\||["'`]\s*[+<>]*\s*/|\.\.|~|\$ENV|%ENV|\bchr\b|\bpack\b|\bsprintf\b|\beval\b|\$0""")
# A glob written as <...*...> runs the expansion; a backtick runs a command.
ANGLE_GLOB = re.compile(r"<[^<>\n]*[*?~][^<>\n]*>")

PUNCTUATION = list("{}()[];,$@%&*\\'\"`/?:=<>!~^|.-+#") + ["=>", "->", "::", "..", "...", "<=>", "**", "++", "--", "x=", "||=", "//"]
WORDS = ["my", "local", "our", "return", "last", "next", "redo", "goto", "eval", "do", "sort", "map", "grep",
         "undef", "wantarray", "ref", "bless", "tie", "untie", "die", "warn", "shift", "pop", "splice",
         "reverse", "keys", "values", "each", "delete", "exists", "defined", "scalar", "local $_",
         "$_", "@_", "$@", "$/", "$,", "$\\", "$;", "$^A", "$^W", "%SIG", "@ARGV", "$#_", "$#{", "@{", "%{",
         "sub {", "package X;", "BEGIN {", "END {", "__END__", "__DATA__", "=pod\n", "\n=cut\n",
         "format STDOUT =\n@<<<\n$_\n.\n", "qw(", "q{", "s///", "tr/a-z//", "y///", "m//", "?", "<STDIN>",
         "<>", "*STDOUT", "\\&", "&$", "->()", "->[0]", "->{x}", "[]", "{}", "()", "substr(", "vec(", "pos(",
         "sprintf('%s',", "pack('N',", "unpack('A*',", "formline(", "split(//,", "join(',',", "local $SIG{__DIE__} =",
         "study", "reset", "caller(", "__FILE__", "__LINE__", "chop", "chomp", "lc", "uc", "x 3", "..", "1e999",
         "-0.0", "'nan'", "0 but true", "\"\\x{100}\"", "\"\\0\""]
INT_EDGES = ["0", "-1", "1", "255", "256", "65535", "65536", "2147483647", "2147483648", "-2147483648",
             "4294967295", "4294967296", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
             "18446744073709551615", "18446744073709551616", "1e308", "-1e308", "1e-308", "0x7fffffff",
             "0xffffffff", "0777", "1_000_000"]
NESTINGS = [("{", "}"), ("(", ")"), ("[", "]"), ("do {", "}"), ("{ a => ", "}"), ("-", ""), ("!", ""),
            ("eval {", "}"), ("sub { ", "}->()"), ("\\", ""), ("[", "]->[0]"), ("if (1) {", "}")]
NESTING_DEPTHS = [50, 500, 5000, 50000]
TOKEN = re.compile(r"\$?\w+|\s+|.", re.S)
INTEGER = re.compile(r"(?<![\w.$@%])\d+(?![\w.])")

SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "ERROR: UndefinedBehaviorSanitizer", "AddressSanitizer:DEADLYSIGNAL")
# Frames that say nothing about where the fault is.
BORING_FRAME = re.compile(r"__asan|__ubsan|__sanitizer|__interceptor|__libc|_start|\bmalloc\b|\bfree\b|"
                          r"\brealloc\b|\bcalloc\b|operator new|operator delete|memcpy|memmove|memset|"
                          r"strlen|raise|abort|__GI_|libc\.so|std::")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (.+?)(?: /[^ ]*)?$", re.M)
UB_LOCATION = re.compile(r"(\S+:\d+):\d+: runtime error: ([^0-9\n]*)")


def load_seeds(lang_dir):
    seeds = []
    for path in run_lang.collect([lang_dir]):
        with open(path, encoding="utf-8") as f:
            for case in run_lang.parse_cases(path, f.read()):
                seeds.append((case.label(), "".join(case.lines), case.switches, case.argv))
    return seeds


def is_harmful(program, switches):
    if FORBIDDEN_WORDS.search(program) or "`" in program or ANGLE_GLOB.search(program):
        return True
    if OPEN_WORDS.search(program) and UNSAFE_FOR_OPEN.search(program):
        return True
    # -i edits the files named on the command line, which live in the scratch
    # directory; -x and -S would read other files as the program.
    return any(s.startswith(("-x", "-S", "-M", "-m", "-I")) for s in switches)


def tokens(text):
    return TOKEN.findall(text)


def mutate_once(rng, text, seeds):
    lines = text.splitlines(keepends=True) or ["\n"]
    kind = rng.randrange(13)
    if kind == 0:      # delete a line
        del lines[rng.randrange(len(lines))]
    elif kind == 1:    # duplicate a line
        i = rng.randrange(len(lines))
        lines.insert(i, lines[i])
    elif kind == 2:    # swap two lines
        i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
    elif kind == 3:    # splice in lines of another program
        other = rng.choice(seeds)[1].splitlines(keepends=True) or ["\n"]
        start = rng.randrange(len(other))
        chunk = other[start:start + rng.randint(1, 4)]
        i = rng.randrange(len(lines) + 1)
        lines[i:i] = chunk
    elif kind in (4, 5, 6, 7):  # token-level changes
        toks = tokens(text)
        if not toks:
            return text
        i = rng.randrange(len(toks))
        if kind == 4:
            del toks[i]
        elif kind == 5:
            toks.insert(i, toks[i])
        elif kind == 6:
            j = rng.randrange(len(toks))
            toks[i], toks[j] = toks[j], toks[i]
        else:
            toks.insert(i, rng.choice(PUNCTUATION + WORDS) + rng.choice(["", " "]))
        return "".join(toks)
    elif kind == 8:    # an integer at an edge
        found = list(INTEGER.finditer(text))
        if not found:
            pos = rng.randrange(len(text) + 1)
            return text[:pos] + rng.choice(INT_EDGES) + text[pos:]
        m = rng.choice(found)
        return text[:m.start()] + rng.choice(INT_EDGES) + text[m.end():]
    elif kind == 9:    # deep nesting around a token run
        toks = tokens(text)
        if not toks:
            return text
        i = rng.randrange(len(toks))
        j = min(len(toks), i + rng.randint(1, 6))
        opener, closer = rng.choice(NESTINGS)
        depth = rng.choice(NESTING_DEPTHS)
        return "".join(toks[:i]) + opener * depth + "".join(toks[i:j]) + closer * depth + "".join(toks[j:])
    elif kind == 10:   # byte-level: delete, flip or duplicate a run
        if not text:
            return text
        pos = rng.randrange(len(text))
        op = rng.randrange(3)
        if op == 0:
            return text[:pos] + text[pos + rng.randint(1, 8):]
        if op == 1:
            return text[:pos] + chr(rng.randrange(1, 128)) + text[pos + 1:]
        run = text[pos:pos + rng.randint(1, 16)]
        return text[:pos] + run * rng.randint(2, 50) + text[pos:]
    elif kind == 11:   # repeat a whole line many times
        i = rng.randrange(len(lines))
        lines[i:i + 1] = [lines[i]] * rng.choice([10, 100, 1000])
    else:              # cut the program short
        return text[:rng.randrange(len(text) + 1)]
    return "".join(lines)


def make_program(rng, seeds):
    """Draws a seed and mutates it until the result is safe to run."""
    while True:
        name, text, switches, argv = rng.choice(seeds)
        for _ in range(rng.randint(1, 4)):
            text = mutate_once(rng, text, seeds)
        if len(text) > 4_000_000:
            continue
        if not is_harmful(text, switches) and not any(is_harmful(a, []) for a in argv):
            return name, text, switches, argv


def limit_resources(cpu_seconds, file_bytes):
    def apply():
        os.setsid()
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + 1))
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_bytes, file_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_NPROC, (64, 64))
        resource.setrlimit(resource.RLIMIT_NOFILE, (256, 256))
        # a write past the file limit fails with an error instead of killing
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


def classify(returncode, stderr, timed_out, program):
    """Returns (kind, key) for a finding, or None for an ordinary run."""
    if any(m in stderr for m in SANITIZER_MARKERS):
        ub = UB_LOCATION.search(stderr)
        if ub and "AddressSanitizer" not in stderr:
            return "ubsan", ub.group(1) + " " + ub.group(2).strip()
        head = re.search(r"ERROR: \w+Sanitizer: ([\w-]+)", stderr)
        frames = [f for f in FRAME.findall(stderr) if not BORING_FRAME.search(f)][:3]
        return "asan", (head.group(1) if head else "report") + " | " + " < ".join(frames)
    if timed_out:
        return "timeout", None
    if returncode < 0 and -returncode not in (signal.SIGXCPU,):
        return "signal", signal.Signals(-returncode).name
    if returncode < 0:
        return "cpu-limit", None
    return None


def run_program(args, program, switches, argv):
    """Runs one program in a scratch directory of its own; returns the finding
    as (kind, key, stderr), key None for a finding keyed by its seed."""
    scratch = tempfile.mkdtemp(prefix="vesk-fuzz-", dir=args.scratch)
    try:
        path = os.path.join(scratch, "prog.t")
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(program)
        env = {"PATH": "/nonexistent", "HOME": scratch, "TMPDIR": scratch, "LC_ALL": "C",
               "VESK5LIB": os.path.join(ROOT, "lib"),
               "ASAN_OPTIONS": f"detect_leaks={1 if args.leaks else 0}:abort_on_error=1:"
                               "allocator_may_return_null=1:malloc_limit_mb=1024:detect_stack_use_after_return=0",
               "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1"}
        out_path, err_path = os.path.join(scratch, ".out"), os.path.join(scratch, ".err")
        timed_out = False
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = subprocess.Popen([args.vesk] + switches + ["prog.t"] + argv, cwd=scratch, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                    preexec_fn=limit_resources(int(args.timeout) + 1, 64 << 20))
            try:
                proc.wait(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                timed_out = True
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        with open(err_path, "rb") as f:
            stderr = f.read(1 << 20).decode("utf-8", "replace")
        found = classify(proc.returncode, stderr, timed_out, program)
        return None if found is None else (found[0], found[1], stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_one(args, index, seeds):
    rng = random.Random(args.seed * 1_000_003 + index)
    name, program, switches, argv = make_program(rng, seeds)
    found = run_program(args, program, switches, argv)
    if found is None:
        return None
    kind, key, stderr = found
    return kind, key if key is not None else name, name, program, switches, argv, stderr


def replay(args):
    """Runs every saved reproducer again; prints the ones that still fail."""
    still = 0
    for entry in sorted(os.listdir(args.results)):
        if not entry.endswith(".t"):
            continue
        base = os.path.join(args.results, entry[:-2])
        switches, argv = [], []
        if os.path.exists(base + ".txt"):
            with open(base + ".txt", encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("switches: "):
                        switches = shlex.split(line[10:])
                    elif line.startswith("argv: "):
                        argv = shlex.split(line[6:])
                    elif not line.strip():
                        break
        with open(base + ".t", encoding="utf-8", errors="surrogateescape") as f:
            program = f.read()
        found = run_program(args, program, switches, argv)
        if found:
            still += 1
            print(f"{entry}: {found[0]}: {found[1] or ''}")
    print(f"{still} reproducers still fail")
    return 1 if still and args.fail_on_finding else 0


def save(results, kind, key, name, program, switches, argv, stderr):
    digest = hashlib.sha1(f"{kind}|{key}".encode()).hexdigest()[:12]
    base = os.path.join(results, f"{kind}-{digest}")
    if os.path.exists(base + ".t"):
        return base, False
    with open(base + ".t", "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(program)
    with open(base + ".txt", "w", encoding="utf-8") as f:
        f.write(f"kind: {kind}\nkey: {key}\nseed case: {name}\n")
        f.write(f"command: vesk {' '.join(switches)} {base}.t {' '.join(argv)}\n")
        f.write(f"switches: {shlex.join(switches)}\nargv: {shlex.join(argv)}\n\n")
        f.write(stderr[-20000:])
    return base, True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vesk", default=os.path.join(ROOT, "build-san", "vesk"))
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds per run")
    parser.add_argument("--results", default=os.path.join(HERE, "results"))
    parser.add_argument("--scratch", default=None, help="where the per-run directories go")
    parser.add_argument("--leaks", action="store_true", help="report leaks too")
    parser.add_argument("--lang", default=os.path.join(ROOT, "tests", "lang"))
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--fail-on-finding", action="store_true", help="exit 1 if anything was found")
    parser.add_argument("--replay", action="store_true", help="run the saved reproducers again instead")
    args = parser.parse_args(argv)
    os.makedirs(args.results, exist_ok=True)
    # run a private copy, so that rebuilding the tree meanwhile changes nothing
    private = tempfile.mkdtemp(prefix="vesk-fuzz-bin-", dir=args.scratch)
    shutil.copy2(args.vesk, os.path.join(private, "vesk"))
    args.vesk = os.path.join(private, "vesk")
    if args.replay:
        status = replay(args)
        shutil.rmtree(private, ignore_errors=True)
        return status
    seeds = load_seeds(args.lang)
    counts = collections.Counter()
    first = {}
    lock = threading.Lock()
    done = 0

    def finished(future):
        nonlocal done
        found = future.result()
        with lock:
            done += 1
            if found:
                kind, key = found[0], found[1]
                counts[(kind, key)] += 1
                if (kind, key) not in first:
                    first[(kind, key)] = save(args.results, *found)[0]
                    if not args.quiet:
                        print(f"[{done}] new {kind}: {key} -> {first[(kind, key)]}.t", flush=True)
            if not args.quiet and done % 1000 == 0:
                print(f"[{done}/{args.runs}] {len(first)} distinct findings", flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = []
        for i in range(args.runs):
            fut = pool.submit(run_one, args, i, seeds)
            fut.add_done_callback(finished)
            futures.append(fut)
        for fut in futures:
            fut.result()
    shutil.rmtree(private, ignore_errors=True)
    print(f"{args.runs} runs, seed {args.seed}: {len(first)} distinct findings")
    for (kind, key), n in sorted(counts.items(), key=lambda kv: -kv[1]):
        print(f"  {n:6d}  {kind}: {key}  ({first[(kind, key)]}.t)")
    return 1 if first and args.fail_on_finding else 0


if __name__ == "__main__":
    sys.exit(main())
