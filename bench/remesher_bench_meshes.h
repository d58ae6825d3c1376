// The meshes of the remeshing benchmarks: the test meshes, and cube_1e6 made by
// scripts/make_bench_mesh.sh into build/bench-data (or the folder named by TALVO_BENCH_DATA_DIR),
// whose cases are skipped when it is absent.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::bench {

inline std::string mesh_base(const std::string& name) {
  if (name != "cube_1e6") {
    return std::string{TALVO_TEST_DATA_DIR} + "/" + name + ".1";
  }
  const char* dir = std::getenv("TALVO_BENCH_DATA_DIR");
  return (dir ? std::string{dir} : std::string{TALVO_TEST_DATA_DIR} + "/../../build/bench-data") +
         "/" + name + ".1";
}

// Marks the case skipped when the mesh was not generated.
inline bool skipped_without_mesh(benchmark::State& state, const std::string& name) {
  if (std::ifstream{mesh_base(name) + ".node"}) {
    return false;
  }
  state.SkipWithError("mesh missing: run scripts/make_bench_mesh.sh");
  return true;
}

inline void read_mesh(const std::string& name, TetrahedralSolid<3>& solid) {
  const std::string base = mesh_base(name);
  read_tetgen_solid(base + ".node", base + ".ele", solid);
}

}  // namespace talvo::bench
