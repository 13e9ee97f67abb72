#!/usr/bin/env bash
# Runs the end-to-end scenarios: the shipped program under Wine, its page in Debian's Chromium
# through the stand-in engine (tests/fixtures/webview_bridge), against the RustDesk simulator.
#   run.sh <program.exe> <win-test build's bin folder> <output folder> <junit-output.xml>
# The scenarios wait far more than they compute, so they run in DARVIA_E2E_SHARDS shards (default
# 4) side by side: each shard takes the next scenario no other shard has taken (tests/e2e/shard.mjs;
# the others report it as skipped) and has a Wine prefix of its own (<output folder>/shard-<k>/wineprefix, a copy of one template made once)
# served under an Xvfb display of its own, so that message boxes block and windows have a screen,
# and one Chromium. Screenshots land in <output folder>/screens/<scenario>/, each shard's report in
# <output folder>/shard-<k>/output.txt, and the reports are joined into <junit-output.xml>.
# Exits non-zero when a scenario fails or the rig cannot be set up. DARVIA_E2E_PATTERN runs only
# the scenarios whose names match it.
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
  rdsim/rustdesk.exe rdsim/rustdesk-1.3.9-x86_64.exe rdsim/rustdesk-1.3.9-x86_64.msi; do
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

shards=${DARVIA_E2E_SHARDS:-4}
case "$shards" in '' | *[!0-9]* | 0) fail "DARVIA_E2E_SHARDS must be a number from 1" ;; esac
mkdir -p "$out" "$(dirname "$junit")"
rm -f "$junit"
"$root/scripts/wine-prefix.sh" "$out/wineprefix-template"
claims="$out/claims"
rm -rf "$claims"
mkdir -p "$claims"

# One shard inside its own display: a persistent wineserver that sees it, its scenarios, then the
# server's end (which ends every Windows process still running in the prefix).
run_shard() {  # k
  dir="$out/shard-$1"
  mkdir -p "$dir"
  rm -f "$dir/junit.xml"
  "$root/scripts/wine-prefix.sh" "$dir/wineprefix" "$out/wineprefix-template"
  # Displays from 120 up (xvfb-run -a alone starts at 99 for everyone, and two runs starting at
  # the same moment can take the same one).
  DARVIA_E2E_PREFIX="$dir/wineprefix" DARVIA_E2E_EXE="$exe" DARVIA_E2E_FIXTURES="$bin" \
    DARVIA_E2E_OUT="$out/screens" DARVIA_CHROMIUM="$chromium" DARVIA_E2E_CLAIMS="$claims" \
    xvfb-run -n $((110 + 10 * $1)) -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    export WINEPREFIX="$DARVIA_E2E_PREFIX" WINEDEBUG=-all
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    cd "$1"
    node --import ./shard.mjs --test --test-concurrency=1 \
      ${DARVIA_E2E_PATTERN:+--test-name-pattern="$DARVIA_E2E_PATTERN"} \
      --test-reporter=spec --test-reporter-destination=stdout \
      --test-reporter=junit --test-reporter-destination="$2" \
      ./scenarios.test.mjs
    status=$?
    wineserver -k </dev/null >/dev/null 2>&1 || true
    exit $status
  ' e2e "$here" "$dir/junit.xml" >"$dir/output.txt" 2>&1
}

pids=""
for k in $(seq 1 "$shards"); do
  run_shard "$k" &
  pids="$pids $!"
  sleep 2  # one display at a time (xvfb-run looks for a free one)
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
for k in $(seq 1 "$shards"); do
  echo "--- shard $k/$shards"
  cat "$out/shard-$k/output.txt"
done

# One report of every shard's test cases; a shard that wrote none is one failed case.
python3 - "$junit" "$out" "$shards" <<'PY'
import os, sys
import xml.etree.ElementTree as ET
junit, out, shards = sys.argv[1], sys.argv[2], int(sys.argv[3])
joined = ET.Element("testsuites")
for k in range(1, shards + 1):
    path = os.path.join(out, f"shard-{k}", "junit.xml")
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        case = ET.SubElement(joined, "testcase", name=f"e2e shard {k}/{shards}")
        ET.SubElement(case, "failure", message=f"the shard wrote no report: {e}")
        continue
    joined.extend(list(root))
ET.ElementTree(joined).write(junit, encoding="utf-8", xml_declaration=True)
PY
exit $status
