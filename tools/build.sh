#!/usr/bin/env bash
# Configures and builds one CMake preset (default: release, into ./build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-release}"
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "${OSTREL_JOBS:-$(nproc)}"
