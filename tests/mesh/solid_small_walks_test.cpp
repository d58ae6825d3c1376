// The orders the walks promise, on small pictured solids (see support/mesh_fixtures.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::ElementsAre;

TEST(SmallWalkTest, InnerEdgeMakesOneFullTurnFromTheFirstPolyhedron) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  test::expect_consistent(solid);
  // From 0 = {0,1,2,3}: the other vertices are 2 (local 2) and 3 (local 3); the facet opposite
  // local 2 is {0,1,3}, shared with {0,1,3,4}, and so on around the square.
  EXPECT_THAT(solid.polyhedra_around_edge({0, 1}, 0), ElementsAre(0u, 1u, 2u, 3u));
  EXPECT_THAT(solid.polyhedra_around_edge({1, 0}, 2), ElementsAre(2u, 3u, 0u, 1u));
  EXPECT_FALSE(solid.is_edge_on_border({0, 1}));
  EXPECT_TRUE(solid.is_edge_on_border({0, 2}));
  EXPECT_TRUE(solid.is_vertex_on_border(0));
}

TEST(SmallWalkTest, BorderEdgeWalksOneWayToTheBorderThenTheOtherWayFromTheFirst) {
  TetrahedralSolid<3> solid;
  test::build_open_fan(solid);
  test::expect_consistent(solid);
  EXPECT_THAT(solid.polyhedra_around_edge({0, 1}, 0), ElementsAre(0u, 1u, 2u));
  // From the middle one: first across the facet opposite vertex 3 (towards 2), then back from 1
  // across the facet opposite vertex 4 (towards 0).
  EXPECT_THAT(solid.polyhedra_around_edge({0, 1}, 1), ElementsAre(1u, 2u, 0u));
  EXPECT_THAT(solid.polyhedra_around_edge({0, 1}, 2), ElementsAre(2u, 1u, 0u));
  EXPECT_TRUE(solid.is_edge_on_border({0, 1}));
  EXPECT_TRUE(solid.is_edge_on_border({1, 0}, 1));
}

TEST(SmallWalkTest, AroundVertexIsBreadthFirstFromTheAssociationInLocalFacetOrder) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  // Vertex 0 is associated with the last tetrahedron created, {0,1,5,2}. Its facets holding 0:
  // facet 1 is the border, facet 2 = {0,1,2} leads to 0, facet 3 = {0,1,5} to 2; then 0 leads
  // to 1 across {0,1,3}.
  EXPECT_EQ(solid.polyhedron_around_vertex(0), (PolyhedronVertex{3, 0}));
  EXPECT_THAT(solid.polyhedra_around_vertex(0),
              ElementsAre(PolyhedronVertex{3, 0}, PolyhedronVertex{0, 0}, PolyhedronVertex{2, 0},
                          PolyhedronVertex{1, 0}));
  EXPECT_THAT(solid.polyhedra_around_vertex(PolyhedronVertex{1, 1}),
              ElementsAre(PolyhedronVertex{1, 1}, PolyhedronVertex{2, 1}, PolyhedronVertex{0, 1},
                          PolyhedronVertex{3, 1}));
  // Other vertices in order of first appearance over that walk, each polyhedron in local order.
  EXPECT_THAT(solid.vertices_around_vertex(0), ElementsAre(1u, 5u, 2u, 3u, 4u));
}

TEST(SmallWalkTest, IsolatedVertexHasNoNeighbourhood) {
  TetrahedralSolid<3> solid;
  test::build_single_tetrahedron(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t lonely = builder.create_point(Point<3>{{5, 5, 5}});
  EXPECT_TRUE(solid.is_vertex_isolated(lonely));
  EXPECT_FALSE(solid.polyhedron_around_vertex(lonely).has_value());
  EXPECT_TRUE(solid.polyhedra_around_vertex(lonely).empty());
  EXPECT_TRUE(solid.vertices_around_vertex(lonely).empty());
  EXPECT_TRUE(solid.polyhedra_around_edge({lonely, 0}).empty());
  EXPECT_TRUE(solid.polyhedra_around_edge({0, lonely}).empty());
  EXPECT_FALSE(solid.is_vertex_on_border(lonely));
  EXPECT_FALSE(solid.is_edge_on_border({0, lonely}));
  EXPECT_FALSE(solid.polyhedron_facet_from_vertices({0, 1, lonely}).has_value());
  EXPECT_FALSE(solid.polyhedron_facet_edge_from_vertices({0, lonely}).has_value());
  EXPECT_TRUE(solid.polyhedra_from_facet_vertices({0, 1, lonely}).empty());
}

TEST(SmallWalkTest, DegenerateEdgeMeansAVertexHeldTwice) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  EXPECT_FALSE(solid.polyhedron_around_edge({1, 1}).has_value());
  EXPECT_FALSE(solid.edges().edge_from_vertices({1, 1}).has_value());
  // {1,2,3,4} -> {1,2,3,1}: what a collapse leaves in a tetrahedron holding both ends.
  builder.set_polyhedron_vertex({1, 3}, 1);
  EXPECT_EQ(solid.polyhedron_around_edge({1, 1}), 1u);
  EXPECT_THAT(solid.edge_vertices_in_polyhedron(1, {1, 1}).value(), ElementsAre(0, 3));
  const std::optional<index_t> degenerate = solid.edges().edge_from_vertices({1, 1});
  ASSERT_TRUE(degenerate.has_value());
  EXPECT_THAT(solid.edges().edge_vertices(*degenerate), ElementsAre(1u, 1u));
}

TEST(SmallWalkTest, FacetEdgeLookupFollowsTheQueryOrder) {
  TetrahedralSolid<3> solid;
  test::build_single_tetrahedron(solid);
  for (index_t a = 0; a < 4; ++a) {
    for (index_t b = 0; b < 4; ++b) {
      if (a == b) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << a << " -> " << b);
      const std::optional<PolyhedronFacetEdge> edge =
          solid.polyhedron_facet_edge_from_vertices({a, b});
      ASSERT_TRUE(edge.has_value());
      EXPECT_THAT(solid.polyhedron_facet_edge_vertices(*edge), ElementsAre(a, b));
      // The facet holds both and is opposite neither.
      EXPECT_NE(edge->polyhedron_facet.facet_id, a);
      EXPECT_NE(edge->polyhedron_facet.facet_id, b);
    }
  }
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

struct FixtureCase {
  const char* name;
  void (*build)(TetrahedralSolid<3>&);
  index_t nb_vertices;
  index_t nb_polyhedra;
  index_t nb_facets;
  index_t nb_edges;
  index_t nb_border_facets;
};

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

// The shared fixtures are what their pictures say: counts, stores and consistency.
TEST_P(FixtureTest, MatchesItsPicture) {
  const FixtureCase& c = GetParam();
  TetrahedralSolid<3> solid;
  c.build(solid);
  solid.enable_facets();
  solid.enable_edges();
  EXPECT_EQ(solid.nb_vertices(), c.nb_vertices);
  EXPECT_EQ(solid.nb_polyhedra(), c.nb_polyhedra);
  EXPECT_EQ(solid.facets().nb_facets(), c.nb_facets);
  EXPECT_EQ(solid.edges().nb_edges(), c.nb_edges);
  index_t border = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    border += static_cast<index_t>(solid.polyhedron_facets_on_border(t).size());
  }
  EXPECT_EQ(border, c.nb_border_facets);
  test::expect_consistent(solid);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureTest,
    testing::Values(FixtureCase{"single_tetrahedron", test::build_single_tetrahedron, 4, 1, 4, 6,
                                4},
                    FixtureCase{"two_tetrahedra", test::build_two_tetrahedra, 5, 2, 7, 9, 6},
                    FixtureCase{"three_around_edge", test::build_three_around_edge, 5, 3, 9, 10, 6},
                    FixtureCase{"four_around_edge", test::build_four_around_edge, 6, 4, 12, 13, 8},
                    FixtureCase{"open_fan", test::build_open_fan, 6, 3, 10, 12, 8},
                    FixtureCase{"cube_five", test::build_cube_five, 8, 5, 16, 18, 12}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvo
