#!/bin/sh
# The long forms of the reliability suite, then one table of their figures.
# Environment: BUILD (the ordinary build), FUZZ_BUILD (the fuzz build),
# FUZZ_SECONDS (per fuzz target). Fails when any part failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
BUILD=${BUILD:-$top/build}
FUZZ_BUILD=${FUZZ_BUILD:-$top/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-1800}
work=$(mktemp -d /tmp/lx.rel.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

echo "fuzzing: ${FUZZ_SECONDS}s per target, two at a time"
sh "$top/tests/fuzz/run.sh" "$FUZZ_BUILD" "$FUZZ_SECONDS" >"$work/fuzz" || status=1
echo "hostile arguments and canary secrets"
{ "$BUILD/bin/reliability_hostile_tests" && "$BUILD/bin/reliability_canary_tests"; } >"$work/e2e" 2>&1 || status=1
echo "kill -9 during saves: ${LX_KILLS:=5000} kills"
LX_KILLS=$LX_KILLS "$BUILD/bin/confd_crash_tests" >"$work/crash" 2>&1 || status=1
echo "load: ${LX_LOAD_SHELLS:=1000} shells and ${LX_LOAD_HOSTILE:=100} hostile connections"
LX_LOAD_SHELLS=$LX_LOAD_SHELLS LX_LOAD_HOSTILE=$LX_LOAD_HOSTILE "$BUILD/bin/confd_load_tests" >"$work/load" 2>&1 || status=1

sum() { sed -n "s/^$1: *\([0-9]*\)$/\1/p" "$2" | awk '{ s += $1 } END { print s + 0 }'; }

row() { printf '%-46s %s\n' "$1" "$2"; }

echo
row "figure" "value"
row "------" "-----"
while IFS="$(printf '\t')" read -r t secs inputs crashes leaks; do
  [ "$t" = target ] && continue
  overall=$(awk -F '\t' -v t="$t" '$1 == t { s += $3 } END { print s + 0 }' "$FUZZ_BUILD/fuzz-ledger")
  row "fuzz $t: inputs this run / all runs" "$inputs / $overall"
  row "fuzz $t: crashes / leaks" "$crashes / $leaks"
done <"$work/fuzz"
# "name=value" figures of the crash and load runs; "?" where a run printed none.
fig() { v=$(sed -n "s/.*\<$1=\([0-9]*\).*/\1/p" "$2" | tail -1); echo "${v:-?}"; }
row "kill -9 during saves: survived / torn / lost" \
  "$(fig kills "$work/crash") / $(fig torn "$work/crash") / $(fig lost "$work/crash")"
row "shells + hostile: served requests / failed" \
  "$(fig clients "$work/load") + $(fig hostile "$work/load"): $(fig served "$work/load") / $(fig failed "$work/load")"
row "confd peak memory under load (kB, bound 16384)" "$(fig peak_kb "$work/load")"
injections=$(grep -c 'an injected command ran\|utility started outside its shape' "$work/e2e")
row "hostile-argument runs / injections" "$(sum 'hostile runs' "$work/e2e") / $injections"
row "hostile-argument failures of any kind" "$(grep -c '^\[  FAILED  \] .*Hostile.*ms)$' "$work/e2e")"
row "canary secret hits (cases skipped)" "$(sum 'canary hits' "$work/e2e") ($(grep -c '^\[  SKIPPED \] .*ms)$' "$work/e2e"))"
if [ "$status" -ne 0 ]; then
  echo
  echo "failures:"
  grep -A12 'Failure\|FAILED' "$work/e2e" "$work/crash" "$work/load" | head -60
  sed -n '/failed/,$p' "$work/fuzz" | head -20
fi
exit $status
