#!/usr/bin/env bash
# Installs what is missing, builds the Release tree (the program `vesk` and
# the unit `run`) and runs a program with the new binary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)"
"$root/build/vesk" "$root/bench/hello.vs"
echo "vesk exited with status $?"
