#!/usr/bin/env bash
# systemd-analyze verify on the example units, each ExecStart pointed at this build's quorvel-cli (verify wants the
# program to exist). Warnings count as failures: verify says "ignoring" and still exits 0 for an unknown key.
# Exit 77 (a skip) where systemd-analyze is not installed.
# usage: units_test.sh EXAMPLES_DIR QUORVEL_CLI
set -euo pipefail
examples=$1
cli=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd)"
  exit 77
fi
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for unit in quorvel-backup.service quorvel-backup.timer quorvel-log-backup.service quorvel-log-backup.timer \
  quorvel-fleet-backup.service quorvel-fleet-backup.timer quorvel-fleet-verify.service quorvel-fleet-verify.timer; do
  [ -f "$examples/$unit" ] || { fail "$unit is missing"; continue; }
  sed "s|/usr/bin/quorvel-cli |$cli |" "$examples/$unit" >"$units/$unit"
done
for timer in "$units"/*.timer; do
  service=$(sed -n 's/^Unit=//p' "$timer")
  [ -f "$units/$service" ] || fail "$(basename "$timer") starts $service, which is not among the examples"
done
for service in "$units"/*.service; do
  grep -q "^ExecStart=$cli " "$service" || fail "$(basename "$service") does not start /usr/bin/quorvel-cli"
done

if output=$(systemd-analyze verify "$units"/* 2>&1); then
  [ -z "$output" ] || fail "systemd-analyze verify warns: $output"
else
  fail "systemd-analyze verify refuses the units: $output"
fi
[ "$failures" -eq 0 ]
