#!/usr/bin/env bash
# make demo: the shipped program (dist/DarviaAssistenza.exe, built here with the win-release preset)
# runs one installation under Wine, its page shown by Debian's Chromium through the stand-in
# WebView2 engine, against the RustDesk simulator (tests/e2e/demo.mjs).
# With DISPLAY set, Chromium opens visibly and you click through the page yourself (and answer the
# program's own confirmation box in its Wine window); without, the demo clicks "Installa", answers
# the signature question with "Continua comunque", answers the program's confirmation box as the
# end-to-end scenarios do (and says so), closes the window, and prints every page message, the ID
# and the password. Screenshots: build/demo/.
# Wine needs a display for the program's window: without DISPLAY the run happens inside Xvfb.
# Exit status 0 when the done screen was reached.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mkdir -p "$root/build"

if [ "${1:-}" = "--run" ]; then  # the run itself, on the display chosen below
  prefix="$root/build/demo-prefix"
  export WINEPREFIX="$prefix" WINEDEBUG=-all
  # The server must see the display the run uses.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
  export DARVIA_E2E_PREFIX="$prefix" DARVIA_E2E_EXE="$root/dist/DarviaAssistenza.exe" \
    DARVIA_E2E_FIXTURES="$root/build/win-test/bin" DARVIA_E2E_OUT="$root/build/demo" \
    DARVIA_CHROMIUM="${DARVIA_CHROMIUM:-/usr/bin/chromium}"
  node tests/e2e/demo.mjs
  exit $?
fi

echo "=== building the program (win-release) and the rig (win-test: stand-in engine, probe, simulator)"
{
  cmake --preset win-release && cmake --build --preset win-release -j2 &&
    cmake --preset win-test && cmake --build --preset win-test -j2 \
      --target webview_bridge window_probe rdsim clipboard_peer
} >"$root/build/demo-build.log" 2>&1 || { grep -E "error|FAILED" "$root/build/demo-build.log" | head -40 >&2; exit 1; }

page_dir="$root/tests/page"
if [ ! -f "$page_dir/node_modules/.package-lock.json" ] ||
  [ "$page_dir/package-lock.json" -nt "$page_dir/node_modules/.package-lock.json" ]; then
  (cd "$page_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

prefix="$root/build/demo-prefix"
echo "=== Wine prefix ($prefix)"
scripts/wine-prefix.sh "$prefix"
if [ -n "${DISPLAY:-}" ]; then
  echo "=== one installation (Chromium visible on $DISPLAY)"
  exec "$0" --run
fi
echo "=== one installation (headless: Chromium without a window, Wine on Xvfb)"
DARVIA_DEMO_HEADLESS=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --run
