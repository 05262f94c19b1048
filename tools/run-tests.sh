#!/usr/bin/env bash
# The whole test suite: installs what is needed, checks the code layout and the folders' include
# order, then builds and runs every test with ctest: the Release build (plug-ins, tools, module
# tests), the in-process tests under ThreadSanitizer, and under AddressSanitizer and UBSan with the
# bounded fuzz runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${OSTREL_JOBS:-$(nproc)}"
cd "$root"
"$root/tools/install-deps.sh"
"$root/tools/check-format.sh"
"$root/tools/check-layers.sh"
for preset in release tsan fuzz; do
    echo "== $preset"
    "$root/tools/build.sh" "$preset"
    ctest --preset "$preset" -j "$jobs"
done
