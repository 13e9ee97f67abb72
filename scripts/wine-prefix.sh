#!/bin/sh
# wine-prefix.sh <prefix> [<template>]: creates a Wine prefix for the Windows tests (once), set to
# Windows 10. Never touches the user's own prefix.
# With a template: the template prefix is made first (once, under a lock, so that several prefixes
# can be set up at the same time) and the prefix is made anew as a copy of it, each time: no run
# sees what an earlier one left, and a copy takes a second where wineboot takes ten. The copy shares the template's system32 files through hard links (about
# 600 MB per prefix); nothing writes there: Wine keeps its state in the registry files, which
# wineserver replaces by renaming, and the tests write below Program Files, ProgramData and users.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
export WINEDEBUG=-all
unset DISPLAY || true

make_prefix() {  # folder
  if [ ! -f "$1/.darvia-ready" ]; then
    rm -rf "$1"
    mkdir -p "$1"
    WINEPREFIX="$1" wineboot --init >/dev/null 2>&1
    WINEPREFIX="$1" wine winecfg -v win10 >/dev/null 2>&1
    WINEPREFIX="$1" wineserver -w
    touch "$1/.darvia-ready"
  fi
}

if [ $# -lt 2 ]; then
  make_prefix "$prefix"
  exit 0
fi
WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true  # a server left from before
template=$(realpath -m "$2")  # not made here: only under the lock
mkdir -p "$(dirname "$template")"
(
  flock 9
  make_prefix "$template"
) 9>"$template.lock"
rm -rf "$prefix"
mkdir -p "$prefix"
for entry in "$template"/* "$template"/.update-timestamp; do
  [ -e "$entry" ] || continue
  [ "$(basename "$entry")" = drive_c ] || cp -a "$entry" "$prefix/"
done
mkdir -p "$prefix/drive_c/windows"
for entry in "$template"/drive_c/*; do
  [ "$(basename "$entry")" = windows ] || cp -a "$entry" "$prefix/drive_c/"
done
for entry in "$template"/drive_c/windows/*; do
  if [ "$(basename "$entry")" = system32 ]; then
    cp -al "$entry" "$prefix/drive_c/windows/"
  else
    cp -a "$entry" "$prefix/drive_c/windows/"
  fi
done
touch "$prefix/.darvia-ready"
