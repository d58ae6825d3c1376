#!/usr/bin/env bash
# Installs what is missing (CGAL headers included, for the side-by-side figures), builds the
# benchmarks in Release and runs them. Extra arguments go to every benchmark executable.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# The 1e6-tetrahedron mesh is generated here (TetGen), never committed.
bash scripts/make_bench_mesh.sh
for executable in build/bench/bench/*_bench; do
  echo "== $(basename "$executable")"
  "$executable" "$@"
done
