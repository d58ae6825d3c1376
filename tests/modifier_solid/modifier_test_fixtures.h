// Small named solids and checks shared by the modifier tests.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <absl/types/span.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::test {

// A solid with its builder; neither can move, so fixtures hand them out on the heap.
struct SolidWithBuilder {
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

inline std::unique_ptr<SolidWithBuilder> make_solid(
    const std::vector<std::array<double, 3>>& points,
    const std::vector<std::array<index_t, 4>>& tetrahedra) {
  auto mesh = std::make_unique<SolidWithBuilder>();
  std::vector<Point<3>> coordinates;
  for (const auto& point : points) {
    coordinates.emplace_back(point);
  }
  build_solid(coordinates, tetrahedra, mesh->solid);
  return mesh;
}

//      3
//      |
//      0 ---- 2      one positive tetrahedron (0, 1, 2, 3) at the unit corner;
//     /              every facet on the border
//    1
inline std::unique_ptr<SolidWithBuilder> lone_tetrahedron() {
  return make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}});
}

//      3       4 = (1, 1, 1)
//      |     /
//      0 ---- 2      tetrahedron 0 = (0, 1, 2, 3) and tetrahedron 1 = (1, 2, 3, 4) share the
//     /              facet {1, 2, 3}, which is facet 0 of tetrahedron 0
//    1
inline std::unique_ptr<SolidWithBuilder> two_tetrahedra() {
  return make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}},
                    {{0, 1, 2, 3}, {1, 2, 3, 4}});
}

//           r1
//          /  \           k tetrahedra (0, 1, r_i, r_(i+1)) around the inner edge 0-1 from
//   r2 -- (0,1) -- r0     bottom 0 = (0, 0, -1) to top 1 = (0, 0, 1), seen from above; the ring
//          \  /           vertices r_i = 2 + i lie counter-clockwise on the unit circle at z = 0
//           r3
inline std::unique_ptr<SolidWithBuilder> edge_star(index_t k) {
  std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
  std::vector<std::array<index_t, 4>> tetrahedra;
  const double pi = std::acos(-1.0);
  for (index_t i = 0; i < k; ++i) {
    const double angle = 2 * pi * i / k;
    points.push_back({std::cos(angle), std::sin(angle), 0});
    tetrahedra.push_back({0, 1, 2 + i, 2 + (i + 1) % k});
  }
  return make_solid(points, tetrahedra);
}

// One of the real TetGen meshes of the test data ("cube_1e3", "lshape_1e3", ...).
inline std::unique_ptr<SolidWithBuilder> real_mesh(const std::string& name) {
  auto mesh = std::make_unique<SolidWithBuilder>();
  load_test_solid(name, mesh->solid);
  return mesh;
}

inline std::vector<index_t> active_tetrahedra(const TetrahedralSolidModifier& modifier) {
  std::vector<index_t> active;
  for (index_t t = 0; t < modifier.solid().nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) {
      active.push_back(t);
    }
  }
  return active;
}

inline double total_volume(const TetrahedralSolid<3>& solid,
                           const std::function<bool(index_t)>& is_alive = {}) {
  double volume = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!is_alive || is_alive(t)) {
      volume += tetrahedron_volume(solid.tetrahedron(t));
    }
  }
  return volume;
}

// The checker over the active tetrahedra: adjacency, orientation, associations, stores.
inline void expect_active_consistent(const TetrahedralSolidModifier& modifier) {
  expect_consistent(modifier.solid(),
                    [&modifier](index_t t) { return modifier.is_tetrahedron_active(t); });
}

inline std::array<index_t, 4> vertices_of(const TetrahedralSolid<3>& solid, index_t t) {
  const auto v = solid.polyhedron_vertices(t);
  return {v[0], v[1], v[2], v[3]};
}

inline Point<3> centroid(const TetrahedralSolid<3>& solid, absl::Span<const index_t> vertices) {
  Point<3> sum;
  for (const index_t v : vertices) {
    sum += solid.point(v);
  }
  return sum / static_cast<double>(vertices.size());
}

}  // namespace talvo::test
