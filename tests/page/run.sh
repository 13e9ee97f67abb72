#!/usr/bin/env bash
# Runs the page's browser tests on an assembled page (the build's assemble-page output) in
# Debian's headless Chromium.
#   run.sh <assembled-page.html> <junit-output.xml> <screenshot-dir>
# Prints a readable report, writes a JUnit report, saves screenshots of the main states, and
# exits non-zero when any test fails.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <assembled-page.html> <junit-output.xml> <screenshot-dir>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
page=$(realpath "$1")
junit=$(realpath -m "$2")
shots=$(realpath -m "$3")

if [ ! -f "$page" ]; then
  echo "$0: no assembled page at $1" >&2
  exit 2
fi
chromium=${DARVIA_CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
  echo "$0: $chromium is missing (Debian: apt-get install -y chromium)" >&2
  exit 2
fi

# npm ci writes node_modules/.package-lock.json; an older one than the lock file is stale.
# playwright-core downloads no browser; the variable makes sure of it.
installed="$here/node_modules/.package-lock.json"
if [ ! -f "$installed" ] || [ "$here/package-lock.json" -nt "$installed" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

mkdir -p "$shots" "$(dirname "$junit")"
cd "$here"
export DARVIA_PAGE="$page" DARVIA_SCREENSHOTS="$shots" DARVIA_CHROMIUM="$chromium"
exec node --test --test-concurrency=2 \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$junit" \
  ./*.test.mjs
