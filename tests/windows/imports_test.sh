#!/usr/bin/env bash
# Every DLL a Windows program imports is one that Windows brings itself: the C++ runtime, libgcc and winpthread
# are linked in.
# usage: imports_test.sh EXE...
set -euo pipefail
allowed=" kernel32.dll msvcrt.dll user32.dll gdi32.dll comctl32.dll shell32.dll ole32.dll odbc32.dll windowscodecs.dll "
failures=0
for exe in "$@"; do
  [ -f "$exe" ] || { echo "FAIL: no $exe"; failures=$((failures + 1)); continue; }
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]')
  [ -n "$dlls" ] || { echo "FAIL: $exe imports nothing that objdump can read"; failures=$((failures + 1)); }
  for dll in $dlls; do
    case $allowed in
      *" $dll "*) ;;
      *) echo "FAIL: $exe needs $dll"; failures=$((failures + 1)) ;;
    esac
  done
  echo "$exe: $(echo $dlls)"
done
[ "$failures" -eq 0 ]
