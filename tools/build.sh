#!/usr/bin/env bash
# Configures and builds one CMake preset (default: release, into ./build): every target, or only
# the targets named after the preset.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-release}"
shift || true
cd "$root"
cmake --preset "$preset"
targets=()
if [ "$#" -gt 0 ]; then
    targets=(--target "$@")
fi
cmake --build --preset "$preset" -j "${OSTREL_JOBS:-$(nproc)}" "${targets[@]}"
