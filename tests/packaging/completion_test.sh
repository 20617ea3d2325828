#!/usr/bin/env bash
# The bash completion of the three programs, through bash's own machinery: each script is sourced as
# bash-completion sources it, `complete -p` must name its function, and the function is called with COMP_WORDS and
# COMP_CWORD as readline sets them, in a folder of data link files, other files and a folder with a blank in its
# name.
set -euo pipefail
completions=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.udl B.UDL notes.txt 'x y.udl'
mkdir 'my links'
failures=0

# expect "WORDS…" "EXPECTED REPLIES, sorted, one a line": completes the last word of WORDS.
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' gave:"; echo "$got"; echo "wanted:"; echo "$want"
    failures=$((failures + 1))
  fi
}

for program in quorvel-cli datalink-editor Quorvel; do
  # shellcheck disable=SC1090
  . "$completions/$program"
  complete -p "$program" >/dev/null || { echo "FAIL: $program has no completion"; failures=$((failures + 1)); }
done

expect "quorvel-cli " "$(printf '%s\n' backup clean list servers verify)"
expect "quorvel-cli b" "backup"
expect "quorvel-cli --data-link a.udl cl" "clean"
expect "quorvel-cli --ki" "--kind"
expect "quorvel-cli backup --kind " "$(printf '%s\n' diff full log)"
expect "quorvel-cli backup --kind d" "diff"
expect "quorvel-cli --report " "json"
expect "quorvel-cli --data-link " "$(printf '%s\n' B.UDL a.udl 'my links' 'x y.udl')"
expect "quorvel-cli --data-link x" "x y.udl"
expect "quorvel-cli --servers n" "notes.txt"
expect "quorvel-cli --metrics " "$(printf '%s\n' B.UDL a.udl 'my links' notes.txt 'x y.udl')"
expect "quorvel-cli --timeout " ""
expect "quorvel-cli clean Sal" ""
expect "quorvel-cli servers --t" "--timeout"
expect "quorvel-cli servers --u" ""
expect "quorvel-cli --user" "--user-databases"
expect "datalink-editor " "$(printf '%s\n' B.UDL a.udl 'my links' 'x y.udl')"
expect "datalink-editor --h" "--help"
expect "Quorvel --" "$(printf '%s\n' --help --version)"

[ "$failures" -eq 0 ] || { echo "$failures completions wrong"; exit 1; }
echo "every completion as expected"
