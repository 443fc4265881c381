#!/bin/sh
# Stripped sizes of the device's programs in a native and a cross build, and
# the cross-built shell against its size budget. Reports; never fails.
#   sh bench/sizes.sh [NATIVE_BUILD] [CROSS_BUILD] [CROSS_TRIPLET]
NATIVE=${1:-build}
CROSS=${2:-build-armhf}
TRIPLET=${3:-arm-linux-gnueabihf}
BUDGET_KB=300
PROGRAMS="cli confd db_enc mkroot printmd date_sh maintenance reboot mkfw confctl"

tmp=$(mktemp -d /tmp/lx.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# stripped_size STRIP FILE: bytes of FILE once stripped, or "-".
stripped_size() {
  [ -f "$2" ] || { echo -; return; }
  "$1" -o "$tmp/s" "$2" 2>/dev/null && stat -c %s "$tmp/s" || echo -
}

printf '\nStripped sizes (bytes)\n'
printf '%-12s %12s %12s\n' program "native" "$(basename "$CROSS")"
for p in $PROGRAMS; do
  [ -f "$NATIVE/bin/$p" ] || [ -f "$CROSS/bin/$p" ] || continue
  printf '%-12s %12s %12s\n' "$p" "$(stripped_size strip "$NATIVE/bin/$p")" \
    "$(stripped_size "$TRIPLET-strip" "$CROSS/bin/$p")"
done
cli=$(stripped_size "$TRIPLET-strip" "$CROSS/bin/cli")
if [ "$cli" != - ]; then
  kb=$(( (cli + 1023) / 1024 ))
  verdict="within"
  [ "$kb" -le "$BUDGET_KB" ] || verdict="OVER"
  printf '%s shell: %s KB of its %s KB budget (%s)\n' "$(basename "$CROSS")" "$kb" "$BUDGET_KB" "$verdict"
fi
