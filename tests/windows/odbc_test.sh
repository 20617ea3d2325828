#!/usr/bin/env bash
# A Windows program reaches the stand-in through Wine's odbc32, which hands ODBC to the host's unixODBC and its
# FreeTDS driver: the drivers it lists, and a connection that asks for encryption, as the tool does, made inside
# TLS.
# usage: odbc_test.sh WINE_SH PREFIX ODBC_PROBE_EXE STANDIN
set -euo pipefail
wine_sh=$1
prefix=$2
probe=$3
standin=$4
work=$(mktemp -d)
standin_pid=
cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null && wait "$standin_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

password='Stand-in-sa-1'
mkdir "$work/state"
printf '%s' "$password" >"$work/state/sa-password"
"$standin" --state "$work/state" --seed demo >"$work/standin.out" 2>"$work/standin.err" &
standin_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/standin.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/standin.out")
[ -n "$port" ] || { echo "FAIL: the stand-in did not start"; cat "$work/standin.err"; exit 1; }

failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

"$wine_sh" run "$prefix" "$probe" >"$work/drivers.txt" || fail "the probe ended with an error listing the drivers"
grep -qx 'driver: FreeTDS' "$work/drivers.txt" || fail "Wine's odbc32 does not list the host's FreeTDS: $(cat "$work/drivers.txt")"

connection="Driver=FreeTDS;Server=127.0.0.1;Port=$port;TDS_Version=7.4;UID=sa;PWD={$password};Encryption=require;"
"$wine_sh" run "$prefix" "$probe" "$connection" >"$work/databases.txt" || fail "the connection failed: $(cat "$work/databases.txt")"
for name in master Sales '销售数据' "O'Neil"; do
  grep -qxF "database: $name" "$work/databases.txt" || fail "the listing lacks $name"
done
grep -q 'login tls=full' "$work/state/journal.log" || fail "the login was not inside a connection encrypted throughout"

wrong="Driver=FreeTDS;Server=127.0.0.1;Port=$port;TDS_Version=7.4;UID=sa;PWD={not-it};Encryption=require;"
if "$wine_sh" run "$prefix" "$probe" "$wrong" >"$work/refused.txt"; then
  fail "a wrong password connected"
fi
grep -q "^error: .* 18456 .*Login failed for user 'sa'" "$work/refused.txt" || fail "the refusal lacks the server's words: $(cat "$work/refused.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "odbc32 under Wine lists FreeTDS and reaches the stand-in inside TLS"
