#include "insertion_pass.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <random>

#include "demo_support.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

namespace talvo::demo {

bool run_insertion_pass(const TetrahedralMeshArrays& arrays, int nb_points) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidEpsilonModifier modifier{solid, builder};
  const index_t nb_vertices_before = solid.nb_vertices();

  // The points follow a random walk in the unit box (steps of 0.02 per axis at most, reflected
  // at the faces), so each search starts near its point, as when a solid is refined.
  std::mt19937 rng{2024};
  std::uniform_real_distribution<double> step{-0.02, 0.02};
  std::uniform_real_distribution<double> jitter{-5e-7, 5e-7};
  const auto reflect = [](double x) { return x < 0 ? -x : (x > 1 ? 2 - x : x); };
  Point<3> walker{{0.3, 0.3, 0.3}};
  int nb_snapped = 0;
  int nb_outside = 0;
  index_t start = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < nb_points; ++i) {
    for (local_index_t axis = 0; axis < 3; ++axis) {
      walker.set_value(axis, reflect(walker.value(axis) + step(rng)));
    }
    // One point in ten is put within 5e-7 of a vertex of the last tetrahedron: those
    // snap.
    const Point<3> point =
        i % 10 == 0 ? solid.point(solid.polyhedron_vertex({start, 0})) +
                          Vector<3>{{{jitter(rng), jitter(rng), jitter(rng)}}}
                    : walker;
    const std::optional<SplitInfo> inserted = modifier.insert_point(point, start);
    if (!inserted) {
      ++nb_outside;
      continue;
    }
    if (inserted->tetrahedra.empty()) {
      ++nb_snapped;
    } else {
      start = inserted->tetrahedra.front().new_element;  // the next search starts near here
    }
  }
  const auto end = std::chrono::steady_clock::now();
  std::cout << "insertion pass: " << nb_points << " random points, " << nb_snapped
            << " snapped to an existing vertex, " << nb_outside << " outside, "
            << solid.nb_vertices() - nb_vertices_before << " new vertices, in "
            << std::chrono::duration<double, std::milli>(end - begin).count() << " ms\n";
  bool consistent = report_consistency(
      solid, "after insertion", [&modifier](index_t t) { return modifier.is_tetrahedron_active(t); });
  modifier.clean();
  consistent = report_consistency(solid, "after clean") && consistent;
  return consistent;
}

}  // namespace talvo::demo
