#!/usr/bin/env bash
# make bench: builds what the measurements need and runs them (bench/run.py), printing one table
# and writing build/bench/results.json.
#   - the executable itself as `make` builds it (build/win-release, dist/), relinked once with a
#     link map;
#   - build/win-bench: the release preset's settings (MinSizeRel, static, stripped) with the test
#     fixtures switched on, so that the harness darvia_bench.exe, the RustDesk simulator and
#     trust_root.exe are optimised as the product is (a Debug harness would measure unoptimised
#     code); with the posix thread model's C++ runtime, since the fixtures use std::thread; the harness
#     writes the assembled page for the browser measurements; the stand-in WebView2 engine and the
#     window probe of the end-to-end rig come from the same tree, for the start-up measurement; its
#     library is compiled in batches as the test builds' is (a third of the compile time; what is
#     measured for size and start-up is the release executable itself);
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

started=$(date +%s)
echo "=== building the executable (as make does) and, with release settings, the harness and the simulator"
{ cmake --preset win-release && cmake --build --preset win-release; } >>"$log" 2>&1 ||
  { grep -E "error|FAILED" "$log" | head -40 >&2; exit 1; }
cmake --preset win-release -B "$root/build/win-bench" -DDARVIA_TESTS=ON -DDARVIA_DIST_DIR= \
  -DDARVIA_THREAD_MODEL=posix -DDARVIA_UNITY=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/build/win-bench/wine-run.sh" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
cmake --build "$root/build/win-bench" -j2 --target darvia_bench trust_root \
  webview_bridge window_probe startup_reference >>"$log" 2>&1 ||
  { grep -E "error|FAILED" "$log" | head -40 >&2; exit 1; }

page_tests=$root/tests/page
if [ ! -f "$page_tests/node_modules/.package-lock.json" ] ||
  [ "$page_tests/package-lock.json" -nt "$page_tests/node_modules/.package-lock.json" ]; then
  (cd "$page_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >>"$log" 2>&1)
fi

echo "=== Wine prefix $out/wineprefix"
scripts/wine-session.sh start "$out/wineprefix"
trap 'scripts/wine-session.sh stop "$out/wineprefix"' EXIT
echo "=== built in $(($(date +%s) - started)) s; measuring"
python3 bench/run.py "$@"
