// Small drawn solids with whole-number volumes, shared by the improvement and split-collapse
// tests, and the lookups those tests use to name their elements.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/geometry/measures.h"

namespace talvo::test {

// Builds the solid with every tetrahedron turned positive (two vertices swapped when needed).
inline std::unique_ptr<SolidWithBuilder> oriented_solid(
    const std::vector<std::array<double, 3>>& points,
    std::vector<std::array<index_t, 4>> tetrahedra) {
  for (auto& tetrahedron : tetrahedra) {
    const auto at = [&](local_index_t i) { return Point<3>{points[tetrahedron[i]]}; };
    const Point<3> p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3);
    if (tetrahedron_volume(Tetrahedron{p0, p1, p2, p3}) < 0) {
      std::swap(tetrahedron[2], tetrahedron[3]);
    }
  }
  return test::make_solid(points, tetrahedra);
}

//            3
//          /   \         four tetrahedra (0, 1, r, r') around the vertical edge 0-1 (0 at
//         4  0,1  2      z = -1, 1 at z = +1) through the square 2 = (1, 0, 0), 3 = (0, 1, 0),
//          \   /         4 = (-1, 0, 0), 5 = (0, -1, 0); each has 6 x volume 2.
//            5
inline std::unique_ptr<SolidWithBuilder> octahedron() {
  return oriented_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                        {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}});
}

//      6 ------ 7        the unit cube, vertex x + 2y + 4z at corner (x, y, z), cut into the
//      |\      /|        central tetrahedron 0 = {1, 2, 4, 7} (6 x volume 2) and the four
//      | 4 -- 5 |        corner tetrahedra, named by their cube corner: corner 0 = tetrahedron
//      2 -|--- 3|        1 = {0, 1, 2, 4}, corner 3 = 2 = {3, 1, 2, 7}, corner 5 = 3 =
//       \ 0 -- 1         {5, 1, 4, 7}, corner 6 = 4 = {6, 2, 4, 7} (6 x volume 1 each)
inline std::unique_ptr<SolidWithBuilder> cube_five() {
  std::vector<std::array<double, 3>> points;
  for (int v = 0; v < 8; ++v) {
    points.push_back({double(v & 1), double((v >> 1) & 1), double((v >> 2) & 1)});
  }
  return oriented_solid(points,
                        {{1, 2, 4, 7}, {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}});
}

// The facet edge running from v0 to v1 in `polyhedron`.
inline PolyhedronFacetEdge edge_of(const TetrahedralSolid<3>& solid, index_t v0, index_t v1,
                                   index_t polyhedron) {
  return solid.polyhedron_facet_edge_from_vertices({v0, v1}, polyhedron).value();
}

// The facet of `polyhedron` opposite its vertex `apex`.
inline PolyhedronFacet facet_opposite(const TetrahedralSolid<3>& solid, index_t polyhedron,
                                      index_t apex) {
  return {polyhedron, solid.vertex_in_polyhedron(polyhedron, apex).value()};
}

}  // namespace talvo::test
