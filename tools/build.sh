#!/usr/bin/env bash
# Configures and builds OSTREL (plug-ins, tools and tests) in Release into ./build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${OSTREL_JOBS:-$(nproc)}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
