#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, starts /usr/bin/Quorvel under Xvfb, sees its
# window and purges the package again. Twice: once with no FreeTDS driver registered (the package registers it and
# its purge takes the registration back), once with one registered already (the package leaves it alone). The
# machine's own unixODBC configuration is never touched: unixODBC reads its driver list from ODBCSYSINI, which
# apt-get hands on to the package's scripts.
# usage: deb_test.sh BUILD_DIR FILE_VERSION PRODUCT_VERSION     exit 77 (skipped) when it may not install packages here
set -euo pipefail
build=$1
file_version=$2
version=$3
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt-get"
# A copy that someone installed is neither replaced nor purged by a test.
case $(dpkg-query -W -f='${db:Status-Status}' quorvel 2>/dev/null) in
  "" | not-installed) ;;
  *) skip "the package quorvel is on this machine already" ;;
esac

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then apt-get -o DPkg::Lock::Timeout=120 purge -y -q quorvel >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/quorvel_"$version"_*.deb)

# Read once: a pipe into grep -q would end dpkg-deb with SIGPIPE, which pipefail counts as a failure.
info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
echo "Depends: $depends"
for package in unixodbc tdsodbc fonts-arphic-ukai libodbc2 libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "the package does not depend on $package"
done
grep -qx " Version: $version" <<<"$info" || fail "the package's version is not $version"

machine_odbc=$(cat /etc/odbcinst.ini 2>/dev/null || true)

# Starts the installed tool on a display of its own and waits for its window; ends it again. The tool is told to
# draw on that display, whatever QT_QPA_PLATFORM the test was started with (offscreen in many CI containers).
window_appears() {
  xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    QT_QPA_PLATFORM=xcb /usr/bin/Quorvel >/dev/null 2>&1 & tool=$!
    found=$(timeout 30 xdotool search --sync --name "^QuorvelV9\.12\$")
    kill $tool; wait $tool 2>/dev/null
    [ -n "$found" ]'
}

# install_and_purge NAME: with ODBCSYSINI=$work/NAME, install, start, purge; the driver list is kept in NAME.after-*
install_and_purge() {
  local odbc=$work/$1
  ODBCSYSINI=$odbc DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -q --no-install-recommends "$deb" \
    >"$work/$1.install.log" 2>&1 || { cat "$work/$1.install.log"; fail "$1: apt-get install failed"; return; }
  installed=true
  [ -x /usr/bin/Quorvel ] && [ -x /usr/bin/datalink-editor ] || fail "$1: the programs are not in /usr/bin"
  for program in Quorvel datalink-editor quorvel-cli; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --version) ||
      fail "$1: /usr/bin/$program --version failed without a display"
    [ "$answer" = "$program $file_version (product version $version)" ] || fail "$1: /usr/bin/$program --version: $answer"
    [ -f "/usr/share/man/man1/$program.1.gz" ] || fail "$1: no manual page $program(1) installed"
  done
  cp "$odbc/odbcinst.ini" "$work/$1.after-install" 2>/dev/null || : >"$work/$1.after-install"
  window_appears || fail "$1: /usr/bin/Quorvel showed no window titled QuorvelV9.12"
  ODBCSYSINI=$odbc apt-get -o DPkg::Lock::Timeout=120 purge -y -q quorvel >"$work/$1.purge.log" 2>&1 || { cat "$work/$1.purge.log"; fail "$1: purge failed"; }
  installed=false
  [ ! -e /usr/bin/Quorvel ] || fail "$1: /usr/bin/Quorvel is left after the purge"
  [ ! -e /var/lib/quorvel ] || fail "$1: /var/lib/quorvel is left after the purge"
  case $(dpkg-query -W -f='${db:Status-Status}' quorvel 2>/dev/null) in
    "" | not-installed) ;;
    *) fail "$1: the package is still known after the purge" ;;
  esac
  cp "$odbc/odbcinst.ini" "$work/$1.after-purge" 2>/dev/null || : >"$work/$1.after-purge"
  echo "--- $1: the driver list after the install"; cat "$work/$1.after-install"
}

mkdir "$work/unregistered"
install_and_purge unregistered
grep -qx '\[FreeTDS\]' "$work/unregistered.after-install" || fail "the package did not register FreeTDS"
grep -q '^Driver=/.*/libtdsodbc\.so$' "$work/unregistered.after-install" || fail "FreeTDS registered without the driver's path"
! grep -q 'FreeTDS' "$work/unregistered.after-purge" || fail "the purge left the FreeTDS registration the package made"

mkdir "$work/registered"
printf '[FreeTDS]\nDescription=registered by hand\nDriver=/opt/freetds/libtdsodbc.so\n' >"$work/registered/odbcinst.ini"
cp "$work/registered/odbcinst.ini" "$work/registered.before"
install_and_purge registered
cmp -s "$work/registered.before" "$work/registered.after-install" || fail "the package changed a registered driver"
cmp -s "$work/registered.before" "$work/registered.after-purge" || fail "the purge removed a driver it did not register"

[ "$machine_odbc" = "$(cat /etc/odbcinst.ini 2>/dev/null || true)" ] || fail "/etc/odbcinst.ini changed"

[ "$failures" -eq 0 ] || exit 1
echo "the package installs, shows its window and purges cleanly"
