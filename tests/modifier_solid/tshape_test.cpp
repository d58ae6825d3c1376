#include "talvo/modifier_solid/tshape.h"

#include <gtest/gtest.h>

#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

//        3 (0, 0, 1)
//        |
//        0 ------ 2        tetrahedron 0 = (0, 1, 2, 3) above the triangle 0-1-2 (its facet 3)
//       /    . 4           and tetrahedron 1 = (0, 2, 1, 4) below it, with 4 = (0.2, 0.2, -h)
//      1                   just under the triangle: for a small h, tetrahedron 1 is a T-shape
std::unique_ptr<SolidWithBuilder> facet_over_flat_tetrahedron(double h) {
  return make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.2, -h}},
                    {{0, 1, 2, 3}, {0, 2, 1, 4}});
}

TEST(FacetTShapeTest, ApexWithinToleranceOfTheFacetFromEitherSide) {
  const auto flat = facet_over_flat_tetrahedron(1e-7);
  // From the side of the well-shaped tetrahedron: its own apex is far, the one across is not.
  EXPECT_EQ(facet_tshape_apex(flat->solid, {0, 3}), (PolyhedronVertex{1, 3}));
  // From the flat tetrahedron's side: its own apex.
  EXPECT_EQ(facet_tshape_apex(flat->solid, {1, 3}), (PolyhedronVertex{1, 3}));

  const auto thick = facet_over_flat_tetrahedron(1e-5);
  EXPECT_FALSE(facet_tshape_apex(thick->solid, {0, 3}));
  EXPECT_FALSE(facet_tshape_apex(thick->solid, {1, 3}));
}

TEST(FacetTShapeTest, BorderFacetOfAWellShapedTetrahedron) {
  const auto mesh = lone_tetrahedron();
  for (local_index_t f = 0; f < 4; ++f) {
    EXPECT_FALSE(facet_tshape_apex(mesh->solid, {0, f}));
  }
}

//   0 (0, 0, 0) ------- 1 (1, 0, 0)    edge 0-1, with vertex 2 = (0.5, d, 0) beside it and
//          2 .                          3 = (0.3, 0.3, 1) above: for a small d, the tetrahedron
//                                       (0, 1, 2, 3) is an edge T-shape with apex 2
std::unique_ptr<SolidWithBuilder> vertex_beside_edge(double d) {
  return make_solid({{0, 0, 0}, {1, 0, 0}, {0.5, d, 0}, {0.3, 0.3, 1}}, {{0, 1, 2, 3}});
}

TEST(EdgeTShapeTest, VertexWithinToleranceOfTheEdge) {
  const auto flat = vertex_beside_edge(1e-7);
  const PolyhedronFacetEdge edge = flat->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const std::optional<SolidEdgeTShape> tshape = edge_tshape_apex(flat->solid, edge);
  ASSERT_TRUE(tshape);
  EXPECT_EQ(tshape->polyhedron, 0u);
  EXPECT_EQ(tshape->apex, 2);
  EXPECT_EQ(tshape->opposite, 3);
  // The edge 2-3 does not run along any vertex: no T-shape there.
  EXPECT_FALSE(edge_tshape_apex(
      flat->solid, flat->solid.polyhedron_facet_edge_from_vertices({2, 3}).value()));

  const auto thick = vertex_beside_edge(1e-5);
  EXPECT_FALSE(edge_tshape_apex(
      thick->solid, thick->solid.polyhedron_facet_edge_from_vertices({0, 1}).value()));
}

TEST(EdgeTShapeTest, BothOtherVerticesOnTheEdgeIsNoTShape) {
  // 2 and 3 both lie on the segment 0-1: no vertex is off the edge to serve as the opposite.
  const auto mesh =
      make_solid({{0, 0, 0}, {1, 0, 0}, {0.25, 0, 0}, {0.75, 0, 0}}, {{0, 1, 2, 3}});
  EXPECT_FALSE(edge_tshape_apex(mesh->solid,
                                mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value()));
}

TEST(EdgeTShapeTest, WellShapedMeshHasNone) {
  const auto mesh = real_mesh("cube_1e3");
  for (const PolyhedronFacetEdge& edge : all_edges(mesh->solid)) {
    EXPECT_FALSE(edge_tshape_apex(mesh->solid, edge));
  }
  for (index_t t = 0; t < mesh->solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      EXPECT_FALSE(facet_tshape_apex(mesh->solid, {t, f}));
    }
  }
}

}  // namespace
}  // namespace talvo::test
