#!/usr/bin/env bash
# Stream editing over a generated 100 MB text: vesk against mawk, GNU sed
# and a Python 3 loop, with grep and cat as upper bounds.  Outputs are
# checked equal before anything is timed.  Usage: bench/stream.sh [vesk]
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
vesk=${1:-"$here/../build/vesk"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/text.txt"
python3 - "$text" <<'PY'
import random, sys
random.seed(7)
words = ["foo", "bar", "baz", "common", "alpha", "beta", "gamma", "delta", "omega", "data"]
with open(sys.argv[1], "w") as out:
    size = 0
    n = 0
    while size < 100 * 1024 * 1024:
        n += 1
        line = " ".join(random.choice(words) for _ in range(8))
        if n % 100000 == 0:
            line += " rare"
        out.write(line + "\n")
        size += len(line) + 1
PY

# Best of three wall times.
seconds() {
  local s e t best=""
  for _ in 1 2 3; do
    s=$(date +%s.%N); "$@" > "$work/out"; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
same() { cmp -s "$work/a" "$work/b" || { echo "OUTPUT DIFFERS: $1"; exit 1; }; }

case_of() {  # label, then "vesk args" and peer commands separated by ::
  local label=$1; shift
  printf '== %s\n' "$label"
  local first=1 reference=""
  while [ $# -gt 0 ]; do
    local name=$1; shift
    local cmd=()
    while [ $# -gt 0 ] && [ "$1" != "::" ]; do cmd+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    "${cmd[@]}" > "$work/b"
    if [ $first = 1 ]; then cp "$work/b" "$work/a"; first=0; elif [ "$name" != "grep" ] && [ "$name" != "cat" ]; then same "$label/$name"; fi
    printf '  %-8s %7.3fs\n' "$name" "$(seconds "${cmd[@]}")"
  done
}

case_of "print if /rare/" \
  vesk "$vesk" -ne 'print if /rare/' "$text" :: \
  mawk mawk '/rare/' "$text" :: \
  python3 python3 -c 'import sys,re
r=re.compile("rare")
w=sys.stdout.write
for l in open(sys.argv[1]):
    if r.search(l): w(l)' "$text" :: \
  grep grep rare "$text"
case_of "print if /common/" \
  vesk "$vesk" -ne 'print if /common/' "$text" :: \
  mawk mawk '/common/' "$text" :: \
  grep grep common "$text"
case_of "s/foo/bar/g" \
  vesk "$vesk" -pe 's/foo/bar/g' "$text" :: \
  sed sed 's/foo/bar/g' "$text" :: \
  python3 python3 -c 'import sys
w=sys.stdout.write
for l in open(sys.argv[1]): w(l.replace("foo","bar"))' "$text"
case_of "print \$F[2]" \
  vesk "$vesk" -lane 'print $F[2]' "$text" :: \
  mawk mawk '{print $3}' "$text" :: \
  python3 python3 -c 'import sys
w=sys.stdout.write
for l in open(sys.argv[1]): w(l.split()[2]+"\n")' "$text"
case_of "line count" \
  vesk "$vesk" -ne '$n++; END { print "$n\n" }' "$text" :: \
  mawk mawk 'END { print NR }' "$text" :: \
  cat cat "$text"
case_of "word frequencies" \
  vesk "$vesk" -ne 'for $w (split) { $c{$w}++ } END { for $w (sort keys %c) { print "$w $c{$w}\n" } }' "$text" :: \
  mawk sh -c "mawk '{ for (i = 1; i <= NF; i++) c[\$i]++ } END { for (w in c) print w, c[w] }' '$text' | sort" :: \
  python3 python3 -c 'import sys, collections
c = collections.Counter()
for l in open(sys.argv[1]): c.update(l.split())
for w in sorted(c): print(w, c[w])' "$text"
