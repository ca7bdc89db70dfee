#!/usr/bin/env bash
# A development key set whose certificate carries an ECDSA signature with a short r or s
# (Wine's crypt32 refuses those, about one signature in 128) is signed again by dev-keys, and
# a key set it makes never carries one.
set -euo pipefail
dev_keys=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# True when both integers of the certificate's signature are 32 bytes long.
full_length() {
  local at
  at=$(openssl asn1parse -in "$1" | tail -n 1 | cut -d: -f1 | tr -d ' ')
  [ "$(openssl asn1parse -in "$1" -strparse "$at" | grep -c INTEGER)" = 2 ] &&
    ! openssl asn1parse -in "$1" -strparse "$at" | grep INTEGER | grep -qvE ':[0-9A-F]{64}$'
}

"$dev_keys" "$work/keys" >/dev/null
for cert in ca server codesign; do
  full_length "$work/keys/$cert.pem" || { echo "FAIL: a new $cert.pem has a short signature"; exit 1; }
done

# Sign the server certificate until its signature comes out short (one in about 128 tries).
cd "$work/keys"
openssl req -new -key server.key -subj "/CN=127.0.0.1" -out "$work/server.csr" 2>/dev/null
printf '%s\n' "subjectAltName=IP:127.0.0.1" >"$work/server.ext"
for ((try = 0; try < 4000; try++)); do
  openssl x509 -req -in "$work/server.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 1 \
    -extfile "$work/server.ext" -out "$work/short.pem" 2>/dev/null
  full_length "$work/short.pem" || break
done
full_length "$work/short.pem" && { echo "FAIL: no short signature in 4000 tries"; exit 1; }
cp "$work/short.pem" server.pem
"$dev_keys" "$work/keys" >/dev/null
full_length server.pem || { echo "FAIL: dev-keys kept a certificate with a short signature"; exit 1; }
openssl verify -CAfile ca.pem server.pem >/dev/null || { echo "FAIL: the signed-again certificate does not verify"; exit 1; }
openssl x509 -in server.pem -noout -ext subjectAltName | grep -q "IP Address:127.0.0.1" ||
  { echo "FAIL: the signed-again certificate lost its name"; exit 1; }
echo "PASS: dev-keys signs a short signature again"
