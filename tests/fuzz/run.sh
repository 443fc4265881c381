#!/bin/sh
# Runs every libFuzzer target of a fuzz build for SECONDS each, two at a
# time, from the kept seeds plus what earlier runs of this build found.
# Prints one line per target and appends it to BUILD/fuzz-ledger, so that
# the inputs of every run add up. A crash or a leak fails the run and leaves
# the input in BUILD/fuzz-crashes/ (replay it with the target of an ordinary
# build: build/bin/TARGET_fuzz FILE, then keep it under tests/fuzz/corpus/).
#
# usage: run.sh BUILD SECONDS [TARGET...]
set -u
build=${1:?usage: run.sh BUILD SECONDS [TARGET...]}
seconds=${2:?usage: run.sh BUILD SECONDS [TARGET...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
targets=${*:-$(cd "$here/corpus" && ls)}
parallel=${FUZZ_JOBS:-2}
mkdir -p "$build/fuzz-corpus" "$build/fuzz-crashes" "$build/fuzz-logs"

# The shell's lines are short (its buffers hold a few hundred characters):
# a kilobyte covers them and more, at twice the inputs a second.
max_len() {
  case $1 in shell) echo 1024 ;; *) echo 8192 ;; esac
}

one() {
  t=$1
  mkdir -p "$build/fuzz-corpus/$t"
  log="$build/fuzz-logs/$t.log"
  # Allocation stacks cost more than the rest of a run; a kept crash is
  # replayed with them.
  ASAN_OPTIONS=malloc_context_size=0:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    nice "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$t-" \
      "$build/fuzz-corpus/$t" "$here/corpus/$t" >"$log" 2>&1
  rc=$?
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  leaks=$(grep -c 'ERROR: LeakSanitizer' "$log")
  crashes=0
  if [ "$rc" -ne 0 ] && [ "$leaks" -eq 0 ]; then crashes=1; fi
  # A run that ended early still counts what it ran.
  [ -n "$inputs" ] || inputs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -1)
  line=$(printf '%s\t%s\t%s\t%s\t%s' "$t" "$seconds" "${inputs:-0}" "$crashes" "$leaks")
  echo "$line" >>"$build/fuzz-ledger"
  echo "$line"
  if [ "$rc" -ne 0 ]; then
    echo "$t failed (exit $rc); its log, from the first report:" >&2
    sed -n '/ERROR\|property broken\|deadly signal/,$p' "$log" | head -40 >&2
  fi
  return "$rc"
}

printf 'target\tseconds\tinputs\tcrashes\tleaks\n'
status=0
running=0
pids=""
for t in $targets; do
  one "$t" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    for p in $pids; do wait "$p" || status=1; done
    pids="" running=0
  fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
