#!/bin/sh
# Runs a test program with a certificate authority of its own as the system's only trusted one. The CA and the
# server certificates are made with openssl in a temporary folder (named to the program in
# QUORVEL_TEST_CERTIFICATES); the program runs in a mount namespace of its own in which the CA is bind-mounted over
# /etc/ssl/certs/ca-certificates.crt, the system's trust store for GnuTLS on Debian (and so for FreeTDS) and for
# OpenSSL's default file. The machine's file is not changed. Exit code 77 (skipped) where that cannot be done.
#
#   with_test_ca.sh PROGRAM [ARGUMENTS...]
set -eu

program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a mount namespace for the test's trust store needs root"
  exit 77
fi
for tool in openssl unshare mount; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# ca.pem signs server.pem (localhost and 127.0.0.1), other.pem (other.example only) and escapes.pem, whose names
# hold terminal controls: ESC sequences that clear the screen and set the window's title, and a C1 CSI.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Quorvel Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$folder/ca-key.pem" -out "$folder/ca.pem" 2>/dev/null
certificate() {
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$2" \
    -keyout "$folder/$1-key.pem" -out "$folder/$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" >"$folder/$1.ext"
  openssl x509 -req -in "$folder/$1.csr" -CA "$folder/ca.pem" -CAkey "$folder/ca-key.pem" -CAcreateserial \
    -days 2 -extfile "$folder/$1.ext" -out "$folder/$1.pem" 2>/dev/null
}
certificate server localhost "DNS:localhost,IP:127.0.0.1"
certificate other other.example "DNS:other.example"
certificate escapes escapes.example "$(printf 'DNS:evil\033[2J\033]0;owned\007.example,DNS:b\302\233c.example')"

if ! unshare --mount true 2>/dev/null; then
  echo "skipped: no mount namespace can be made here"
  exit 77
fi
# Not exec: the trap removes the folder when the program ends.
status=0
QUORVEL_TEST_CERTIFICATES=$folder unshare --mount sh -c '
  mount --make-rprivate / && mount --bind "$QUORVEL_TEST_CERTIFICATES/ca.pem" /etc/ssl/certs/ca-certificates.crt &&
  exec "$@"' with_test_ca "$program" "$@" || status=$?
exit "$status"
