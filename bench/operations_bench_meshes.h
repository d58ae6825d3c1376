// The real meshes of the side-by-side operations benchmark, read once and built on demand.
//
// cube_1e4 and cube_1e5 come with the tests (tests/data). cube_1e6 is generated at benchmark
// time by scripts/make_bench_mesh.sh into build/bench-data of the source tree (or the folder
// named by the environment variable TALVO_BENCH_DATA_DIR); when it is absent, every benchmark on
// it is left out and the run says so.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo::bench {

inline const char* const GENERATED_MESH = "cube_1e6";

inline std::string generated_data_dir() {
  if (const char* dir = std::getenv("TALVO_BENCH_DATA_DIR")) {
    return dir;
  }
  return std::string{TALVO_TEST_DATA_DIR} + "/../../build/bench-data";
}

inline std::string mesh_file_base(const std::string& name) {
  const std::string dir = name == GENERATED_MESH ? generated_data_dir() : TALVO_TEST_DATA_DIR;
  return dir + "/" + name + ".1.";
}

inline bool is_mesh_available(const std::string& name) {
  const std::string base = mesh_file_base(name);
  return std::ifstream{base + "node"}.good() && std::ifstream{base + "ele"}.good();
}

// Read once per process: text parsing of the 1e6 mesh takes seconds.
inline const TetrahedralMeshArrays& mesh_arrays(const std::string& name) {
  static std::map<std::string, std::unique_ptr<TetrahedralMeshArrays>> cache;
  std::unique_ptr<TetrahedralMeshArrays>& arrays = cache[name];
  if (!arrays) {
    const std::string base = mesh_file_base(name);
    arrays = std::make_unique<TetrahedralMeshArrays>(
        read_tetgen_arrays(base + "node", base + "ele"));
  }
  return *arrays;
}

// A solid built from a mesh's arrays, with both stores or none.
struct OurMesh {
  OurMesh(const std::string& name, bool stores) {
    build_tetrahedral_solid(mesh_arrays(name), solid);
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
  }
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

inline Point<3> centroid(const TetrahedralSolid<3>& solid, absl::Span<const index_t> vertices) {
  Point<3> sum;
  for (const index_t v : vertices) {
    sum += solid.point(v);
  }
  return sum / static_cast<double>(vertices.size());
}

// The mean length of the first edge of every tetrahedron: the mesh's length scale, for step
// sizes (cheaper than visiting every edge, and as good for that).
inline double mean_edge_length(const TetrahedralSolid<3>& solid) {
  double total = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    total += solid.edge_length({v[0], v[1]});
  }
  return total / static_cast<double>(solid.nb_polyhedra());
}

}  // namespace talvo::bench
