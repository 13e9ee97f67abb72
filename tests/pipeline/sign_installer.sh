#!/bin/sh
# sign_installer.sh <program> <signed copy> <work folder>: signs a copy of the program with a
# code-signing certificate "Purslane Test Signer" issued by a test root made here once (also left as
# root.der, which the suite trusts in the machine's Root store while it runs: the program accepts only
# a chain that ends in a root of the machine's own store).
set -eu
in=$1
out=$2
work=$3
mkdir -p "$work" "$(dirname "$out")"
cd "$work"
if [ ! -f chain.pem ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 -subj "/CN=Darvia Test Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Purslane Test Signer" 2>/dev/null
  printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >signer.ext
  openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -out signer.pem -days 3650 \
    -extfile signer.ext 2>/dev/null
  cat signer.pem root.pem >chain.pem
fi
[ -f root.der ] || openssl x509 -in root.pem -outform DER -out root.der
rm -f "$out.tmp"
osslsigncode sign -certs chain.pem -key signer.key -n "RustDesk (test)" -in "$in" -out "$out.tmp" >/dev/null
mv "$out.tmp" "$out"
