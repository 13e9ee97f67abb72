#!/bin/sh
# Runs every test suite (native under ASan+UBSan with the page in Chromium, the threaded parts
# under ThreadSanitizer, Windows under Wine, the shipped program end to end) and ends with one line
# "N passed, N failed" over all of them. A suite that fails to build counts as one failed test.
# Exit status 0 only when nothing failed. The plain native preset runs the same tests as the asan
# one (without the sanitizers): it is for developers and not built here, so no test runs twice.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
summary_dir="$root/build/summary"
rm -rf "$summary_dir"
mkdir -p "$summary_dir"
args=""
started=$(date +%s)

took() {  # what, since (date +%s): a line of the time table printed before the summary
  echo "$1: $(($(date +%s) - $2)) s" >>"$summary_dir/times.txt"
}

note_failure() {  # a suite that could not run: one failed test in the summary
  printf '<testsuite><testcase name="%s"><failure message="%s"/></testcase></testsuite>\n' "$1" "$2" \
    >"$summary_dir/$1.xml"
  echo "!!! $1: $2" >&2
}

note_case() {  # name, message (empty: passed): one test case of the summary
  if [ -z "$2" ]; then
    printf '<testsuite><testcase name="%s"/></testsuite>\n' "$1" >"$summary_dir/$1.xml"
  else
    note_failure "$1" "$2"
  fi
}

run_ctest_build() {  # preset: configure and build; false when either failed
  preset=$1
  since=$(date +%s)
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"$summary_dir/$preset-configure.log" 2>&1; then
    cat "$summary_dir/$preset-configure.log" >&2
    note_failure "$preset-build" "configure failed"
    return 1
  fi
  if ! cmake --build --preset "$preset" >"$summary_dir/$preset-build.log" 2>&1; then
    grep -E "error|FAILED" "$summary_dir/$preset-build.log" | head -40 >&2
    note_failure "$preset-build" "build failed"
    return 1
  fi
  touch "$summary_dir/$preset.built"
  took "$preset build" "$since"
}

run_ctest_tests() {  # preset [jobs]: its tests, their report added to the summary's arguments
  preset=$1
  dir="$root/build/$preset"
  since=$(date +%s)
  rm -rf "$dir/test-results"
  mkdir -p "$dir/test-results"
  echo "=== $preset: tests"
  ctest --preset "$preset" ${2:+-j "$2"} --output-junit "$dir/ctest-junit.xml" 2>&1 | tail -n 40
  args="$args ctest:$dir/ctest-junit.xml"
  took "$preset tests" "$since"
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

# The scenarios are the longest wait: the rig's helpers from the win-test build and the release
# program are built first, so that the scenarios start early; the rest of win-test after them.
e2e_junit="$root/build/e2e/junit.xml"
rm -f "$e2e_junit"
e2e_pid=""
e2e_helpers="webview_bridge window_probe clipboard_peer rdsim trust_root pipeline_signed_installer"
echo "=== win-test: configure and build the end-to-end rig's helpers"
since=$(date +%s)
helpers_built=""
if cmake --preset win-test >"$summary_dir/win-test-configure.log" 2>&1 &&
  cmake --build --preset win-test --target $e2e_helpers >"$summary_dir/win-test-helpers-build.log" 2>&1; then
  helpers_built=yes
  took "win-test helpers build" "$since"
else
  cat "$summary_dir/win-test-configure.log" "$summary_dir/win-test-helpers-build.log" 2>/dev/null |
    grep -E "error|FAILED" | head -40 >&2
fi

# The shipped program end to end (tests/e2e): the win-release build under Wine, its page in
# Chromium, the rig's helpers from the win-test build. The release is built by `make` itself, whose
# last line must be the executable's SHA-256.
echo "=== win-release: configure and build (make)"
since=$(date +%s)
commands_pid=""
clones_pid=""
if make --no-print-directory all >"$summary_dir/win-release-build.log" 2>&1; then
  took "win-release build" "$since"
  last=$(tail -n 1 "$summary_dir/win-release-build.log")
  [ "$last" = "$(sha256sum dist/DarviaAssistenza.exe)" ] && note_case make "" ||
    note_case make "make: the last line is not the executable's SHA-256: $last"
  # The project's commands as a user runs them (tests/commands/run.py), in the background. Those
  # that use the build trees one after the other (each configures win-release): the release and
  # the benchmarks, then the demo once the rig's win-test build is there (its mark below). Beside
  # them the reproducibility check, which builds clones of the commit elsewhere.
  (since=$(date +%s) && python3 tests/commands/run.py "$summary_dir/commands.xml" release bench \
    "wait:$summary_dir/win-test.done:$summary_dir/win-test.built" demo >"$summary_dir/commands.log" 2>&1
    took "commands" "$since") &
  commands_pid=$!
  (since=$(date +%s) && python3 tests/commands/run.py "$summary_dir/commands-clones.xml" reproducible \
    >"$summary_dir/commands-clones.log" 2>&1
    took "commands (reproducible)" "$since") &
  clones_pid=$!
  # The release executable's size, against its ceiling (the largest contributors when over).
  echo "=== release size"
  python3 scripts/check-size.py "$root/dist/DarviaAssistenza.exe" "$root/build/win-release/DarviaAssistenza.map" \
    --junit "$summary_dir/release_size.xml" ||
    echo "!!! release_size: the release executable is over its ceiling" >&2
  if [ -n "$helpers_built" ]; then
    (since=$(date +%s) && tests/e2e/run.sh "$root/dist/DarviaAssistenza.exe" "$root/build/win-test/bin" \
      "$root/build/e2e" "$e2e_junit" >"$summary_dir/e2e.log" 2>&1; took "e2e" "$since") &
    e2e_pid=$!
  else
    note_failure e2e "the rig's helpers did not build (win-test)"
  fi
else
  grep -E "error|FAILED" "$summary_dir/win-release-build.log" | head -40 >&2
  note_failure win-release-build "the program did not build"
fi

# The Windows suites wait far more than they compute (Wine programs, installers, services, a
# browser): they start in the background as soon as their build is there, and run side by side
# with the native builds. The Windows tests under Wine: tests/CMakeLists.txt (each long program in
# shards, each shard in a prefix of its own).
win_pid=""
if run_ctest_build win-test; then
  (run_ctest_tests win-test >"$summary_dir/win-test-tests.log" 2>&1) &
  win_pid=$!
fi
# The Windows kit packed from that build, and the Windows workflow checked (scripts/check-windows-kit.sh).
kit_pid=""; [ -f "$summary_dir/win-test.built" ] && { (since=$(date +%s); scripts/check-windows-kit.sh "$summary_dir/windows_kit.xml" >"$summary_dir/windows-kit.log" 2>&1; took "windows kit" "$since") & kit_pid=$!; }
touch "$summary_dir/win-test.done"

# Meanwhile the native builds: the processor's time goes mostly to them, the Windows suites finish
# well before them. The asan tests (the longest is the fuzz targets' own build and run) go on
# beside the tsan build.
asan_pid=""
if run_ctest_build asan; then
  (run_ctest_tests asan >"$summary_dir/asan-tests.log" 2>&1) &
  asan_pid=$!
fi
run_ctest_build tsan && run_ctest_tests tsan

if [ -n "$asan_pid" ]; then
  wait "$asan_pid"
  echo "=== asan: tests"
  tail -n 40 "$summary_dir/asan-tests.log"
  args="$args ctest:$root/build/asan/ctest-junit.xml"
fi

if [ -n "$win_pid" ]; then
  wait "$win_pid"
  echo "=== win-test: tests"
  tail -n 40 "$summary_dir/win-test-tests.log"
  args="$args ctest:$root/build/win-test/ctest-junit.xml"
fi
if [ -n "$e2e_pid" ]; then
  wait "$e2e_pid"
  echo "=== e2e: the shipped program under Wine with its page in Chromium"
  tail -n 40 "$summary_dir/e2e.log"
  if [ -f "$e2e_junit" ]; then
    args="$args $e2e_junit"
  else
    note_failure e2e "the end-to-end rig could not be set up"
  fi
fi

[ -n "$kit_pid" ] && { wait "$kit_pid"; cat "$summary_dir/windows-kit.log"; }
if [ -n "$commands_pid" ]; then
  wait "$commands_pid" "$clones_pid"
  echo "=== commands: make release, sign, bench, demo, reproducible (logs: build/summary/commands-*.log)"
  cat "$summary_dir/commands.log" "$summary_dir/commands-clones.log"
else
  note_failure commands "the release did not build: the commands were not run"
fi

# Every command the README names was exercised by a test case of this run.
echo "=== README commands"
python3 scripts/check-commands.py --junit "$summary_dir/readme_commands.xml" $args "$summary_dir" ||
  echo "!!! readme_commands: a command the README names was not exercised" >&2

took "all" "$started"
echo
echo "=== times (the Windows suites and e2e run beside the native builds)"
cat "$summary_dir/times.txt"
echo
python3 scripts/summary.py $args "$summary_dir"
