#include "talvo/modifier_solid/validity.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// The rejected entries of a prediction by the exact oracle: what the diagnostic variants must
// list, in prediction order.
std::vector<index_t> exactly_rejected_origins(const TetrahedraAfter& after) {
  std::vector<index_t> origins;
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    if (exact_orientation(entry.tetrahedron) <= 0) {
      origins.push_back(entry.origin);
    }
  }
  return origins;
}

struct SplitPointCase {
  std::string name;
  std::array<double, 3> point;
  std::size_t nb_rejected;
};

class SplitTetrahedronValidityTest : public ::testing::TestWithParam<SplitPointCase> {};

//      3
//      |        the lone tetrahedron at the unit corner, split at its centroid (valid), at a
//      0 ---- 2 vertex (three flat pieces), on an edge (two), on a facet (one) and outside
//     /         (one inverted piece)
//    1
TEST_P(SplitTetrahedronValidityTest, DegeneratePoints) {
  const auto mesh = lone_tetrahedron();
  const Point<3> point{GetParam().point};
  const TetrahedraValidity validity = split_tetrahedron_validity(mesh->solid, 0, point);
  EXPECT_EQ(is_split_tetrahedron_valid(mesh->solid, 0, point), GetParam().nb_rejected == 0);
  EXPECT_EQ(validity.valid, GetParam().nb_rejected == 0);
  EXPECT_EQ(validity.invalid_tetrahedra.size(), GetParam().nb_rejected);
  EXPECT_EQ(validity.origins.size(), GetParam().nb_rejected);
  EXPECT_THAT(validity.origins, Each(0u));
  for (const Tetrahedron& rejected : validity.invalid_tetrahedra) {
    EXPECT_LE(exact_orientation(rejected), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, SplitTetrahedronValidityTest,
                         ::testing::Values(SplitPointCase{"centroid", {0.25, 0.25, 0.25}, 0},
                                           SplitPointCase{"at_vertex", {1, 0, 0}, 3},
                                           SplitPointCase{"on_edge", {0.5, 0, 0}, 2},
                                           SplitPointCase{"on_facet", {0.25, 0.25, 0}, 1},
                                           SplitPointCase{"outside", {0.25, 0.25, -0.5}, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(SplitFacetValidityTest, PointsOnAndOffTheSharedFacet) {
  const auto mesh = two_tetrahedra();
  mesh->solid.enable_facets();
  const index_t shared =
      mesh->solid.facets().facet_from_vertices(std::array<index_t, 3>{1, 2, 3}).value();
  // Inside the facet (1, 2, 3), on its plane x + y + z = 1: six positive pieces.
  const Point<3> inside = point_at(0.5, 0.25, 0.25);
  EXPECT_TRUE(is_split_facet_valid(mesh->solid, {0, 0}, inside));
  EXPECT_TRUE(is_split_facet_valid(mesh->solid, shared, inside));
  EXPECT_TRUE(split_facet_validity(mesh->solid, shared, inside).valid);
  // On its edge 1-2: one flat piece per side.
  const Point<3> on_edge = point_at(0.5, 0.5, 0);
  const TetrahedraValidity flat = split_facet_validity(mesh->solid, {0, 0}, on_edge);
  EXPECT_FALSE(is_split_facet_valid(mesh->solid, {0, 0}, on_edge));
  EXPECT_FALSE(flat.valid);
  EXPECT_THAT(flat.origins, ElementsAre(0, 1));
  // Off the plane and outside the bipyramid (below the plane z = 0): inverted pieces.
  const Point<3> off = point_at(0.6, 0.6, -0.1);
  const TetrahedraValidity inverted = split_facet_validity(mesh->solid, shared, off);
  EXPECT_FALSE(inverted.valid);
  EXPECT_EQ(inverted.origins,
            exactly_rejected_origins(tetrahedra_after_split_facet(mesh->solid, shared, off)));
}

TEST(SplitEdgeValidityTest, MidpointAndEndpoint) {
  const auto mesh = edge_star(5);
  mesh->solid.enable_edges();
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const index_t edge_id = mesh->solid.edges().edge_from_vertices({0, 1}).value();
  EXPECT_TRUE(is_split_edge_valid(mesh->solid, edge, point_at(0, 0, 0.3)));
  EXPECT_TRUE(is_split_edge_valid(mesh->solid, edge_id, point_at(0, 0, -0.3)));
  const TetrahedraValidity at_end = split_edge_validity(mesh->solid, edge_id, point_at(0, 0, 1));
  EXPECT_FALSE(is_split_edge_valid(mesh->solid, edge_id, point_at(0, 0, 1)));
  // Every tetrahedron's half that keeps the top vertex holds it twice.
  EXPECT_EQ(at_end.origins.size(), 5u);
}

// Random points around element centres of a real mesh, some exactly degenerate: the boolean test
// agrees with the diagnostic, and the diagnostic with the exact oracle.
TEST(ValidityAgreementTest, BooleanDiagnosticAndOracleAgree) {
  const auto mesh = real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  const auto edges = all_edges(solid);
  std::mt19937 random{31};
  std::normal_distribution<double> noise{0, 0.02};
  std::size_t nb_valid = 0;
  std::size_t nb_invalid = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(absl::StrCat("seed 31, trial ", trial));
    const double scale = trial % 3 == 0 ? 0 : 1;  // a third exactly at the centre
    const PolyhedronFacetEdge& edge = edges[random() % edges.size()];
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    const Point<3> near_edge = solid.edge_barycenter(vertices) +
                               Vector<3>{{noise(random) * scale, noise(random) * scale, noise(random) * scale}};
    const TetrahedraValidity split_edge = split_edge_validity(solid, edge, near_edge);
    EXPECT_EQ(is_split_edge_valid(solid, edge, near_edge), split_edge.valid);
    EXPECT_EQ(split_edge.origins,
              exactly_rejected_origins(tetrahedra_after_split_edge(solid, edge, near_edge)));
    const index_t edge_id = solid.edges().edge_from_vertices(vertices).value();
    EXPECT_EQ(is_split_edge_valid(solid, edge_id, near_edge),
              split_edge_validity(solid, edge_id, near_edge).valid);

    const PolyhedronFacet& facet = edge.polyhedron_facet;
    const Point<3> near_facet = solid.polyhedron_facet_barycenter(facet) +
                                Vector<3>{{noise(random) * scale, noise(random) * scale, noise(random) * scale}};
    const TetrahedraValidity split_facet = split_facet_validity(solid, facet, near_facet);
    EXPECT_EQ(is_split_facet_valid(solid, facet, near_facet), split_facet.valid);
    EXPECT_EQ(split_facet.origins,
              exactly_rejected_origins(tetrahedra_after_split_facet(solid, facet, near_facet)));

    const index_t vertex = vertices[0];
    const Point<3> moved = solid.point(vertex) +
                           Vector<3>{{noise(random), noise(random), noise(random)}};
    const TetrahedraValidity move = move_point_validity(solid, vertex, moved);
    EXPECT_EQ(is_move_point_valid(solid, vertex, moved), move.valid);
    EXPECT_EQ(move.origins, exactly_rejected_origins(tetrahedra_after_move_point(solid, vertex, moved)));

    const CollapseEdgeValidity collapse = collapse_edge_validity(solid, edge, near_edge);
    EXPECT_EQ(collapse.origins,
              exactly_rejected_origins(tetrahedra_after_collapse_edge(solid, edge, near_edge)));
    if (!collapse.valid) {
      EXPECT_FALSE(is_collapse_edge_valid(solid, edge, near_edge));
    }
    (split_edge.valid ? nb_valid : nb_invalid) += 1;
  }
  EXPECT_GT(nb_valid, 0u);
  EXPECT_GT(nb_invalid, 0u);
}

// A star of tetrahedra (0, 1, r_i, r_(i+1)) around the inner edge 0-1, bottom 0 = (0, 0, -1),
// top 1 = (0, 0, 1), over the given ring at z = 0 (counter-clockwise around the axis).
std::unique_ptr<SolidWithBuilder> star_over(const std::vector<std::array<double, 2>>& ring,
                                            const std::vector<std::array<index_t, 4>>& extra = {}) {
  std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
  std::vector<std::array<index_t, 4>> tetrahedra;
  const auto n = static_cast<index_t>(ring.size());
  for (index_t i = 0; i < n; ++i) {
    points.push_back({ring[i][0], ring[i][1], 0});
    tetrahedra.push_back({0, 1, 2 + i, 2 + (i + 1) % n});
  }
  tetrahedra.insert(tetrahedra.end(), extra.begin(), extra.end());
  return make_solid(points, tetrahedra);
}

TEST(SwapEdgeValidityTest, RingsOfThreeAndMore) {
  const auto three = edge_star(3);
  const PolyhedronFacetEdge edge3 = three->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_TRUE(is_swap_edge_valid(three->solid, edge3, 2));
  // An apex off the ring: the prediction is empty.
  EXPECT_FALSE(is_swap_edge_valid(three->solid, edge3, 0));

  const auto five = edge_star(5);
  const PolyhedronFacetEdge edge5 = five->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_TRUE(is_swap_edge_valid(five->solid, edge5, 2));
  const SwapEdgeValidity validity = swap_edge_validity(five->solid, edge5, 2);
  EXPECT_TRUE(validity.valid);
  // Nothing rejected, so no origin either: the removed tetrahedra are listed only on a failure.
  EXPECT_TRUE(validity.invalid_tetrahedra.empty());
  EXPECT_TRUE(validity.origins.empty());
  EXPECT_TRUE(validity.topology_valid);
  EXPECT_FALSE(validity.creates_existing_edge);
  EXPECT_FALSE(validity.violates_constraints);
}

//     r1 (0, 0.2) dents the ring between r0 (1, 0.5) and r2 (-1, 0.5): the fan from r0 covers the
//     dent with the flat-then-inverted triangle (r0, r1, r2), while the fan from r3 (0, -1) is
//     fine.
TEST(SwapEdgeValidityTest, ReflexRingVertex) {
  const auto mesh = star_over({{1, 0.5}, {0, 0.2}, {-1, 0.5}, {0, -1}});
  expect_consistent(mesh->solid);
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_TRUE(is_swap_edge_valid(mesh->solid, edge, 5));
  EXPECT_FALSE(is_swap_edge_valid(mesh->solid, edge, 2));
  const SwapEdgeValidity validity = swap_edge_validity(mesh->solid, edge, 2);
  EXPECT_FALSE(validity.valid);
  EXPECT_EQ(validity.invalid_tetrahedra.size(), 2u);
  EXPECT_THAT(validity.origins, ::testing::ElementsAreArray(mesh->solid.polyhedra_around_edge(edge)));
}

// The star of five around 0-1 with one more tetrahedron (1, 2, 3, 4) resting on the top facets
// of t0 and t1: it holds the ring vertices 2 (r0) and 4 (r2), so the edge r0-r2 that the swap
// towards r0 would create exists already.
TEST(SwapEdgeValidityTest, EdgeFromTheApexExistsAlready) {
  for (const bool edges_enabled : {false, true}) {
    SCOPED_TRACE(absl::StrCat("edges enabled: ", edges_enabled));
    const auto mesh = edge_star(5);
    mesh->builder.create_tetrahedron({1, 2, 3, 4});
    mesh->builder.compute_polyhedron_adjacencies();
    if (edges_enabled) {
      mesh->solid.enable_edges();
    }
    const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
    const SwapEdgeTetrahedraAfter after = tetrahedra_after_swap_edge(mesh->solid, edge, 2);
    EXPECT_FALSE(detail::is_swap_edge_valid(mesh->solid, 2, after));
    EXPECT_FALSE(is_swap_edge_valid(mesh->solid, edge, 2));
    // Orientation alone finds nothing wrong.
    EXPECT_TRUE(swap_edge_validity(mesh->solid, edge, 2).valid);
    // From r1 the new edges are r1-r3 and r1-r4, which do not exist.
    EXPECT_TRUE(is_swap_edge_valid(mesh->solid, edge, 3));
  }
}

// The streaming boolean test and the record-based one agree on every edge and apex of a real
// mesh, with and without the edge store.
TEST(SwapEdgeValidityTest, BooleanAgreesWithTheRecordBasedTest) {
  for (const bool edges_enabled : {false, true}) {
    const auto mesh = real_mesh("lshape_1e3");
    if (edges_enabled) {
      mesh->solid.enable_edges();
    }
    std::size_t nb_valid = 0;
    for (const PolyhedronFacetEdge& edge : all_edges(mesh->solid)) {
      const auto vertices = mesh->solid.polyhedron_facet_edge_vertices(edge);
      const EdgeOneRing ring = internal::one_ring_vertices(
          mesh->solid, vertices, mesh->solid.polyhedra_around_edge(edge));
      for (const index_t apex : ring.vertices) {
        const bool streamed = is_swap_edge_valid(mesh->solid, edge, apex);
        EXPECT_EQ(streamed, detail::is_swap_edge_valid(mesh->solid, apex,
                                                       tetrahedra_after_swap_edge(mesh->solid, edge, apex)));
        nb_valid += streamed ? 1 : 0;
      }
    }
    EXPECT_GT(nb_valid, 0u);
  }
}

TEST(SwapFacetValidityTest, BorderConvexAndConcave) {
  const auto convex = two_tetrahedra();
  EXPECT_FALSE(is_swap_facet_valid(convex->solid, {0, 3}));
  const SwapFacetValidity border = swap_facet_validity(convex->solid, {0, 3});
  EXPECT_TRUE(border.valid);
  EXPECT_TRUE(border.facet_on_border);
  EXPECT_TRUE(border.invalid_tetrahedra.empty());
  EXPECT_TRUE(border.origins.empty());
  EXPECT_TRUE(is_swap_facet_valid(convex->solid, {0, 0}));
  const SwapFacetValidity inner = swap_facet_validity(convex->solid, {0, 0});
  EXPECT_TRUE(inner.valid);
  EXPECT_FALSE(inner.facet_on_border);
  EXPECT_TRUE(inner.invalid_tetrahedra.empty());
  EXPECT_TRUE(inner.origins.empty());

  // The apex 4 = (3, -0.5, -0.5) lies beyond the facet's edge 1-2 side: the segment 0-4 misses
  // the facet (1, 2, 3) and the swap would invert a tetrahedron.
  const auto concave = make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -0.5, -0.5}},
                                  {{0, 1, 2, 3}, {1, 2, 3, 4}});
  expect_consistent(concave->solid);
  EXPECT_FALSE(is_swap_facet_valid(concave->solid, {0, 0}));
  const SwapFacetValidity rejected = swap_facet_validity(concave->solid, {0, 0});
  EXPECT_FALSE(rejected.valid);
  EXPECT_FALSE(rejected.facet_on_border);
  EXPECT_FALSE(rejected.invalid_tetrahedra.empty());
  EXPECT_THAT(rejected.origins, ElementsAre(0, 1));
}

// The star of five around the inner edge 0-1 (every vertex on the border): the collapse onto
// the edge's midpoint leaves no tetrahedron to reshape, so it passes geometrically, but it
// glues the top and bottom caps.
TEST(CollapseEdgeValidityTest, PassesGeometricallyFailsTopologically) {
  const auto mesh = edge_star(5);
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const Point<3> middle = point_at(0, 0, 0);
  const CollapseEdgeValidity validity = collapse_edge_validity(mesh->solid, edge, middle);
  EXPECT_TRUE(validity.valid);
  EXPECT_FALSE(validity.border_facets_valid);
  EXPECT_TRUE(validity.border_ring_valid);
  EXPECT_TRUE(validity.link_valid);
  EXPECT_FALSE(is_collapse_edge_valid(mesh->solid, edge, middle));
  EXPECT_FALSE(is_collapse_edge_valid(mesh->solid, edge, 0));
}

// An inner edge of a real mesh collapsed onto a far point: inverted tetrahedra, clean topology.
TEST(CollapseEdgeValidityTest, FailsGeometricallyPassesTopologically) {
  const auto mesh = real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  const std::vector<index_t> inner = interior_vertices(solid);
  ASSERT_FALSE(inner.empty());
  const index_t e0 = inner[0];
  index_t e1 = NO_ID;
  for (const index_t w : solid.vertices_around_vertex(e0)) {
    if (std::find(inner.begin(), inner.end(), w) != inner.end()) {
      e1 = w;
      break;
    }
  }
  ASSERT_NE(e1, NO_ID);
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({e0, e1}).value();
  const Point<3> far = point_at(10, 10, 10);
  const CollapseEdgeValidity validity = collapse_edge_validity(solid, edge, far);
  EXPECT_FALSE(validity.valid);
  EXPECT_FALSE(validity.invalid_tetrahedra.empty());
  EXPECT_EQ(validity.invalid_tetrahedra.size(), validity.origins.size());
  EXPECT_TRUE(validity.border_ring_valid);
  EXPECT_TRUE(validity.border_facets_valid);
  EXPECT_FALSE(is_collapse_edge_valid(solid, edge, far));
}

TEST(CollapseEdgeValidityTest, LinkAndPinchFlags) {
  // Wrapped star: 0 and 1 share the neighbour 6 outside the link of 0-1.
  const auto wrapped = make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0},
                                   {0, -1, 0}, {2, 2, 0}},
                                  {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2},
                                   {0, 3, 2, 6}, {1, 2, 3, 6}});
  const CollapseEdgeValidity link = collapse_edge_validity(
      wrapped->solid, wrapped->solid.polyhedron_facet_edge_from_vertices({0, 1}).value(), 1);
  EXPECT_FALSE(link.link_valid);
  EXPECT_FALSE(link.topology_valid);
  // Pinched star: two border regions around 0-1.
  const auto pinched = make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0},
                                   {0, -1, 0}, {-1, 1, 1}, {-1, 1, -1}, {1, -1, 1}, {1, -1, -1}},
                                  {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2},
                                   {1, 3, 4, 6}, {0, 4, 3, 7}, {1, 5, 2, 8}, {0, 2, 5, 9}});
  const CollapseEdgeValidity pinch = collapse_edge_validity(
      pinched->solid, pinched->solid.polyhedron_facet_edge_from_vertices({0, 1}).value(),
      point_at(0, 0, 0));
  EXPECT_FALSE(pinch.border_ring_valid);
  EXPECT_FALSE(pinch.topology_valid);
  EXPECT_TRUE(pinch.border_facets_valid);
}

TEST(CollapseEdgeValidityTest, StaleEdgeIndexThrowsBadOptionalAccess) {
  //  The lone tetrahedron with its vertex 1 renamed 4 (at the same place) after the edge store
  //  was built: the store still lists the edge 0-1, which no tetrahedron holds any more.
  const auto mesh = lone_tetrahedron();
  mesh->builder.create_point(Point<3>{{1, 0, 0}});
  mesh->solid.enable_edges();
  mesh->builder.set_polyhedron_vertex({0, 1}, 4);
  const index_t stale = mesh->solid.edges().edge_from_vertices({0, 1}).value();
  const Point<3> at_vertex0 = mesh->solid.point(0);
  EXPECT_THROW(is_collapse_edge_valid(mesh->solid, stale, at_vertex0), std::bad_optional_access);
  EXPECT_THROW(collapse_edge_validity(mesh->solid, stale, at_vertex0), std::bad_optional_access);
}

TEST(SplitCollapseValidityTest, FacetsAndEdges) {
  const auto convex = two_tetrahedra();
  EXPECT_TRUE(is_split_collapse_facet_valid(convex->solid, {0, 0}));
  EXPECT_TRUE(is_split_collapse_facet_valid(convex->solid, {0, 0}, point_at(0.1, 0.1, 0.1)));
  EXPECT_FALSE(is_split_collapse_facet_valid(convex->solid, {0, 3}));
  // Moving the apex across the facet inverts the new tetrahedra.
  EXPECT_FALSE(is_split_collapse_facet_valid(convex->solid, {0, 0}, point_at(2, 2, 2)));

  const auto star = edge_star(4);
  const PolyhedronFacetEdge edge = star->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_TRUE(is_split_collapse_edge_valid(star->solid, edge, 2));
  EXPECT_TRUE(is_split_collapse_edge_valid(star->solid, edge, 2, point_at(0.9, 0, 0)));
  EXPECT_FALSE(is_split_collapse_edge_valid(star->solid, edge, 2, point_at(-3, 0, 0)));
}

//    r3   r2            a fan of three tetrahedra (0, 1, r_i, r_(i+1)) around the border edge
//      \  |             0-1 (the axis, seen from above), ring r0 .. r3 at 0, 45, 90 and 135
//       \ | . r1        degrees, r1 close to the axis: sliding r1 onto the edge keeps the two
//        (0,1) ---- r0  halves of (0, 1, r2, r3), both positive; a tetrahedron across the gap
//                       r3 .. r0 would be inverted (r1 lies below the line r3-r0), but the
//                       split-collapse creates none there, while the swap would
TEST(SplitCollapseValidityTest, BorderEdgeIgnoresTheGap) {
  const double s = std::sqrt(0.5);
  const auto mesh = make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0.1 * s, 0.1 * s, 0}, {0, 1, 0},
                                {-s, s, 0}},
                               {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}});
  expect_consistent(mesh->solid);
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  EXPECT_EQ(tetrahedra_after_split_collapse_edge(mesh->solid, edge, 3).tetrahedra.size(), 2u);
  EXPECT_TRUE(is_split_collapse_edge_valid(mesh->solid, edge, 3));
  EXPECT_TRUE(is_split_collapse_edge_valid(mesh->solid, edge, 3, point_at(0.05, 0.05, 0)));
  EXPECT_FALSE(is_swap_edge_valid(mesh->solid, edge, 3));
}

// Splitting two opposite edges of a lone tetrahedron at one point and merging the two new
// vertices pinches its boundary (two points of the sphere become one): the surface test fails.
TEST(SplitSplitCollapseValidityTest, OppositeEdgesOfALoneTetrahedronPinch) {
  const auto mesh = lone_tetrahedron();
  const PolyhedronFacetEdge edge0 = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const PolyhedronFacetEdge edge1 = mesh->solid.polyhedron_facet_edge_from_vertices({2, 3}).value();
  const detail::SplitSplitCollapsePolyhedra touched =
      detail::split_split_collapse_polyhedra(mesh->solid, edge0, edge1);
  EXPECT_THAT(touched.polyhedra, ElementsAre(0));
  EXPECT_EQ(touched.common_position, 0u);
  EXPECT_FALSE(internal::split_split_collapse_keeps_surface(mesh->solid, edge0, edge1,
                                                            touched.polyhedra,
                                                            touched.common_position));
  EXPECT_FALSE(is_split_split_collapse_valid(mesh->solid, edge0, edge1, point_at(0.25, 0.25, 0.25)));
}

// Inside a real mesh, the pieces around two opposite edges of an inner tetrahedron mostly bound
// a sphere; a positive answer always needs it.
TEST(SplitSplitCollapseValidityTest, OppositeEdgesOfInnerTetrahedra) {
  const auto mesh = real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  const std::vector<index_t> inner = interior_vertices(solid);
  std::size_t nb_checked = 0;
  std::size_t nb_surfaces = 0;
  std::size_t nb_valid = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    if (!std::all_of(v.begin(), v.end(), [&](index_t x) {
          return std::find(inner.begin(), inner.end(), x) != inner.end();
        })) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("tetrahedron ", t));
    ++nb_checked;
    const PolyhedronFacetEdge edge0 = solid.polyhedron_facet_edge_from_vertices({v[0], v[1]}, t).value();
    const PolyhedronFacetEdge edge1 = solid.polyhedron_facet_edge_from_vertices({v[2], v[3]}, t).value();
    const detail::SplitSplitCollapsePolyhedra touched =
        detail::split_split_collapse_polyhedra(solid, edge0, edge1);
    const bool surface = internal::split_split_collapse_keeps_surface(
        solid, edge0, edge1, touched.polyhedra, touched.common_position);
    const bool valid = is_split_split_collapse_valid(solid, edge0, edge1, solid.polyhedron_barycenter(t));
    EXPECT_TRUE(!valid || surface);
    nb_surfaces += surface ? 1 : 0;
    nb_valid += valid ? 1 : 0;
  }
  ASSERT_GT(nb_checked, 20u);
  EXPECT_GT(nb_surfaces, nb_checked * 9 / 10);
  EXPECT_GT(nb_valid, 0u);
}

// Every check, run over many elements of a real mesh with both stores enabled, leaves the solid
// exactly as it was.
TEST(ValidityTest, ChecksLeaveTheSolidUntouched) {
  const auto mesh = real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  solid.enable_facets();
  const SolidSnapshot before = take_snapshot(solid);
  std::mt19937 random{37};
  const Point<3> point = point_at(0.3, 0.2, 0.1);
  for (int trial = 0; trial < 100; ++trial) {
    const index_t t = random() % solid.nb_polyhedra();
    const PolyhedronFacet facet{t, static_cast<local_index_t>(random() % 4)};
    const PolyhedronFacetEdge edge{facet, static_cast<local_index_t>(random() % 3)};
    const PolyhedronFacetEdge other_edge{{t, static_cast<local_index_t>((facet.facet_id + 1) % 4)},
                                         static_cast<local_index_t>(random() % 3)};
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    const index_t edge_id = solid.edges().edge_from_vertices(vertices).value();
    const index_t facet_id =
        solid.facets().facet_from_vertices(solid.polyhedron_facet_vertices(facet)).value();
    const index_t apex = solid.polyhedron_vertex({t, static_cast<local_index_t>(random() % 4)});
    const unsigned char kept = static_cast<unsigned char>(trial % 2);
    is_split_tetrahedron_valid(solid, t, point);
    split_tetrahedron_validity(solid, t, point);
    is_split_facet_valid(solid, facet, point);
    is_split_facet_valid(solid, facet_id, point);
    split_facet_validity(solid, facet, point);
    split_facet_validity(solid, facet_id, point);
    is_split_edge_valid(solid, edge, point);
    is_split_edge_valid(solid, edge_id, point);
    split_edge_validity(solid, edge, point);
    split_edge_validity(solid, edge_id, point);
    is_move_point_valid(solid, vertices[0], point);
    move_point_validity(solid, vertices[0], point);
    is_collapse_edge_valid(solid, edge, point);
    is_collapse_edge_valid(solid, edge_id, point);
    is_collapse_edge_valid(solid, edge, kept);
    is_collapse_edge_valid(solid, edge_id, kept);
    collapse_edge_validity(solid, edge, point);
    collapse_edge_validity(solid, edge_id, point);
    collapse_edge_validity(solid, edge, kept);
    collapse_edge_validity(solid, edge_id, kept);
    is_swap_facet_valid(solid, facet);
    swap_facet_validity(solid, facet);
    is_swap_edge_valid(solid, edge, apex);
    swap_edge_validity(solid, edge, apex);
    is_split_collapse_edge_valid(solid, edge, apex);
    is_split_collapse_edge_valid(solid, edge, apex, point);
    is_split_collapse_facet_valid(solid, facet);
    is_split_collapse_facet_valid(solid, facet, point);
    is_split_split_collapse_valid(solid, edge, other_edge, point);
    does_collapse_edge_create_topological_invalidities(solid, edge);
    does_split_collapse_edge_create_topological_invalidities(solid, edge, apex);
    does_split_collapse_facet_create_topological_invalidities(solid, facet);
  }
  EXPECT_TRUE(take_snapshot(solid) == before);
}

}  // namespace
}  // namespace talvo::test
