// Split-collapse faults found by the stress harness, each on the smallest solid that shows it:
// - a split-split-collapse of two edges sharing a vertex keeps one piece of every tetrahedron
//   holding both edges, which the prediction used to drop (and replace by a piece that is never
//   created when the facet of the three vertices is inside the solid);
// - a split-collapse of a border edge into an apex inside its open ring can glue the apex's own
//   tetrahedra so that an edge vertex is pinched between two wedges, which the sphere test of the
//   kept halves alone accepted;
// - the same edge given twice is no split-split-collapse.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using test::SolidWithBuilder;

using Corners = std::array<std::array<double, 3>, 4>;

Corners sorted_corners(const Tetrahedron& tetrahedron) {
  Corners corners;
  for (local_index_t i = 0; i < 4; ++i) {
    corners[i] = tetrahedron.vertex(i).values();
  }
  std::sort(corners.begin(), corners.end());
  return corners;
}

std::vector<Corners> predicted(const TetrahedraAfter& after) {
  std::vector<Corners> all;
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    all.push_back(sorted_corners(entry.tetrahedron));
  }
  std::sort(all.begin(), all.end());
  return all;
}

// The active tetrahedra by their corners.
std::vector<Corners> active_geometry(const TetrahedralSolidModifier& modifier) {
  std::vector<Corners> all;
  for (const index_t t : test::active_tetrahedra(modifier)) {
    all.push_back(sorted_corners(modifier.solid().tetrahedron(t)));
  }
  std::sort(all.begin(), all.end());
  return all;
}

PolyhedronFacetEdge facet_edge(const TetrahedralSolid<3>& solid, index_t a, index_t b) {
  return solid.polyhedron_facet_edge_from_vertices({a, b}).value();
}

struct SharedVertexCase {
  const char* name;
  std::unique_ptr<SolidWithBuilder> (*mesh)();
  std::array<index_t, 2> edge0;
  std::array<index_t, 2> edge1;
};

class SplitSplitCollapseSharedVertex : public ::testing::TestWithParam<SharedVertexCase> {};

//      3                     two_tetrahedra: (0, 1, 2, 3) and (1, 2, 3, 4) across the inner
//      |     4               facet {1, 2, 3}. Splitting 1-2 and 1-3 at the centre of that facet
//      0 ---- 2              and merging the two new vertices leaves, of each tetrahedron, the
//     /                      piece with 1 moved to the point: (0, X, 2, 3) and (X, 2, 3, 4).
//    1                       lone_tetrahedron: the facet {0, 1, 2} is on the border, one piece.
TEST_P(SplitSplitCollapseSharedVertex, PredictionIsWhatTheOperationCreates) {
  const SharedVertexCase& c = GetParam();
  auto mesh = c.mesh();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const PolyhedronFacetEdge edge0 = facet_edge(solid, c.edge0[0], c.edge0[1]);
  const PolyhedronFacetEdge edge1 = facet_edge(solid, c.edge1[0], c.edge1[1]);
  const index_t third = c.edge1[0] == c.edge0[0] || c.edge1[0] == c.edge0[1] ? c.edge1[1]
                                                                             : c.edge1[0];
  const Point<3> point =
      (solid.point(c.edge0[0]) + solid.point(c.edge0[1]) + solid.point(third)) / 3.0;
  const std::vector<Corners> expected =
      predicted(tetrahedra_after_split_split_collapse(solid, edge0, edge1, point));
  EXPECT_TRUE(is_split_split_collapse_valid(solid, edge0, edge1, point));
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  modifier.split_split_collapse(edge0, edge1, point);

  EXPECT_EQ(active_geometry(modifier), expected);
  test::expect_active_consistent(modifier);
}

INSTANTIATE_TEST_SUITE_P(
    Solids, SplitSplitCollapseSharedVertex,
    ::testing::Values(SharedVertexCase{"inner_facet", test::two_tetrahedra, {1, 2}, {1, 3}},
                      SharedVertexCase{"border_facet", test::lone_tetrahedron, {0, 1}, {0, 2}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(SplitSplitCollapseValidity, TheSameEdgeTwiceIsRefused) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const Point<3> point{{0.3, 0.3, 0.3}};
  EXPECT_FALSE(is_split_split_collapse_valid(solid, facet_edge(solid, 1, 2),
                                             facet_edge(solid, 2, 1), point));
}

//              3 (60 deg)
//     4 (120) /  \              the open fan of three tetrahedra around the border edge 0-1
//          \ / 0,1 \            (0 below, 1 above the ring plane): (0, 1, 2, 3), (0, 1, 3, 4),
//   5 ------+------- 2          (0, 1, 4, 5), and (0, 4, 5, 6) glued to (0, 1, 4, 5) across
//    \                          {0, 4, 5}, with 6 beyond that facet. Collapsing the apex 4 onto a
//     6 (below, outside)        point of 0-1 removes the two tetrahedra of 4 around the edge; the
//                               fourth tetrahedron then meets the half of (0, 1, 2, 3) that keeps 0
//                               along the edge 0-X only: 0 is pinched between two wedges.
std::unique_ptr<SolidWithBuilder> fan_with_apex_wing() {
  const double s = std::sqrt(3.0) / 2;
  return test::make_solid({{0, 0, -1},
                           {0, 0, 1},
                           {1, 0, 0},
                           {0.5, s, 0},
                           {-0.5, s, 0},
                           {-1, 0, 0},
                           {-1.2, 1.2, -1.5}},
                          {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 4, 5, 6}});
}

TEST(SplitCollapseEdgeValidity, ApexInsideAnOpenRingMustNotPinchAnEdgeVertex) {
  auto mesh = fan_with_apex_wing();
  const TetrahedralSolid<3>& solid = mesh->solid;
  test::expect_consistent(solid);
  const PolyhedronFacetEdge edge = facet_edge(solid, 0, 1);
  ASSERT_TRUE(solid.is_edge_on_border({0, 1}));

  // The kept halves alone bound a sphere: only the apex's side shows the pinch.
  EXPECT_FALSE(internal::split_collapse_edge_breaks_sphere(solid, edge, 4));
  EXPECT_FALSE(internal::split_collapse_edge_keeps_closed_surface(solid, edge, 4));
  EXPECT_FALSE(is_split_collapse_edge_valid(solid, edge, 4));
  EXPECT_FALSE(is_split_collapse_edge_valid(solid, edge, 4, Point<3>{{0, 0, 0}}));
  // What the refusal prevents: done anyway, the walk around 0 no longer reaches every
  // tetrahedron holding it.
  {
    auto pinched = fan_with_apex_wing();
    TetrahedralSolidModifier modifier{pinched->solid, pinched->builder};
    modifier.split_collapse_edge(facet_edge(pinched->solid, 0, 1), 4);
    std::size_t nb_holding_0 = 0;
    for (const index_t t : test::active_tetrahedra(modifier)) {
      nb_holding_0 += pinched->solid.vertex_in_polyhedron(t, 0) ? 1 : 0;
    }
    EXPECT_LT(pinched->solid.polyhedra_around_vertex(0).size(), nb_holding_0);
  }

  // The same operation without the wing only shrinks the fan: it stays valid and sound.
  auto plain = test::make_solid(
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0},
       {-0.5, std::sqrt(3.0) / 2, 0}, {-1, 0, 0}},
      {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}});
  const PolyhedronFacetEdge plain_edge = facet_edge(plain->solid, 0, 1);
  EXPECT_TRUE(internal::split_collapse_edge_keeps_closed_surface(plain->solid, plain_edge, 4));
  ASSERT_TRUE(is_split_collapse_edge_valid(plain->solid, plain_edge, 4));
  // Across the border gap of the ring nothing is created: the prediction is the two halves of
  // (0, 1, 2, 3), which is all that is left.
  std::vector<Corners> fan;
  for (const Tetrahedron& tetrahedron :
       tetrahedra_after_split_collapse_edge(plain->solid, plain_edge, 4).tetrahedra) {
    fan.push_back(sorted_corners(tetrahedron));
  }
  std::sort(fan.begin(), fan.end());
  TetrahedralSolidModifier modifier{plain->solid, plain->builder};
  modifier.split_collapse_edge(plain_edge, 4);
  EXPECT_EQ(active_geometry(modifier), fan);
  test::expect_active_consistent(modifier);
}

}  // namespace
}  // namespace talvo
