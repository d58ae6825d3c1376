// Checks shared by the swap, collapse, move and adjacency-removal tests: the exact failure a
// call throws, what a swap must keep (volume, border), facet flags that follow the active
// tetrahedra, and the checker before and after clean().
#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/basic/exception.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::test {

// Runs `call`, which must throw TalvoCommonModifierSolidException with exactly this message,
// type code and point data.
template <typename Call>
void expect_modifier_failure(Call&& call, const std::string& message, ExceptionType type,
                             const Point<3>& data) {
  try {
    call();
  } catch (const TalvoCommonModifierSolidException& e) {
    EXPECT_EQ(std::string{e.what()}, message);
    EXPECT_EQ(e.type(), type);
    EXPECT_EQ(e.project(), "TalvoCommon");
    EXPECT_EQ(e.library(), "ModifierSolid");
    const Point<3>* point = std::any_cast<Point<3>>(&e.data());
    ASSERT_NE(point, nullptr) << "the data is not a point";
    EXPECT_TRUE(point->inexact_equal(data)) << point->string() << " vs " << data.string();
    return;
  }
  ADD_FAILURE() << "no TalvoCommonModifierSolidException thrown, expected: " << message;
}

//          t = n + 3            edge_star(n) (the inner edge 0-1 from (0, 0, -1) to (0, 0, 1),
//         / | \                 its ring r_i = 2 + i on the unit circle at z = 0) inside the
//     r_(i+1) 1  r_i            bipyramid of apexes b = (0, 0, -2) and t = (0, 0, 2) over the ring:
//         \ | /                 below the ring (0, r_i, r_(i+1), b), above it (1, r_i, r_(i+1), t).
//          b = n + 2            0 and 1 lie inside the solid; every outer facet of the shell has a
//                               neighbour.
inline std::unique_ptr<SolidWithBuilder> edge_star_in_bipyramid(index_t n) {
  const double pi = std::acos(-1.0);
  std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
  for (index_t i = 0; i < n; ++i) {
    const double angle = 2 * pi * i / n;
    points.push_back({std::cos(angle), std::sin(angle), 0});
  }
  const index_t bottom = n + 2;
  const index_t top = n + 3;
  points.push_back({0, 0, -2});
  points.push_back({0, 0, 2});
  std::vector<std::array<index_t, 4>> tetrahedra;
  for (index_t i = 0; i < n; ++i) {
    const index_t v = 2 + i;
    const index_t w = 2 + (i + 1) % n;
    tetrahedra.push_back({0, 1, v, w});
    tetrahedra.push_back({0, v, w, bottom});
    tetrahedra.push_back({1, v, w, top});
  }
  return make_solid(points, tetrahedra);
}

inline std::array<index_t, 3> sorted_vertices(const TetrahedralSolid<3>& solid,
                                              const PolyhedronFacet& facet) {
  const auto vertices = solid.polyhedron_facet_vertices(facet);
  std::array<index_t, 3> sorted{{vertices[0], vertices[1], vertices[2]}};
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// The border facets of the active tetrahedra as sorted vertex triples, sorted.
inline std::vector<std::array<index_t, 3>> border_facets(const TetrahedralSolidModifier& modifier) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  std::vector<std::array<index_t, 3>> facets;
  for (const index_t t : active_tetrahedra(modifier)) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (solid.is_polyhedron_facet_on_border({t, f})) {
        facets.push_back(sorted_vertices(solid, {t, f}));
      }
    }
  }
  std::sort(facets.begin(), facets.end());
  return facets;
}

inline double active_volume(const TetrahedralSolidModifier& modifier) {
  return total_volume(modifier.solid(),
                      [&modifier](index_t t) { return modifier.is_tetrahedron_active(t); });
}

// With facets enabled: a stored facet reads active exactly when an active tetrahedron has it.
inline void expect_facet_flags_follow_active_tetrahedra(const TetrahedralSolidModifier& modifier) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  ASSERT_TRUE(solid.are_facets_enabled());
  absl::flat_hash_set<index_t> current;
  for (const index_t t : active_tetrahedra(modifier)) {
    for (const auto& vertices : solid.polyhedron_facets_vertices(t)) {
      current.insert(solid.facets().facet_from_vertices(vertices).value());
    }
  }
  int nb_wrong = 0;
  for (index_t facet = 0; facet < solid.facets().nb_facets(); ++facet) {
    if (modifier.is_facet_active(facet) != current.contains(facet) && ++nb_wrong <= 5) {
      ADD_FAILURE() << "facet " << facet << " reads "
                    << (modifier.is_facet_active(facet) ? "active" : "inactive");
    }
  }
  EXPECT_EQ(nb_wrong, 0);
}

// The checker over the active tetrahedra, then clean() and the checker over what is left.
inline void expect_consistent_before_and_after_clean(TetrahedralSolidModifier& modifier) {
  expect_active_consistent(modifier);
  const index_t nb_active = static_cast<index_t>(active_tetrahedra(modifier).size());
  modifier.clean();
  EXPECT_EQ(modifier.solid().nb_polyhedra(), nb_active);
  expect_consistent(modifier.solid());
}

}  // namespace talvo::test
