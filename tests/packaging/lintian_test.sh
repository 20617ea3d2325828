#!/usr/bin/env bash
# Builds the Debian package and runs Debian's checker on it as a new user would (the package has no overrides):
# no error and no warning, and none of the notes it once had. Then what lintian takes on trust: the manual pages'
# sections, the changelog's version, the licence, and the hardening of the programs.
# usage: lintian_test.sh BUILD_DIR PRODUCT_VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/quorvel_"$version"_*.deb)

status=0
lintian -I -E --show-overrides --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit code $status)"
for tag in hardening-no-bindnow desktop-entry-lacks-keywords-entry binary-has-unneeded-section \
           extended-description-is-probably-too-short; do
  ! grep -q " $tag" "$work/lintian" || fail "lintian still notes $tag"
done

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

changelog=$(zcat "$root/usr/share/doc/quorvel/changelog.gz")
[[ $(sed -n 1p <<<"$changelog") == "quorvel ($version) "* ]] || fail "the changelog's newest entry is not $version"
copyright=$root/usr/share/doc/quorvel/copyright
grep -qx 'License: Expat' "$copyright" && grep -q 'The MIT licence' "$copyright" || fail "the copyright does not name MIT"

for program in Quorvel datalink-editor quorvel-cli; do
  page=$root/usr/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    # The page's own sections, as help2man makes them from --help.
    text=$(zcat "$page")
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
      grep -q "^\.SH $section" <<<"$text" || fail "$program(1) has no section $section"
    done
  else
    fail "usr/share/man/man1/$program.1.gz is missing"
  fi
  elf=$(readelf -h -d -S -W "$root/usr/bin/$program")
  grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not position independent"
  grep -q '(FLAGS).*BIND_NOW' <<<"$elf" || fail "$program is not linked with immediate binding"
  ! grep -q '] \.symtab ' <<<"$elf" || fail "$program is not stripped"
  ! grep -q '] \.comment ' <<<"$elf" || fail "$program keeps its .comment section"
  readelf -l -W "$root/usr/bin/$program" >"$work/segments"
  grep -q GNU_RELRO "$work/segments" || fail "$program has no RELRO segment"
done

[ "$failures" -eq 0 ] || exit 1
echo "lintian passes the package: no error, no warning"
