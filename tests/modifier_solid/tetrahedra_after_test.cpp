// Collapse, move, swap and split-collapse predictions, and the promise that no prediction
// touches the solid.
#include "talvo/modifier_solid/tetrahedra_after.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/one_ring.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

std::vector<index_t> origins_of(const absl::FixedArray<ModifiedTetrahedron>& entries) {
  std::vector<index_t> origins;
  for (const ModifiedTetrahedron& entry : entries) {
    origins.push_back(entry.origin);
  }
  return origins;
}

bool holds(const TetrahedralSolid<3>& solid, index_t t, index_t v) {
  return solid.vertex_in_polyhedron(t, v).has_value();
}

// Whether every entry has the corner holding `moved` replaced by a reference to `target`.
void expect_corner_moved(const TetrahedralSolid<3>& solid, const ModifiedTetrahedron& entry,
                         index_t moved, const Point<3>& target) {
  const local_index_t local = solid.vertex_in_polyhedron(entry.origin, moved).value();
  EXPECT_EQ(&entry.tetrahedron.vertex(local), &target);
  for (local_index_t i = 0; i < 4; ++i) {
    if (i != local) {
      EXPECT_EQ(&entry.tetrahedron.vertex(i),
                &solid.point(solid.polyhedron_vertex({entry.origin, i})));
    }
  }
}

TEST(TetrahedraAfterCollapseTest, RemovedVertexOnlyInTheShellGivesNothing) {
  // In the star of the inner edge 0-1, both vertices lie only in the edge's shell.
  const auto mesh = edge_star(5);
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_EQ(tetrahedra_after_collapse_edge(mesh->solid, edge, 0).tetrahedra.size(), 0u);
  EXPECT_EQ(tetrahedra_after_collapse_edge(mesh->solid, edge, 1).tetrahedra.size(), 0u);
  EXPECT_EQ(tetrahedra_after_collapse_edge(mesh->solid, edge, point_at(0, 0, 0)).tetrahedra.size(),
            0u);
}

// The entries of the star of `vertex` whose tetrahedron does not hold `other`, in walk order.
std::vector<index_t> star_without(const TetrahedralSolid<3>& solid, index_t vertex, index_t other) {
  std::vector<index_t> tetrahedra;
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(vertex)) {
    if (!holds(solid, entry.polyhedron_id, other)) {
      tetrahedra.push_back(entry.polyhedron_id);
    }
  }
  return tetrahedra;
}

// On a real mesh, against a brute force over every tetrahedron: the collapse onto a point moves
// the tetrahedra that hold exactly one edge vertex, those of e0 first; the collapse onto a vertex
// moves those of the removed vertex onto the kept vertex's point. Both list them in the walk
// order of the vertex stars.
TEST(TetrahedraAfterCollapseTest, MovedTetrahedraAgainstBruteForce) {
  const auto mesh = real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  std::mt19937 random{21};
  const auto edges = all_edges(solid);
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(absl::StrCat("seed 21, trial ", trial));
    const PolyhedronFacetEdge& edge = edges[random() % edges.size()];
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    std::array<std::vector<index_t>, 2> only;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      const bool h0 = holds(solid, t, vertices[0]);
      const bool h1 = holds(solid, t, vertices[1]);
      if (h0 != h1) {
        only[h0 ? 0 : 1].push_back(t);
      }
    }
    const Point<3> point = solid.edge_barycenter(vertices);
    const std::array<std::vector<index_t>, 2> walked{
        {star_without(solid, vertices[0], vertices[1]),
         star_without(solid, vertices[1], vertices[0])}};
    EXPECT_THAT(walked[0], UnorderedElementsAreArray(only[0]));
    EXPECT_THAT(walked[1], UnorderedElementsAreArray(only[1]));
    const TetrahedraAfter onto_point = tetrahedra_after_collapse_edge(solid, edge, point);
    const std::vector<index_t> origins = origins_of(onto_point.tetrahedra);
    std::vector<index_t> both = walked[0];
    both.insert(both.end(), walked[1].begin(), walked[1].end());
    EXPECT_EQ(origins, both);
    for (const ModifiedTetrahedron& entry : onto_point.tetrahedra) {
      expect_corner_moved(solid, entry,
                          holds(solid, entry.origin, vertices[0]) ? vertices[0] : vertices[1],
                          point);
    }
    const index_t edge_id = solid.edges().edge_from_vertices(vertices).value();
    EXPECT_EQ(origins_of(tetrahedra_after_collapse_edge(solid, edge_id, point).tetrahedra).size(),
              origins.size());

    for (const unsigned char kept : {0, 1}) {
      SCOPED_TRACE(absl::StrCat("kept ", int{kept}));
      const TetrahedraAfter onto_vertex = tetrahedra_after_collapse_edge(solid, edge, kept);
      EXPECT_EQ(origins_of(onto_vertex.tetrahedra), walked[1 - kept]);
      for (const ModifiedTetrahedron& entry : onto_vertex.tetrahedra) {
        expect_corner_moved(solid, entry, vertices[1 - kept], solid.point(vertices[kept]));
      }
      // By index, `kept` counts in the store's order of the two vertices.
      const index_t kept_vertex = solid.edges().edge_vertices(edge_id)[kept];
      EXPECT_EQ(origins_of(tetrahedra_after_collapse_edge(solid, edge_id, kept).tetrahedra),
                walked[kept_vertex == vertices[0] ? 1 : 0]);
    }
  }
}

TEST(TetrahedraAfterMovePointTest, EveryTetrahedronAroundTheVertexInWalkOrder) {
  const auto mesh = real_mesh("cube_1e3");
  const Point<3> target = point_at(0.5, 0.5, 0.5);
  for (const index_t vertex : {index_t{0}, index_t{17}, index_t{101}}) {
    const TetrahedraAfter moved = tetrahedra_after_move_point(mesh->solid, vertex, target);
    const auto around = mesh->solid.polyhedra_around_vertex(vertex);
    ASSERT_EQ(moved.tetrahedra.size(), around.size());
    for (std::size_t i = 0; i < around.size(); ++i) {
      EXPECT_EQ(moved.tetrahedra[i].origin, around[i].polyhedron_id);
      expect_corner_moved(mesh->solid, moved.tetrahedra[i], vertex, target);
    }
  }
}

TEST(TetrahedraAfterSwapFacetTest, ConvexBipyramidGivesThreeTetrahedraAroundTheApexes) {
  const auto mesh = two_tetrahedra();
  const SwapTetrahedraAfter swap = tetrahedra_after_swap_facet(mesh->solid, {0, 0});
  ASSERT_EQ(swap.tetrahedra.size(), 3u);
  EXPECT_THAT(swap.removed_tetrahedra, ElementsAre(0, 1));
  // (A, P, c_k, c_(k+1)): the apex across the facet (4), this side's apex (0), the facet edge.
  const auto c = mesh->solid.polyhedron_facet_vertices({0, 0});
  for (std::size_t k = 0; k < 3; ++k) {
    const Tetrahedron& tetrahedron = swap.tetrahedra[k];
    EXPECT_EQ(&tetrahedron.vertex(0), &mesh->solid.point(4));
    EXPECT_EQ(&tetrahedron.vertex(1), &mesh->solid.point(0));
    EXPECT_EQ(&tetrahedron.vertex(2), &mesh->solid.point(c[k]));
    EXPECT_EQ(&tetrahedron.vertex(3), &mesh->solid.point(c[(k + 1) % 3]));
    EXPECT_EQ(exact_orientation(tetrahedron), 1);
  }
}

TEST(TetrahedraAfterSwapFacetTest, BorderFacetThrows) {
  const auto mesh = two_tetrahedra();
  EXPECT_THAT([&] { tetrahedra_after_swap_facet(mesh->solid, {0, 3}); },
              ::testing::ThrowsMessage<TalvoCommonModifierSolidException>(
                  ::testing::StrEq("[SwapFacet] Facet should have an adjacent tetrahedron")));
  try {
    tetrahedra_after_swap_facet(mesh->solid, {0, 3});
  } catch (const TalvoCommonModifierSolidException& error) {
    EXPECT_EQ(error.type(), ExceptionType::data);
    EXPECT_EQ(std::any_cast<Point<3>>(error.data()),
              mesh->solid.polyhedron_facet_barycenter({0, 3}));
  }
}

class SwapEdgeRingTest : public ::testing::TestWithParam<index_t> {};

// Around the inner edge of a star of n tetrahedra: 2n - 4 new tetrahedra, each holding the apex
// and fanned out in ring order from it; the removed ones are those around the edge.
TEST_P(SwapEdgeRingTest, FanFromEachRingVertex) {
  const index_t n = GetParam();
  const auto mesh = edge_star(n);
  const TetrahedralSolid<3>& solid = mesh->solid;
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const auto around = solid.polyhedra_around_edge(edge);
  for (index_t apex = 2; apex < 2 + n; ++apex) {
    SCOPED_TRACE(absl::StrCat("apex ", apex));
    const SwapEdgeTetrahedraAfter swap = tetrahedra_after_swap_edge(solid, edge, apex);
    ASSERT_EQ(swap.tetrahedra.size(), 2 * n - 4);
    EXPECT_THAT(swap.removed_tetrahedra, ::testing::ElementsAreArray(around));
    ASSERT_EQ(swap.one_ring.size(), n);
    EXPECT_EQ(swap.one_ring[0], apex);
    const auto& ring = swap.one_ring;
    for (std::size_t i = 2; i < n; ++i) {
      const Tetrahedron& upper = swap.tetrahedra[2 * (i - 2)];
      const Tetrahedron& lower = swap.tetrahedra[2 * (i - 2) + 1];
      EXPECT_TRUE(refers_to(upper, solid.point(apex)));
      EXPECT_TRUE(refers_to(lower, solid.point(apex)));
      EXPECT_EQ(&upper.vertex(1), &solid.point(ring[i - 1]));
      EXPECT_EQ(&upper.vertex(2), &solid.point(ring[i]));
      EXPECT_EQ(&upper.vertex(3), &solid.point(1));
      EXPECT_EQ(&lower.vertex(0), &solid.point(0));
      EXPECT_EQ(&lower.vertex(3), &solid.point(ring[i]));
      // The star is convex: every piece of the fan is positive.
      EXPECT_EQ(exact_orientation(upper), 1);
      EXPECT_EQ(exact_orientation(lower), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, SwapEdgeRingTest, ::testing::Values(3, 4, 6));

TEST(TetrahedraAfterSwapEdgeTest, ImpossibleSwapsAreEmpty) {
  const auto star = edge_star(4);
  const PolyhedronFacetEdge edge = star->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const EdgeOneRing ring =
      internal::one_ring_vertices(star->solid, {0, 1}, star->solid.polyhedra_around_edge(edge));
  // An apex off the ring (0 is an edge vertex): nothing, and the ring as computed.
  const SwapEdgeTetrahedraAfter off_ring = tetrahedra_after_swap_edge(star->solid, edge, 0);
  EXPECT_EQ(off_ring.tetrahedra.size(), 0u);
  EXPECT_EQ(off_ring.removed_tetrahedra.size(), 0u);
  EXPECT_THAT(off_ring.one_ring, ::testing::ElementsAreArray(ring.vertices));
  // A lone tetrahedron's edge has a ring of two.
  const auto lone = lone_tetrahedron();
  const PolyhedronFacetEdge lone_edge =
      lone->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const SwapEdgeTetrahedraAfter short_ring = tetrahedra_after_swap_edge(lone->solid, lone_edge, 2);
  EXPECT_EQ(short_ring.tetrahedra.size(), 0u);
  EXPECT_EQ(short_ring.one_ring.size(), 2u);
}

TEST(TetrahedraAfterSplitCollapseTest, EdgeIntoTheApex) {
  //  The star of edge 0-1 with one more tetrahedron (2, 3, 1, 6) glued on the top facet
  //  (1, 2, 3) of the first one, so that the apex 2 has a tetrahedron outside the edge's shell.
  const auto mesh = make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0},
                                {0, -1, 0}, {1, 1, 1}},
                               {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}, {2, 3, 1, 6}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const SwapEdgeTetrahedraAfter swap = tetrahedra_after_swap_edge(solid, edge, 2);

  const SplitCollapseEdgeTetrahedraAfter in_place = tetrahedra_after_split_collapse_edge(solid, edge, 2);
  EXPECT_EQ(in_place.modified_tetrahedra.size(), 0u);
  ASSERT_EQ(in_place.tetrahedra.size(), swap.tetrahedra.size());
  for (std::size_t j = 0; j < swap.tetrahedra.size(); ++j) {
    for (local_index_t i = 0; i < 4; ++i) {
      EXPECT_EQ(&in_place.tetrahedra[j].vertex(i), &swap.tetrahedra[j].vertex(i));
    }
  }

  const Point<3> target = point_at(0.8, 0.1, 0);
  const SplitCollapseEdgeTetrahedraAfter moved =
      tetrahedra_after_split_collapse_edge(solid, edge, 2, target);
  EXPECT_THAT(moved.removed_tetrahedra, ::testing::ElementsAreArray(swap.removed_tetrahedra));
  for (std::size_t j = 0; j < swap.tetrahedra.size(); ++j) {
    EXPECT_TRUE(refers_to(moved.tetrahedra[j], target));
    EXPECT_FALSE(refers_to(moved.tetrahedra[j], solid.point(2)));
  }
  // Only the glued tetrahedron holds the apex outside the shell.
  ASSERT_EQ(moved.modified_tetrahedra.size(), 1u);
  EXPECT_EQ(moved.modified_tetrahedra[0].origin, 4u);
  expect_corner_moved(solid, moved.modified_tetrahedra[0], 2, target);
}

// Around the border edge of a fan the split-collapse only cuts the tetrahedra without the apex
// in two: unlike the swap, it creates nothing across the border gap between the ring's ends.
TEST(TetrahedraAfterSplitCollapseTest, BorderEdgeCreatesNothingAcrossTheGap) {
  const auto mesh = open_edge_fan(4);  // ring r0 .. r4 = 2 .. 6, open between r4 and r0
  const TetrahedralSolid<3>& solid = mesh->solid;
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const auto around = solid.polyhedra_around_edge(edge);
  for (index_t apex = 2; apex <= 6; ++apex) {
    SCOPED_TRACE(absl::StrCat("apex ", apex));
    const SplitCollapseEdgeTetrahedraAfter after =
        tetrahedra_after_split_collapse_edge(solid, edge, apex);
    const bool at_an_end = apex == 2 || apex == 6;
    // Two halves for each tetrahedron around the edge that does not hold the apex.
    EXPECT_EQ(after.tetrahedra.size(), 2 * (at_an_end ? 3u : 2u));
    EXPECT_EQ(tetrahedra_after_swap_edge(solid, edge, apex).tetrahedra.size(), 6u);
    EXPECT_THAT(after.removed_tetrahedra, ::testing::ElementsAreArray(around));
    for (const Tetrahedron& tetrahedron : after.tetrahedra) {
      // Besides the apex and one edge vertex, its corners are those of a tetrahedron around the
      // edge: two ring vertices one step apart.
      std::vector<index_t> ring_corners;
      for (index_t r = 2; r <= 6; ++r) {
        if (r != apex && refers_to(tetrahedron, solid.point(r))) {
          ring_corners.push_back(r);
        }
      }
      ASSERT_EQ(ring_corners.size(), 2u);
      EXPECT_EQ(ring_corners[1], ring_corners[0] + 1);
    }
  }
}

TEST(TetrahedraAfterSplitCollapseTest, FacetIntoItsApex) {
  const auto mesh = two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const SwapTetrahedraAfter swap = tetrahedra_after_swap_facet(solid, {0, 0});
  const SplitCollapseTetrahedraAfter in_place = tetrahedra_after_split_collapse_facet(solid, {0, 0});
  // The same three tetrahedra as the 2-3 swap, listed in another vertex order.
  ASSERT_EQ(in_place.tetrahedra.size(), 3u);
  EXPECT_EQ(in_place.modified_tetrahedra.size(), 0u);
  EXPECT_THAT(in_place.removed_tetrahedra, ElementsAre(0, 1));
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(same_tetrahedron(in_place.tetrahedra[k], swap.tetrahedra[k]));
    EXPECT_EQ(&in_place.tetrahedra[k].vertex(2), &solid.point(4));
    EXPECT_EQ(&in_place.tetrahedra[k].vertex(3), &solid.point(0));
  }
  // A border facet: nothing new, only its own tetrahedron removed.
  const SplitCollapseTetrahedraAfter border = tetrahedra_after_split_collapse_facet(solid, {0, 3});
  EXPECT_EQ(border.tetrahedra.size(), 0u);
  EXPECT_THAT(border.removed_tetrahedra, ElementsAre(0));

  // With a point, the new tetrahedra meet at it, and every other tetrahedron around the apex is
  // reshaped: apex 0 of the shared facet lies in no other tetrahedron, while facet 0 of
  // tetrahedron 1, (2, 4, 3) on the border, has apex 1, which tetrahedron 0 holds too.
  const Point<3> target = point_at(0.4, 0.3, 0.3);
  const SplitCollapseTetrahedraAfter shared = tetrahedra_after_split_collapse_facet(solid, {0, 0}, target);
  ASSERT_EQ(shared.tetrahedra.size(), 3u);
  EXPECT_EQ(shared.modified_tetrahedra.size(), 0u);
  for (const Tetrahedron& tetrahedron : shared.tetrahedra) {
    EXPECT_EQ(&tetrahedron.vertex(3), &target);
  }
  const SplitCollapseTetrahedraAfter moved = tetrahedra_after_split_collapse_facet(solid, {1, 0}, target);
  EXPECT_EQ(moved.tetrahedra.size(), 0u);
  EXPECT_THAT(moved.removed_tetrahedra, ElementsAre(1));
  ASSERT_EQ(moved.modified_tetrahedra.size(), 1u);
  EXPECT_EQ(moved.modified_tetrahedra[0].origin, 0u);
  expect_corner_moved(solid, moved.modified_tetrahedra[0], 1, target);
}

TEST(TetrahedraAfterSplitSplitCollapseTest, TwoOppositeEdgesOfAnInnerTetrahedron) {
  const auto mesh = real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  const std::vector<index_t> inner = interior_vertices(solid);
  const std::set<index_t> inner_set(inner.begin(), inner.end());
  std::size_t nb_checked = 0;
  for (index_t t = 0; t < solid.nb_polyhedra() && nb_checked < 10; ++t) {
    const auto v = solid.polyhedron_vertices(t);
    if (!std::all_of(v.begin(), v.end(), [&](index_t x) { return inner_set.count(x) > 0; })) {
      continue;
    }
    ++nb_checked;
    SCOPED_TRACE(absl::StrCat("tetrahedron ", t));
    const PolyhedronFacetEdge edge0 = solid.polyhedron_facet_edge_from_vertices({v[0], v[1]}, t).value();
    const PolyhedronFacetEdge edge1 = solid.polyhedron_facet_edge_from_vertices({v[2], v[3]}, t).value();
    const detail::SplitSplitCollapsePolyhedra touched =
        detail::split_split_collapse_polyhedra(solid, edge0, edge1);
    const auto around0 = solid.polyhedra_around_edge(edge0);
    const auto around1 = solid.polyhedra_around_edge(edge1);
    // Opposite edges share only t.
    ASSERT_EQ(touched.polyhedra.size(), around0.size() + around1.size() - 1);
    EXPECT_EQ(touched.polyhedra[touched.common_position], t);
    const Point<3> point = solid.polyhedron_barycenter(t);
    const TetrahedraAfter after = tetrahedra_after_split_split_collapse(solid, edge0, edge1, point);
    ASSERT_EQ(after.tetrahedra.size(), 2 * touched.polyhedra.size() - 2);
    std::size_t entry = 0;
    for (std::size_t position = 0; position < touched.polyhedra.size(); ++position) {
      if (position == touched.common_position) {
        continue;
      }
      const index_t s = touched.polyhedra[position];
      const auto split = position < around0.size() ? solid.polyhedron_facet_edge_vertices(edge0)
                                                   : solid.polyhedron_facet_edge_vertices(edge1);
      EXPECT_EQ(after.tetrahedra[entry].origin, s);
      expect_corner_moved(solid, after.tetrahedra[entry++], split[1], point);
      EXPECT_EQ(after.tetrahedra[entry].origin, s);
      expect_corner_moved(solid, after.tetrahedra[entry++], split[0], point);
    }
  }
  EXPECT_EQ(nb_checked, 10u);
}

TEST(TetrahedraAfterRecordsTest, PlaceholdersAndCopies) {
  const TetrahedraAfter fresh{3};
  for (const ModifiedTetrahedron& entry : fresh.tetrahedra) {
    EXPECT_EQ(entry.origin, NO_ID);
  }
  const SwapTetrahedraAfter swap{2, 3};
  EXPECT_THAT(swap.removed_tetrahedra, ElementsAre(NO_ID, NO_ID, NO_ID));
  SplitCollapseTetrahedraAfter split_collapse{SwapTetrahedraAfter{swap}, 4};
  EXPECT_EQ(split_collapse.tetrahedra.size(), 2u);
  EXPECT_EQ(split_collapse.modified_tetrahedra.size(), 4u);
  const SplitCollapseTetrahedraAfter copy{split_collapse};
  EXPECT_EQ(copy.removed_tetrahedra.size(), 3u);
  const SwapEdgeTetrahedraAfter edge_swap{0, 0, absl::FixedArray<index_t>{5, 6, 7}};
  const SplitCollapseEdgeTetrahedraAfter edge_split_collapse{SwapEdgeTetrahedraAfter{edge_swap}, 2};
  EXPECT_THAT(edge_split_collapse.one_ring, ElementsAre(5, 6, 7));
  EXPECT_EQ(edge_split_collapse.modified_tetrahedra.size(), 2u);
}

// Every prediction, run over many elements of a real mesh with both stores enabled, leaves the
// solid exactly as it was.
TEST(TetrahedraAfterTest, PredictionsLeaveTheSolidUntouched) {
  const auto mesh = real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  solid.enable_facets();
  const SolidSnapshot before = take_snapshot(solid);
  std::mt19937 random{23};
  const Point<3> point = point_at(0.3, 0.2, 0.1);
  for (int trial = 0; trial < 100; ++trial) {
    const index_t t = random() % solid.nb_polyhedra();
    const PolyhedronFacet facet{t, static_cast<local_index_t>(random() % 4)};
    const PolyhedronFacetEdge edge{facet, static_cast<local_index_t>(random() % 3)};
    const PolyhedronFacetEdge other_edge{{t, static_cast<local_index_t>((facet.facet_id + 1) % 4)},
                                         static_cast<local_index_t>(random() % 3)};
    const index_t vertex = solid.polyhedron_vertex({t, 0});
    const index_t apex = solid.polyhedron_vertex({t, static_cast<local_index_t>(random() % 4)});
    tetrahedra_after_split_tetrahedron(solid, t, point);
    tetrahedra_after_split_facet(solid, facet, point);
    tetrahedra_after_split_facet(solid, static_cast<index_t>(random() % solid.facets().nb_facets()), point);
    tetrahedra_after_split_edge(solid, edge, point);
    tetrahedra_after_split_edge(solid, static_cast<index_t>(random() % solid.edges().nb_edges()), point);
    tetrahedra_after_collapse_edge(solid, edge, point);
    tetrahedra_after_collapse_edge(solid, edge, static_cast<unsigned char>(trial % 2));
    tetrahedra_after_move_point(solid, vertex, point);
    if (!solid.is_polyhedron_facet_on_border(facet)) {
      tetrahedra_after_swap_facet(solid, facet);
    }
    tetrahedra_after_swap_edge(solid, edge, apex);
    tetrahedra_after_split_collapse_edge(solid, edge, apex);
    tetrahedra_after_split_collapse_edge(solid, edge, apex, point);
    tetrahedra_after_split_collapse_facet(solid, facet);
    tetrahedra_after_split_collapse_facet(solid, facet, point);
    tetrahedra_after_split_split_collapse(solid, edge, other_edge, point);
  }
  EXPECT_TRUE(take_snapshot(solid) == before);
}

}  // namespace
}  // namespace talvo::test
