#!/usr/bin/env bash
# The ZIP for Windows users (cpack -G ZIP on the Windows build): the program, the licence and the README in Chinese
# and English, in one folder of the product's name and version; the program stripped, needing only Windows' DLLs.
# usage: package_test.sh WINDOWS_BUILD_DIR PRODUCT_VERSION SYSTEM_NAME (win64 or win32)
set -euo pipefail
build=$1
version=$2
system=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

(cd "$build" && cpack -G ZIP -B "$work" >/dev/null)
zip="$work/Quorvel-$version-$system.zip"
[ -f "$zip" ] || { echo "FAIL: no $zip"; ls "$work"; exit 1; }
folder="Quorvel-$version-$system"
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/Quorvel.exe" "$folder/README.txt")
[ "$listed" = "$expected" ] || fail "the ZIP holds: $listed"

unzip -q "$zip" -d "$work/unpacked"
readme="$work/unpacked/$folder/README.txt"
licence="$work/unpacked/$folder/LICENSE.txt"
head -c 3 "$readme" | cmp -s - <(printf '\xef\xbb\xbf') || fail "the README does not begin with UTF-8's mark"
grep -q $'\r$' "$readme" || fail "the README's lines do not end in CR LF"
for text in "Quorvel $version" 'C:\Program Files\Internet Explorer\MSSQL.udl' 'ODBC Driver 18 for SQL Server' \
            '以管理员身份运行' 'Run as administrator' '数据链接属性' 'Data Link' 'SQL Server'; do
  grep -qF "$text" "$readme" || fail "the README lacks: $text"
done
grep -q 'MIT License\|Permission is hereby granted' "$licence" || fail "the licence is not the project's"

exe="$work/unpacked/$folder/Quorvel.exe"
sections=$(x86_64-w64-mingw32-objdump -h "$exe")
grep -q '\.debug_info' <<<"$sections" && fail "the program keeps its debugging information"
"$(dirname "$0")/imports_test.sh" "$exe" >/dev/null || fail "the program needs a DLL Windows does not bring"

[ "$failures" -eq 0 ] || exit 1
echo "$zip: $folder with Quorvel.exe, README.txt and LICENSE.txt"
