#!/usr/bin/env bash
# Runs the end-to-end scenarios: the shipped program under Wine, its page in Debian's Chromium
# through the stand-in engine (tests/fixtures/webview_bridge), against the RustDesk simulator.
#   run.sh <program.exe> <win-test build's bin folder> <output folder> <junit-output.xml>
# One Wine prefix (<output folder>/wineprefix, made once) served under one Xvfb display, so that
# message boxes block and windows have a screen, and one Chromium for all scenarios. Screenshots
# land in <output folder>/screens/<scenario>/. Exits non-zero when a scenario fails or the rig
# cannot be set up. DARVIA_E2E_PATTERN runs only the scenarios whose names match it.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 <program.exe> <fixtures-bin> <out-dir> <junit.xml>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "$1")
bin=$(realpath "$2")
out=$(realpath -m "$3")
junit=$(realpath -m "$4")

fail() { echo "$0: $*" >&2; exit 2; }
[ -f "$exe" ] || fail "no program at $1"
for f in webview_bridge/EmbeddedBrowserWebView.dll webview_bridge/window_probe.exe clipboard_peer.exe \
  rdsim/rustdesk.exe rdsim/rustdesk-1.3.9-x86_64.exe; do
  [ -f "$bin/$f" ] || fail "missing $bin/$f (build the win-test preset)"
done
chromium=${DARVIA_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || fail "$chromium is missing (Debian: chromium)"
[ -x /usr/lib/wine/wine64 ] || fail "Wine is missing (Debian: wine64)"
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (Debian: xvfb)"

# playwright-core from the page tests' lock file; no browser download.
page_dir="$root/tests/page"
installed="$page_dir/node_modules/.package-lock.json"
if [ ! -f "$installed" ] || [ "$page_dir/package-lock.json" -nt "$installed" ]; then
  (cd "$page_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

prefix="$out/wineprefix"
mkdir -p "$out" "$(dirname "$junit")"
"$root/scripts/wine-prefix.sh" "$prefix"

export DARVIA_E2E_PREFIX="$prefix" DARVIA_E2E_EXE="$exe" DARVIA_E2E_FIXTURES="$bin" \
  DARVIA_E2E_OUT="$out/screens" DARVIA_CHROMIUM="$chromium"
# Inside the display: a persistent wineserver that sees it, the scenarios, then the server's end
# (which ends every Windows process still running in the prefix).
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  export WINEPREFIX="$DARVIA_E2E_PREFIX" WINEDEBUG=-all
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  cd "$1"
  node --test --test-concurrency=1 ${DARVIA_E2E_PATTERN:+--test-name-pattern="$DARVIA_E2E_PATTERN"} \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$2" \
    ./scenarios.test.mjs
  status=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $status
' e2e "$here" "$junit"
