#!/bin/sh
# `quorvel-cli servers` across a network of two test hosts, each a network namespace of its own, joined by a veth
# pair in 10.231.0.0/24. Host B is the namespace this script runs in (made by in_network_namespace.sh): it runs
# its own browser on 127.0.0.1 and quorvel-cli. Host A is a namespace the script makes: a stand-in on 10.231.0.1
# and a browser on every address (0.0.0.0, as the service listens), which hears B's broadcast. The list holds both
# hosts' instances, sorted; with both browsers stopped it is empty, the run still ends with 0 and says why.
#
#   servers_across_hosts_test.sh QUORVEL_CLI STANDIN STANDIN_BROWSER
set -eu

cli=$1 standin=$2 browser=$3
ip=$(PATH=$PATH:/usr/sbin:/sbin command -v ip)
folder=$(mktemp -d)
hostA='' localBrowser=''
# The pair goes with host A's namespace; it is removed here too when the test ends before host A does.
cleanup() {
  status=$?
  set +e
  [ -n "$localBrowser" ] && kill "$localBrowser" 2>/dev/null
  [ -n "$hostA" ] && kill "$hostA" 2>/dev/null && wait "$hostA" 2>/dev/null
  "$ip" link del qv-b 2>/dev/null
  rm -rf "$folder"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Waits (up to 10 s) for the first line of a file that a program started in the background writes.
firstLine() {
  tries=0
  until [ -s "$1" ] && grep -q . "$1"; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || fail "nothing in $1"
    sleep 0.05
  done
  head -n 1 "$1"
}

# Host A: once its end of the pair has been moved in, its address, then the stand-in and the browser. Its shell
# stops both when it is told to stop.
mkdir "$folder/a"
printf 'Host-a-sa-1' >"$folder/a/sa-password"
cat >"$folder/host-a.sh" <<HOST
set -eu
"$ip" link set lo up
tries=0
until "$ip" link show qv-a >/dev/null 2>&1; do
  tries=\$((tries + 1)); [ "\$tries" -le 200 ] || exit 1; sleep 0.05
done
"$ip" addr add 10.231.0.1/24 brd + dev qv-a
"$ip" link set qv-a up
"$standin" --state "$folder/a" --listen 10.231.0.1 --instance SALES >"$folder/a/standin.out" &
server=\$!
trap 'kill \$server \$browser 2>/dev/null; wait' TERM
tries=0
until grep -q listening "$folder/a/standin.out" 2>/dev/null; do
  tries=\$((tries + 1)); [ "\$tries" -le 200 ] || exit 1; sleep 0.05
done
port=\$(sed -n 's/^listening on 10.231.0.1://p' "$folder/a/standin.out")
"$browser" --listen 0.0.0.0 --server-name HOSTA --instance "SALES=\$port" >"$folder/a/browser.out" &
browser=\$!
wait
HOST
unshare --net sh "$folder/host-a.sh" &
hostA=$!
# unshare makes the namespace, then becomes the shell: its link moves in once the process is in a namespace of its
# own.
tries=0
while [ "$(readlink /proc/$hostA/ns/net)" = "$(readlink /proc/self/ns/net)" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 200 ] || fail "host A has no namespace of its own"
  sleep 0.05
done
"$ip" link add qv-b type veth peer name qv-a
"$ip" link set qv-a netns "$hostA"
"$ip" addr add 10.231.0.2/24 brd + dev qv-b
"$ip" link set qv-b up
[ "$(firstLine "$folder/a/browser.out")" = "listening on 0.0.0.0:1434/udp" ] || fail "host A's browser did not start"

"$browser" --server-name HOSTB --instance LOCAL=14330 >"$folder/b-browser.out" &
localBrowser=$!
[ "$(firstLine "$folder/b-browser.out")" = "listening on 127.0.0.1:1434/udp" ] || fail "host B's browser did not start"

status=0
"$cli" servers >"$folder/out" 2>"$folder/err" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$folder/err")"
printf 'HOSTA\\SALES\nHOSTB\\LOCAL\n' | cmp -s - "$folder/out" || fail "listed: $(cat "$folder/out")"
[ "$(cat "$folder/err")" = "2 servers answered within 2 seconds" ] || fail "closing line: $(cat "$folder/err")"

kill "$localBrowser" && wait "$localBrowser" 2>/dev/null || true
localBrowser=''
kill "$hostA" && wait "$hostA" 2>/dev/null || true
hostA=''
status=0
"$cli" servers --timeout 0.5 >"$folder/out" 2>"$folder/err" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status with none answering"
[ ! -s "$folder/out" ] || fail "listed with none answering: $(cat "$folder/out")"
grep -q '^no SQL Server answered within 0.5 seconds' "$folder/err" || fail "closing line: $(cat "$folder/err")"
echo "ok"
