#!/usr/bin/env bash
# Runs each program of bench/programs with vesk and with python3 and prints
# the time ratio vesk/python3 (below 1.0: vesk is faster).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vesk=${1:-"$here/../build/vesk"}
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }
printf '%-12s %9s %9s %7s\n' program vesk python3 ratio
for program in "$here"/programs/*.vs; do
  name=$(basename "$program" .vs)
  a=$(seconds "$vesk" "$program")
  b=$(seconds python3 "$here/programs/$name.py")
  printf '%-12s %8.3fs %8.3fs %7.2f\n' "$name" "$a" "$b" "$(echo "$a / $b" | bc -l)"
done
