#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs each one for a set time, starting from its committed seed corpus.
#   run.sh [seconds per target, default 60] [target ...]
# Prints one line per target with its executions and whether it crashed, and the executions so far
# over every run in this build tree. A crashing input is saved under build/fuzz/crashes/<target>/.
# Exit status 0 only when no target crashed. FUZZ_BUILD_DIR puts the build elsewhere (the short
# run of `make test` keeps its own, apart from the long runs of `make fuzz`). FUZZ_JOBS targets run
# at a time (default: one per processor, at most four).
set -u
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"

mkdir -p "$build"
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 2; }
cmake --build "$build" -j2 >"$build/build.log" 2>&1 || { grep -E "error|FAILED" "$build/build.log" >&2; exit 2; }

targets="$*"
if [ -z "$targets" ]; then
  targets=$(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
fi

totals="$build/executions.tsv"  # target <tab> executions, one line per run
touch "$totals"
jobs=${FUZZ_JOBS:-$(n=$(nproc) && echo $((n < 4 ? n : 4)))}
case "$jobs" in '' | *[!0-9]* | 0) echo "FUZZ_JOBS must be a number from 1" >&2; exit 2 ;; esac

run_target() {  # target: its run; its status in $build/<target>.status
  target=$1
  seeds="tests/fuzz/corpus/$target"
  work="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$work" "$crashes"
  # The working corpus grows from run to run; the committed seeds are only read.
  "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" "$work" "$seeds" >"$build/$target.log" 2>&1
  echo $? >"$build/$target.status"
}

running=0
for target in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  rm -f "$build/$target.status"
  run_target "$target" &
  running=$((running + 1))
done
wait

crashed=0
report=""
for target in $targets; do
  log="$build/$target.log"
  crashes="$build/crashes/$target"
  status=$(cat "$build/$target.status" 2>/dev/null || echo 2)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  printf '%s\t%s\n' "$target" "$runs" >>"$totals"
  all=$(awk -F '\t' -v t="$target" '$1 == t { n += $2 } END { print n + 0 }' "$totals")
  if [ "$status" -eq 0 ]; then
    result="no crash"
  else
    crashed=$((crashed + 1))
    result="CRASH (status $status): $(ls -t "$crashes" | head -n 1 | sed "s|^|$crashes/|"), log $log"
    grep -E "ERROR: |runtime error|property broken" "$log" | head -n 3 >&2
  fi
  line=$(printf '%-22s %12s executions in %ss  (%s in all runs)  %s' "$target" "$runs" "$seconds" "$all" "$result")
  echo "$line"
  report="$report$line
"
done
echo
printf '%s' "$report" | awk -v c="$crashed" 'END { printf "%d targets, %d crashed\n", NR, c }'
[ "$crashed" -eq 0 ]
