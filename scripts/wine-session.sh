#!/bin/sh
# wine-session.sh start <prefix> [<template>]: creates the prefix if needed (a copy of the
#   template prefix when one is given: scripts/wine-prefix.sh), starts one persistent wineserver
#   and Wine's own background processes with their output detached, so that test runners never
#   wait on a pipe that a Wine service process inherited.
# wine-session.sh stop <prefix>: ends that wineserver and everything it runs.
set -eu
cmd=$1
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY || true
case "$cmd" in
  start)
    "$(dirname "$0")/wine-prefix.sh" "$prefix" ${3:+"$3"}
    wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix is fine
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *) echo "usage: $0 start|stop <prefix>" >&2; exit 2 ;;
esac
