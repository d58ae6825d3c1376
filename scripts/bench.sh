#!/usr/bin/env bash
# Installs what is missing (CGAL headers included, for the side-by-side figures), builds the
# benchmarks in Release and runs them. Extra arguments go to every benchmark executable.
# operations_bench's output is kept in build/bench/operations_bench.txt, and its one side-by-side
# table (ours, CGAL and the ratio per row, with the target verdicts) is printed again at the end.
#
#   bash scripts/bench.sh [ARGS...]                 every benchmark
#   bash scripts/bench.sh --operations [ARGS...]    operations_bench only
#   bash scripts/bench.sh --readme OUTPUT...        no run: the side-by-side tables of these saved
#                                                   operations_bench outputs (one per half of a
#                                                   split run), merged, replace the report table
#                                                   of bench/README.md
set -euo pipefail
cd "$(dirname "$0")/.."

# The "## Side by side" table of each output, the header once, rows in the order given.
side_by_side_table() {
  awk 'FNR == 1 { inside = 0 }
       /^## Side by side/ { inside = 1; next }
       inside && /^## / { inside = 0 }
       inside && /^\|/ { if (/^\| operation/ || /^\|---/) { if (!header[$0]++) print; next } print }' "$@"
}

if [[ "${1:-}" == "--readme" ]]; then
  shift
  (($#)) || { echo "usage: scripts/bench.sh --readme OUTPUT..." >&2; exit 1; }
  table=$(mktemp)
  trap 'rm -f "$table"' EXIT
  side_by_side_table "$@" > "$table"
  [[ -s $table ]] || { echo "no side-by-side table in: $*" >&2; exit 1; }
  awk -v table="$table" '
    /<!-- side-by-side table: begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- side-by-side table: end -->/ { skip = 0 }
    !skip { print }' bench/README.md > bench/README.md.new
  mv bench/README.md.new bench/README.md
  echo "bench/README.md: side-by-side table replaced from $*"
  exit 0
fi

only_operations=false
if [[ "${1:-}" == "--operations" ]]; then
  only_operations=true
  shift
fi

bash scripts/install_deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# The 1e6-tetrahedron mesh is generated here (TetGen), never committed.
bash scripts/make_bench_mesh.sh
for executable in build/bench/bench/*_bench; do
  name=$(basename "$executable")
  if [[ $name == operations_bench ]]; then
    echo "== $name"
    "$executable" "$@" | tee build/bench/operations_bench.txt
  elif ! $only_operations; then
    echo "== $name"
    "$executable" "$@"
  fi
done
echo
echo "== Side by side (operations_bench, from build/bench/operations_bench.txt)"
side_by_side_table build/bench/operations_bench.txt
