// Edge swaps: the fan from the apex and its order, the facet records, outer neighbours, facet
// flags, the failures, open rings and swaps on real meshes.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_test_support.h"

namespace talvo {
namespace {

using test::vertices_of;
using ::testing::ElementsAre;
using ::testing::SizeIs;

std::vector<index_t> ring_of(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge) {
  const auto ring = internal::one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge),
                                                solid.polyhedra_around_edge(edge));
  return {ring.vertices.begin(), ring.vertices.end()};
}

// The ring positions i whose pair (ring[i], ring[i + 1]), read with the wrap, does not touch
// the apex: where the fan creates its two tetrahedra, in creation order.
std::vector<std::size_t> fan_positions(const std::vector<index_t>& ring, index_t apex) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (ring[i] != apex && ring[(i + 1) % ring.size()] != apex) {
      positions.push_back(i);
    }
  }
  return positions;
}

// The prediction lists the same fan, but from the ring position that follows the apex (with
// the ring rotated to start there): its pair j is the fan's pair at ring position
// (apex position + 1 + j) mod n.
void expect_fan_is_predicted(const TetrahedralSolid<3>& solid, const std::vector<index_t>& ring,
                             index_t apex, const SwapEdgeTetrahedraAfter& predicted,
                             const std::vector<index_t>& created) {
  const std::size_t n = ring.size();
  const std::size_t apex_position =
      static_cast<std::size_t>(std::find(ring.begin(), ring.end(), apex) - ring.begin());
  const std::vector<std::size_t> positions = fan_positions(ring, apex);
  ASSERT_EQ(predicted.tetrahedra.size(), created.size());
  ASSERT_EQ(created.size(), 2 * positions.size());
  for (std::size_t j = 0; 2 * j < created.size(); ++j) {
    const std::size_t position = (apex_position + 1 + j) % n;
    const std::size_t pair = static_cast<std::size_t>(
        std::find(positions.begin(), positions.end(), position) - positions.begin());
    ASSERT_LT(pair, positions.size());
    for (std::size_t s = 0; s < 2; ++s) {
      EXPECT_TRUE(test::same_tetrahedron(predicted.tetrahedra[2 * j + s],
                                         solid.tetrahedron(created[2 * pair + s])));
    }
  }
}

//        r1 = 3              three tetrahedra around the inner edge 0-1 (edge_star(3)); swapped
//       /   \                to the apex r0 = 2, they become the two tetrahedra of the pair
//   r2 = 4 - r0 = 2          (r1, r2) opposite it: (2, 3, 4, 1) and (0, 2, 3, 4)
TEST(SwapEdge, ClosedRingOfThreeBecomesTwoTetrahedra) {
  auto mesh = test::edge_star(3);
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  ASSERT_THAT(ring_of(solid, edge), ElementsAre(4, 2, 3));
  const auto around = solid.polyhedra_around_edge(edge);

  const SwapEdgeInfo info = modifier.swap_edge(edge, 2);

  EXPECT_THAT(info.removed_tetrahedra, ElementsAre(around[0], around[1], around[2]));
  ASSERT_THAT(info.new_tetrahedra, ElementsAre(3, 4));
  EXPECT_EQ(vertices_of(solid, 3), (std::array<index_t, 4>{2, 3, 4, 1}));
  EXPECT_EQ(vertices_of(solid, 4), (std::array<index_t, 4>{0, 2, 3, 4}));
  EXPECT_THAT(info.facet_pairs, SizeIs(6));
  EXPECT_THAT(info.new_facets, ElementsAre(PolyhedronFacet{3, 3}, PolyhedronFacet{4, 0}));
  EXPECT_THAT(info.edge_vertices, ElementsAre(0, 1));
  // A swap records no replacement: its callers read the pairs of the result instead.
  EXPECT_THAT(modifier.updated_tetrahedron(around[0]), ElementsAre(around[0]));
  // Per removed tetrahedron its two vertices off the edge, the second one (by local index) first.
  ASSERT_THAT(info.removed_polyhedron_vertices, SizeIs(6));
  for (std::size_t i = 0; i < 3; ++i) {
    const auto vertices = solid.polyhedron_vertices(around[i]);
    std::vector<local_index_t> off_edge;
    for (local_index_t l = 0; l < 4; ++l) {
      if (vertices[l] != 0 && vertices[l] != 1) off_edge.push_back(l);
    }
    EXPECT_EQ(info.removed_polyhedron_vertices[2 * i], (PolyhedronVertex{around[i], off_edge[1]}));
    EXPECT_EQ(info.removed_polyhedron_vertices[2 * i + 1],
              (PolyhedronVertex{around[i], off_edge[0]}));
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

// An inner edge with a closed ring of n vertices; capped (edge_star_in_bipyramid), every outer
// facet of its shell has a neighbour for the fan to take over.
struct StarCase {
  index_t nb_ring_vertices;
  bool capped;
};

std::unique_ptr<test::SolidWithBuilder> star(const StarCase& param) {
  return param.capped ? test::edge_star_in_bipyramid(param.nb_ring_vertices)
                      : test::edge_star(param.nb_ring_vertices);
}

class SwapEdgeOnStar : public ::testing::TestWithParam<StarCase> {};

// Every apex of a closed ring of n vertices: 2(n - 2) new tetrahedra in ring order, n removed,
// 2n facet pairs continuing old facets, 2(n - 2) + 4(n - 3) inner facets, and the predicted
// tetrahedra (the same fan listed from the position after the apex).
TEST_P(SwapEdgeOnStar, EveryApexGivesTheFanOfItsRing) {
  const StarCase& param = GetParam();
  const index_t n = param.nb_ring_vertices;
  for (index_t apex_position = 0; apex_position < n; ++apex_position) {
    SCOPED_TRACE(absl::StrCat("apex position ", apex_position));
    auto mesh = star(param);
    const TetrahedralSolid<3>& solid = mesh->solid;
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
    const std::vector<index_t> ring = ring_of(solid, edge);
    const index_t apex = ring[apex_position];
    ASSERT_TRUE(is_swap_edge_valid(solid, edge, apex));
    const auto around = solid.polyhedra_around_edge(edge);
    const SwapEdgeTetrahedraAfter predicted = tetrahedra_after_swap_edge(solid, edge, apex);
    const double volume = test::active_volume(modifier);
    const auto border = test::border_facets(modifier);

    const SwapEdgeInfo info = modifier.swap_edge(edge, apex);

    EXPECT_EQ(info.removed_tetrahedra, std::vector<index_t>(around.begin(), around.end()));
    const std::vector<std::size_t> positions = fan_positions(ring, apex);
    ASSERT_EQ(info.new_tetrahedra.size(), 2 * positions.size());
    ASSERT_EQ(positions.size(), n - 2);
    for (std::size_t j = 0; j < positions.size(); ++j) {
      const index_t v = ring[positions[j]];
      const index_t w = ring[(positions[j] + 1) % n];
      EXPECT_EQ(vertices_of(solid, info.new_tetrahedra[2 * j]),
                (std::array<index_t, 4>{apex, v, w, 1}));
      EXPECT_EQ(vertices_of(solid, info.new_tetrahedra[2 * j + 1]),
                (std::array<index_t, 4>{0, apex, v, w}));
    }
    expect_fan_is_predicted(solid, ring, apex, predicted, info.new_tetrahedra);
    EXPECT_THAT(info.facet_pairs, SizeIs(2 * n));
    for (const auto& [created, old] : info.facet_pairs) {
      EXPECT_EQ(test::sorted_vertices(solid, created), test::sorted_vertices(solid, old));
      EXPECT_EQ(solid.polyhedron_adjacent(created), solid.polyhedron_adjacent(old));
    }
    EXPECT_THAT(info.new_facets, SizeIs(2 * (n - 2) + 4 * (n - 3)));
    for (const PolyhedronFacet& inner : info.new_facets) {
      const std::optional<index_t> other = solid.polyhedron_adjacent(inner);
      ASSERT_TRUE(other.has_value());
      EXPECT_TRUE(modifier.is_tetrahedron_active(*other));
    }
    EXPECT_NEAR(test::active_volume(modifier), volume, 1e-12);
    EXPECT_EQ(test::border_facets(modifier), border);
    test::expect_consistent_before_and_after_clean(modifier);
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, SwapEdgeOnStar,
                         ::testing::Values(StarCase{3, false}, StarCase{4, false},
                                           StarCase{5, true}, StarCase{6, false},
                                           StarCase{7, true}),
                         [](const auto& info) {
                           return absl::StrCat(info.param.nb_ring_vertices,
                                               info.param.capped ? "_capped" : "_bare");
                         });

//        4 ---- 3       build_open_fan: the border edge 0-1 with the open ring 2-3-4-5 over a
//       /        \      half-disk whose straight side 5-2 passes through the edge. Swapped to
//      5 - (0,1) - 2    an end of the ring, the fan covers the same half-disk: the two border
//                       facets through the edge give way to (0, 2, 5) and (1, 2, 5), and the
//                       fan's facets next to the missing pair (5, 2) stay on the border.
TEST(SwapEdge, OpenRingSwappedToAnEndFillsTheSameRegion) {
  for (const bool to_first : {true, false}) {
    SCOPED_TRACE(to_first ? "apex at the first ring vertex" : "apex at the last ring vertex");
    TetrahedralSolid<3> solid;
    test::build_open_fan(solid);
    TetrahedralSolidBuilder<3> builder{solid};
    TetrahedralSolidModifier modifier{solid, builder};
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
    const std::vector<index_t> ring = ring_of(solid, edge);
    ASSERT_THAT(ring, SizeIs(4));
    const index_t first = ring.front();
    const index_t last = ring.back();
    const index_t apex = to_first ? first : last;
    ASSERT_TRUE(is_swap_edge_valid(solid, edge, apex));
    const double volume = test::active_volume(modifier);
    auto expected_border = test::border_facets(modifier);
    const auto sorted = [](std::array<index_t, 3> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    for (const auto& gone : {sorted({0, 1, first}), sorted({0, 1, last})}) {
      expected_border.erase(std::find(expected_border.begin(), expected_border.end(), gone));
    }
    expected_border.push_back(sorted({0, first, last}));
    expected_border.push_back(sorted({1, first, last}));
    std::sort(expected_border.begin(), expected_border.end());

    const SwapEdgeInfo info = modifier.swap_edge(edge, apex);

    EXPECT_THAT(info.new_tetrahedra, SizeIs(4));
    EXPECT_THAT(info.removed_tetrahedra, SizeIs(3));
    // Two pairs per fan position, two for the shell tetrahedron next to the apex.
    EXPECT_THAT(info.facet_pairs, SizeIs(6));
    EXPECT_NEAR(test::active_volume(modifier), volume, 1e-12);
    EXPECT_EQ(test::border_facets(modifier), expected_border);
    test::expect_consistent_before_and_after_clean(modifier);
  }
}

// With facets enabled, the n facets (e0, e1, r) through the removed edge read inactive and every
// facet of the new tetrahedra active.
TEST(SwapEdge, FacetsThroughTheEdgeBecomeInactive) {
  auto mesh = star({5, true});
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const std::vector<index_t> ring = ring_of(solid, edge);

  const SwapEdgeInfo info = modifier.swap_edge(edge, ring[2]);

  for (const index_t r : ring) {
    const std::array<index_t, 3> through_edge{0, 1, r};
    EXPECT_FALSE(
        modifier.is_facet_active(solid.facets().facet_from_vertices(through_edge).value()));
  }
  for (const index_t t : info.new_tetrahedra) {
    for (const auto& vertices : solid.polyhedron_facets_vertices(t)) {
      EXPECT_TRUE(modifier.is_facet_active(solid.facets().facet_from_vertices(vertices).value()));
    }
  }
  test::expect_facet_flags_follow_active_tetrahedra(modifier);
}

TEST(SwapEdge, RingTooShortOrApexOffTheRingThrowsBeforeAnyChange) {
  {
    auto mesh = test::lone_tetrahedron();
    const TetrahedralSolid<3>& solid = mesh->solid;
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
    const test::SolidSnapshot before = test::take_snapshot(solid);
    test::expect_modifier_failure(
        [&] { modifier.swap_edge(edge, 2); },
        "[DoSwapEdge] The number of vertices in the one ring should be at least 3.",
        ExceptionType::data, solid.edge_barycenter({0, 1}));
    EXPECT_TRUE(test::take_snapshot(solid) == before);
  }
  {
    auto mesh = test::edge_star(4);
    const TetrahedralSolid<3>& solid = mesh->solid;
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
    const test::SolidSnapshot before = test::take_snapshot(solid);
    for (const index_t not_on_ring : {0, 1}) {
      test::expect_modifier_failure([&] { modifier.swap_edge(edge, not_on_ring); },
                                    "[DoSwapEdge] Given apex is not in the one ring vertices",
                                    ExceptionType::data, solid.edge_barycenter({0, 1}));
    }
    EXPECT_TRUE(test::take_snapshot(solid) == before);
  }
}

//   shell tetrahedra of the edge 0-1: (0, 1, 0, 2), a degenerate one holding 0 twice, glued
//   through its facet (2, 1, 0) to (0, 1, 2, 3). Its ring is 0-2-3, which holds the apex 2.
TEST(SwapEdge, EdgeVertexTwiceInAShellTetrahedronThrows) {
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  for (const auto& point : {std::array<double, 3>{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}) {
    builder.create_point(Point<3>{point});
  }
  const index_t degenerate = builder.create_tetrahedron({0, 1, 0, 2});
  const index_t regular = builder.create_tetrahedron({0, 1, 2, 3});
  builder.set_polyhedron_adjacent({degenerate, 2}, regular);
  builder.set_polyhedron_adjacent({regular, 3}, degenerate);
  TetrahedralSolidModifier modifier{solid, builder};
  const PolyhedronFacetEdge edge =
      solid.polyhedron_facet_edge_from_vertices({0, 1}, degenerate).value();
  const test::SolidSnapshot before = test::take_snapshot(solid);

  test::expect_modifier_failure([&] { modifier.swap_edge(edge, 2); },
                                "[DoSwapEdge] Vertex 0 is at least two times in around tetrahedron",
                                ExceptionType::internal, solid.point(0));
  EXPECT_TRUE(test::take_snapshot(solid) == before);
}

struct RealMeshCase {
  const char* mesh;
  bool facets;
  unsigned seed;
};

class SwapEdgeOnRealMesh : public ::testing::TestWithParam<RealMeshCase> {};

// Random inner edges, swapped to the first ring vertex the validity check accepts.
TEST_P(SwapEdgeOnRealMesh, ValidSwapsKeepVolumeBorderAndConsistency) {
  const RealMeshCase& param = GetParam();
  auto mesh = test::real_mesh(param.mesh);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (param.facets) {
    solid.enable_facets();
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::active_volume(modifier);
  const auto border = test::border_facets(modifier);
  std::mt19937 rng{param.seed};
  int nb_swaps = 0;
  for (int attempt = 0; attempt < 3000 && nb_swaps < 100; ++attempt) {
    SCOPED_TRACE(absl::StrCat("seed=", param.seed, " attempt=", attempt));
    const index_t t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(rng);
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const std::array<index_t, 2> edge_vertices = solid.polyhedron_facet_edge_vertices(edge);
    if (solid.is_edge_on_border(edge_vertices, t)) {
      continue;
    }
    const std::vector<index_t> ring = ring_of(solid, edge);
    const auto apex = std::find_if(ring.begin(), ring.end(), [&](index_t candidate) {
      return is_swap_edge_valid(solid, edge, candidate);
    });
    if (apex == ring.end()) {
      continue;
    }
    const SwapEdgeTetrahedraAfter predicted = tetrahedra_after_swap_edge(solid, edge, *apex);
    const SwapEdgeInfo info = modifier.swap_edge(edge, *apex);
    ++nb_swaps;
    EXPECT_EQ(info.removed_tetrahedra.size(), ring.size());
    expect_fan_is_predicted(solid, ring, *apex, predicted, info.new_tetrahedra);
  }
  EXPECT_GE(nb_swaps, 30);
  EXPECT_NEAR(test::active_volume(modifier), volume, 1e-9 * volume);
  EXPECT_EQ(test::border_facets(modifier), border);
  if (param.facets) {
    test::expect_facet_flags_follow_active_tetrahedra(modifier);
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SwapEdgeOnRealMesh,
    ::testing::Values(RealMeshCase{"cube_1e3", false, 21}, RealMeshCase{"cube_1e3", true, 22},
                      RealMeshCase{"lshape_1e3", false, 23}, RealMeshCase{"lshape_1e3", true, 24}),
    [](const auto& info) {
      return absl::StrCat(info.param.mesh, info.param.facets ? "_facets" : "_plain");
    });

}  // namespace
}  // namespace talvo
