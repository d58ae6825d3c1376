// Helpers of the prediction, validity and topology tests: a snapshot of everything a solid
// stores (to show that a check left it untouched), an exact orientation oracle, comparison of
// predicted and created tetrahedra, and small drawn solids.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::test {

// Everything the checks could disturb: counts, vertices, adjacency records, associations and
// coordinates.
struct SolidSnapshot {
  std::vector<std::array<index_t, 4>> vertices;
  std::vector<std::array<std::optional<index_t>, 4>> adjacents;
  std::vector<std::optional<PolyhedronVertex>> associations;
  std::vector<std::array<double, 3>> points;
  index_t nb_edges{0};
  index_t nb_facets{0};

  friend bool operator==(const SolidSnapshot& a, const SolidSnapshot& b) {
    return a.vertices == b.vertices && a.adjacents == b.adjacents &&
           a.associations == b.associations && a.points == b.points &&
           a.nb_edges == b.nb_edges && a.nb_facets == b.nb_facets;
  }
};

inline SolidSnapshot take_snapshot(const TetrahedralSolid<3>& solid) {
  SolidSnapshot snapshot;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    snapshot.vertices.push_back(vertices_of(solid, t));
    std::array<std::optional<index_t>, 4> adjacents;
    for (local_index_t f = 0; f < 4; ++f) {
      adjacents[f] = solid.polyhedron_adjacent({t, f});
    }
    snapshot.adjacents.push_back(adjacents);
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    snapshot.associations.push_back(solid.polyhedron_around_vertex(v));
    snapshot.points.push_back(solid.point(v).values());
  }
  snapshot.nb_edges = solid.edges().nb_edges();
  snapshot.nb_facets = solid.facets().nb_facets();
  return snapshot;
}

// Exact sign of det(p1 - p0, p2 - p0, p3 - p0) in rationals: +1, 0 or -1.
inline int exact_orientation(const Tetrahedron& tetrahedron) {
  std::array<std::array<mpq_class, 3>, 3> rows;
  for (local_index_t r = 0; r < 3; ++r) {
    for (local_index_t c = 0; c < 3; ++c) {
      rows[r][c] = mpq_class(tetrahedron.vertex(r + 1).value(c)) -
                   mpq_class(tetrahedron.vertex(0).value(c));
    }
  }
  const mpq_class det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                        rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                        rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
  return sgn(det);
}

// Same corners (as coordinates, in any order) and the same exact orientation: the same solid
// tetrahedron, whatever even permutation lists its vertices.
inline ::testing::AssertionResult same_tetrahedron(const Tetrahedron& predicted,
                                                   const Tetrahedron& created) {
  std::array<std::array<double, 3>, 4> a;
  std::array<std::array<double, 3>, 4> b;
  for (local_index_t i = 0; i < 4; ++i) {
    a[i] = predicted.vertex(i).values();
    b[i] = created.vertex(i).values();
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) {
    return ::testing::AssertionFailure() << "the corners differ";
  }
  if (exact_orientation(predicted) != exact_orientation(created)) {
    return ::testing::AssertionFailure() << "the orientations differ";
  }
  return ::testing::AssertionSuccess();
}

// Whether the tetrahedron has a corner referring to exactly this point object.
inline bool refers_to(const Tetrahedron& tetrahedron, const Point<3>& point) {
  for (local_index_t i = 0; i < 4; ++i) {
    if (&tetrahedron.vertex(i) == &point) {
      return true;
    }
  }
  return false;
}

inline Point<3> point_at(double x, double y, double z) { return Point<3>{{{x, y, z}}}; }

//           r1
//          /  \            k tetrahedra (0, 1, r_i, r_(i+1)), i = 0 .. k-1, around the
//   r2 -- (0,1)   r0       border edge 0-1 from bottom 0 = (0, 0, -1) to top 1 = (0, 0, 1):
//          .  /            the ring r_i = 2 + i runs counter-clockwise over k+1 points of the
//   (open) ..              unit circle at z = 0 and does not close (the fan covers 3/4 turn)
inline std::unique_ptr<SolidWithBuilder> open_edge_fan(index_t k) {
  std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
  std::vector<std::array<index_t, 4>> tetrahedra;
  const double pi = std::acos(-1.0);
  for (index_t i = 0; i <= k; ++i) {
    const double angle = 1.5 * pi * i / k;
    points.push_back({std::cos(angle), std::sin(angle), 0});
    if (i < k) {
      tetrahedra.push_back({0, 1, 2 + i, 3 + i});
    }
  }
  return make_solid(points, tetrahedra);
}

// Vertices whose every incident tetrahedron lies inside the solid (no border facet holds them).
inline std::vector<index_t> interior_vertices(const TetrahedralSolid<3>& solid) {
  std::vector<index_t> vertices;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    if (!solid.is_vertex_isolated(v) && !solid.is_vertex_on_border(v)) {
      vertices.push_back(v);
    }
  }
  return vertices;
}

// Every edge of the solid once, as the facet edge running from its smaller to its greater vertex.
inline std::vector<PolyhedronFacetEdge> all_edges(const TetrahedralSolid<3>& solid) {
  std::vector<PolyhedronFacetEdge> edges;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    for (const auto& local : TETRAHEDRON_EDGE_VERTICES) {
      const std::array<index_t, 2> pair{v[local[0]], v[local[1]]};
      if (pair[0] >= pair[1]) {
        continue;
      }
      // Keep the edge once: from the first tetrahedron around it in index order.
      const auto around = solid.polyhedra_around_edge(pair, t);
      if (*std::min_element(around.begin(), around.end()) == t) {
        edges.push_back(solid.polyhedron_facet_edge_from_vertices(pair, t).value());
      }
    }
  }
  return edges;
}

}  // namespace talvo::test
