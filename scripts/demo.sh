#!/usr/bin/env bash
# make demo: builds the demo program and the RustDesk simulator (win-test preset), then runs one
# complete installation under Wine, in a throwaway Wine prefix, against the simulator, printing
# each page message as it arrives, the question and its answer, and the final ID and password.
# Exit status 0 when the run ended with the done report.
# DARVIA_DEMO_BUILD and DARVIA_DEMO_PREFIX choose other folders than build/win-test and
# build/demo-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${DARVIA_DEMO_BUILD:-$root/build/win-test}
prefix=${DARVIA_DEMO_PREFIX:-$root/build/demo-prefix}

mkdir -p "$root/build"
echo "=== building the demo (win-test preset, $build)"
cmake --preset win-test -B "$build" -DCMAKE_CROSSCOMPILING_EMULATOR="$build/wine-run.sh" >"$root/build/demo-configure.log" 2>&1 ||
  { cat "$root/build/demo-configure.log" >&2; exit 1; }
cmake --build "$build" --target darvia_demo >"$root/build/demo-build.log" 2>&1 ||
  { grep -E "error|FAILED" "$root/build/demo-build.log" | head -40 >&2; exit 1; }

echo "=== a new Wine prefix ($prefix)"
rm -rf "$prefix"
scripts/wine-session.sh start "$prefix"
trap 'scripts/wine-session.sh stop "$prefix"; rm -rf "$prefix"' EXIT

echo "=== one installation"
unset DISPLAY || true
# Through a pipe, so that Wine hands the UTF-8 text over unchanged instead of to a console.
WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$build/bin/darvia_demo.exe" </dev/null | cat
