#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test the project.
# gmsh and python3-meshio are the real clients the format tests check our files with; zlib
# inflates and deflates the compressed data of VTK XML files.
# Pass "bench" to also install the benchmarks' optional comparison points: CGAL's headers, gmsh's
# C++ API and Netgen's Python module (the remesher's side by side runs).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libabsl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libgmp-dev zlib1g-dev gmsh python3-meshio)
# The Python module and its tests.
packages+=(pybind11-dev python3-dev python3-numpy python3-pytest)
# The parallel remesher's partitioner; without it that library is left out.
packages+=(libmetis-dev)
# The distributed remesher; without it that library is left out.
packages+=(libopenmpi-dev openmpi-bin)
if [[ "${1:-}" == "bench" ]]; then
  packages+=(libcgal-dev libgmsh-dev python3-netgen)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
