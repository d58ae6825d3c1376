#!/usr/bin/env bash
# Installs what is missing, builds the command-line tool and the demo, runs the tool on a real
# mesh (writing an improved copy as a .vtu to look at) and then the demo.
# Usage: scripts/demo.sh [demo arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
log=build/release-build.log
mkdir -p build
if ! { cmake --preset release && cmake --build --preset release --target talvo talvo_demo; } \
    >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "build failed (full log: $log)" >&2
  exit 1
fi
echo "built build/release/tools/talvo and build/release/demo/talvo_demo (log: $log)"
talvo=build/release/tools/talvo
mesh=tests/data/lshape_1e4.1.node
$talvo info "$mesh"
$talvo improve "$mesh" build/lshape_improved.vtu
echo
./build/release/demo/talvo_demo "$@"
