#!/usr/bin/env bash
# Installs the build into a temporary prefix and looks for every file a desktop needs: the two programs side by
# side, valid desktop entries, the icon in the hicolor theme, the data link file type with the editor as its
# default handler, AppStream metadata that its validator passes, the manual pages, the licence and the changelog.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr

# Under a umask that leaves folders writable by the group, as some builders have it: the folders it makes are 0755.
(umask 0002 && cmake --install "$build" --prefix "$prefix" >/dev/null)
writable=$(find "$prefix" -type d -perm -g+w)
[ -z "$writable" ] || { echo "FAIL: installed folders writable by the group: $writable"; exit 1; }
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in Quorvel datalink-editor; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not an installed program"
done

apps=$prefix/share/applications
for entry in quorvel.desktop datalink-editor.desktop; do
  if [ -f "$apps/$entry" ]; then
    desktop-file-validate "$apps/$entry" || fail "$entry is not a valid desktop entry"
  else
    fail "share/applications/$entry is missing"
  fi
done
grep -sqx 'Exec=Quorvel' "$apps/quorvel.desktop" || fail "quorvel.desktop does not start Quorvel"
grep -sqx 'Categories=Development;Database;' "$apps/quorvel.desktop" || fail "quorvel.desktop: categories"
for key in 'Name' 'Name\[zh_CN\]' 'Comment' 'Comment\[zh_CN\]'; do
  grep -sq "^$key=" "$apps/quorvel.desktop" || fail "quorvel.desktop has no $key"
done
grep -sqx 'Keywords=database;log;backup;SQL Server;' "$apps/quorvel.desktop" || fail "quorvel.desktop: keywords"
grep -sqx 'Keywords\[zh_CN\]=数据库;日志;备份;SQL Server;database;log;backup;' "$apps/quorvel.desktop" ||
  fail "quorvel.desktop: Chinese keywords"

metainfo=$prefix/share/metainfo/example.marveth.quorvel.metainfo.xml
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the AppStream metadata"
  grep -q '<launchable type="desktop-id">quorvel.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not name quorvel.desktop"
  [ -f "$apps/quorvel.desktop" ] || fail "the desktop entry the AppStream metadata names is not installed"
else
  fail "share/metainfo/example.marveth.quorvel.metainfo.xml is missing"
fi

for program in Quorvel datalink-editor quorvel-cli; do
  page=$prefix/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    gzip -t "$page" || fail "share/man/man1/$program.1.gz is not gzip"
    # man renders it without a complaint from groff.
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$program(1): $warnings"
  else
    fail "share/man/man1/$program.1.gz is missing"
  fi
done
for program in Quorvel datalink-editor quorvel-cli; do
  completion=$prefix/share/bash-completion/completions/$program
  [ -f "$completion" ] || fail "share/bash-completion/completions/$program is missing"
done
for doc in copyright changelog.gz; do
  [ -f "$prefix/share/doc/quorvel/$doc" ] || fail "share/doc/quorvel/$doc is missing"
done

icon=$prefix/share/icons/hicolor/128x128/apps/quorvel.png
if [ -f "$icon" ]; then
  [[ $(file -b "$icon") == 'PNG image data, 128 x 128'* ]] || fail "the icon is not a 128 x 128 PNG: $(file -b "$icon")"
else
  fail "share/icons/hicolor/128x128/apps/quorvel.png is missing"
fi

# The MIME database and the handler cache as the system's triggers build them, then asked as a desktop asks.
mime=$prefix/share/mime
if [ -f "$mime/packages/quorvel.xml" ]; then
  XDG_DATA_DIRS="$prefix/share" update-mime-database "$mime" || fail "update-mime-database refuses share/mime/packages/quorvel.xml"
  grep -q '^50:application/x-udl:\*\.udl$' "$mime/globs2" || fail "*.udl is not application/x-udl: $(cat "$mime/globs2")"
  grep -q '<comment xml:lang="zh_CN">数据链接</comment>' "$mime/application/x-udl.xml" ||
    fail "application/x-udl has no comment 数据链接"
else
  fail "share/mime/packages/quorvel.xml is missing"
fi
update-desktop-database "$apps"
empty=$prefix/empty
mkdir -p "$empty"
handler=$(env -i PATH="$PATH" HOME="$empty" XDG_CONFIG_HOME="$empty" XDG_CONFIG_DIRS="$empty" \
  XDG_DATA_HOME="$empty" XDG_DATA_DIRS="$prefix/share" xdg-mime query default application/x-udl)
[ "$handler" = datalink-editor.desktop ] || fail "the default handler of application/x-udl is '$handler'"

[ "$failures" -eq 0 ] || exit 1
echo "installed in place: $installed"
