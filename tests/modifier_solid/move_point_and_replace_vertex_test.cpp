// Moving a vertex (coordinates and re-interpolated attributes) and replacing one vertex by
// another (the builder's record and the edge and facet replacements it brings).
#include <array>
#include <memory>
#include <random>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/basic/uuid.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_test_support.h"

namespace talvo {
namespace {

using ::testing::SizeIs;

// Each call draws a fresh uuid, so two attributes with the same name "value" can live side by side
// on one solid. The two flags in the properties decide what a move or a replacement does to the
// value: the tests below use {false, true} for values that are interpolated and {true, false} for
// values that are only assigned.
std::shared_ptr<VariableAttribute<double>> vertex_attribute(const TetrahedralSolid<3>& solid,
                                                            AttributeProperties properties) {
  const uuid id;
  AttributeManager& manager = solid.vertex_attribute_manager();
  manager.create_attribute<double>(id, "value", 0.0, properties);
  return manager.find_attribute<double>(id);
}

TEST(MovePoint, IsolatedVertexOnlyMoves) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  auto value = vertex_attribute(solid, AttributeProperties{false, true});
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // The solid has vertices 0 to 4, so this is vertex 5, and no tetrahedron holds it. It must exist
  // before a value can be set for it.
  const index_t isolated = mesh->builder.create_point(Point<3>{{5, 5, 5}});
  value->set_value(isolated, 7.0);

  // The target lies inside tetrahedron 0 (0.2 + 0.2 + 0.2 = 0.6 < 1), whose vertices still carry
  // 0.0. The value must stay 7.0 all the same, because interpolation only looks at tetrahedra
  // around the moved vertex and here there are none.
  modifier.move_point(isolated, Point<3>{{0.2, 0.2, 0.2}});

  EXPECT_EQ(solid.point(isolated), (Point<3>{{0.2, 0.2, 0.2}}));
  EXPECT_EQ(value->value(isolated), 7.0);
}

// edge_star_in_bipyramid(5): vertex 0 at (0, 0, -1) lies inside the solid. The target lies on
// the facet (0, r_0, b) that two tetrahedra around 0 share, at distance 0 of both: the first one
// of the walk around 0 gives the weights, the moved vertex taking part with its old value.
TEST(MovePoint, AttributesComeFromTheFirstTetrahedronHoldingTheTarget) {
  auto mesh = test::edge_star_in_bipyramid(5);
  const TetrahedralSolid<3>& solid = mesh->solid;
  auto value = vertex_attribute(solid, AttributeProperties{false, true});
  auto label = vertex_attribute(solid, AttributeProperties{true, false});
  std::mt19937 rng{41};
  std::uniform_real_distribution<double> draw{-1, 1};
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    value->set_value(v, draw(rng));
    // Vertex 0 gets 10.0, which it must still hold after the move, since this attribute is
    // assignable but not interpolable.
    label->set_value(v, v + 10.0);
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const index_t moved = 0;
  // The mean of the three corners puts the target in the middle of the shared facet, away from its
  // edges, so no third tetrahedron can claim it.
  const Point<3> target =
      (solid.point(0) + solid.point(2) + solid.point(solid.nb_vertices() - 2)) / 3.0;
  index_t expected_tetrahedron = NO_ID;
  // The expected tetrahedron, weights and value are all worked out before the move. Afterwards
  // vertex 0 has new coordinates and a new value, and both enter this computation.
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(moved)) {
    if (point_tetrahedron_position(target, solid.tetrahedron(entry.polyhedron_id)) !=
        POSITION::outside) {
      expected_tetrahedron = entry.polyhedron_id;
      break;
    }
  }
  ASSERT_NE(expected_tetrahedron, NO_ID);
  const std::array<double, 4> weights =
      safe_tetrahedron_barycentric_coordinates(target, solid.tetrahedron(expected_tetrahedron));
  double expected = 0;
  const auto corners = solid.polyhedron_vertices(expected_tetrahedron);
  for (std::size_t k = 0; k < 4; ++k) {
    expected += weights[k] * value->value(corners[k]);
  }

  modifier.move_point(moved, target);

  EXPECT_EQ(solid.point(moved), target);
  EXPECT_NEAR(value->value(moved), expected, 1e-12);
  EXPECT_EQ(label->value(moved), 10.0);
}

// A linear field is reproduced exactly wherever the target lies inside the vertex's star; the
// moves the validity check allows keep the mesh valid.
TEST(MovePoint, LinearFieldFollowsTheVertexOnARealMesh) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  auto value = vertex_attribute(solid, AttributeProperties{false, true});
  const auto field = [](const Point<3>& p) { return p.value(0) + 2 * p.value(1) - 3 * p.value(2); };
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    value->set_value(v, field(solid.point(v)));
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  std::mt19937 rng{42};
  int nb_moves = 0;
  for (const index_t vertex : test::interior_vertices(solid)) {
    const auto around = solid.polyhedra_around_vertex(vertex);
    const index_t t = around[rng() % around.size()].polyhedron_id;
    // Halfway to the centroid, the target has weight 1/2 + 1/8 = 5/8 on the vertex and 1/8 on each
    // other corner. It is therefore inside t, where interpolating a linear field is exact up to
    // rounding.
    const Point<3> target =
        (solid.point(vertex) + test::centroid(solid, solid.polyhedron_vertices(t))) / 2.0;
    // The check runs on the mesh as the earlier moves left it. Each move leaves the vertex with
    // the field's value at its new place, so later moves of its neighbours still interpolate a
    // linear field.
    if (!is_move_point_valid(solid, vertex, target)) {
      continue;
    }
    modifier.move_point(vertex, target);
    EXPECT_EQ(solid.point(vertex), target);
    EXPECT_NEAR(value->value(vertex), field(target), 1e-9);
    if (++nb_moves == 40) {
      break;
    }
  }
  // Rejected targets are skipped silently, so without this count the test could pass having moved
  // few vertices or none.
  EXPECT_EQ(nb_moves, 40);
  test::expect_active_consistent(modifier);
}

// two_tetrahedra with vertex 4 replaced by a new vertex 5: the three edges and three facets
// through 4 are renamed, recorded as replaced and inherit their assignable attributes.
TEST(ReplaceVertex, RenamedEdgesAndFacetsAreRecordedWithTheirAttributes) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  // Edges and facets have to be enabled before their attribute managers are used, and the labels
  // set before the replacement, so that there is something to inherit.
  solid.enable_edges();
  solid.enable_facets();
  const auto label = [](AttributeManager& manager, index_t nb_elements) {
    const uuid id;
    manager.create_attribute<double>(id, "label", 0.0, AttributeProperties{true, false});
    auto attribute = manager.find_attribute<double>(id);
    // Each element gets a value of its own, such as 3.5 for element 3, so a label inherited from
    // the wrong edge or facet shows up.
    for (index_t i = 0; i < nb_elements; ++i) attribute->set_value(i, i + 0.5);
    return attribute;
  };
  auto edge_label = label(solid.edges().edge_attribute_manager(), solid.edges().nb_edges());
  auto facet_label = label(solid.facets().facet_attribute_manager(), solid.facets().nb_facets());
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const index_t replacement = mesh->builder.create_point(Point<3>{{1.2, 1.2, 1.2}});

  const ReplaceVertexInfo info = modifier.replace_vertex(4, replacement);

  // The replacement takes the slot that 4 held and the other corners keep their order, so the
  // tetrahedron's orientation does not depend on a renumbering.
  EXPECT_EQ(test::vertices_of(solid, 1), (std::array<index_t, 4>{1, 2, 3, replacement}));
  ASSERT_THAT(info.edges, SizeIs(3));
  for (const auto& [old_edge, new_edge] : info.edges) {
    // The old edge is not renamed in place: its id still gives its old vertices, next to a new
    // edge with its own id.
    const auto& old_vertices = solid.edges().edge_vertices(old_edge);
    const auto& new_vertices = solid.edges().edge_vertices(new_edge);
    // Vertices 4 and 5 have higher ids than the kept ends 1, 2 and 3 and are expected in second
    // place, which leaves the kept end at index 0 in both edges.
    EXPECT_EQ(old_vertices[1], 4);
    EXPECT_EQ(new_vertices[1], replacement);
    EXPECT_EQ(old_vertices[0], new_vertices[0]);
    EXPECT_THAT(modifier.updated_edge(old_edge), ::testing::ElementsAre(new_edge));
    EXPECT_EQ(edge_label->value(new_edge), old_edge + 0.5);
  }
  ASSERT_THAT(info.facets, SizeIs(3));
  for (const auto& [old_facet, new_facet] : info.facets) {
    auto old_vertices = solid.facets().facet_vertices(old_facet);
    // Facets are compared as sets of vertices, because the new one may list them in another order:
    // {2, 3, 4} becomes {2, 3, 5} before both sides are sorted.
    std::replace(old_vertices.begin(), old_vertices.end(), index_t{4}, replacement);
    std::sort(old_vertices.begin(), old_vertices.end());
    auto new_vertices = solid.facets().facet_vertices(new_facet);
    std::sort(new_vertices.begin(), new_vertices.end());
    EXPECT_EQ(old_vertices, new_vertices);
    EXPECT_THAT(modifier.updated_facet(old_facet), ::testing::ElementsAre(new_facet));
    EXPECT_EQ(facet_label->value(new_facet), old_facet + 0.5);
    // The renamed facet belongs to no tetrahedron any more; its successor does.
    EXPECT_FALSE(modifier.is_facet_active(old_facet));
    EXPECT_TRUE(modifier.is_facet_active(new_facet));
  }
  // Tetrahedron 1 was the only one around vertex 4. The replacement leaves the vertex in the
  // solid, merely held by nothing.
  EXPECT_TRUE(solid.is_vertex_isolated(4));
  test::expect_consistent_before_and_after_clean(modifier);
}

}  // namespace
}  // namespace talvo
