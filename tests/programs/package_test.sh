#!/bin/sh
# Builds the Debian package of this build and checks what it holds: the
# programs, the utilities at their device paths, the menu tree, the manual
# pages and the service files; never a device's own key, identity or
# configuration, nor a reboot of its own. Its runtime dependencies are declared.
set -eu
BUILD=$1
OUT=$(mktemp -d /tmp/lx.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log"; fail "cpack"; }
deb=$(ls "$OUT"/*.deb)
list=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/cli ./usr/sbin/confd ./usr/bin/mkroot ./usr/local/bin/db_enc ./usr/local/bin/printmd \
         ./usr/local/bin/date.sh ./usr/local/bin/ftpput ./usr/local/bin/firmware-upgrade-wget \
         ./home/cli/menu/.tree ./usr/share/man/man1/cli.1.gz ./usr/share/man/man8/confd.8.gz \
         ./usr/share/man/man1/mkroot.1.gz ./usr/share/man/man8/db_enc.8.gz \
         ./usr/lib/systemd/system/lumbrix-confd.service ./etc/init.d/S50confd; do
  printf '%s\n' "$list" | grep -qx "$f" || fail "not in the package: $f"
done
for f in ./etc/db_enc.key ./etc/default-config ./etc/device-info ./var/config ./dev/mtd1 ./sbin/reboot; do
  printf '%s\n' "$list" | grep -qx "$f" && fail "in the package: $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = lumbrix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
deps=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libssl3; do
  printf '%s\n' "$deps" | grep -q "$d" || fail "no dependency on $d: $deps"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/init.d/S50confd || fail "init script not a conffile"
# Programs are stripped for the device.
dpkg-deb -x "$deb" "$OUT/x"
file "$OUT/x/usr/bin/cli" | grep -q 'not stripped' && fail "shell not stripped"
echo "$deb"
