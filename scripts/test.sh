#!/usr/bin/env bash
# Runs every test: the Release tree, then a tree built with AddressSanitizer
# and UndefinedBehaviorSanitizer.  --release-only skips the second tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/install-deps.sh"

run_tree() {  # build directory, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_tree "$root/build" -DCMAKE_BUILD_TYPE=Release
if [ "${1:-}" != "--release-only" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  run_tree "$root/build-san" -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON
fi
