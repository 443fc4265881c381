#!/bin/sh
# The built manual pages render with man: each has its name line, and the
# pages of the shell, the daemon, mkroot and the encryption tool are there.
set -eu
MAN=$1
fail=0
for page in cli.1 confd.8 mkroot.1 db_enc.8; do
  sec=${page##*.}
  [ -f "$MAN/man$sec/$page.gz" ] || { echo "missing manual page $page"; fail=1; }
done
for f in "$MAN"/man*/*.gz; do
  page=$(basename "$f" .gz)
  name=${page%.*}
  text=$(MANWIDTH=80 man -l "$f" 2>&1) || { echo "$page: man failed: $text"; fail=1; continue; }
  # scdoc escapes underscores in names; the rendered NAME line does not.
  printf '%s\n' "$text" | grep -q "^NAME" || { echo "$page: no NAME section"; fail=1; }
  printf '%s\n' "$text" | grep -q "^ *$name - " || { echo "$page: no name line for $name"; fail=1; }
  if printf '%s\n' "$text" | grep -q 'warning'; then echo "$page: $text" | grep warning; fail=1; fi
done
exit $fail
