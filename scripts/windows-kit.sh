#!/bin/sh
# windows-kit.sh <win-test build folder> <zip>: packs the Windows kit (run by the win-test build's
# target windows_kit, `make windows-kit`). Into the zip go, laid out as in the build folder (the
# test programs find their fixtures beside themselves):
#   run-windows-tests.exe, kit-manifest.txt (the build's list of test programs), README.txt
#   bin/                 everything the build puts there: the test programs and their fixtures
#   pipeline-signing/    the root of the pipeline suite's signed installer
#   fixtures/acquire/    the acquisition suite's signed files and roots (tests/acquire/https_fixture.py)
#   fixtures/release/    the signed program's copies and root (tests/release/signing_fixture.py)
# It fails when a program the manifest lists is missing.
set -eu
build=$(cd "$1" && pwd)
zip=$2
root=$(cd "$(dirname "$0")/.." && pwd)
stage="$build/windows-kit/stage"
rm -rf "$stage"
mkdir -p "$stage/pipeline-signing" "$(dirname "$zip")"
cp -R "$build/bin" "$stage/bin"
cp "$build/bin/windows-kit/run-windows-tests.exe" "$build/windows-kit/kit-manifest.txt" "$stage/"
cp "$root/tests/fixtures/windows_kit/README.md" "$stage/README.txt"
cp "$build/pipeline-signing/root.der" "$stage/pipeline-signing/"
python3 "$root/scripts/windows-kit-fixtures.py" "$stage/fixtures" "$build/bin/trust_root.exe" \
  "$build/bin/DarviaAssistenza.exe" "$root"
missing=0
for program in $(grep -v '^#' "$stage/kit-manifest.txt" | cut -d'|' -f2); do
  if [ ! -f "$stage/bin/$program" ]; then
    echo "windows-kit: $program is in the manifest but not in bin/" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1
rm -f "$zip.tmp"
(cd "$stage" && cmake -E tar cf "$zip.tmp" --format=zip .)
mv "$zip.tmp" "$zip"
echo "$zip: $(grep -vc '^#' "$stage/kit-manifest.txt") test programs, $(du -k "$zip" | cut -f1) KiB"
