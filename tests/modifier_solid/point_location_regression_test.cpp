// Pins the exact answer of the containing-tetrahedron search, not just "a containing one": a
// plain, unoptimised best-first walk written out below must agree with the library on which
// tetrahedron comes back, for points where several tetrahedra qualify (vertices, edges, facets,
// the border of the cube; there the number examined must agree too) and for points outside the
// solid (nearest candidate, ties to the first examined). A shortcut that visits in another
// order hands such points to another tetrahedron and fails here.
#include <absl/container/flat_hash_set.h>
#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

namespace talvo {
namespace {

constexpr double CANDIDATE_DISTANCE = 100 * 1e-6;

// The walk as plainly as it can be written: every distance computed, a std::priority_queue
// keyed on (distance, push order), a hash set of visited tetrahedra.
detail::ContainingTetrahedronSearch reference_search(const Point<3>& point,
                                                     const TetrahedralSolid<3>& solid,
                                                     const TetrahedralSolidModifier& modifier,
                                                     index_t start) {
  using Entry = std::tuple<double, index_t, index_t>;  // distance, push order, tetrahedron
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  index_t order = 0;
  for (const index_t vertex : solid.polyhedron_vertices(start)) {
    const index_t current = modifier.updated_vertex(vertex).value();
    queue.emplace(point_point_distance(point, solid.point(current)), order++,
                  solid.polyhedron_around_vertex(current).value().polyhedron_id);
  }
  absl::flat_hash_set<index_t> visited;
  std::vector<std::pair<index_t, double>> candidates;
  detail::ContainingTetrahedronSearch search;
  while (!queue.empty()) {
    const index_t t = std::get<2>(queue.top());
    queue.pop();
    if (visited.contains(t)) continue;
    ++search.nb_examined_tetrahedra;
    if (point_tetrahedron_position(point, solid.tetrahedron(t)) != POSITION::outside) {
      search.tetrahedron = t;
      return search;
    }
    visited.insert(t);
    const double distance = point_tetrahedron_distance(point, solid.tetrahedron(t));
    if (distance <= CANDIDATE_DISTANCE) candidates.emplace_back(t, distance);
    for (local_index_t f = 0; f < 4; ++f) {
      const std::optional<index_t> adjacent = solid.polyhedron_adjacent({t, f});
      if (!adjacent || visited.contains(*adjacent)) continue;
      queue.emplace(point_triangle_distance(point, solid.triangle({t, f})), order++, *adjacent);
    }
  }
  if (!candidates.empty()) {
    search.tetrahedron =
        std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
          return a.second < b.second;
        })->first;
  }
  return search;
}

// A point strictly inside its tetrahedron belongs to no other one, so only the tetrahedron is
// compared; anywhere else the order of the walk decides, and it must examine the same ones.
// Returns the library's answer.
std::optional<index_t> expect_same_search(const Point<3>& point, const TetrahedralSolid<3>& solid,
                                          const TetrahedralSolidModifier& modifier,
                                          index_t start) {
  const auto expected = reference_search(point, solid, modifier, start);
  const auto found = detail::search_containing_tetrahedron(point, solid, modifier, start);
  EXPECT_EQ(found.tetrahedron, expected.tetrahedron) << "from " << start;
  const bool strictly_inside =
      found.tetrahedron &&
      point_tetrahedron_position(point, solid.tetrahedron(*found.tetrahedron)) == POSITION::inside;
  if (!strictly_inside) {
    EXPECT_EQ(found.nb_examined_tetrahedra, expected.nb_examined_tetrahedra) << "from " << start;
  }
  return found.tetrahedron;
}

Point<3> weighted(const TetrahedralSolid<3>& solid, const std::array<index_t, 4>& vertices,
                  const std::array<double, 4>& weights) {
  Point<3> point;
  for (std::size_t k = 0; k < 4; ++k) point += solid.point(vertices[k]) * weights[k];
  return point;
}

// Points inside and on every kind of shared element, most of them close to the previous one
// (as an inserter asks), plus points on and just off the border and a few far away.
std::vector<Point<3>> regression_points(const TetrahedralSolid<3>& solid, std::mt19937& rng) {
  std::uniform_int_distribution<index_t> tetrahedron{0, solid.nb_polyhedra() - 1};
  std::uniform_real_distribution<double> unit{0.0, 1.0};
  std::vector<Point<3>> points;
  for (int i = 0; i < 250; ++i) {
    const auto vertices = test::vertices_of(solid, tetrahedron(rng));
    const double a = unit(rng);
    const double b = unit(rng) * (1 - a);
    const double c = unit(rng) * (1 - a - b);
    points.push_back(weighted(solid, vertices, {a, b, c, 1 - a - b - c}));  // inside
    points.push_back(solid.point(vertices[i % 4]));                          // vertex
    points.push_back(weighted(solid, vertices, {0.5, 0.5, 0, 0}));           // mid-edge
    points.push_back(weighted(solid, vertices, {0.25, 0.25, 0.5, 0}));       // on a facet
  }
  // On the planes of the unit cube's faces (exactly on border facets and edges of cube meshes)
  // and just outside them, where the nearest candidate decides.
  for (int i = 0; i < 6; ++i) {
    const auto axis = static_cast<local_index_t>(i % 3);
    for (const double level : {0.0, 1.0, -4e-5, 1 + 9e-5}) {
      Point<3> point{{unit(rng), unit(rng), unit(rng)}};
      point.set_value(axis, level);
      points.push_back(point);
    }
  }
  points.push_back(Point<3>{{0.5, 0.5, 1 + 5e-5}});
  points.push_back(Point<3>{{-5e-5, -5e-5, -5e-5}});  // beyond a corner: several equally near
  points.push_back(Point<3>{{2, 0.5, 0.5}});
  return points;
}

class PointLocationRegression : public testing::TestWithParam<const char*> {};

TEST_P(PointLocationRegression, SameTetrahedronAsThePlainWalk) {
  constexpr unsigned SEED = 31;
  auto mesh = test::real_mesh(GetParam());
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  const std::vector<Point<3>> points = regression_points(solid, rng);
  std::uniform_int_distribution<index_t> tetrahedron{0, solid.nb_polyhedra() - 1};
  index_t previous = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " point ", i, " (", points[i].string(), ")"));
    if (i % 8 == 0) expect_same_search(points[i], solid, modifier, tetrahedron(rng));
    previous = expect_same_search(points[i], solid, modifier, previous).value_or(previous);
  }
}

// After insertions the start tetrahedra are replaced and their vertices are followed to the
// current solid, whose old tetrahedra are still glued to each other.
TEST_P(PointLocationRegression, SameTetrahedronAfterInsertions) {
  constexpr unsigned SEED = 37;
  auto mesh = test::real_mesh(GetParam());
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  std::vector<index_t> replaced;
  for (int step = 0; step < 300; ++step) {
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    modifier.insert_point_in_tetrahedron(t, test::centroid(solid, test::vertices_of(solid, t)));
    replaced.push_back(t);
  }
  const std::vector<Point<3>> points = regression_points(solid, rng);
  for (std::size_t i = 0; i < points.size(); i += 3) {
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " point ", i, " (", points[i].string(), ")"));
    expect_same_search(points[i], solid, modifier, replaced[i % replaced.size()]);
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, PointLocationRegression,
                         testing::Values("cube_1e4", "lshape_1e4"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace talvo
