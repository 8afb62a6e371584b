#!/usr/bin/env bash
# Times vesk on a few workloads next to mawk and python3 doing the same
# work on the same data.  Usage: bench/run.sh [path/to/vesk]
set -euo pipefail
vesk=${1:-"$(dirname "$0")/../build/vesk"}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
seq 1 1000000 > "$data/lines.txt"

run() {  # label, command...
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  printf '%-32s %6.3f s\n' "$label" "$(echo "$end - $start" | bc)"
}

echo "== read and print 1M lines"
run "vesk -ne print" "$vesk" -ne 'print' "$data/lines.txt"
run "mawk {print}" mawk '{print}' "$data/lines.txt"
run "python3" python3 -c 'import sys; sys.stdout.writelines(open(sys.argv[1]))' "$data/lines.txt"

echo "== sum a column"
run "vesk" "$vesk" -ne '$s += $_; END { print $s, "\n" }' "$data/lines.txt"
run "mawk" mawk '{ s += $1 } END { print s }' "$data/lines.txt"

echo "== arithmetic loop (3M iterations)"
run "vesk" "$vesk" -e '$s = 0; for ($i = 0; $i < 3000000; $i++) { $s += $i * 2 } print $s, "\n"'
run "mawk" mawk 'BEGIN { s = 0; for (i = 0; i < 3000000; i++) s += i * 2; print s }'
run "python3" python3 -c 's = 0
for i in range(3000000): s += i * 2
print(s)'

echo "== hash counting"
run "vesk" "$vesk" -ne '$h{$_ % 1000}++; END { print scalar(keys %h), "\n" }' "$data/lines.txt"
run "mawk" mawk '{ h[$1 % 1000]++ } END { n = 0; for (k in h) n++; print n }' "$data/lines.txt"

echo "== sort 200k strings"
head -200000 "$data/lines.txt" > "$data/some.txt"
run "vesk" "$vesk" -e 'open(F, $ARGV[0]); @l = <F>; print sort @l' "$data/some.txt"
run "sort" sort "$data/some.txt"
