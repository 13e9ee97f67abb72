#!/bin/sh
# Runs every test suite (native with the page in Chromium, sanitizers, the threaded parts under
# ThreadSanitizer, Windows under Wine, the shipped program end to end) and ends with one line
# "N passed, N failed" over all of them. A suite that fails to build counts as one failed test.
# Exit status 0 only when nothing failed.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
summary_dir="$root/build/summary"
rm -rf "$summary_dir"
mkdir -p "$summary_dir"
args=""

note_failure() {  # a suite that could not run: one failed test in the summary
  printf '<testsuite><testcase name="%s"><failure message="%s"/></testcase></testsuite>\n' "$1" "$2" \
    >"$summary_dir/$1.xml"
  echo "!!! $1: $2" >&2
}

run_ctest_suite() {  # preset
  preset=$1
  dir="$root/build/$preset"
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"$summary_dir/$preset-configure.log" 2>&1; then
    cat "$summary_dir/$preset-configure.log" >&2
    note_failure "$preset-build" "configure failed"
    return
  fi
  if ! cmake --build --preset "$preset" >"$summary_dir/$preset-build.log" 2>&1; then
    grep -E "error|FAILED" "$summary_dir/$preset-build.log" | head -40 >&2
    note_failure "$preset-build" "build failed"
    return
  fi
  rm -rf "$dir/test-results"
  mkdir -p "$dir/test-results"
  echo "=== $preset: tests"
  ctest --preset "$preset" --output-junit "$dir/ctest-junit.xml" 2>&1 | tail -n 40
  args="$args ctest:$dir/ctest-junit.xml"
}

scripts/bootstrap.sh || { note_failure bootstrap "packages missing"; }

# Every command the build and the tests call must come from a package the bootstrap installs.
echo "=== needed commands"
python3 scripts/check-needed-commands.py --junit "$summary_dir/needed_commands.xml" ||
  echo "!!! needed_commands: a command in use comes from a package the bootstrap does not install" >&2

# Every include in the product's folders points down the layers.
echo "=== include layers"
python3 scripts/check-layers.py --junit "$summary_dir/include_layers.xml" ||
  echo "!!! include_layers: an include points up or across a layer" >&2

# The page uses nothing newer than the oldest WebView2 runtime the loader accepts.
echo "=== page features"
python3 scripts/check-page-features.py --junit "$summary_dir/page_features.xml" ||
  echo "!!! page_features: the page uses a feature newer than the runtime floor" >&2

run_ctest_suite native
run_ctest_suite asan
run_ctest_suite tsan

# Windows tests under Wine: a prefix of their own in the build tree and one persistent server.
prefix="$root/build/win-test/wineprefix"
echo "=== win-test: Wine prefix"
if scripts/wine-session.sh start "$prefix"; then
  run_ctest_suite win-test
  scripts/wine-session.sh stop "$prefix"
else
  note_failure win-test-prefix "Wine prefix could not be created"
fi

# The shipped program end to end (tests/e2e): the win-release build under Wine in a prefix of its
# own, its page in Chromium, the rig's helpers from the win-test build.
echo "=== e2e: the shipped program under Wine with its page in Chromium"
e2e_junit="$root/build/e2e/junit.xml"
rm -f "$e2e_junit"
if cmake --preset win-release >"$summary_dir/win-release-configure.log" 2>&1 &&
  cmake --build --preset win-release >"$summary_dir/win-release-build.log" 2>&1; then
  tests/e2e/run.sh "$root/dist/DarviaAssistenza.exe" "$root/build/win-test/bin" "$root/build/e2e" "$e2e_junit" 2>&1 |
    tail -n 40
  if [ -f "$e2e_junit" ]; then
    args="$args $e2e_junit"
  else
    note_failure e2e "the end-to-end rig could not be set up"
  fi
else
  grep -E "error|FAILED" "$summary_dir/win-release-build.log" | head -40 >&2
  note_failure win-release-build "the program did not build"
fi

echo
python3 scripts/summary.py $args "$summary_dir"
