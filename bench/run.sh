#!/bin/sh
# make bench: every benchmark binary of a build, one after the other.
set -e
BUILD=${1:-build}
for b in "$BUILD"/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
echo "== transfer"
sh "$(dirname "$0")/transfer.sh" "$BUILD"
