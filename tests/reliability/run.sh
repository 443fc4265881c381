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
row "kill -9 during saves: survived / torn / lost" "(the crash-safety test is not in the repository yet)"
row "1000 shells + 100 hostile: served / failed" "(the load test is not in the repository yet)"
row "confd peak memory under load" "(the load test is not in the repository yet)"
injections=$(grep -c 'an injected command ran\|utility started outside its shape' "$work/e2e")
row "hostile-argument runs / injections" "$(sum 'hostile runs' "$work/e2e") / $injections"
row "hostile-argument failures of any kind" "$(grep -c '^\[  FAILED  \] .*Hostile.*ms)$' "$work/e2e")"
row "canary secret hits (cases skipped)" "$(sum 'canary hits' "$work/e2e") ($(grep -c '^\[  SKIPPED \] .*ms)$' "$work/e2e"))"
if [ "$status" -ne 0 ]; then
  echo
  echo "failures:"
  grep -A12 'Failure\|FAILED' "$work/e2e" | head -60
  sed -n '/failed/,$p' "$work/fuzz" | head -20
fi
exit $status
