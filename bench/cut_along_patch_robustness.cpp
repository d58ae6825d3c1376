// Robustness listing of cut_along_triangle on cube_1e5: the same seeded random triangles as the
// patch cut benchmark (std::mt19937, seed 18, triangles flatter than 1e-3 redrawn), each cut into
// a fresh copy of the mesh, and every one that does not end conformal printed with its index, its
// three corners and what went wrong, so that a failing case can be replayed on its own.
//
// Usage: cut_along_patch_robustness [count = 1000] [first = 0] [mesh = cube_1e5]
//   Cuts the triangles first .. count-1 of the sequence.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include "../demo/patch_invariants.h"
#include "patch_cut_triangles.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

int run(std::size_t count, std::size_t first, const std::string& mesh_name) {
  const std::string base = std::string{TALVO_TEST_DATA_DIR} + "/" + mesh_name + ".1.";
  const TetrahedralMeshArrays arrays = read_tetgen_arrays(base + "node", base + "ele");
  const auto triangles = bench::random_triangles(arrays, count);
  std::map<std::string, int> kinds;
  std::size_t conformal = 0;
  for (std::size_t i = first; i < triangles.size(); ++i) {
    const std::array<index_t, 3>& corners = triangles[i];
    TetrahedralSolid<3> solid;
    build_tetrahedral_solid(arrays, solid);
    solid.enable_facets();
    solid.enable_edges();
    TetrahedralSolidBuilder<3> builder{solid};
    TetrahedralSolidModifier modifier{solid, builder};
    const OwnerTriangle<3> triangle{solid.point(corners[0]), solid.point(corners[1]),
                                    solid.point(corners[2])};
    std::string kind;
    try {
      const CutAlongTriangleInfo cut =
          cut_along_triangle(solid, modifier, corners[0], corners[1], corners[2]);
      const demo::PatchInvariants invariants =
          demo::measure_patch(solid, modifier, cut, triangle.plane().value());
      if (!invariants.hold(triangle_area(triangle))) {
        kind = "returned, invariants broken";
        if (invariants.degenerate_edges > 0) {
          kind = "returned, degenerate edges left";
        }
        std::printf(
            "%zu %u %u %u: %s (area %.17g of %.17g, farthest %.3g, wrong edges %u, degenerate "
            "edges %u)\n",
            i, corners[0], corners[1], corners[2], kind.c_str(), invariants.area,
            triangle_area(triangle), invariants.farthest, invariants.wrong_edges,
            invariants.degenerate_edges);
      }
    } catch (const std::exception& error) {
      kind = bench::failure_kind(error);
      std::printf("%zu %u %u %u: %s\n", i, corners[0], corners[1], corners[2], kind.c_str());
    }
    if (kind.empty()) {
      ++conformal;
    } else {
      ++kinds[kind];
    }
    std::fflush(stdout);
  }
  const std::size_t cut = triangles.size() - first;
  std::printf("%zu of %zu conformal\n", conformal, cut);
  for (const auto& [kind, number] : kinds) {
    std::printf("  %4d x %s\n", number, kind.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace talvo

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::size_t first = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
  const std::string mesh = argc > 3 ? argv[3] : "cube_1e5";
  return talvo::run(count, first, mesh);
}
