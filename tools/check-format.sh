#!/usr/bin/env bash
# Fails when a C++ file differs from the layout .clang-format gives it, so diffs stay about content.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "format: all C++ files match .clang-format"
