#!/bin/sh
# Stages the installation into a temporary DESTDIR and runs the staged daemon
# and shell on it, the DESTDIR being the device root.
set -eu
BUILD=$1
D=$(mktemp -d /tmp/lx.XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$D"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$D cmake --install "$BUILD" --prefix /usr >"$D.log" 2>&1 || { cat "$D.log"; rm -f "$D.log"; fail "install"; }
rm -f "$D.log"

for f in usr/bin/cli usr/sbin/confd usr/bin/mkroot usr/local/bin/db_enc usr/local/bin/printmd \
         usr/local/bin/date.sh usr/local/bin/ftpput usr/local/bin/restore-configuration sbin/reboot \
         home/cli/menu/.tree home/cli/menu/config etc/default-config var/config etc/device-info \
         etc/db_enc.key dev/mtd1 usr/share/man/man1/cli.1.gz usr/share/man/man8/confd.8.gz \
         usr/lib/systemd/system/lumbrix-confd.service etc/init.d/S50confd; do
  [ -e "$D/$f" ] || fail "not staged: $f"
done
[ "$(stat -c %a "$D/etc/db_enc.key")" = 600 ] || fail "device key readable by others"
grep -q '^ExecStart=/usr/sbin/confd$' "$D/usr/lib/systemd/system/lumbrix-confd.service" || fail "unit names another daemon"
grep -q '^ExecReload=/bin/kill -HUP \$MAINPID$' "$D/usr/lib/systemd/system/lumbrix-confd.service" || fail "unit reload"
sh -n "$D/etc/init.d/S50confd" || fail "init script syntax"

# The staged daemon serves the staged root; the staged shell talks to it and
# seals a secret through the staged encryption tool.
export LUMBRIX_ROOT="$D"
"$D/usr/sbin/confd" &
pid=$!
i=0
while { [ ! -S "$D/tmp/confd_get" ] || [ ! -S "$D/tmp/confd_set" ]; } && [ $i -lt 200 ]; do
  sleep 0.05; i=$((i + 1))
done
[ -S "$D/tmp/confd_set" ] || fail "staged daemon did not start"
out=$(printf 'config apname staged-ap\nconfig radius authentication-server-primary-sharedsecret s3cret-radius\nshow system\n' |
      "$D/usr/bin/cli" 2>&1)
printf '%s\n' "$out" | grep -q 'apname staged-ap' || fail "staged shell did not set the name: $out"
grep -q 's3cret-radius' "$D/var/config" && fail "secret stored in the clear"
grep -q 'priRadSharedSecret ..' "$D/var/config" || fail "shared secret not stored"
grep -q 'db_enc' "$D/var/log/messages" || fail "encryption tool not run"
kill "$pid"
wait "$pid" || fail "daemon did not stop cleanly"
pid=""
echo "staged root ran"
