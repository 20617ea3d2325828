#!/usr/bin/env bash
# Installs the build into a temporary prefix and looks for what quorvel-cli brings: the program beside Quorvel, its
# manual page, and the example units in the package's examples folder.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x "$prefix/bin/quorvel-cli" ] || fail "bin/quorvel-cli is not an installed program"
[ -x "$prefix/bin/Quorvel" ] || fail "bin/Quorvel is not beside it"
# QtCore only: a server without a display has no widgets or GUI libraries.
needed=$(objdump -p "$prefix/bin/quorvel-cli" | sed -n 's/^ *NEEDED *//p')
for library in $needed; do
  case $library in libQt6Gui* | libQt6Widgets* | libGL* | libX* | libxcb*) fail "quorvel-cli needs $library" ;; esac
done

page=$prefix/share/man/man1/quorvel-cli.1.gz
if [ -f "$page" ]; then
  manual=$(gzip -dc "$page" | tr -d '\\')  # roff's escapes (user\-databases) removed
  [[ $manual == *'.TH QUORVEL-CLI "1"'* ]] || fail "quorvel-cli.1 has no title line"
  for part in 'user-databases' 'QUORVEL_PASSWORD' 'Exit status'; do
    [[ $manual == *"$part"* ]] || fail "the manual page does not mention $part"
  done
else
  fail "share/man/man1/quorvel-cli.1.gz is missing"
fi

for unit in quorvel-backup.service quorvel-backup.timer quorvel-log-backup.service quorvel-log-backup.timer \
  quorvel-fleet-backup.service quorvel-fleet-backup.timer quorvel-fleet-verify.service quorvel-fleet-verify.timer; do
  [ -f "$prefix/share/doc/quorvel/examples/$unit" ] || fail "share/doc/quorvel/examples/$unit is missing"
done
[ -f "$prefix/share/doc/quorvel/examples/quorvel-fleet.rules.yml" ] ||
  fail "share/doc/quorvel/examples/quorvel-fleet.rules.yml is missing"
[ "$failures" -eq 0 ]
