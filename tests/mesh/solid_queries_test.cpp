// Element queries on small pictured solids: local vertices, facets, geometry, adjacency records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::ElementsAre;

// Asks a solid of one or two tetrahedra for values that can be worked out by hand from the vertex
// lists and the facet table, where facet f is opposite local vertex f. Lookups by vertices return
// local indices, or nothing when a vertex or facet is not there. An adjacency record holds just
// the neighbour's index, and the neighbour's facet is found by matching vertices at the time of
// the query. Some tests therefore use the builder to create repeated vertices or records that no
// longer match before they ask.
TEST(SolidQueriesTest, FacetsFollowTheTableAndTheirNormalsPointInwards) {
  TetrahedralSolid<3> solid;
  test::build_single_tetrahedron(solid);
  EXPECT_THAT(solid.polyhedron_facet_vertices({0, 0}), ElementsAre(1u, 3u, 2u));
  EXPECT_THAT(solid.polyhedron_facet_vertices({0, 2}), ElementsAre(3u, 1u, 0u));
  EXPECT_THAT(solid.polyhedron_facets_vertices(0)[1], ElementsAre(0u, 2u, 3u));
  EXPECT_EQ(solid.polyhedron_facet_vertex({{0, 0}, 1}), 3u);
  // Edge 2 runs from the last corner back to the first: facet (1, 3, 2) gives (2, 1).
  EXPECT_THAT(solid.polyhedron_facet_edge_vertices({{0, 0}, 2}), ElementsAre(2u, 1u));
  for (local_index_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(static_cast<int>(f));
    const Vector<3> normal = solid.polyhedron_facet_normal({0, f}).value();
    // From the facet towards the vertex opposite to it, that is, into the tetrahedron; a positive
    // dot product means the normal points the same way.
    const Vector<3> to_opposite{solid.polyhedron_facet_barycenter({0, f}),
                                solid.point(solid.polyhedron_vertex({0, f}))};
    EXPECT_GT(normal.dot(to_opposite), 0.);
    EXPECT_NEAR(normal.length(), 1., 1e-12);
  }
  // Exact comparison works here because these coordinates are exactly representable in binary.
  EXPECT_EQ(solid.polyhedron_barycenter(0), (Point<3>{{0.25, 0.25, 0.25}}));
  EXPECT_EQ(solid.edge_barycenter({1, 2}), (Point<3>{{0.5, 0.5, 0}}));
  EXPECT_DOUBLE_EQ(solid.edge_length({1, 2}), std::sqrt(2.));
  EXPECT_EQ(solid.polyhedron_facets_on_border(0).size(), 4u);
  EXPECT_EQ(tetrahedron_volume_sign(solid.tetrahedron(0)), SIDE::positive);
  // Equal addresses mean that the triangle copies no points, so it can be used only while the
  // solid's points stay where they are.
  EXPECT_EQ(&solid.triangle({0, 3}).vertex(0), &solid.point(0)) << "references to mesh points";
}

TEST(SolidQueriesTest, DegenerateFacetHasNoNormal) {
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  // Vertices 0, 1 and 2 lie on the x axis. All four points are in the plane z = 0, so the volume
  // is zero as well, and creation accepts that.
  for (const double x : {0., 1., 2.}) {
    builder.create_point(Point<3>{{x, 0, 0}});
  }
  builder.create_point(Point<3>{{0, 1, 0}});
  builder.create_tetrahedron({0, 1, 2, 3});
  EXPECT_FALSE(solid.polyhedron_facet_normal({0, 3}).has_value());  // 0, 1, 2 aligned
  // Facet 2 is (3, 1, 0), a proper triangle: the answer depends on the facet's own area, not on
  // the volume of the tetrahedron.
  EXPECT_TRUE(solid.polyhedron_facet_normal({0, 2}).has_value());
}

TEST(SolidQueriesTest, LocalIndexLookupsAreEmptyForMissingVertices) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  EXPECT_EQ(solid.vertex_in_polyhedron(1, 4), 3);
  EXPECT_FALSE(solid.vertex_in_polyhedron(0, 4).has_value());
  // Local indices come back in the order asked: in {1,2,3,4}, vertex 4 is at 3 and vertex 2 at 1.
  EXPECT_THAT(solid.edge_vertices_in_polyhedron(1, {4, 2}).value(), ElementsAre(3, 1));
  EXPECT_FALSE(solid.edge_vertices_in_polyhedron(0, {0, 4}).has_value());
  // Vertex 0 is in the tetrahedron, but a vertex paired with itself is not an edge.
  EXPECT_FALSE(solid.edge_vertices_in_polyhedron(0, {0, 0}).has_value());
  // The vertices may come in any order; {1,2,3} is the facet opposite vertex 4, at local index 3.
  EXPECT_EQ(solid.facet_in_polyhedron(1, std::vector<index_t>{3, 1, 2}), 3);
  EXPECT_FALSE(solid.facet_in_polyhedron(1, std::vector<index_t>{0, 1, 2}).has_value());
}

TEST(SolidQueriesTest, FacetMatchingCountsRepeatedVertices) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  builder.set_polyhedron_vertex({1, 3}, 1);  // {1,2,3,4} -> {1,2,3,1}
  // Facets 0 = (2,1,3) and 3 = (1,2,3) both have the set {1,2,3}: the first is found.
  EXPECT_EQ(solid.facet_in_polyhedron(1, std::vector<index_t>{3, 2, 1}), 0);
  // Facet 2 is now (1, 2, 1), the one facet with vertex 1 twice and vertex 2 once.
  EXPECT_EQ(solid.facet_in_polyhedron(1, std::vector<index_t>{1, 2, 1}), 2);
  EXPECT_FALSE(solid.facet_in_polyhedron(1, std::vector<index_t>{1, 1, 1}).has_value());
  // Both 2 and 3 occur in facet 0, but 2 occurs there once; a test of mere membership would
  // wrongly accept it.
  EXPECT_FALSE(solid.facet_in_polyhedron(1, std::vector<index_t>{2, 2, 3}).has_value());
}

TEST(SolidQueriesTest, AdjacentFacetIsResolvedWhenAsked) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  EXPECT_EQ(solid.polyhedron_adjacent({0, 0}), 1u);
  EXPECT_EQ(solid.polyhedron_adjacent_facet({0, 0}), (PolyhedronFacet{1, 3}));
  EXPECT_FALSE(solid.polyhedron_adjacent_facet({0, 1}).has_value());
  EXPECT_TRUE(solid.is_polyhedron_facet_on_border({0, 1}));
  EXPECT_THAT(solid.polyhedron_facets_on_border(0),
              ElementsAre(PolyhedronFacet{0, 1}, PolyhedronFacet{0, 2}, PolyhedronFacet{0, 3}));

  // A record set before the neighbour holds the facet: the neighbour is recorded, its facet is
  // found only once the vertices match.
  const index_t p = builder.create_point(Point<3>{{0.9, 0.9, 0.9}});
  // Facet 3 of tetrahedron 1 becomes (p, 2, 3), which no longer matches {1,2,3} on the other side,
  // although the record still names tetrahedron 1.
  builder.set_polyhedron_vertex({1, 0}, p);  // {1,2,3,4} -> {p,2,3,4}
  EXPECT_EQ(solid.polyhedron_adjacent({0, 0}), 1u);
  EXPECT_FALSE(solid.polyhedron_adjacent_facet({0, 0}).has_value());
  // Restoring the vertex is enough to make the facet resolve again; no adjacency record is written
  // in between.
  builder.set_polyhedron_vertex({1, 0}, 1);
  EXPECT_EQ(solid.polyhedron_adjacent_facet({0, 0}), (PolyhedronFacet{1, 3}));
}

TEST(SolidQueriesTest, FacetLookupFromAPolyhedronPrefersItsOwnFacet) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::vector<index_t> shared{2, 3, 1};
  // Both tetrahedra hold this facet, so the answer depends on the polyhedron given as the second
  // argument.
  EXPECT_EQ(solid.polyhedron_facet_from_vertices(shared, 0), (PolyhedronFacet{0, 0}));
  EXPECT_EQ(solid.polyhedron_facet_from_vertices(shared, 1), (PolyhedronFacet{1, 3}));
  // Tetrahedron 0 lacks 4: the walk around 1 finds the facet in tetrahedron 1.
  EXPECT_EQ(solid.polyhedron_facet_from_vertices(std::vector<index_t>{1, 2, 4}, 0),
            (PolyhedronFacet{1, 2}));
  EXPECT_THAT(solid.polyhedra_from_facet_vertices(shared),
              ElementsAre(PolyhedronFacet{1, 3}, PolyhedronFacet{0, 0}));
  // Two vertices do not make a facet of a tetrahedron, so the result is empty even though both
  // tetrahedra contain the edge 1-2.
  EXPECT_FALSE(solid.polyhedron_facet_from_vertices(std::vector<index_t>{1, 2}).has_value());
}

// Two tetrahedra around the edge 2-3 of {0,1,2,3} glued to {1,2,3,4} along {1,2,3}.
TEST(SolidQueriesTest, OppositeEdgeHelpers) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  // Removing 4 and 2 from {1,2,3,4} leaves 1 and 3, in the order the tetrahedron stores them.
  EXPECT_THAT(solid.opposite_edge_vertices(1, {4, 2}), ElementsAre(1u, 3u));
  EXPECT_THAT(solid.opposite_edge_vertices(0, {1, 2}), ElementsAre(0u, 3u));
  // These are the two facets that contain the opposite edge 1-3. They come in the order of the
  // vertices asked for: facet 3 is opposite vertex 4 and facet 1 is opposite vertex 2.
  EXPECT_THAT(solid.opposite_edge_incident_facets(1, {4, 2}),
              ElementsAre(PolyhedronFacet{1, 3}, PolyhedronFacet{1, 1}));
}

}  // namespace
}  // namespace talvo
