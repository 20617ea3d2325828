#!/bin/sh
# `quorvel-cli servers` under a flood from a hostile machine's browser on 127.0.0.1: COUNT answers of ENTRIES
# instances each (0: as many as fill a datagram; the default, 48 of them, is some 3 MB and 100,000 instances), sent
# to its one request. Prints the entries listed and the program's CPU time (user and system) and wall time, from
# GNU time. Give it a network namespace of its own, where UDP 1434 is free:
#
#   tests/support/in_network_namespace.sh bench/servers_flood_bench.sh QUORVEL_CLI HOSTILE_BROWSER [COUNT [ENTRIES]]
set -eu

cli=$1 hostile=$2 count=${3:-48} entries=${4:-0}
folder=$(mktemp -d)
browser=''
cleanup() {
  [ -n "$browser" ] && kill "$browser" 2>/dev/null && wait "$browser" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT

"$hostile" --flood "$count" --flood-entries "$entries" >"$folder/browser.out" &
browser=$!
tries=0
until grep -q '^listening' "$folder/browser.out" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -le 200 ] || { echo "the hostile browser did not start" >&2; exit 1; }
  sleep 0.05
done

/usr/bin/time -f '%U %S %e' -o "$folder/time" "$cli" servers >"$folder/out" 2>/dev/null
read -r user system wall <"$folder/time"
echo "flood of $count answers of $entries instances each (0: full): $(wc -l <"$folder/out") entries listed," \
  "CPU $(awk "BEGIN { print $user + $system }") s (user $user, system $system), wall $wall s"
