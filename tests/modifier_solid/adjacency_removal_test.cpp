// Removal of double and triple adjacencies: the two tetrahedra go, the outer facets they
// separated are glued, vertices move their association, facet flags and the vertex record.
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/geometry/predicates.h"
#include "tetrahedra_after_test_support.h"

namespace talvo {
namespace {

using ::testing::ElementsAre;

// Hand-glued solids: the pairs below share several facets, which no facet matching builds.
class HandMadeSolid {
 public:
  explicit HandMadeSolid(const std::vector<std::array<double, 3>>& points) {
    for (const auto& point : points) {
      builder.create_point(Point<3>{point});
    }
  }

  // Creates the tetrahedron, swapping its last two vertices when it is negative.
  index_t positive(std::array<index_t, 4> v) {
    if (orientation_sign(solid.point(v[0]), solid.point(v[1]), solid.point(v[2]),
                         solid.point(v[3])) == SIDE::negative) {
      std::swap(v[2], v[3]);
    }
    return builder.create_tetrahedron(v);
  }

  // Glues the facets of `a` and `b` with these vertices, both ways.
  void glue(index_t a, index_t b, const std::array<index_t, 3>& facet) {
    builder.set_polyhedron_adjacent({a, solid.facet_in_polyhedron(a, facet).value()}, b);
    builder.set_polyhedron_adjacent({b, solid.facet_in_polyhedron(b, facet).value()}, a);
  }

  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

//            T = 4                  A flat quadrilateral e0 = 0, u = 2, e1 = 1, w = 3 at z = 0
//          /   \                    carries two flat tetrahedra t1, t2 on its four corners, glued
//   e0 = 0 - u,w - e1 = 1           through both facets around the diagonal e0-e1. Across the
//          \   /                    facets opposite e0 lie (e1, u, w, T) above t1 and
//            B = 5                  (e1, u, w, B) below t2; across those opposite e1 the same
//                                   with e0. Removing the pair leaves the four outer tetrahedra,
//                                   glued across the quad's other diagonal u-w.
struct DoubleAdjacency {
  DoubleAdjacency() : mesh({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}) {
    above0 = mesh.positive({1, 2, 3, 4});
    above1 = mesh.positive({0, 2, 3, 4});
    below0 = mesh.positive({1, 2, 3, 5});
    below1 = mesh.positive({0, 2, 3, 5});
    // Created last: every quad corner is associated with the pair, as after the edit that made it.
    t1 = mesh.builder.create_tetrahedron({0, 1, 2, 3});
    t2 = mesh.builder.create_tetrahedron({0, 1, 3, 2});
    mesh.glue(above0, above1, {2, 3, 4});
    mesh.glue(below0, below1, {2, 3, 5});
    mesh.glue(t1, above0, {1, 2, 3});
    mesh.glue(t1, above1, {0, 2, 3});
    mesh.glue(t2, below0, {1, 2, 3});
    mesh.glue(t2, below1, {0, 2, 3});
    mesh.glue(t1, t2, {0, 1, 2});
    mesh.glue(t1, t2, {0, 1, 3});
  }

  HandMadeSolid mesh;
  index_t above0, above1, below0, below1, t1, t2;
};

TEST(RemoveDoubleAdjacency, OuterNeighboursAreGluedPairwise) {
  for (const bool facets : {false, true}) {
    SCOPED_TRACE(facets ? "facets enabled" : "no stores");
    DoubleAdjacency fixture;
    const TetrahedralSolid<3>& solid = fixture.mesh.solid;
    if (facets) {
      solid.enable_facets();
    }
    TetrahedralSolidModifier modifier{solid, fixture.mesh.builder};
    const PolyhedronFacetEdge edge =
        solid.polyhedron_facet_edge_from_vertices({0, 1}, fixture.t1).value();

    EXPECT_THAT(modifier.remove_double_adjacency(edge), ElementsAre(fixture.t1, fixture.t2));

    EXPECT_FALSE(modifier.is_tetrahedron_active(fixture.t1));
    EXPECT_FALSE(modifier.is_tetrahedron_active(fixture.t2));
    const std::array<index_t, 3> opposite_e0{1, 2, 3};
    const std::array<index_t, 3> opposite_e1{0, 2, 3};
    EXPECT_EQ(solid.polyhedron_adjacent(
                  {fixture.above0, solid.facet_in_polyhedron(fixture.above0, opposite_e0).value()}),
              fixture.below0);
    EXPECT_EQ(solid.polyhedron_adjacent(
                  {fixture.below0, solid.facet_in_polyhedron(fixture.below0, opposite_e0).value()}),
              fixture.above0);
    EXPECT_EQ(solid.polyhedron_adjacent(
                  {fixture.above1, solid.facet_in_polyhedron(fixture.above1, opposite_e1).value()}),
              fixture.below1);
    if (facets) {
      for (const index_t u : {2, 3}) {
        const std::array<index_t, 3> around_edge{0, 1, u};
        EXPECT_FALSE(
            modifier.is_facet_active(solid.facets().facet_from_vertices(around_edge).value()));
      }
      test::expect_facet_flags_follow_active_tetrahedra(modifier);
    }
    test::expect_consistent_before_and_after_clean(modifier);
  }
}

TEST(RemoveDoubleAdjacency, EdgeWithoutDoubleAdjacencyThrowsBeforeAnyChange) {
  auto mesh = test::edge_star(4);
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const test::SolidSnapshot before = test::take_snapshot(solid);
  for (const std::array<index_t, 2> pair : {std::array<index_t, 2>{0, 1}, {0, 2}, {2, 3}}) {
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices(pair).value();
    test::expect_modifier_failure(
        [&] { modifier.remove_double_adjacency(edge); },
        "[DoRemoveDoubleAdjacency::build_tetrahedra_info] Given edge does not bear double "
        "adjacency",
        ExceptionType::data, solid.edge_barycenter(pair));
  }
  EXPECT_TRUE(test::take_snapshot(solid) == before);
  EXPECT_TRUE(modifier.is_tetrahedron_active(0));
}

//            T = 4                  The vertex v = 3 lies inside the triangle a = 0, b = 1, c = 2
//            |                      (z = 0), enclosed by two flat tetrahedra on (v, a, b, c) glued
//      b - - v - - a                through the three facets around v. Above the triangle lies
//            |                      (a, b, c, T), below it (a, b, c, B).
//            B = 5
struct TripleAdjacency {
  explicit TripleAdjacency(bool with_outer)
      : mesh({{1, 0, 0}, {-0.5, 0.8, 0}, {-0.5, -0.8, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, -1}}) {
    if (with_outer) {
      above = mesh.positive({0, 1, 2, 4});
      below = mesh.positive({0, 1, 2, 5});
    }
    t1 = mesh.builder.create_tetrahedron({3, 0, 1, 2});
    t2 = mesh.builder.create_tetrahedron({3, 0, 2, 1});
    for (const auto& through_v : {std::array<index_t, 3>{3, 0, 1}, {3, 1, 2}, {3, 0, 2}}) {
      mesh.glue(t1, t2, through_v);
    }
    if (with_outer) {
      mesh.glue(t1, above, {0, 1, 2});
      mesh.glue(t2, below, {0, 1, 2});
    }
  }

  HandMadeSolid mesh;
  index_t above{NO_ID}, below{NO_ID}, t1, t2;
};

TEST(RemoveTripleAdjacency, FacetsOppositeTheVertexAreGluedAndTheVertexRemoved) {
  for (const bool facets : {false, true}) {
    SCOPED_TRACE(facets ? "facets enabled" : "no stores");
    TripleAdjacency fixture{true};
    const TetrahedralSolid<3>& solid = fixture.mesh.solid;
    if (facets) {
      solid.enable_facets();
    }
    TetrahedralSolidModifier modifier{solid, fixture.mesh.builder};
    const index_t nb_vertices = solid.nb_vertices();

    EXPECT_THAT(modifier.remove_triple_adjacency({fixture.t1, 0}),
                ElementsAre(fixture.t1, fixture.t2));

    const std::array<index_t, 3> triangle{0, 1, 2};
    EXPECT_EQ(solid.polyhedron_adjacent(
                  {fixture.above, solid.facet_in_polyhedron(fixture.above, triangle).value()}),
              fixture.below);
    EXPECT_EQ(solid.polyhedron_adjacent(
                  {fixture.below, solid.facet_in_polyhedron(fixture.below, triangle).value()}),
              fixture.above);
    EXPECT_TRUE(solid.is_vertex_isolated(3));
    EXPECT_EQ(modifier.updated_vertex(3), std::nullopt);
    if (facets) {
      test::expect_facet_flags_follow_active_tetrahedra(modifier);
    }
    test::expect_consistent_before_and_after_clean(modifier);
    EXPECT_EQ(solid.nb_vertices(), nb_vertices - 1);
  }
}

// Without outer tetrahedra nothing is left: every vertex of the pair becomes isolated and the
// facet opposite the vertex, which no tetrahedron has any more, reads inactive.
TEST(RemoveTripleAdjacency, LonePairLeavesNothing) {
  TripleAdjacency fixture{false};
  const TetrahedralSolid<3>& solid = fixture.mesh.solid;
  solid.enable_facets();
  TetrahedralSolidModifier modifier{solid, fixture.mesh.builder};

  modifier.remove_triple_adjacency({fixture.t2, 0});

  for (const index_t v : {0, 1, 2, 3}) {
    EXPECT_TRUE(solid.is_vertex_isolated(v));
  }
  test::expect_facet_flags_follow_active_tetrahedra(modifier);
  modifier.clean();
  EXPECT_EQ(solid.nb_polyhedra(), 0);
}

// The vertex must be enclosed by exactly two tetrahedra on the same four vertices: vertex 0 of
// edge_star(4) has four, vertex 1 of two_tetrahedra two that only share a facet.
TEST(RemoveTripleAdjacency, VertexWithoutTripleAdjacencyThrowsBeforeAnyChange) {
  const auto check = [](test::SolidWithBuilder& mesh, const PolyhedronVertex& vertex) {
    const TetrahedralSolid<3>& solid = mesh.solid;
    TetrahedralSolidModifier modifier{solid, mesh.builder};
    const test::SolidSnapshot before = test::take_snapshot(solid);
    test::expect_modifier_failure(
        [&] { modifier.remove_triple_adjacency(vertex); },
        "[DoRemoveTripleAdjacency::build_tetrahedra_info] Given edge does not bear triple "
        "adjacency",
        ExceptionType::data, solid.point(solid.polyhedron_vertex(vertex)));
    EXPECT_TRUE(test::take_snapshot(solid) == before);
    EXPECT_TRUE(modifier.updated_vertex(solid.polyhedron_vertex(vertex)).has_value());
  };
  auto star = test::edge_star(4);
  check(*star, {0, star->solid.vertex_in_polyhedron(0, 0).value()});
  auto two = test::two_tetrahedra();
  check(*two, {0, two->solid.vertex_in_polyhedron(0, 1).value()});
}

}  // namespace
}  // namespace talvo
