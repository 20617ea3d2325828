#!/bin/sh
# `quorvel-cli servers` against a hostile machine on 127.0.0.1 of a network namespace of its own (made by
# in_network_namespace.sh), whose browser answers the tool's request with what this script tells it to. Names that
# no host or instance can have are not listed (one of them would put a driver of its own into the connection
# string of whoever picks it), and a real flood ends in a list within the bounds: answers holding more instances
# than a machine can have are not taken, and the list stops at the most instances one search takes.
#
#   servers_hostile_browser_test.sh QUORVEL_CLI HOSTILE_BROWSER
set -eu

cli=$1 hostile=$2
folder=$(mktemp -d)
browser=''
cleanup() {
  status=$?
  set +e
  [ -n "$browser" ] && kill "$browser" 2>/dev/null && wait "$browser" 2>/dev/null
  rm -rf "$folder"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Starts the hostile browser with the arguments given and waits (up to 10 s) for it to listen.
answering() {
  "$hostile" "$@" >"$folder/browser.out" &
  browser=$!
  tries=0
  until grep -q '^listening on 127.0.0.1:1434/udp$' "$folder/browser.out" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || fail "the hostile browser did not start"
    sleep 0.05
  done
}

stopAnswering() {
  kill "$browser" && wait "$browser" 2>/dev/null || true
  browser=''
}

servers() {
  status=0
  "$cli" servers "$@" >"$folder/out" 2>"$folder/err" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status: $(cat "$folder/err")"
}

good='ServerName;DB01;InstanceName;SALES;IsClustered;No;Version;16.0.1000.6;tcp;1433;;'

answering --answer "ServerName;DB01;InstanceName;X}DRIVER={/path/evil.so}x;tcp;1433;;$good" \
  --answer 'ServerName;DB01}DRIVER={/path/evil.so;InstanceName;MSSQLSERVER;tcp;1433;;' \
  --answer 'ServerName;DB01;InstanceName;MSSQLSERVER;tcp;1433;;ServerName;DB01;InstanceName;Default;tcp;1;;'
servers
printf 'DB01\nDB01\\SALES\n' | cmp -s - "$folder/out" || fail "listed: $(cat "$folder/out")"
stopAnswering

# The flood the tool once spent most of a minute on: 48 datagrams as full as UDP carries, some 2,000 instances each.
answering --answer "$good" --flood 48
servers
[ "$(cat "$folder/out")" = 'DB01\SALES' ] || fail "listed after a flood of full answers: $(head -n 3 "$folder/out")"
stopAnswering

# Answers of 50 instances each, as many as a machine can have, far more of them than one search takes. The search
# ends at its bound, long before the time it is given, which leaves room for a loaded machine's flood.
answering --answer "$good" --flood 200 --flood-entries 50
servers --timeout 30
[ "$(wc -l <"$folder/out")" -eq 4096 ] || fail "listed $(wc -l <"$folder/out") entries after a flood"
[ "$(head -n 1 "$folder/out")" = 'DB01\SALES' ] || fail "the answer before the flood is not listed first"
[ "$(grep -c '^FLOOD\\F[0-9]*$' "$folder/out")" -eq 4095 ] || fail "entries of the flood: $(head -n 3 "$folder/out")"
[ "$(cat "$folder/err")" = "4096 servers answered within 30 seconds" ] || fail "closing line: $(cat "$folder/err")"
echo "ok"
