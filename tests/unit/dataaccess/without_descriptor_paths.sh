#!/bin/sh
# Runs a test program where /proc/self/fd is an empty folder: in a mount namespace of its own, an empty tmpfs over
# the program's /proc/PID/fd (the shell's, whose process id the program keeps). Exit code 77 (skipped) where that
# cannot be done: a mount namespace needs root.
#
#   without_descriptor_paths.sh PROGRAM [ARGUMENTS...]
set -eu
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a mount namespace needs root"
  exit 77
fi
if ! unshare --mount true 2>/dev/null; then
  echo "skipped: no mount namespace can be made here"
  exit 77
fi
QUORVEL_TEST_WITHOUT_DESCRIPTOR_PATHS=1 exec unshare --mount sh -c '
  mount --make-rprivate / && mount -t tmpfs none "/proc/$$/fd" && exec "$@"' without_descriptor_paths "$@"
