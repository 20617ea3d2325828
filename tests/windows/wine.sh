#!/usr/bin/env bash
# The Wine the Windows tests run in: one prefix for a test run, made in the build folder, and a display of its own
# for each program.
#   wine.sh prefix DIR            make a fresh prefix in DIR (about 13 seconds)
#   wine.sh stop DIR              stop the prefix's Wine server
#   wine.sh run DIR PROGRAM ARGS  run a Windows program in the prefix on an Xvfb display of its own; its exit code
#   wine.sh display DIR COMMAND   run a command of this machine on a display of its own, WINEPREFIX naming DIR
# Wine's 64-bit loader is called directly: /usr/bin/wine would look for a 32-bit Wine first.
set -euo pipefail
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
command=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No Mono or Gecko: they would be downloaded, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

reg() { "$wine" reg add "$@" /f >/dev/null; }

build_prefix() {
  # A Wine server still serving an earlier prefix of this name would be handed the new one half made.
  if [ -d "$WINEPREFIX" ]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$wine" wineboot -i >"$WINEPREFIX.log" 2>&1
  "$wineserver" -w
  # Windows' default colours, where Wine has its own: the window's background is the right end of an active
  # title bar's gradient.
  reg 'HKCU\Control Panel\Colors' /v GradientActiveTitle /d '185 209 234'
  # No window manager runs on the test displays: Wine draws the title bars itself and places the windows where
  # they ask to be, without waiting for a manager's answer.
  reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
  # Chinese in every control: the faces of the system's own dialogs and boxes fall back to AR PL UKai for the
  # characters they lack.
  local face
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" "Microsoft Sans Serif"; do
    reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" /t REG_MULTI_SZ \
      /d 'ukai.ttc,AR PL UKai CN'
  done
  # Wine's own fonts (Tahoma, and Marlett for the title bar's buttons), which this Wine does not load from its
  # data folder by itself.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  "$wineserver" -w
}

# Runs the command on an Xvfb display of its own, stopped again when the command ends; the command's exit code.
with_display() {
  local display_file status=0
  display_file=$(mktemp)
  # Xvfb picks a free display number itself and writes it once it is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  local xvfb=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if ! [ -s "$display_file" ]; then
    echo "wine.sh: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null || true
    exit 1
  fi
  export DISPLAY=:$(head -n 1 "$display_file")
  rm -f "$display_file"
  "$@" || status=$?
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  return "$status"
}

case $command in
  # Wine's first start in a fresh prefix fails now and then on a loaded machine: a second try is made, each in a
  # process of its own so that any failing step ends it.
  prefix)
    for attempt in 1 2; do
      "$0" prefix-once "$WINEPREFIX" && exit 0
      echo "wine.sh: making the prefix failed (attempt $attempt; Wine's output in $WINEPREFIX.log)" >&2
    done
    exit 1
    ;;
  prefix-once) build_prefix ;;
  stop) [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true ;;
  run) with_display "$wine" "$@" ;;
  display) with_display "$@" ;;
  *)
    echo "wine.sh: unknown command $command" >&2
    exit 2
    ;;
esac
