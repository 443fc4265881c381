#!/bin/sh
# make run: the simulated device kept under build/ across runs (a device
# keeps its configuration), its daemon in the background while the shell
# runs on this terminal; the daemon is stopped when the shell ends.
set -e
BIN="$LUMBRIX_BUILD/bin"
# A kept device gets this build's utilities (and a firmware key if it had none).
if [ -f "$ROOT/etc/device-info" ] && [ -d "$ROOT/home/cli/menu" ]; then
  "$BIN/mkroot" --refresh "$ROOT"
else
  "$BIN/mkroot" "$ROOT"
fi
export LUMBRIX_ROOT="$ROOT"
# The device's own utilities come first, so that a bare "reboot" is the
# simulated one and never the host's.
export PATH="$ROOT/usr/local/bin:$ROOT/sbin:$PATH"
pid=""
if [ -x "$BIN/confd" ]; then
  "$BIN/confd" &
  pid=$!
  trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT INT TERM
  i=0
  while { [ ! -S "$ROOT/tmp/confd_get" ] || [ ! -S "$ROOT/tmp/confd_set" ]; } && [ $i -lt 200 ]; do
    sleep 0.05; i=$((i+1))
  done
fi
"$BIN/cli"
