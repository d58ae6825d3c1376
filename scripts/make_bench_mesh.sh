#!/usr/bin/env bash
# Generates the mesh of about 1e6 tetrahedra that the side-by-side benchmark (operations_bench)
# runs on besides cube_1e5: TetGen (Debian package `tetgen`, installed when missing) meshes the
# unit cube of bench/data/cube.poly with the same quality bound as the test meshes and a volume
# bound of 1.9e-6, which gives 1016429 tetrahedra and 174558 vertices with TetGen 1.5.0.
# Output: build/bench-data/cube_1e6.1.{node,ele} (never committed). Does nothing when they exist.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/bench-data
if [[ -s $out/cube_1e6.1.node && -s $out/cube_1e6.1.ele ]]; then
  exit 0
fi
if ! command -v tetgen >/dev/null; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "tetgen is missing: run as root, or apt-get install tetgen" >&2
    exit 1
  fi
  apt-get install -y tetgen >/dev/null || { apt-get update >/dev/null && apt-get install -y tetgen >/dev/null; }
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/data/cube.poly "$work/cube_1e6.poly"
# -p: mesh the PLC; -q1.414: radius-edge bound; -a: volume bound; -Q: quiet.
tetgen -pq1.414a0.0000019Q "$work/cube_1e6.poly" >/dev/null
mv "$work/cube_1e6.1.node" "$work/cube_1e6.1.ele" "$out/"
echo "$out/cube_1e6.1.{node,ele}: $(head -n 1 "$out/cube_1e6.1.ele" | awk '{print $1}') tetrahedra"
