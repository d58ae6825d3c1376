// The real meshes of the side-by-side operations benchmark, read once and built on demand.
//
// cube_1e4 and cube_1e5 come with the tests (tests/data). cube_1e6 is generated at benchmark
// time by scripts/make_bench_mesh.sh into build/bench-data of the source tree (or the folder
// named by the environment variable TALVO_BENCH_DATA_DIR); when it is absent, every benchmark on
// it is left out and the run says so.
//
// Each mesh also comes in Morton order, named "<mesh>_morton": the solid built from the file and
// renumbered by morton_renumbering, as a caller would do right after loading. Its arrays (for
// CGAL and for the build benchmark) are read back from that renumbered solid, so both libraries
// see the same order; the element lists are those of the input order mapped through the same
// renumbering, so both orders apply exactly the same geometric operations.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <absl/types/span.h>

#include "operations_bench_names.h"
#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/solid_mesh_builder.h"
#include "talvo/mesh/spatial_order.h"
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

inline std::string mesh_file_base(const std::string& mesh) {
  const std::string name = input_mesh(mesh);
  const std::string dir = name == GENERATED_MESH ? generated_data_dir() : TALVO_TEST_DATA_DIR;
  return dir + "/" + name + ".1.";
}

inline bool is_mesh_available(const std::string& name) {
  const std::string base = mesh_file_base(name);
  return std::ifstream{base + "node"}.good() && std::ifstream{base + "ele"}.good();
}

inline TetrahedralMeshArrays arrays_of(const TetrahedralSolid<3>& solid) {
  TetrahedralMeshArrays arrays;
  arrays.points.reserve(solid.nb_vertices());
  for (index_t v = 0; v < solid.nb_vertices(); ++v) arrays.points.push_back(solid.point(v));
  arrays.tetrahedra.reserve(solid.nb_polyhedra());
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    arrays.tetrahedra.push_back({v[0], v[1], v[2], v[3]});
  }
  return arrays;
}

// Read once per process: text parsing of the 1e6 mesh takes seconds.
inline const TetrahedralMeshArrays& input_arrays(const std::string& input_mesh_name) {
  static std::map<std::string, std::unique_ptr<TetrahedralMeshArrays>> cache;
  std::unique_ptr<TetrahedralMeshArrays>& arrays = cache[input_mesh_name];
  if (!arrays) {
    const std::string base = mesh_file_base(input_mesh_name);
    arrays = std::make_unique<TetrahedralMeshArrays>(
        read_tetgen_arrays(base + "node", base + "ele"));
  }
  return *arrays;
}

// The Morton renumbering of the solid built from the file, computed once per mesh.
inline const SolidRenumbering& morton_order(const std::string& input_mesh_name) {
  static std::map<std::string, std::unique_ptr<SolidRenumbering>> cache;
  std::unique_ptr<SolidRenumbering>& renumbering = cache[input_mesh_name];
  if (!renumbering) {
    TetrahedralSolid<3> solid;
    build_tetrahedral_solid(input_arrays(input_mesh_name), solid);
    renumbering = std::make_unique<SolidRenumbering>(morton_renumbering(solid));
  }
  return *renumbering;
}

// A solid built from the mesh file, renumbered for a Morton mesh, with both stores or none.
struct OurMesh {
  OurMesh(const std::string& name, bool stores) {
    build_tetrahedral_solid(input_arrays(input_mesh(name)), solid);
    if (is_morton_mesh(name)) builder.renumber(morton_order(input_mesh(name)));
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
  }
  // Storage for a pass that adds these many vertices and tetrahedra (the stores included when
  // enabled): the timed loop then pays neither reallocations nor first-touch page faults.
  void reserve_for(std::size_t new_vertices, std::size_t new_tetrahedra) {
    builder.reserve(static_cast<index_t>(solid.nb_vertices() + new_vertices),
                    static_cast<index_t>(solid.nb_polyhedra() + new_tetrahedra));
  }

  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

// The mesh's arrays in its storage order: the file's, or read back from the renumbered solid
// (whose tetrahedra are then all positively oriented, as the builder leaves them).
inline const TetrahedralMeshArrays& mesh_arrays(const std::string& name) {
  if (!is_morton_mesh(name)) return input_arrays(name);
  static std::map<std::string, std::unique_ptr<TetrahedralMeshArrays>> cache;
  std::unique_ptr<TetrahedralMeshArrays>& arrays = cache[name];
  if (!arrays) {
    const OurMesh mesh{name, false};
    arrays = std::make_unique<TetrahedralMeshArrays>(arrays_of(mesh.solid));
  }
  return *arrays;
}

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
