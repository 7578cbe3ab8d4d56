#!/usr/bin/env bash
# Makes the test certificates into DIR: a test CA (ca.pem), a server certificate for localhost and
# 127.0.0.1 signed by it (server.pem, server.key), one for another host name (mismatch.pem,
# mismatch.key), and an unrelated CA (other-ca.pem) for tests that must not trust the server.
# Files appear atomically, so readers never see a half-written set.
set -eEuo pipefail
trap 'rc=$?; echo "make-certs.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
dir=${1:?usage: make-certs.sh DIR}
mkdir -p "$dir"
work=$(mktemp -d "$dir/.certs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

ca() { # name subject
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -sha256 -days 3650 -subj "$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -out "$1.pem" 2>/dev/null
}

leaf() { # name subject subjectAltName
    key "$1.key"
    openssl req -new -key "$1.key" -subj "$2" -out "$1.csr" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
        "$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 3650 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}

ca ca "/CN=Mossgate Test CA"
ca other-ca "/CN=Mossgate Untrusted Test CA"
leaf server "/CN=localhost" "DNS:localhost,IP:127.0.0.1"
leaf mismatch "/CN=mismatch.invalid" "DNS:mismatch.invalid"
chmod 0644 ./*.pem ./*.key

for f in ca.pem other-ca.pem server.pem server.key mismatch.pem mismatch.key; do
    mv -f "$f" "$dir/$f"
done
