#!/bin/sh
# make reproducible: builds the checked-out commit twice, in two fresh clones in different
# temporary folders, one after the other and with different time zones, locales and umasks, and
# checks that both give a byte-identical dist/DarviaAssistenza.exe. Uncommitted changes are not
# part of the check (it builds the commit, as anyone else would).
#   reproducible.sh [<exe>]   with an executable already built from this commit (make test gives
#                             the tree's own when nothing is uncommitted): one clone's build,
#                             compared with it
# Exit status 0 when the two executables are identical.
set -eu
against=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
root=$(pwd)
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: the worktree has uncommitted changes; they are not part of this check"
fi
unset SOURCE_DATE_EPOCH || true

work=$(mktemp -d "${TMPDIR:-/tmp}/darvia-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
start=$(date +%s)

build() {  # folder, then the environment that differs
  dir=$1
  shift
  git clone --quiet --no-checkout "$root" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  echo "=== building $commit in $dir"
  (cd "$dir" && env "$@" sh -c 'cmake --preset win-release && cmake --build --preset win-release -j2') \
    >"$dir.log" 2>&1 || { tail -n 40 "$dir.log" >&2; echo "build in $dir failed" >&2; exit 1; }
}

if [ -n "$against" ]; then
  [ -f "$against" ] || { echo "no executable at $1" >&2; exit 1; }
  one=$against
else
  build "$work/one" TZ=UTC LC_ALL=C.UTF-8
  one="$work/one/dist/DarviaAssistenza.exe"
fi
(umask 077 && build "$work/a-second-folder-with-a-longer-name" TZ=Asia/Kolkata LC_ALL=C)

two="$work/a-second-folder-with-a-longer-name/dist/DarviaAssistenza.exe"
elapsed=$(($(date +%s) - start))
sha256sum "$one" "$two" | sed "s|$work/||"
if cmp -s "$one" "$two"; then
  echo "reproducible: both builds are identical ($(wc -c <"$one") bytes, ${elapsed} s)"
  echo "$(sha256sum <"$one" | cut -d' ' -f1)  DarviaAssistenza.exe"
else
  echo "NOT reproducible: the builds differ (${elapsed} s); first differing bytes (offset, one, two):"
  cmp -l "$one" "$two" | head -n 20
  exit 1
fi
