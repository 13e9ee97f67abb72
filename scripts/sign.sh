#!/bin/sh
# make sign: signs the release executable with Authenticode (SHA-256) using the maker's code-signing
# certificate, which never lives in this repository. Usage: scripts/sign.sh [<file.exe>]
# (default dist/DarviaAssistenza.exe; the file is replaced by its signed form).
#
# Environment (file paths, never the secrets themselves):
#   DARVIA_SIGN_PKCS12          a .pfx/.p12 file holding the certificate (with its chain) and key, or
#   DARVIA_SIGN_CERT and        the certificate file (PEM, the chain after the certificate)
#   DARVIA_SIGN_KEY             and its private key file (PEM or DER)
#   DARVIA_SIGN_PASS_FILE       optional: a file whose first line is the password of the key or
#                               PKCS#12 file; it is read by osslsigncode itself, so the password
#                               never appears on a command line
#   DARVIA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamp server (keeps the signature valid
#                               after the certificate expires)
# The last line printed is the signed file's SHA-256, as sha256sum writes it.
set -eu
cd "$(dirname "$0")/.."
file=${1:-dist/DarviaAssistenza.exe}

fail() {
  echo "sign: $*" >&2
  exit 1
}

[ -f "$file" ] || fail "$file does not exist (run make first)"
if [ -n "${DARVIA_SIGN_PKCS12:-}" ]; then
  [ -r "$DARVIA_SIGN_PKCS12" ] || fail "DARVIA_SIGN_PKCS12: cannot read $DARVIA_SIGN_PKCS12"
  set -- -pkcs12 "$DARVIA_SIGN_PKCS12"
elif [ -n "${DARVIA_SIGN_CERT:-}" ] && [ -n "${DARVIA_SIGN_KEY:-}" ]; then
  [ -r "$DARVIA_SIGN_CERT" ] || fail "DARVIA_SIGN_CERT: cannot read $DARVIA_SIGN_CERT"
  [ -r "$DARVIA_SIGN_KEY" ] || fail "DARVIA_SIGN_KEY: cannot read $DARVIA_SIGN_KEY"
  set -- -certs "$DARVIA_SIGN_CERT" -key "$DARVIA_SIGN_KEY"
else
  fail "no certificate: set DARVIA_SIGN_PKCS12, or DARVIA_SIGN_CERT and DARVIA_SIGN_KEY (see README, Signing)"
fi
if [ -n "${DARVIA_SIGN_PASS_FILE:-}" ]; then
  [ -r "$DARVIA_SIGN_PASS_FILE" ] || fail "DARVIA_SIGN_PASS_FILE: cannot read $DARVIA_SIGN_PASS_FILE"
  set -- "$@" -readpass "$DARVIA_SIGN_PASS_FILE"
fi
if [ -n "${DARVIA_SIGN_TIMESTAMP_URL:-}" ]; then
  set -- "$@" -ts "$DARVIA_SIGN_TIMESTAMP_URL"
fi

# A second signature on top of the first is not what anyone publishes: sign the unsigned build.
out="$file.signing.$$"
trap 'rm -f "$out" "$out.log"' EXIT
if osslsigncode extract-signature -in "$file" -out "$out" >/dev/null 2>&1; then
  fail "$file is signed already; rebuild it unsigned first (rm $file && make)"
fi
rm -f "$out"
osslsigncode sign "$@" -h sha256 -n "Darvia Assistenza" -in "$file" -out "$out" >"$out.log" 2>&1 || {
  cat "$out.log" >&2
  fail "osslsigncode could not sign $file"
}
mv "$out" "$file"
echo "signed $file"
sha256sum "$file"
