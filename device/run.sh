#!/bin/sh
# make run: the simulated device kept under build/, its daemon in the
# background while the shell runs on this terminal.
set -e
BIN="$LUMBRIX_BUILD/bin"
[ -d "$ROOT/home/cli/menu" ] || "$BIN/mkroot" "$ROOT"
export LUMBRIX_ROOT="$ROOT"
pid=""
if [ -x "$BIN/confd" ]; then
  "$BIN/confd" &
  pid=$!
  trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT INT TERM
  i=0
  while [ ! -S "$ROOT/tmp/confd_set" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done
fi
"$BIN/cli"
