# shellcheck shell=bash
# Shared by the demo's tests: failure counting and the check that nothing of a demo is left running.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every process of the demo names the demo folder or the programs folder on its command line.
expect_nothing_left() {
  local left
  left=$(ps -eo pid=,args= | grep -F -e "$1" -e "$2" | grep -v -e ' grep ' -e "$0" || true)
  [ -z "$left" ] || fail "left running: $left"
}

png_size() { identify -format '%w x %h' "$1" 2>/dev/null || echo "not a picture"; }
