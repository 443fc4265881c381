#!/bin/sh
# A 16 MiB firmware image over loopback HTTP, in one run against one
# server: `curl -o` of the file, the upgrade utilities' download alone
# (fetch_time), and the whole upgrade (download, signature and digest check,
# durable install). Prints the best of ROUNDS for each and the throughput
# ratios to curl.
set -e
BUILD=${1:-build}
ROUNDS=${ROUNDS:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(cd "$BUILD/bin" && pwd)
ROOT=$(mktemp -d /tmp/lx.XXXXXX)
WWW=$(mktemp -d /tmp/lxs.XXXXXX)
SERVER=""
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  rm -rf "$ROOT" "$ROOT.vendor-key.pem" "$WWW"
}
trap cleanup EXIT INT TERM

"$BIN/mkroot" "$ROOT"
head -c $((16 * 1024 * 1024 - 256)) /dev/urandom > "$WWW/payload"
"$BIN/mkfw" sign --key "$ROOT.vendor-key.pem" --product LX2400 --version V9.9.9 "$WWW/payload" "$WWW/fw.bin"
SIZE=$(stat -c %s "$WWW/fw.bin")

mkfifo "$WWW/port"
/usr/bin/python3 "$HERE/../tests/support/servers.py" http "$WWW" > "$WWW/port" &
SERVER=$!
read -r PORT < "$WWW/port"
URL="http://127.0.0.1:$PORT/fw.bin"

now() { date +%s.%N; }
# Best wall time of ROUNDS runs of the command.
best() {
  b=""
  i=0
  while [ $i -lt "$ROUNDS" ]; do
    t0=$(now)
    "$@" > /dev/null
    t1=$(now)
    b=$(awk -v a="$t0" -v z="$t1" -v b="$b" 'BEGIN { t = z - a; print (b == "" || t < b) ? t : b }')
    i=$((i + 1))
  done
  echo "$b"
}

CURL=$(best curl -s -o "$WWW/curl.out" "$URL")
cmp -s "$WWW/curl.out" "$WWW/fw.bin"
# fetch_time times itself; the best of its own figures.
FETCH=""
i=0
while [ $i -lt "$ROUNDS" ]; do
  t=$("$BIN/fetch_time" "$URL" | cut -d' ' -f1)
  FETCH=$(awk -v t="$t" -v b="$FETCH" 'BEGIN { print (b == "" || t < b) ? t : b }')
  i=$((i + 1))
done
UTIL=$(best env LUMBRIX_ROOT="$ROOT" "$ROOT/usr/local/bin/firmware-upgrade-wget" "$URL")
cmp -s "$ROOT/dev/mtd2" "$WWW/fw.bin"

mib() { awk -v n="$SIZE" -v t="$1" 'BEGIN { printf "%.1f", n / 1048576 / t }'; }
echo "image: $SIZE bytes over $URL, best of $ROUNDS"
printf '%-34s %8.3f s  %8s MiB/s\n' "curl -o" "$CURL" "$(mib "$CURL")"
printf '%-34s %8.3f s  %8s MiB/s\n' "download (fetch_time)" "$FETCH" "$(mib "$FETCH")"
printf '%-34s %8.3f s  %8s MiB/s\n' "firmware-upgrade-wget (whole)" "$UTIL" "$(mib "$UTIL")"
ratio() { awk -v c="$CURL" -v u="$1" 'BEGIN { printf "%.2f", c / u }'; }
echo "download / curl throughput: $(ratio "$FETCH"); whole upgrade / curl: $(ratio "$UTIL")"
