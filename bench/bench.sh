#!/usr/bin/env bash
# make bench: builds what the measurements need and runs them (bench/run.py), printing one table
# and writing build/bench/results.json.
#   - win-release: dist/DarviaAssistenza.exe, relinked once with a link map for the size breakdown;
#   - win-test: the harness darvia_bench.exe, the RustDesk simulator and trust_root.exe;
#   - native: the assembled page;
#   - a Wine prefix of its own (build/bench/wineprefix), so that a test run elsewhere in the tree
#     never shares the simulator's service with the benchmarks.
# Extra arguments go to bench/run.py (--runs N, --only size,install,download,page,startup).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build/bench
mkdir -p "$out"
log=$out/build.log
: >"$log"

build() {  # preset, targets...
  local preset=$1
  shift
  echo "=== building $* ($preset)"
  cmake --preset "$preset" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
  cmake --build --preset "$preset" -j2 ${1:+--target "$@"} >>"$log" 2>&1 ||
    { grep -E "error|FAILED" "$log" | head -40 >&2; exit 1; }
}
build win-release
build win-test darvia_bench trust_root
build native darvia_assembled_page

page_tests=$root/tests/page
if [ ! -f "$page_tests/node_modules/.package-lock.json" ] ||
  [ "$page_tests/package-lock.json" -nt "$page_tests/node_modules/.package-lock.json" ]; then
  (cd "$page_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >>"$log" 2>&1)
fi

echo "=== Wine prefix $out/wineprefix"
scripts/wine-session.sh start "$out/wineprefix"
trap 'scripts/wine-session.sh stop "$out/wineprefix"' EXIT
python3 bench/run.py "$@"
