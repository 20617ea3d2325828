#!/bin/bash
# Another user of the machine against connections whose server certificate is checked, with a user the test makes
# and removes. Runs through with_test_ca.sh, so that the stand-in's certificate is a trusted one.
#
#  - A root run of quorvel-cli with that user's environment (as `sudo -E` keeps it): XDG_RUNTIME_DIR a folder of
#    the user's, FREETDS a folder whose etc/freetds.conf sends every connection, in the clear, to the user's
#    relay, and TDSPORT the relay's port. The user's conf_swapper swaps each freetds.conf written into its folder
#    for a section of its own, or removes it. Every run still reaches the genuine server, encrypted; the relay sees
#    nothing, the swapper no file.
#  - The user without XDG_RUNTIME_DIR (as under cron), when quorvel-UID in the temporary folder is already another
#    user's (root's here): the connection is made all the same.
#
# Exit code 77 (skipped) where no user can be made.
#
#   other_user_test.sh QUORVEL_CLI STANDIN CONF_SWAPPER
set -eu

cli=$1 standin=$2 swapper=$3
runs=10
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: making a user needs root"
  exit 77
fi
certificates=${QUORVEL_TEST_CERTIFICATES:?runs through with_test_ca.sh}
for tool in useradd userdel runuser iconv; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 0755 "$work"
user=qvother$$
made_user=no
servers=()
cleanup() {
  status=$?
  set +e
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; done
  [ "$made_user" = yes ] && userdel "$user"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
if ! useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>"$work/useradd.err"; then
  echo "skipped: no user can be made here: $(cat "$work/useradd.err")"
  exit 77
fi
made_user=yes

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# start NAME ARGUMENT...: a stand-in with its state in $work/NAME on a free loopback port, which goes to $port.
start() {
  local name=$1
  shift
  mkdir "$work/$name"
  printf 'Stand-in-sa-1' >"$work/$name/sa-password"
  "$standin" --state "$work/$name" --listen 127.0.0.1 --port 0 "$@" >"$work/$name.out" 2>&1 &
  servers+=($!)
  local tries=0
  until grep -q '^listening on ' "$work/$name.out"; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || { echo "FAIL: the stand-in $name did not start: $(cat "$work/$name.out")"; exit 1; }
    sleep 0.05
  done
  port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/$name.out")
}
# logins NAME: the protection of each login the stand-in NAME received, "tls=full" and so on, one a line.
logins() { grep -o 'login tls=[a-z]*' "$work/$1/journal.log" 2>/dev/null | sed 's/^login //' || true; }

start genuine --certificate "$certificates/server.pem" --private-key "$certificates/server-key.pem"
genuine=$port
start relay --no-encryption
relay=$port

# The data link asks for encryption with the certificate checked; the user may read it for the cron case.
init="Provider=SQLOLEDB.1;Password=Stand-in-sa-1;Persist Security Info=True;User ID=sa;Initial Catalog=master"
init="$init;Data Source=127.0.0.1,$genuine;Use Encryption for Data=True"
{
  printf '\xff\xfe'
  printf '[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n%s\r\n' "$init" | iconv -t UTF-16LE
} >"$work/link.udl"
chmod 0644 "$work/link.udl"

# The user's FREETDS folder, where FreeTDS would look for a section not found in the file it was pointed at.
install -d -o "$user" -m 0755 "$work/freetds" "$work/freetds/etc"
printf '[global]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n\tencryption = off\n' "$relay" \
  >"$work/freetds/etc/freetds.conf"

for attack in swap delete; do
  runtime=$work/runtime-$attack
  install -d -o "$user" -m 0700 "$runtime"
  runuser -u "$user" -- "$swapper" "$runtime" "$relay" "$attack" "$work/stop-$attack" >"$work/caught-$attack" &
  swapping=$!
  before=$(logins genuine | wc -l)
  for run in $(seq "$runs"); do
    XDG_RUNTIME_DIR=$runtime FREETDS=$work/freetds TDSPORT=$relay "$cli" --data-link "$work/link.udl" list \
      >"$work/out" 2>&1 || fail "$attack, run $run: exit code $?: $(cat "$work/out")"
    grep -qx master "$work/out" || fail "$attack, run $run: master is not listed: $(cat "$work/out")"
  done
  touch "$work/stop-$attack"
  wait "$swapping"
  [ "$(cat "$work/caught-$attack")" = 0 ] || fail "$attack: the other user caught $(cat "$work/caught-$attack") files"
  [ -z "$(ls -A "$runtime")" ] || fail "$attack: left in the other user's folder: $(ls -A "$runtime")"
  [ "$(logins genuine | tail -n +$((before + 1)) | sort | uniq -c | tr -s ' ')" = " $runs tls=full" ] ||
    fail "$attack: the genuine server's logins: $(logins genuine | tr '\n' ' ')"
  [ -z "$(logins relay)" ] || fail "$attack: the relay received logins: $(logins relay | tr '\n' ' ')"
done

# Under cron: no runtime folder, and the temporary folder already holds a quorvel-UID of root's that the user can
# neither use nor remove.
temporary=$work/tmp
install -d -m 1777 "$temporary"
install -d -m 0700 "$temporary/quorvel-$(id -u "$user")"
before=$(logins genuine | wc -l)
if runuser -u "$user" -- env -u XDG_RUNTIME_DIR TMPDIR="$temporary" "$cli" --data-link "$work/link.udl" list \
  >"$work/out" 2>&1; then
  grep -qx master "$work/out" || fail "cron: master is not listed: $(cat "$work/out")"
else
  fail "cron: exit code $?: $(cat "$work/out")"
fi
[ "$(logins genuine | tail -n +$((before + 1)))" = "tls=full" ] ||
  fail "cron: the genuine server's logins: $(logins genuine | tr '\n' ' ')"
[ "$(ls -A "$temporary")" = "quorvel-$(id -u "$user")" ] ||
  fail "cron: left in the temporary folder: $(ls -A "$temporary")"

[ "$failures" -eq 0 ] || exit 1
echo "passed"
