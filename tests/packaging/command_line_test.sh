#!/usr/bin/env bash
# The command line of both programs: --help and --version on standard output with exit code 0, also with no
# display at all; an unknown option, a missing or an extra argument refused on standard error with exit code 2,
# before any window (a program that opened one would still be running when the time-out ends it). Qt's own options
# still reach Qt.
# usage: command_line_test.sh PROGRAM_DIR FILE_VERSION PRODUCT_VERSION
set -euo pipefail
programs=$1
file_version=$2
product_version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Qt warns on standard error when it has no runtime folder; the refusals are read from there.
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run WHERE PROGRAM ARGUMENT...: runs it with no display (WHERE=none) or offscreen; sets status, out and err.
run() {
  local where=$1 program=$2
  shift 2
  local display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  [ "$where" = offscreen ] && display+=(QT_QPA_PLATFORM=offscreen)
  status=0
  "${display[@]}" timeout 20 "$programs/$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# expect_answer PROGRAM ARGUMENT...: exit code 0, something on standard output, nothing on standard error.
expect_answer() {
  local program=$1
  shift
  run none "$program" "$@"
  [ "$status" -eq 0 ] || fail "$program $*: exit code $status (standard error: $err)"
  [ -z "$err" ] || fail "$program $*: standard error is not empty: $err"
}

# expect_refusal PROGRAM MESSAGE ARGUMENT...: exit code 2, MESSAGE and the pointer to --help on standard error.
expect_refusal() {
  local program=$1 message=$2
  shift 2
  run offscreen "$program" "$@"
  [ "$status" -eq 2 ] || fail "$program $*: exit code $status, not 2 (124: it was still running)"
  [ -z "$out" ] || fail "$program $*: standard output is not empty: $out"
  [ "$err" = "$program: $message"$'\n'"Try '$program --help' for more information." ] ||
    fail "$program $*: standard error says: $err"
}

# PROGRAM:WHAT ITS HELP TALKS ABOUT
for entry in 'Quorvel:SQL Server' 'datalink-editor:data link file'; do
  program=${entry%%:*} what=${entry#*:}
  for option in --version -v; do
    expect_answer "$program" "$option"
    [ "$out" = "$program $file_version (product version $product_version)" ] || fail "$program $option says: $out"
  done

  for option in --help -h; do
    expect_answer "$program" "$option"
    help=$out
    [ "$(sed -n 1p <<<"$help")" = "Usage: $program [options]$([ "$program" = datalink-editor ] && echo ' FILE')" ] ||
      fail "$program $option: the first line is not the usage: $(sed -n 1p <<<"$help")"
    for text in '-h, --help' '-v, --version' "$what"; do
      [[ $help == *"$text"* ]] || fail "$program $option does not mention $text"
    done
    # One screen: 24 lines of 80 columns (a Chinese character takes two).
    [ "$(wc -l <<<"$help")" -le 24 ] || fail "$program $option: more than 24 lines"
    [ "$(LC_ALL=C.UTF-8 wc -L <<<"$help")" -lt 80 ] || fail "$program $option: lines of 80 columns or more"
  done
  # The answer comes before the check of the rest, whatever else the command line holds.
  expect_answer "$program" --no-such-option --version
  [ "$out" = "$program $file_version (product version $product_version)" ] || fail "$program with an unknown option and --version says: $out"

  expect_refusal "$program" "Unknown option 'no-such-option'." --no-such-option
  expect_refusal "$program" "Unknown options: x, y." -xy
  # -platform and -style are Qt's: taken by Qt before the program checks what is left.
  expect_refusal "$program" "Unknown option 'bogus'." -platform offscreen -style Fusion --bogus
done
[[ $help == *'FILE  '*'The data link file to edit.'* ]] || fail "datalink-editor --help does not describe FILE"

expect_refusal Quorvel "Unexpected argument 'extra'." extra
expect_refusal datalink-editor "Missing argument FILE."
expect_refusal datalink-editor "Unexpected argument 'second.udl'." first.udl second.udl

[ "$failures" -eq 0 ] || exit 1
echo "both programs answer --help and --version without a display and refuse what they do not know"
