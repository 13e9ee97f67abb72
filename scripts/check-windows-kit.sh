#!/bin/sh
# check-windows-kit.sh <junit-output.xml>: the Windows kit's short exercise in `make test`, after
# the win-test build. Two checks, one test case each in the JUnit file:
#   windows_kit       `make windows-kit` packs dist/darvia-windows-tests.zip, whose kit-manifest.txt
#                     names every Windows test program the build made, each of them in the zip,
#                     with the runner, its README and the fixtures' roots
#   windows_workflow  every file in .github/workflows/ is valid against GitHub's workflow schema
#                     (action-validator, pinned in tests/workflow/package-lock.json, offline)
# (The runner itself is tested under Wine by kit_wintests, a ctest test of the win-test build.)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
junit=$1
build="$root/build/win-test"
zip="$root/dist/darvia-windows-tests.zip"
work="$build/windows-kit/check"
rm -rf "$work"
mkdir -p "$work" "$(dirname "$junit")"
cases=""

result() {  # name, message or empty for passed
  if [ -z "$2" ]; then
    cases="$cases<testcase classname=\"windows_kit\" name=\"$1\"/>"
  else
    message=$(printf '%s' "$2" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/"/\&quot;/g')
    cases="$cases<testcase classname=\"windows_kit\" name=\"$1\"><failure message=\"$message\"/></testcase>"
    echo "!!! $1: $2" >&2
  fi
}

kit_problem() {
  if ! make --no-print-directory windows-kit >"$work/build.log" 2>&1; then
    tail -20 "$work/build.log" >&2
    echo "make windows-kit failed"
    return
  fi
  python3 - "$zip" "$build/bin" <<'PY'
import os, sys, zipfile
zip_path, bin_dir = sys.argv[1:]
names = set(zipfile.ZipFile(zip_path).namelist())
manifest = zipfile.ZipFile(zip_path).read("kit-manifest.txt").decode()
listed = [line.split("|")[1] for line in manifest.splitlines() if line and not line.startswith("#")]
built = sorted(n for n in os.listdir(bin_dir) if n.endswith("_wintests.exe"))
problems = ["the manifest lacks %s, which the build made" % b for b in built if b not in listed]
problems += ["the zip lacks bin/%s" % p for p in listed if "bin/" + p not in names]
for need in ("run-windows-tests.exe", "README.txt", "bin/windows-kit/kit_sample.exe", "pipeline-signing/root.der",
             "fixtures/acquire/ca.der", "fixtures/acquire/userca.der", "fixtures/release/ca.der",
             "fixtures/release/signed.exe", "fixtures/acquire/https_fixture.py", "fixtures/acquire/server.pem"):
    if need not in names:
        problems.append("the zip lacks " + need)
problems += ["the zip holds a private key: " + n for n in names
             if n.endswith((".key", ".p12")) and n != "fixtures/acquire/server.key"]
print("; ".join(problems))
PY
}

since=$(date +%s)
result windows_kit "$(kit_problem)"
echo "windows kit: $(($(date +%s) - since)) s"

workflow_problem() {
  here="$root/tests/workflow"
  installed="$here/node_modules/.package-lock.json"
  if [ ! -f "$installed" ] || [ "$here/package-lock.json" -nt "$installed" ]; then
    (cd "$here" && npm ci --no-audit --no-fund >"$work/npm.log" 2>&1) || { echo "npm ci failed"; return; }
  fi
  for file in "$root"/.github/workflows/*.yml; do
    if ! "$here/node_modules/.bin/action-validator" "$file" >"$work/workflow.log" 2>&1; then
      head -c 2000 "$work/workflow.log" >&2
      echo "$(basename "$file") is not a valid workflow"
      return
    fi
  done
}
result windows_workflow "$(workflow_problem)"

printf '<testsuite name="windows_kit">%s</testsuite>\n' "$cases" >"$junit"
! grep -q "<failure" "$junit"
