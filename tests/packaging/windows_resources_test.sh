#!/usr/bin/env bash
# Compiles the Windows resource script with the MinGW resource compiler, reads the compiled resources back and
# checks what Windows will see: the icon MAINICON, the version information and the manifest.
# usage: windows_resources_test.sh RESOURCE_SCRIPT RESOURCES_DIR FILE_VERSION PRODUCT_VERSION
# (the script as CMake writes it, with the versions; the folder of the icon and the manifest it names)
set -euo pipefail
script=$1
resources=$2
file_version=$3
product_version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# windres preprocesses with the MinGW C compiler, which Debian ships apart from the binutils; the host's cpp with
# the MinGW headers and the Win32 target's defines does the same for a resource script.
i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
  --preprocessor-arg=-D_WIN32 -I/usr/i686-w64-mingw32/include -I"$resources" \
  "$script" -O coff -o "$work/quorvel.res.o"
i686-w64-mingw32-windres -i "$work/quorvel.res.o" -O rc -o "$work/decompiled.rc"

failures=0
expect() {
  grep -qF -- "$1" "$work/decompiled.rc" || { echo "FAIL: the compiled resources lack: $1"; failures=$((failures + 1)); }
}

# One image of 128 x 128 pixels at 32 bits per pixel.
expect '"MAINICON" 14 /* RT_GROUP_ICON */'
expect '   0, 1, 1,	 /* Has 1 elements.  */'
expect '"\200\200\000\000", 1, 32,'

expect " FILEVERSION ${file_version//./, }, 0"
expect " PRODUCTVERSION ${product_version//./, }, 0"
expect ' FILEOS 0x4'
expect ' FILETYPE 0x1'
expect 'BLOCK "080403A8"'
expect "VALUE \"FileVersion\", \"$file_version.0\""
expect "VALUE \"ProductVersion\", \"$product_version.0\""
expect 'VALUE "ProductName", "Quorvel"'
expect 'VALUE "FileDescription", "Quorvel"'
expect 'VALUE "Translation", 0x804, 936'
[ "$(grep -c 'BLOCK "0' "$work/decompiled.rc")" -eq 1 ] || { echo "FAIL: more than one string table"; failures=$((failures + 1)); }

expect '1 24 /* RT_MANIFEST */'
xmllint --noout "$resources/quorvel.manifest" || { echo "FAIL: the manifest is not well-formed XML"; failures=$((failures + 1)); }
expect 'level=""asInvoker"" uiAccess=""false""'
expect '>True/PM</dpiAware>'
expect 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
          4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
          8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  expect "<supportedOS Id=\"\"{$os}\"\"/>"
done

[ "$failures" -eq 0 ] || exit 1
echo "the resource script compiles: icon, version information and manifest in place"
