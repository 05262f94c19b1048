#!/usr/bin/env bash
# The whole test suite: installs what is needed, then builds and runs every test with ctest,
# first the Release build (plug-ins, tools, module tests), then the in-process tests under
# ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${OSTREL_JOBS:-$(nproc)}"
cd "$root"
"$root/tools/install-deps.sh"
for preset in release tsan; do
    echo "== $preset"
    "$root/tools/build.sh" "$preset"
    ctest --preset "$preset" -j "$jobs"
done
