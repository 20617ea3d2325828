#!/bin/sh
# Runs a test program in a network namespace of its own whose only interface is its loopback, up: UDP 1434, the
# SQL Server Browser's port, is one per address, so every test that starts standin-browser needs 127.0.0.1 (and
# any address it gives itself) to itself. As root, `unshare --net`; otherwise `unshare --net --map-root-user`
# (a user namespace, which Debian 12 allows). Exit code 77 (skipped), with the reason, where neither can be made.
# Listing the program's tests needs no network and is run as it is.
#
#   in_network_namespace.sh PROGRAM [ARGUMENTS...]
set -eu

for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && exec "$@"
done
command -v unshare >/dev/null || { echo "skipped: unshare (util-linux) is not installed"; exit 77; }
ip=$(PATH=$PATH:/usr/sbin:/sbin command -v ip) || {
  echo "skipped: ip (iproute2) is not installed; scripts/setup installs it"
  exit 77
}
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  namespace="unshare --net"
elif unshare --net --map-root-user true 2>/dev/null; then
  namespace="unshare --net --map-root-user"
else
  echo "skipped: no network namespace can be made here (unshare --net needs root, and user namespaces are not allowed)"
  exit 77
fi
IP=$ip exec $namespace sh -c '"$IP" link set lo up && exec "$@"' in_network_namespace "$@"
