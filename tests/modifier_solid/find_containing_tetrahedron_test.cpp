// Containing-tetrahedron search against a scan of every active tetrahedron: inside points,
// points on shared facets, edges and vertices, points just outside the border and far away, on
// untouched solids and after splits and collapses replaced the start tetrahedron.
#include "talvo/modifier_solid/find_containing_tetrahedron.h"

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using detail::find_containing_tetrahedron;
using test::expect_active_consistent;

// Within this distance of a tetrahedron a point that no tetrahedron contains may be given it.
constexpr double CANDIDATE_DISTANCE = 100 * 1e-6;

// The answers allowed for one point, from a scan of the active tetrahedra.
struct ScanOracle {
  ScanOracle(const TetrahedralSolidModifier& modifier, const Point<3>& point) {
    const TetrahedralSolid<3>& solid = modifier.solid();
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      if (!modifier.is_tetrahedron_active(t)) continue;
      if (point_tetrahedron_position(point, solid.tetrahedron(t)) != POSITION::outside) {
        containing.push_back(t);
      }
      nearest_distance =
          std::min(nearest_distance, point_tetrahedron_distance(point, solid.tetrahedron(t)));
    }
  }

  // Any containing tetrahedron; when there is none, a nearest one within the tolerance, else
  // nothing.
  void expect_accepts(const TetrahedralSolid<3>& solid, const Point<3>& point,
                      const std::optional<index_t>& found) const {
    if (!containing.empty()) {
      ASSERT_TRUE(found.has_value());
      EXPECT_THAT(containing, testing::Contains(*found));
    } else if (nearest_distance <= CANDIDATE_DISTANCE) {
      ASSERT_TRUE(found.has_value()) << "nearest at " << nearest_distance;
      EXPECT_EQ(point_tetrahedron_distance(point, solid.tetrahedron(*found)), nearest_distance);
    } else {
      EXPECT_EQ(found, std::nullopt) << "nearest at " << nearest_distance;
    }
  }

  std::vector<index_t> containing;
  double nearest_distance{std::numeric_limits<double>::infinity()};
};

template <std::size_t N>
std::array<double, N> inner_weights(std::mt19937& rng) {
  std::uniform_real_distribution<double> draw{0.1, 1.0};
  std::array<double, N> w{};
  double sum = 0;
  for (double& x : w) sum += (x = draw(rng));
  for (double& x : w) x /= sum;
  return w;
}

Point<3> average(const TetrahedralSolid<3>& solid, absl::Span<const index_t> vertices) {
  return test::centroid(solid, vertices);
}

// Points of every kind the search meets, on a solid straight from the file.
std::vector<Point<3>> probe_points(const TetrahedralSolid<3>& solid, std::mt19937& rng) {
  std::uniform_int_distribution<index_t> tetrahedron{0, solid.nb_polyhedra() - 1};
  std::uniform_int_distribution<int> local{0, 3};
  std::vector<Point<3>> points;
  for (int i = 0; i < 30; ++i) {  // inside
    const auto vertices = test::vertices_of(solid, tetrahedron(rng));
    const auto w = inner_weights<4>(rng);
    Point<3> point;
    for (std::size_t k = 0; k < 4; ++k) point += solid.point(vertices[k]) * w[k];
    points.push_back(point);
  }
  for (int i = 0; i < 15; ++i) {  // at a vertex, mid-edge, mid-facet: shared by several
    const index_t t = tetrahedron(rng);
    const auto vertices = test::vertices_of(solid, t);
    const auto a = static_cast<std::size_t>(local(rng));
    const std::size_t b = (a + 1) % 4;
    const std::size_t c = (a + 2) % 4;
    points.push_back(solid.point(vertices[a]));
    points.push_back(average(solid, {vertices[a], vertices[b]}));
    points.push_back(average(solid, {vertices[a], vertices[b], vertices[c]}));
  }
  int nb_border = 0;
  for (index_t t = 0; t < solid.nb_polyhedra() && nb_border < 15; t += 7) {
    for (local_index_t f = 0; f < 4; ++f) {  // just outside the border, nearer and farther
      if (!solid.is_polyhedron_facet_on_border({t, f})) continue;
      const Vector<3> outward = -solid.polyhedron_facet_normal({t, f}).value();
      const Point<3> on_border = solid.polyhedron_facet_barycenter({t, f});
      points.push_back(on_border + outward * 5e-5);
      points.push_back(on_border + outward * 3e-4);
      ++nb_border;
    }
  }
  std::uniform_real_distribution<double> around_box{-0.05, 1.05};
  for (int i = 0; i < 20; ++i) {  // anywhere around the unit box: inside, outside, notches
    points.push_back(Point<3>{{around_box(rng), around_box(rng), around_box(rng)}});
  }
  points.push_back(Point<3>{{3, 3, 3}});
  points.push_back(Point<3>{{0.5, 0.5, -10}});
  return points;
}

class ContainingTetrahedronOnRealMesh : public testing::TestWithParam<const char*> {};

TEST_P(ContainingTetrahedronOnRealMesh, MatchesAScan) {
  constexpr unsigned SEED = 5;
  auto mesh = test::real_mesh(GetParam());
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  const std::vector<Point<3>> points = probe_points(solid, rng);
  std::uniform_int_distribution<index_t> tetrahedron{0, solid.nb_polyhedra() - 1};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point<3>& point = points[i];
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " point ", i, " (", point.string(), ")"));
    const ScanOracle oracle{modifier, point};
    const index_t far_start = tetrahedron(rng);
    oracle.expect_accepts(solid, point,
                          find_containing_tetrahedron(point, solid, modifier, far_start));
    if (!oracle.containing.empty()) {
      // From a neighbour of a containing tetrahedron, as an inserter usually starts.
      const index_t near_start = solid.polyhedron_adjacent({oracle.containing.front(), 0})
                                     .value_or(oracle.containing.front());
      oracle.expect_accepts(solid, point,
                            find_containing_tetrahedron(point, solid, modifier, near_start));
    }
  }
}

// The notch of the L-shape: an inner corner, where the border is close on two sides.
TEST(ContainingTetrahedron, PointInTheNotchOfTheLShapeIsNotContained) {
  auto mesh = test::real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  for (const Point<3>& point :
       {Point<3>{{0.75, 0.75, 0.5}}, Point<3>{{0.5 + 5e-5, 0.5 + 5e-5, 0.3}},
        Point<3>{{0.5 + 3e-4, 0.5 + 3e-4, 0.3}}}) {
    SCOPED_TRACE(point.string());
    const ScanOracle oracle{modifier, point};
    EXPECT_TRUE(oracle.containing.empty());
    oracle.expect_accepts(solid, point, find_containing_tetrahedron(point, solid, modifier, 0));
  }
}

// A point inside the start tetrahedron is found among the tetrahedra around the start's
// vertices: the walk stays local instead of scanning the solid.
TEST(ContainingTetrahedron, PointInsideTheStartStaysLocal) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  index_t most_examined = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); t += 13) {
    const auto vertices = test::vertices_of(solid, t);
    const Point<3> centre = average(solid, vertices);
    const auto search = detail::search_containing_tetrahedron(centre, solid, modifier, t);
    EXPECT_EQ(search.tetrahedron, t);
    most_examined = std::max(most_examined, search.nb_examined_tetrahedra);
  }
  // The star of a vertex holds about twenty tetrahedra; a scan would examine about a thousand.
  EXPECT_LE(most_examined, 40);
}

//      3       4 = (1, 1, 1)
//      |     /
//      0 ---- 2      two_tetrahedra: (1/4, 3/8, 3/8) lies exactly on the shared facet 1-2-3,
//     /              nearer to vertex 0 than to 1, 2 and 3, so the seed around 0, tetrahedron 0,
//    1               is examined first and returned: a point on a facet counts as contained
TEST(ContainingTetrahedron, PointOnASharedFacetGivesTheTetrahedronExaminedFirst) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const Point<3> on_facet{{0.25, 0.375, 0.375}};
  ASSERT_EQ(point_tetrahedron_position(on_facet, solid.tetrahedron(0)), POSITION::facet0);
  const auto search = detail::search_containing_tetrahedron(on_facet, solid, modifier, 0);
  EXPECT_EQ(search.tetrahedron, 0);
  EXPECT_EQ(search.nb_examined_tetrahedra, 1);
}

// The start tetrahedron and many around it are replaced by splits: the search still answers
// from the current solid, and only with active tetrahedra.
TEST(ContainingTetrahedron, StartReplacedBySplits) {
  constexpr unsigned SEED = 17;
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  std::vector<index_t> replaced;
  for (int step = 0; step < 150; ++step) {
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    const auto vertices = test::vertices_of(solid, t);
    if (rng() % 2 == 0) {
      modifier.insert_point_in_tetrahedron(t, average(solid, vertices));
    } else {
      const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
      modifier.insert_point_on_facet(facet, average(solid, solid.polyhedron_facet_vertices(facet)));
    }
    replaced.push_back(t);
  }
  expect_active_consistent(modifier);
  for (std::size_t i = 0; i < replaced.size(); i += 3) {
    const index_t start = replaced[i];
    ASSERT_FALSE(modifier.is_tetrahedron_active(start));
    const auto vertices = test::vertices_of(solid, start);
    const auto w = inner_weights<4>(rng);
    Point<3> point;
    for (std::size_t k = 0; k < 4; ++k) point += solid.point(vertices[k]) * w[k];
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " start ", start));
    const std::optional<index_t> found = find_containing_tetrahedron(point, solid, modifier, start);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(modifier.is_tetrahedron_active(*found));
    ScanOracle{modifier, point}.expect_accepts(solid, point, found);
  }
}

// Collapsing an edge merges its two vertices into a new one and removes the tetrahedra around
// it; a search started from one of those finds its vertices through the modifier's records.
TEST(ContainingTetrahedron, StartWhoseVerticesWereCollapsedAway) {
  constexpr unsigned SEED = 23;
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  std::vector<index_t> removed;
  for (int attempt = 0; attempt < 400 && removed.size() < 40; ++attempt) {
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const auto ends = solid.polyhedron_facet_edge_vertices(edge);
    if (solid.is_vertex_on_border(ends[0]) || solid.is_vertex_on_border(ends[1])) continue;
    const Point<3> middle = average(solid, ends);
    if (!is_collapse_edge_valid(solid, edge, middle)) continue;
    CollapseEdgeInfo info;
    try {
      info = modifier.collapse_edge(edge, middle);
    } catch (const TalvoCommonModifierSolidException& e) {
      if (std::string{e.what()}.find("Not available yet") != std::string::npos) {
        GTEST_SKIP() << "collapse_edge is not implemented yet";
      }
      throw;
    }
    removed.insert(removed.end(), info.removed_tetrahedra.begin(), info.removed_tetrahedra.end());
  }
  ASSERT_FALSE(removed.empty());
  expect_active_consistent(modifier);
  for (const index_t start : removed) {
    const auto vertices = test::vertices_of(solid, start);
    const Point<3> point = average(solid, vertices);
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " start ", start));
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [&](index_t v) {
      return modifier.updated_vertex(v) != v;
    })) << "the start holds the collapsed edge";
    const std::optional<index_t> found = find_containing_tetrahedron(point, solid, modifier, start);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(modifier.is_tetrahedron_active(*found));
    ScanOracle{modifier, point}.expect_accepts(solid, point, found);
  }
}

TEST(ContainingTetrahedron, CurrentVertexWithoutTetrahedronThrows) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  modifier.inactive_tetrahedra({0});  // every vertex loses its tetrahedron
  try {
    find_containing_tetrahedron(Point<3>{{0.1, 0.1, 0.1}}, solid, modifier, 0);
    ADD_FAILURE() << "no exception";
  } catch (const TalvoCommonModifierSolidException& e) {
    EXPECT_STREQ(e.what(),
                 "[BackgroundSolidInserter::find_containing_tetrahedron] No tetrahedron around "
                 "this vertex");
    EXPECT_EQ(e.type(), ExceptionType::internal);
    EXPECT_EQ(std::any_cast<Point<3>>(e.data()), solid.point(0));
  }
}

TEST(ContainingTetrahedron, RemovedStartVertexIsABadOptionalAccess) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  modifier.set_updated_vertex(MultiMapping<index_t>{NO_ID, {2}});
  EXPECT_THROW(find_containing_tetrahedron(Point<3>{{0.1, 0.1, 0.1}}, solid, modifier, 0),
               std::bad_optional_access);
}

INSTANTIATE_TEST_SUITE_P(Meshes, ContainingTetrahedronOnRealMesh,
                         testing::Values("cube_1e3", "lshape_1e3"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace talvo
