#!/usr/bin/env bash
# Runs scripts/demo unattended on a virtual display, twice, on this build's programs: the stand-in comes up, the
# window titled QuorvelV9.12 appears and is photographed, nothing of the demo is left running afterwards, and the
# second run finds the server's state of the first. Without a display the script says how to run it. The second
# run has QT_QPA_PLATFORM=offscreen in its environment, as many CI containers do: the demo says it would hide the
# window and shows the window all the same.
# usage: window_test.sh SOURCE_DIR DEMO_DIR PROGRAMS_DIR
set -uo pipefail
source=$1 demo=$2 programs=$3
. "$(dirname "$0")/common.sh"

rm -rf "$demo"
export QUORVEL_DEMO_DIR=$demo QUORVEL_DEMO_PROGRAMS=$programs

output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$source/scripts/demo" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "without a display the demo ended with 0"
grep -q "there is no display" <<<"$output" || fail "without a display the demo does not say so: $output"
grep -q "xvfb-run .*QUORVEL_DEMO_SCREENSHOT=.* scripts/demo" <<<"$output" || fail "no xvfb-run command shown: $output"

# run_unattended RUN [PLATFORM]: PLATFORM is the QT_QPA_PLATFORM the demo is started with, none when not given.
run_unattended() {
  local shot=$demo/window-$1.png platform=(-u QT_QPA_PLATFORM)
  [ $# -gt 1 ] && platform=(QT_QPA_PLATFORM="$2")
  output=$(xvfb-run -a -s '-screen 0 1280x1024x24' env "${platform[@]}" QUORVEL_DEMO_SCREENSHOT="$shot" \
    "$source/scripts/demo" 2>&1)
  status=$?
  echo "$output"
  [ "$status" -eq 0 ] || fail "run $1: scripts/demo ended with $status"
  if [ $# -gt 1 ]; then
    local said="demo: QT_QPA_PLATFORM=$2 in the environment would hide the window; Quorvel starts with"
    grep -qxF "$said QT_QPA_PLATFORM=xcb" <<<"$output" ||
      fail "run $1: the demo does not say that QT_QPA_PLATFORM=$2 would hide the window"
  fi
  grep -qE '^demo: server +the SQL Server stand-in on 127\.0\.0\.1, port [0-9]+ ' <<<"${output%%$'\n'*}" ||
    fail "run $1: the first line does not say where the server runs"
  grep -qF "demo: login      sa, its password in $demo/server/sa-password" <<<"$output" ||
    fail "run $1: the login and its password file are not named"
  grep -qF "\"D:\\SQLBAK\" on the server is the folder $demo/server/disks/D/SQLBAK" <<<"$output" ||
    fail "run $1: the backup folder's place is not named"
  [ -d "$demo/server/disks/D/SQLBAK" ] || fail "run $1: the stand-in's D:\\SQLBAK does not exist"
  grep -qF "demo: window QuorvelV9.12 photographed: $shot" <<<"$output" || fail "run $1: no window titled QuorvelV9.12"
  [ "$(png_size "$shot")" = '643 x 430' ] || fail "run $1: the screenshot is $(png_size "$shot"), not the window"
  grep -qx 'demo: the stand-in has stopped' <<<"${output##*$'\n'}" || fail "run $1: the stand-in was not stopped"
  expect_nothing_left "$demo" "$programs"
}

run_unattended 1
password=$(cat "$demo/server/sa-password" 2>/dev/null)
state=$("$programs/standin-state" "$demo/server" 2>/dev/null)
run_unattended 2 offscreen
[ -n "$password" ] && [ "$password" = "$(cat "$demo/server/sa-password")" ] || fail "the second run has another password"
[ -n "$state" ] && [ "$state" = "$("$programs/standin-state" "$demo/server")" ] ||
  fail "the second run did not reuse the server's state"

[ "$failures" -eq 0 ] || exit 1
echo "the demo showed its window twice and left nothing running"
