#!/usr/bin/env bash
# The whole test suite: installs what is needed, builds, and runs every test with ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "${OSTREL_JOBS:-$(nproc)}"
