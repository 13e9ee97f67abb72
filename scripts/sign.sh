#!/bin/sh
# make sign: signs the release executable with Authenticode (SHA-256) using the maker's code-signing
# certificate, which never lives in this repository. Usage: scripts/sign.sh [<file.exe>]
# (default dist/DarviaAssistenza.exe; the file is replaced by its signed form).
#
# Environment (file paths and names, never the secrets themselves), one of three forms:
#   DARVIA_SIGN_PKCS11_MODULE,  a key kept in hardware (a USB token or a cloud HSM): the PKCS#11
#   DARVIA_SIGN_KEY_URI and     library that reaches it, the key's RFC 7512 URI (pkcs11:...;
#   DARVIA_SIGN_CERT            type=private) and the certificate file (PEM, the chain after it);
#   DARVIA_SIGN_PKCS11_ENGINE   optional: the OpenSSL engine osslsigncode loads the module through
#                               (default: its own choice, libengine-pkcs11-openssl's "pkcs11"); or
#   DARVIA_SIGN_PKCS12          a .pfx/.p12 file holding the certificate (with its chain) and key; or
#   DARVIA_SIGN_CERT and        the certificate file (PEM, the chain after the certificate)
#   DARVIA_SIGN_KEY             and its private key file (PEM or DER)
#   DARVIA_SIGN_PASS_FILE       optional: a file whose first line is the password of the key or
#                               PKCS#12 file, or the token's PIN; it is read by osslsigncode itself,
#                               so it never appears on a command line (a key URI that carries
#                               pin-value= is refused for the same reason)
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
if [ -n "${DARVIA_SIGN_PKCS11_MODULE:-}${DARVIA_SIGN_KEY_URI:-}" ]; then
  [ -r "${DARVIA_SIGN_PKCS11_MODULE:-}" ] || fail "DARVIA_SIGN_PKCS11_MODULE: cannot read '${DARVIA_SIGN_PKCS11_MODULE:-}' (the token's PKCS#11 library)"
  case "${DARVIA_SIGN_KEY_URI:-}" in
    *pin-value=*) fail "DARVIA_SIGN_KEY_URI carries the PIN: put it in a file named by DARVIA_SIGN_PASS_FILE" ;;
    pkcs11:*) ;;
    *) fail "DARVIA_SIGN_KEY_URI must be the key's pkcs11: URI (see README, Signing)" ;;
  esac
  [ -r "${DARVIA_SIGN_CERT:-}" ] || fail "DARVIA_SIGN_CERT: cannot read '${DARVIA_SIGN_CERT:-}' (the token key's certificate)"
  set -- -pkcs11module "$DARVIA_SIGN_PKCS11_MODULE" -certs "$DARVIA_SIGN_CERT" -key "$DARVIA_SIGN_KEY_URI"
  if [ -n "${DARVIA_SIGN_PKCS11_ENGINE:-}" ]; then
    [ -r "$DARVIA_SIGN_PKCS11_ENGINE" ] || fail "DARVIA_SIGN_PKCS11_ENGINE: cannot read $DARVIA_SIGN_PKCS11_ENGINE"
    set -- -pkcs11engine "$DARVIA_SIGN_PKCS11_ENGINE" "$@"
  fi
elif [ -n "${DARVIA_SIGN_PKCS12:-}" ]; then
  [ -r "$DARVIA_SIGN_PKCS12" ] || fail "DARVIA_SIGN_PKCS12: cannot read $DARVIA_SIGN_PKCS12"
  set -- -pkcs12 "$DARVIA_SIGN_PKCS12"
elif [ -n "${DARVIA_SIGN_CERT:-}" ] && [ -n "${DARVIA_SIGN_KEY:-}" ]; then
  [ -r "$DARVIA_SIGN_CERT" ] || fail "DARVIA_SIGN_CERT: cannot read $DARVIA_SIGN_CERT"
  [ -r "$DARVIA_SIGN_KEY" ] || fail "DARVIA_SIGN_KEY: cannot read $DARVIA_SIGN_KEY"
  set -- -certs "$DARVIA_SIGN_CERT" -key "$DARVIA_SIGN_KEY"
else
  fail "no certificate: set DARVIA_SIGN_PKCS11_MODULE, DARVIA_SIGN_KEY_URI and DARVIA_SIGN_CERT, or DARVIA_SIGN_PKCS12, or DARVIA_SIGN_CERT and DARVIA_SIGN_KEY (see README, Signing)"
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
