#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; ends with one verdict line.
# Usage: scripts/test.sh [release|asan]   (default: release)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
bash scripts/install_deps.sh
mkdir -p build
build_log="build/$preset-build.log"
if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$build_log" 2>&1; then
  tail -n 60 "$build_log"
  echo "FAILED: the $preset build (full log: $build_log)" >&2
  exit 1
fi
test_log="build/$preset-test.log"
if ! ctest --preset "$preset" -j "$(nproc)" --output-on-failure >"$test_log" 2>&1; then
  sed -n '/^[0-9]*% tests passed/,$p' "$test_log" | grep -v "(Skipped)$" || true
  echo "FAILED: $preset tests (full log with the failures' output: $test_log)" >&2
  exit 1
fi
echo "$(grep -E '^[0-9]+% tests passed' "$test_log") ($preset; log: $test_log)"
