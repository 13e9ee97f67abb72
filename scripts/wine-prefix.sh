#!/bin/sh
# Creates the Wine prefix for the Windows tests (once) inside the build tree, set to Windows 10.
# Never touches the user's own prefix.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY || true
if [ ! -f "$prefix/.darvia-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineboot --init >/dev/null 2>&1
  wine winecfg -v win10 >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.darvia-ready"
fi
