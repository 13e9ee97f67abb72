#!/usr/bin/env bash
# The start-up measurement (bench/startup_bench.mjs) in the end-to-end rig's setting: the program
# under Wine on an Xvfb display, its page in headless Chromium through the stand-in engine.
#   startup.sh <prefix> <program.exe> <fixtures-bin> <scratch folder> <runs>
# <fixtures-bin> holds webview_bridge/EmbeddedBrowserWebView.dll and webview_bridge/window_probe.exe.
# The prefix's wineserver is restarted inside the display (a server started without one gives the
# program no screen) and ended afterwards, then started again without a display, as
# scripts/wine-session.sh leaves it for the other measurements. Prints what startup_bench.mjs prints.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 <prefix> <program.exe> <fixtures-bin> <scratch> <runs>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
prefix=$(realpath -m "$1")
exe=$(realpath "$2")
bin=$(realpath "$3")
out=$(realpath -m "$4")
runs=$5

fail() { echo "$0: $*" >&2; exit 2; }
for f in webview_bridge/EmbeddedBrowserWebView.dll webview_bridge/window_probe.exe; do
  [ -f "$bin/$f" ] || fail "missing $bin/$f"
done
chromium=${DARVIA_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || fail "$chromium is missing (Debian: chromium)"
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (Debian: xvfb)"

mkdir -p "$out"
"$root/scripts/wine-session.sh" stop "$prefix"
"$root/scripts/wine-prefix.sh" "$prefix"
export DARVIA_E2E_PREFIX="$prefix" DARVIA_E2E_EXE="$exe" DARVIA_E2E_FIXTURES="$bin" \
  DARVIA_E2E_OUT="$out" DARVIA_CHROMIUM="$chromium"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  export WINEPREFIX="$DARVIA_E2E_PREFIX" WINEDEBUG=-all
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  node "$1/startup_bench.mjs" "$2" </dev/null
  status=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $status
' startup "$here" "$runs" || status=$?
"$root/scripts/wine-session.sh" start "$prefix"
exit $status
