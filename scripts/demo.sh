#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it on a real mesh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target talvo_demo
./build/release/demo/talvo_demo "$@"
