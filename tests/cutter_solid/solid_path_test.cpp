// Crossing records: their kinds, their vertex field, and when two crossings name the same place.
#include "talvo/cutter_solid/solid_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/mesh_fixtures.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"

namespace talvo {
namespace {

// Checks how the crossing records SolidPath and SolidPatch classify themselves and when two of
// them count as the same place, on small solids built by the test fixtures. A parameterised table
// covers the kind of a facet crossing for a range of positions; the remaining tests build records
// by hand and compare them, often in both directions. SolidPath comparisons take the solid,
// because one place can be recorded through different tetrahedra, while SolidPatch comparisons
// need only the two records.
struct KindCase {
  std::string name;
  POSITION position;
  bool is_vertex, is_facet_vertex, is_edge, is_facet;
};

class SolidPathKinds : public testing::TestWithParam<KindCase> {};

TEST_P(SolidPathKinds, PositionDecidesTheKind) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const KindCase& kind = GetParam();
  const SolidPath path{solid, {0, 0}, kind.position};
  EXPECT_EQ(path.is_vertex(), kind.is_vertex);
  EXPECT_EQ(path.is_facet_vertex(), kind.is_facet_vertex);
  EXPECT_EQ(path.is_edge(), kind.is_edge);
  EXPECT_EQ(path.is_facet(), kind.is_facet);
}

// Vertex positions answer yes to two questions, is_vertex and is_facet_vertex, while outside and
// parallel answer no to all four. The lambda turns each name into the test suffix, so names must
// stay unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Positions, SolidPathKinds,
    testing::Values(KindCase{"inside", POSITION::inside, false, false, false, true},
                    KindCase{"vertex0", POSITION::vertex0, true, true, false, false},
                    KindCase{"vertex2", POSITION::vertex2, true, true, false, false},
                    KindCase{"edge0", POSITION::edge0, false, false, true, false},
                    KindCase{"edge2", POSITION::edge2, false, false, true, false},
                    KindCase{"outside", POSITION::outside, false, false, false, false},
                    KindCase{"parallel", POSITION::parallel, false, false, false, false}),
    [](const auto& info) { return info.param.name; });

// A record built from a vertex id alone is a vertex although its position stays outside, so the
// position by itself does not decide is_vertex. With no facet set, it is not a facet vertex.
TEST(SolidPath, PlainVertexCrossing) {
  const SolidPath path{7};
  EXPECT_TRUE(path.is_vertex());
  EXPECT_FALSE(path.is_facet() || path.is_edge() || path.is_facet_vertex());
  EXPECT_EQ(path.position, POSITION::outside);
  EXPECT_EQ(path.facet, PolyhedronFacet{});
}

TEST(SolidPath, FacetCornerRecordsItsMeshVertexAndEdgeIndicesWrap) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const PolyhedronFacet facet{1, 0};
  const SolidPath corner{solid, facet, POSITION::vertex1};
  // The position gives a local corner, here 1, but the field holds the mesh vertex id found
  // through the facet.
  EXPECT_EQ(corner.vertex, solid.polyhedron_facet_vertex({facet, 1}));
  // One record carries a facet and the other only a vertex, so they can match only through the
  // vertex, whichever side asks.
  EXPECT_TRUE(corner.are_same_paths(solid, SolidPath{corner.vertex}));
  EXPECT_TRUE(SolidPath{corner.vertex}.are_same_paths(solid, corner));

  const SolidPath edge{solid, facet, POSITION::edge2};
  // Edge e joins local vertices e and (e + 1) % 3, so edge 2 runs from 2 to 3 % 3 = 0.
  EXPECT_EQ(edge.get_edge_index(), 2);
  EXPECT_EQ(edge.get_edge_vertex_id(0), 2);
  EXPECT_EQ(edge.get_edge_vertex_id(1), 0);
}

TEST(SolidPath, PositionTablesRefuseIndicesOutOfRange) {
  const SolidPath path{0};
  EXPECT_EQ(path.get_vertex_position(2), POSITION::vertex2);
  EXPECT_EQ(path.get_edge_position(0), POSITION::edge0);
  EXPECT_THROW(path.get_vertex_position(3), std::out_of_range);
  EXPECT_THROW(path.get_edge_position(3), std::out_of_range);
  // A facet has three corners but an edge only two, so index 2, accepted for SolidPath above, is
  // refused here.
  EXPECT_THROW(SolidPatch{0}.get_vertex_position(2), std::out_of_range);
}

// Around the inner edge 0-1 of the octahedron, every tetrahedron holds the edge; the facets
// holding it are reached from different tetrahedra with the vertices in either order.
TEST(SolidPath, SamePlaceSeenFromDifferentTetrahedra) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  // Records the crossing of edge 0-1 through facet {0, 1, other_vertex} of the given tetrahedron,
  // which must hold that facet because the lookup result is dereferenced unchecked.
  const auto edge_crossing = [&solid](index_t polyhedron, index_t other_vertex) {
    const PolyhedronFacet facet =
        *solid.polyhedron_facet_from_vertices({0, 1, other_vertex}, polyhedron);
    const std::array<index_t, 3> vertices = {solid.polyhedron_facet_vertex({facet, 0}),
                                             solid.polyhedron_facet_vertex({facet, 1}),
                                             solid.polyhedron_facet_vertex({facet, 2})};
    for (local_index_t e = 0; e < 3; ++e) {
      const index_t a = vertices[e];
      const index_t b = vertices[(e + 1) % 3];
      if ((a == 0 && b == 1) || (a == 1 && b == 0)) {
        return SolidPath{solid, facet, SolidPath::EDGE_POSITION[e]};
      }
    }
    // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
    // recorded and a placeholder crossing is returned.
    ADD_FAILURE() << "facet without edge 0-1";
    return SolidPath{NO_ID};
  };
  // The facets {0, 1, 3} and {0, 1, 5} share nothing but edge 0-1, so a match has to come from the
  // edge's vertices, not from the facets.
  const SolidPath from_first = edge_crossing(0, 3);
  const SolidPath from_third = edge_crossing(2, 5);
  EXPECT_TRUE(from_first.are_same_paths(solid, from_third));
  EXPECT_TRUE(from_third.are_same_paths(solid, from_first));

  // The shared facet {0, 1, 3} of tetrahedra 0 and 1, seen from each side.
  const PolyhedronFacet mine = *solid.polyhedron_facet_from_vertices({0, 1, 3}, 0);
  const PolyhedronFacet theirs = *solid.polyhedron_adjacent_facet(mine);
  const SolidPath facet_here{solid, mine, POSITION::inside};
  const SolidPath facet_there{solid, theirs, POSITION::inside};
  EXPECT_TRUE(facet_here.are_same_paths(solid, facet_there));
  EXPECT_TRUE(facet_there.are_same_paths(solid, facet_here));

  // Different kinds never match, and a facet crossing is no vertex.
  EXPECT_FALSE(facet_here.are_same_paths(solid, from_first));
  // Vertex 0 is an end of the crossed edge, yet touching is not enough to be the same place.
  EXPECT_FALSE(from_first.are_same_paths(solid, SolidPath{0}));
  EXPECT_FALSE(facet_here.are_same_paths(solid, SolidPath{0}));
  EXPECT_FALSE(SolidPath{0}.are_same_paths(solid, SolidPath{1}));
}

TEST(SolidPath, BorderFacetsAreOnlyTheSameAsThemselves) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const SolidPath border{solid, {0, 1}, POSITION::inside};
  const SolidPath other_border{solid, {0, 2}, POSITION::inside};
  // A border facet has no adjacent facet to match through, which leaves identity as the only way
  // to be equal.
  ASSERT_TRUE(solid.is_polyhedron_facet_on_border({0, 1}));
  EXPECT_TRUE(border.are_same_paths(solid, border));
  EXPECT_FALSE(other_border.are_same_paths(solid, border));
}

TEST(SolidPatch, KindsAndSamePlace) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  // The edge store must be enabled before the lookup below and before a SolidPatch is built at an
  // edge vertex.
  solid.enable_edges();
  const index_t edge = *solid.edges().edge_from_vertices({1, 3});
  const SolidPatch at_second{solid, edge, POSITION::vertex1};
  EXPECT_TRUE(at_second.is_edge_vertex());
  // This is the local index within the edge, whereas the vertex field holds the mesh id: local 1
  // of edge {1, 3} is vertex 3.
  EXPECT_EQ(at_second.get_vertex_index(), 1u);
  EXPECT_EQ(at_second.vertex, 3u);
  EXPECT_TRUE(at_second.are_same_paths(SolidPatch{3}));

  const SolidPatch inside{solid, edge, POSITION::inside};
  EXPECT_TRUE(inside.is_edge());
  EXPECT_FALSE(inside.is_vertex());
  EXPECT_EQ(inside.get_vertex_index(), NO_ID);
  EXPECT_TRUE(inside.are_same_paths(SolidPatch{solid, edge, POSITION::inside}));
  EXPECT_FALSE(inside.are_same_paths(at_second));
}

TEST(SolidPatch, EdgeVertexNeedsTheEdgeStore) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  // The edge store is deliberately left disabled, so resolving vertex0 to a mesh vertex throws
  // from the constructor.
  EXPECT_THAT(
      [&solid] { SolidPatch(solid, 0, POSITION::vertex0); },
      testing::ThrowsMessage<TalvoCommonCutterSolidException>(testing::HasSubstr(
          "[SolidPatch::SolidPatch] The edge store of the solid is not enabled")));
  // Positions that name no edge vertex read nothing.
  EXPECT_TRUE(SolidPatch(solid, 0, POSITION::inside).is_edge());
}

}  // namespace
}  // namespace talvo
