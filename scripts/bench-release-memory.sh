#!/bin/sh
# Peak memory of reading hostile latest-release documents made of empty assets, at several sizes:
# the figures behind the download's cap on the document's size. Native build, no Wine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/bench"
mkdir -p "$out"
core=$(ls "$root"/core/*.cpp | grep -v '_win\.cpp$')
c++ -std=c++20 -O2 -I"$root" -o "$out/release_memory" "$root/tests/bench/release_memory.cpp" \
  "$root/acquire/download.cpp" "$root/acquire/release.cpp" "$root/acquire/local_installer.cpp" "$root/acquire/progress_reader.cpp" \
  "$root/acquire/installer_folder.cpp" "$root/acquire/http_client.cpp" "$root/acquire/hash.cpp" \
  "$root/acquire/hash_posix.cpp" $core "$root/tests/support/fake_system.cpp" -lcrypto -lpthread
for size in ${*:-1048576 2097152 4194304 16777216}; do
  "$out/release_memory" "$size"
done
