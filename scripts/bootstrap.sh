#!/bin/sh
# Installs whatever the build and the tests need and is missing on a Debian 12 machine.
# Idempotent and quiet when everything is present.
set -eu

PACKAGES="cmake ninja-build g++ make googletest nlohmann-json3-dev g++-mingw-w64-x86-64-posix wine64 xvfb \
osslsigncode openssl python3 nodejs npm chromium clang-format"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# Node.js may come from elsewhere than Debian (then its npm too): accept working commands.
case " $missing " in *" nodejs "*) command -v node >/dev/null 2>&1 && missing=$(echo "$missing" | sed 's/ nodejs//') ;; esac
case " $missing " in *" npm "*) command -v npm >/dev/null 2>&1 && missing=$(echo "$missing" | sed 's/ npm//') ;; esac

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  echo "bootstrap: missing packages:$missing" >&2
  echo "bootstrap: cannot install them (not root and no password-less sudo)." >&2
  echo "bootstrap: run as root: apt-get install -y$missing" >&2
  exit 1
fi

echo "bootstrap: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
