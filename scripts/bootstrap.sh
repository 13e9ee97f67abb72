#!/bin/sh
# Installs whatever the build, the tests and the demo need and is missing on a Debian 12 machine.
# It decides by the commands (and files) listed in scripts/needed-commands.txt: an entry whose
# command is not on PATH (or whose file does not exist) has its package installed.
# Idempotent and quiet when everything is present.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
list="$here/needed-commands.txt"

missing=""
while read -r what package _; do
  case "$what" in '' | '#'*) continue ;; esac
  case "$what" in
    /*) [ -e "$what" ] && continue ;;
    *) command -v "$what" >/dev/null 2>&1 && continue ;;
  esac
  case " $missing " in *" $package "*) ;; *) missing="$missing $package" ;; esac
done <"$list"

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

# Every entry must now be there: a package that does not provide what the list says is a fault
# in the list, better named here than as a failure deep inside a build.
absent=""
while read -r what package _; do
  case "$what" in '' | '#'*) continue ;; esac
  case "$what" in
    /*) [ -e "$what" ] || absent="$absent $what($package)" ;;
    *) command -v "$what" >/dev/null 2>&1 || absent="$absent $what($package)" ;;
  esac
done <"$list"
if [ -n "$absent" ]; then
  echo "bootstrap: still missing after installing:$absent" >&2
  exit 1
fi
