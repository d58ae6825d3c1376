// The constraint modifier: its reduced records (checked against the solid modifier's own records
// on a twin mesh), what each operation makes forbidden, the filtering of forbidden entries when a
// vertex disappears, the re-insertion of an immuable vertex, and its life cycle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "constraint_test_support.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/tshape.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using test::ConstrainedSolid;
using test::Constraints;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

// A flat tetrahedron motivating an operation; the operations only look at whether one is given.
const std::optional<SolidEdgeTShape> SOME_EDGE_TSHAPE = SolidEdgeTShape{0, 0, 1};
const std::optional<PolyhedronVertex> SOME_FACET_TSHAPE = PolyhedronVertex{0, 0};

// Keeps the order of the mappings, so a comparison with ElementsAreArray also checks the order in
// which the constraint modifier lists its tetrahedra, not just their set.
template <typename Mappings>
std::vector<index_t> new_elements(const Mappings& mappings) {
  std::vector<index_t> elements;
  for (const auto& mapping : mappings) elements.push_back(mapping.new_element);
  return elements;
}

// Asks the solid, not the modifier, so the vertex must be given by its present index: an index
// that an operation has replaced is not followed to its successor here.
bool holds(const TetrahedralSolid<3>& solid, index_t tetrahedron, index_t vertex) {
  return solid.vertex_in_polyhedron(tetrahedron, vertex).has_value();
}

// ---- Constraints and life cycle ----

TEST(ConstraintModifierConstraints, AddConstraintsMergesEverySetAndKeepsTheStricterRule) {
  ConstrainedSolid star{test::edge_star(4)};
  Constraints other;
  // The stricter rule comes in with the argument while the target holds planar, so the merge has
  // to change the target's own rule to fixed.
  other.border_constraint = BorderConstraint::fixed;
  other.immuable_vertices.add(2);
  other.immuable_edges.add({0, 1});
  other.forbidden_edges.add({2, 4});
  other.forbidden_facets.add({{2, 3, 4}});
  Constraints& constraints = star.constraints();
  constraints.border_constraint = BorderConstraint::planar;
  // An entry the target holds before the merge. It must survive next to the incoming facet {2, 3,
  // 4}, which shares the two vertices 3 and 4 with it.
  constraints.forbidden_facets.add({{3, 4, 5}});

  constraints.add_constraints(other);

  const TetrahedralSolidModifier& modifier = *star.modifier;
  EXPECT_EQ(constraints.border_constraint, BorderConstraint::fixed);
  EXPECT_TRUE(constraints.immuable_vertices.is_immuable(2, modifier));
  // The queries name the vertices in another order than the entries did: the edge added as {0, 1}
  // is asked for as {1, 0}, and the facet {2, 3, 4} as 4, 2, 3. The sets must not depend on the
  // order.
  EXPECT_TRUE(constraints.immuable_edges.is_immuable({1, 0}, modifier));
  EXPECT_TRUE(constraints.forbidden_edges.is_forbidden({4, 2}, modifier));
  EXPECT_TRUE(constraints.forbidden_facets.is_forbidden(std::array<index_t, 3>{4, 2, 3}, modifier));
  EXPECT_TRUE(constraints.forbidden_facets.is_forbidden(std::array<index_t, 3>{5, 4, 3}, modifier));
}

TEST(ConstraintModifierLifeCycle, MovesTransferTheStateAndMovedFromObjectsCanBeDestroyed) {
  auto mesh = test::edge_star(4);
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  Constraints constraints;
  constraints.forbidden_edges.add({2, 4});
  // Held by pointer so that the test chooses when the moved-from object is destroyed, which is
  // while its successor is still in use.
  auto first = std::make_unique<TetrahedralSolidConstraintModifier>(
      ModifiableObject<TetrahedralSolid<3>>{mesh->solid, modifier}, std::move(constraints));

  TetrahedralSolidConstraintModifier second{std::move(*first)};
  // Destroy the moved-from object before looking at the second one: a destructor that still
  // touched the transferred state would show in the checks that follow.
  first.reset();
  EXPECT_EQ(&second.modifiable_solid().modifier(), &modifier);
  EXPECT_TRUE(second.constraints().forbidden_edges.is_forbidden({2, 4}, modifier));

  TetrahedralSolidConstraintModifier third{
      ModifiableObject<TetrahedralSolid<3>>{mesh->solid, modifier}, Constraints{}};
  // Move assignment differs from move construction in that the target already has a state, here
  // empty constraints, which must give way to the forbidden edge 2-4.
  third = std::move(second);
  EXPECT_TRUE(third.constraints().forbidden_edges.is_forbidden({2, 4}, modifier));
  // Holding the right constraints is not enough, the object must still be able to modify the mesh.
  // The edge 0-1 has four tetrahedra around it and the split cuts each in two, hence 8.
  const ConstraintOperationInfo split = third.split_edge(
      mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value(), Point<3>{{0, 0, 0}});
  EXPECT_THAT(split.tetrahedra, SizeIs(8));
}

// ---- Splits: records only ----

TEST(ConstraintModifierSplits, SplitEdgeListsTheHalvesOfE0ThenThoseOfE1) {
  ConstrainedSolid star{test::edge_star(4)};
  // The twin is a second mesh from the same fixture. Applying the same operation to both makes new
  // indices come out alike, so the records can be compared index by index.
  auto twin = test::edge_star(4);
  TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
  const Point<3> middle{{0, 0, 0.25}};
  // The facet edge is looked up in star but used on the twin, which works only while both meshes
  // are identical. The twin therefore goes first, before star is modified.
  const SplitEdgeInfo expected = twin_modifier.split_edge(star.edge(0, 1), middle);

  const ConstraintOperationInfo split = star.constrained.split_edge(star.edge(0, 1), middle);

  EXPECT_EQ(split.vertex, expected.vertex);
  std::vector<index_t> halves = new_elements(expected.first_tetrahedra);
  // Append the second halves after all the first ones. Interleaving them tetrahedron by
  // tetrahedron would give the same set but fail the ordered comparison below.
  for (const index_t t : new_elements(expected.second_tetrahedra)) halves.push_back(t);
  EXPECT_THAT(split.tetrahedra, ElementsAreArray(halves));
  for (std::size_t i = 0; i < split.tetrahedra.size(); ++i) {
    EXPECT_TRUE(holds(star.solid(), split.tetrahedra[i], split.vertex));
    // With four tetrahedra around the edge, entries 0 to 3 are the halves that keep vertex 0, and
    // entries 4 to 7 those where the new vertex has taken its place.
    EXPECT_EQ(holds(star.solid(), split.tetrahedra[i], 0), i < 4);
  }
  test::expect_active_consistent(*star.modifier);
}

TEST(ConstraintModifierSplits, SplitFacetListsTheNewTetrahedraOnBothSides) {
  for (const bool inner : {true, false}) {
    SCOPED_TRACE(inner ? "inner facet" : "border facet");
    ConstrainedSolid pair{test::two_tetrahedra()};
    auto twin = test::two_tetrahedra();
    TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
    // Facet f of a tetrahedron lies opposite its vertex f. Facet 0 of tetrahedron 0 is thus {1, 2,
    // 3}, shared with the other tetrahedron, while facet 1 contains the apex 0 and lies on the
    // border.
    const PolyhedronFacet facet{0, static_cast<local_index_t>(inner ? 0 : 1)};
    const auto corners = pair.solid().polyhedron_facet_vertices(facet);
    const Point<3> centre = test::centroid(pair.solid(), corners);
    const SplitFacetInfo expected = twin_modifier.split_facet(facet, centre);

    const ConstraintOperationInfo split = pair.constrained.split_facet(facet, centre);

    EXPECT_EQ(split.vertex, expected.vertex);
    EXPECT_THAT(split.tetrahedra, ElementsAreArray(new_elements(expected.tetrahedra)));
    // Each tetrahedron on the facet is cut into three. The inner facet has one on either side, 2 *
    // 3 = 6; the border facet has a single one, 3.
    EXPECT_THAT(split.tetrahedra, SizeIs(inner ? 6 : 3));
    test::expect_active_consistent(*pair.modifier);
  }
}

// ---- Collapse: the kept position and the filtering of the vertex that moves ----

// octahedron_star, edge 0-1 between the interior vertex 0 and the corner 1. Forbidden entries
// naming the vertex that moves are dropped before the collapse; those naming the kept vertex
// follow it to the new vertex.
TEST(ConstraintModifierCollapse, KeepsTheTargetPositionAndFiltersTheVertexThatMoves) {
  struct Case {
    std::string name;
    // The direction only: both cases collapse the same facet edge, and this pair tells which end
    // moves and which end gives its position.
    ConstraintModifier::OrientedEdgeVertices oriented;
  };
  for (const Case& c : std::vector<Case>{{"interior vertex onto the corner", {0, 1}},
                                         {"corner onto the interior vertex", {1, 0}}}) {
    SCOPED_TRACE(c.name);
    const index_t from = c.oriented.from;
    const index_t to = c.oriented.to;
    Constraints constraints;
    // Each set gets one entry naming the moving vertex and one naming the kept vertex, with
    // different other corners. After the collapse both ends are the same vertex p, so only those
    // other corners tell which entry survived.
    constraints.forbidden_edges.add({from, 3});
    constraints.forbidden_edges.add({to, 4});
    constraints.forbidden_facets.add({{from, 5, 6}});
    constraints.forbidden_facets.add({{3, to, 5}});
    ConstrainedSolid star{test::octahedron_star(), std::move(constraints)};
    auto twin = test::octahedron_star();
    TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
    // Taken before the collapse. The solid modifier is given this position explicitly, whereas the
    // constraint modifier has to find it from the oriented pair.
    const Point<3> target = star.solid().point(to);
    const CollapseEdgeInfo expected = twin_modifier.collapse_edge(star.edge(0, 1), target);

    const ConstraintCollapseInfo collapse =
        star.constrained.collapse_edge(star.edge(0, 1), c.oriented);

    const index_t p = collapse.vertex;
    EXPECT_EQ(p, expected.vertex.new_element);
    // The old vertices are listed as 0 then 1 in both cases, so their order does not tell which of
    // them moved.
    EXPECT_THAT(collapse.old_vertices, ElementsAre(0, 1));
    EXPECT_THAT(collapse.tetrahedra, ElementsAreArray(expected.modified_tetrahedra));
    // Both vertices merge whatever the direction: the four tetrahedra at 0 off the edge follow.
    EXPECT_THAT(collapse.tetrahedra, SizeIs(4));
    EXPECT_EQ(star.solid().point(p), target);
    const TetrahedralSolidModifier& modifier = *star.modifier;
    const Constraints& after = star.constraints();
    // The moving vertex is replaced by p just as the kept one is. Had its entry not been dropped
    // beforehand, it would have followed to p and wrongly forbidden p-3.
    EXPECT_FALSE(after.forbidden_edges.is_forbidden({p, 3}, modifier));
    EXPECT_TRUE(after.forbidden_edges.is_forbidden({p, 4}, modifier));
    // The index from before the collapse still works in a query: the set resolves it through the
    // modifier, so {to, 4} and {p, 4} name the same edge.
    EXPECT_TRUE(after.forbidden_edges.is_forbidden({to, 4}, modifier));
    EXPECT_FALSE(after.forbidden_facets.is_forbidden(std::array<index_t, 3>{p, 5, 6}, modifier));
    EXPECT_TRUE(after.forbidden_facets.is_forbidden(std::array<index_t, 3>{p, 3, 5}, modifier));
    test::expect_active_consistent(modifier);
  }
}

TEST(ConstraintModifierCollapse, FilteringEveryEntryEmptiesTheSets) {
  Constraints constraints;
  constraints.forbidden_edges.add({0, 3});
  constraints.forbidden_facets.add({{0, 5, 6}});
  ConstrainedSolid star{test::octahedron_star(), std::move(constraints)};
  star.constrained.collapse_edge(star.edge(0, 1), {0, 1});
  // Vertex 0 is the one that moves and both entries name it. Checking for empty sets shows that
  // the entries are really erased, not merely kept without matching a query.
  EXPECT_TRUE(star.constraints().forbidden_edges.empty());
  EXPECT_TRUE(star.constraints().forbidden_facets.empty());
}

//   A = (0, 1, 2, 3)         vertex 0's star holds the edge 0-1 twice: A and B = (0, 1, 3, 4)
//   C = (0, 2, 3, 4)         both hold it but are not glued along (0, 1, 3); they are linked
//   B = (0, 1, 3, 4)         through C across (0, 2, 3) and (0, 3, 4). The walk around the edge
//                            from A sees A alone, so collapsing it leaves B holding the new
//                            vertex twice; with the edge store, that degenerate edge goes too.
TEST(ConstraintModifierCollapse, CollapsesTheDegenerateEdgeLeftByASecondFan) {
  auto mesh = test::points_only({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.8, 0.8}});
  const index_t a = test::add_tetrahedron(*mesh, {0, 1, 2, 3});
  const index_t c = test::add_tetrahedron(*mesh, {0, 2, 3, 4});
  const index_t b = test::add_tetrahedron(*mesh, {0, 1, 3, 4});
  // Only these two facets are glued. The facet (0, 1, 3) of A and of B stays without a neighbour
  // on either side, which is what stops the walk around the edge.
  test::glue(*mesh, a, c, {0, 2, 3});
  test::glue(*mesh, c, b, {0, 3, 4});
  mesh->solid.enable_edges();
  ConstrainedSolid pinched{std::move(mesh)};
  const TetrahedralSolid<3>& solid = pinched.solid();
  // The tetrahedron is passed along because both A and B hold the edge 0-1. The test needs the
  // facet edge that belongs to A.
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}, a).value();
  // The premise of the whole test: if the walk also reached B, a single collapse would remove both
  // tetrahedra and the degenerate edge would never arise.
  ASSERT_THAT(solid.polyhedra_around_edge(edge), ElementsAre(a));

  const ConstraintCollapseInfo collapse = pinched.constrained.collapse_edge(edge, {0, 1});

  EXPECT_THAT(collapse.old_vertices, ElementsAre(0, 1));
  EXPECT_FALSE(pinched.modifier->is_tetrahedron_active(b));
  // The first collapse removes A and turns B into (p, p, 3, 4), the second removes B. C loses no
  // tetrahedron's worth of corners, since it holds 0 but not 1, and so is the one left.
  EXPECT_THAT(test::active_tetrahedra(*pinched.modifier), ElementsAre(c));
  // The second collapse replaced the first one's vertex, at the same place.
  const std::optional<index_t> final_vertex = pinched.modifier->updated_vertex(collapse.vertex);
  ASSERT_TRUE(final_vertex.has_value());
  // The vertex in the returned record is therefore an intermediate one here. A caller that goes on
  // using it has to resolve it through updated_vertex first.
  EXPECT_NE(*final_vertex, collapse.vertex);
  EXPECT_EQ(solid.point(*final_vertex), solid.point(1));
  EXPECT_TRUE(holds(solid, c, *final_vertex));
  test::expect_active_consistent(*pinched.modifier);
}

// ---- Swaps and split-collapses: what a T-shape makes forbidden ----

TEST(ConstraintModifierSwapEdge, TShapeForbidsTheOldEdgeAndRefusesToRecreateIt) {
  for (const bool with_tshape : {false, true}) {
    SCOPED_TRACE(with_tshape ? "with T-shape" : "without T-shape");
    ConstrainedSolid star{test::edge_star(4)};
    auto twin = test::edge_star(4);
    TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
    // The ring around 0-1 is 2, 3, 4, 5. Fanning it from 2 gives the triangles (2, 3, 4) and (2,
    // 4, 5), so the swap replaces the edge 0-1 by the new edge 2-4.
    const SwapEdgeInfo expected = twin_modifier.swap_edge(star.edge(0, 1), 2);
    const std::optional<SolidEdgeTShape> tshape =
        with_tshape ? SOME_EDGE_TSHAPE : std::optional<SolidEdgeTShape>{};

    const std::vector<index_t> created = star.constrained.swap_edge(star.edge(0, 1), 2, tshape);

    EXPECT_THAT(created, ElementsAreArray(expected.new_tetrahedra));
    // Nothing is forbidden without a T-shape: an ordinary swap may be undone later, one made to
    // remove a flat tetrahedron may not.
    EXPECT_EQ(star.constraints().forbidden_edges.is_forbidden({0, 1}, *star.modifier), with_tshape);
    test::expect_active_consistent(*star.modifier);
    // The new edge 2-4 has the ring 0, 3, 1, 5: fanning it from 0 would bring 0-1 back.
    const PolyhedronFacetEdge new_edge = star.edge(2, 4);
    // The reverse swap has to be valid in itself. Only then does the answer of the next check
    // depend on the forbidden edge alone.
    ASSERT_TRUE(is_swap_edge_valid(star.solid(), new_edge, 0));
    EXPECT_EQ(is_swap_edge_allowed_by_constraints(star.modifiable(), new_edge, 0, std::nullopt,
                                                  star.constraints()),
              !with_tshape);
    // Fanning the same ring from 3 creates the edge 3-5 instead of 0-1. It stays allowed in both
    // runs, so the constraint bars one result of the swap and not the swap of 2-4 as such.
    EXPECT_TRUE(is_swap_edge_allowed_by_constraints(star.modifiable(), new_edge, 3, std::nullopt,
                                                    star.constraints()));
  }
}

// border_fan(3, pi): the border edge 0-1 with the open ring 2-3-4-5; the ring ends 2 and 5 span
// the two border facets through the edge, 3 and 4 inner facets.
TEST(ConstraintModifierSwapEdge, DoSwapEdgeListsTheBorderVerticesOfABorderEdge) {
  ConstrainedSolid fan{test::border_fan(3, 3.14159265358979323846)};
  auto twin = test::border_fan(3, 3.14159265358979323846);
  TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
  const SwapEdgeInfo expected = twin_modifier.swap_edge(fan.edge(0, 1), 3);

  // This variant returns the full record, where swap_edge returns just the new tetrahedra. The
  // fields below must equal the solid modifier's, with the border vertices as an addition.
  const ConstraintSwapEdgeInfo swap = fan.constrained.do_swap_edge(fan.edge(0, 1), 3, std::nullopt);

  EXPECT_THAT(swap.border_vertices, UnorderedElementsAre(2, 5));
  EXPECT_EQ(swap.removed_tetrahedra, expected.removed_tetrahedra);
  EXPECT_EQ(swap.new_tetrahedra, expected.new_tetrahedra);
  EXPECT_EQ(swap.facet_pairs, expected.facet_pairs);
  EXPECT_EQ(swap.new_facets, expected.new_facets);
  EXPECT_EQ(swap.removed_polyhedron_vertices, expected.removed_polyhedron_vertices);
  EXPECT_THAT(swap.edge_vertices, ElementsAre(0, 1));
  EXPECT_TRUE(fan.constraints().forbidden_edges.empty());
  test::expect_active_consistent(*fan.modifier);

  // The counterpart with a closed ring: no border facet passes through the edge, so the list of
  // border vertices must stay empty.
  ConstrainedSolid star{test::edge_star(4)};
  EXPECT_THAT(star.constrained.do_swap_edge(star.edge(0, 1), 2, std::nullopt).border_vertices,
              IsEmpty());
}

// two_tetrahedra: the inner facet {1, 2, 3} between the apexes 0 and 4.
TEST(ConstraintModifierSwapFacet, TShapeForbidsTheSwappedFacet) {
  for (const bool with_tshape : {false, true}) {
    SCOPED_TRACE(with_tshape ? "with T-shape" : "without T-shape");
    ConstrainedSolid pair{test::two_tetrahedra()};
    auto twin = test::two_tetrahedra();
    TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
    const SwapFacetInfo expected = twin_modifier.swap_facet({0, 0});

    const std::vector<std::array<index_t, 3>> created = pair.constrained.swap_facet(
        {0, 0}, with_tshape ? SOME_FACET_TSHAPE : std::optional<PolyhedronVertex>{});

    // The swap of a facet creates three tetrahedra around the new edge 0-4, recorded as one array.
    // The result is a list holding that single triple, hence ElementsAre with one argument.
    EXPECT_THAT(created, ElementsAre(expected.new_tetrahedra));
    EXPECT_EQ(pair.constraints().forbidden_facets.is_forbidden(std::array<index_t, 3>{3, 1, 2},
                                                               *pair.modifier),
              with_tshape);
    EXPECT_TRUE(pair.constraints().forbidden_edges.empty());
    test::expect_active_consistent(*pair.modifier);
  }
}

// One row per operation: the same step written for both modifiers, the mesh it runs on, and what
// to expect of the vertex and the constraints.
struct SplitCollapseCase {
  std::string name;
  // Applies the operation to the constraint modifier or, on the twin, to the solid modifier.
  std::function<ConstraintOperationInfo(ConstrainedSolid&, bool tshape)> constrained;
  std::function<SplitCollapseInfo(TetrahedralSolidModifier&)> plain;
  // A function and not a mesh, because every run modifies its mesh: each case needs fresh ones for
  // both T-shape settings and for the twin.
  std::function<std::unique_ptr<test::SolidWithBuilder>()> fixture;
  // The vertex the operation moves (its position is kept or set to `point`).
  index_t apex;
  // Empty when the apex keeps its position; the test then takes the expected position from the
  // apex itself.
  std::optional<Point<3>> point;
  // What a T-shape makes forbidden.
  std::function<bool(const Constraints&, const TetrahedralSolidModifier&)> forbidden;
};

// The split-collapses report the final vertex and the tetrahedra the collapse reshaped, and with
// a T-shape forbid the element they removed: the edge 0-1 of edge_star(4) split-collapsed into
// the ring vertex 2, the facet {1, 2, 3} of two_tetrahedra split-collapsed into its apex 0.
TEST(ConstraintModifierSplitCollapse, ReportTheFinalVertexAndForbidTheRemovedElement) {
  const Point<3> on_edge{{0, 0, 0.2}};
  const Point<3> on_facet{{0.4, 0.3, 0.3}};
  // Also requires the other set to be empty, so that an operation on an edge which forbade some
  // facet as well would fail the run with a T-shape.
  const auto edge_forbidden = [](const Constraints& c, const TetrahedralSolidModifier& m) {
    return c.forbidden_edges.is_forbidden({0, 1}, m) && c.forbidden_facets.empty();
  };
  const auto facet_forbidden = [](const Constraints& c, const TetrahedralSolidModifier& m) {
    return c.forbidden_facets.is_forbidden(std::array<index_t, 3>{1, 2, 3}, m) &&
           c.forbidden_edges.empty();
  };
  const auto edge_tshape = [](bool tshape) {
    return tshape ? SOME_EDGE_TSHAPE : std::optional<SolidEdgeTShape>{};
  };
  const auto facet_tshape = [](bool tshape) {
    return tshape ? SOME_FACET_TSHAPE : std::optional<PolyhedronVertex>{};
  };
  // The lambdas capture the points and helpers above by reference, so the cases must not outlive
  // this test body.
  const std::vector<SplitCollapseCase> cases{
      {"edge into the apex",
       [&](ConstrainedSolid& s, bool t) {
         return s.constrained.split_collapse_edge(s.edge(0, 1), 2, edge_tshape(t));
       },
       [](TetrahedralSolidModifier& m) {
         return m.split_collapse_edge(m.solid().polyhedron_facet_edge_from_vertices({0, 1}).value(),
                                      2);
       },
       [] { return test::edge_star(4); }, 2, std::nullopt, edge_forbidden},
      {"edge, apex moved onto it",
       [&](ConstrainedSolid& s, bool t) {
         return s.constrained.split_collapse_edge(s.edge(0, 1), 2, on_edge, edge_tshape(t));
       },
       [&](TetrahedralSolidModifier& m) {
         return m.split_collapse_edge(m.solid().polyhedron_facet_edge_from_vertices({0, 1}).value(),
                                      2, on_edge);
       },
       [] { return test::edge_star(4); }, 2, on_edge, edge_forbidden},
      {"facet into its apex",
       [&](ConstrainedSolid& s, bool t) {
         return s.constrained.split_collapse_facet({0, 0}, facet_tshape(t));
       },
       [](TetrahedralSolidModifier& m) {
         return m.split_collapse_facet({0, 0});
       },
       [] { return test::two_tetrahedra(); }, 0, std::nullopt, facet_forbidden},
      {"facet, apex moved onto it",
       [&](ConstrainedSolid& s, bool t) {
         return s.constrained.split_collapse_facet({0, 0}, on_facet, facet_tshape(t));
       },
       [&](TetrahedralSolidModifier& m) {
         return m.split_collapse_facet({0, 0}, on_facet);
       },
       [] { return test::two_tetrahedra(); }, 0, on_facet, facet_forbidden},
  };
  for (const SplitCollapseCase& c : cases) {
    for (const bool with_tshape : {false, true}) {
      SCOPED_TRACE(c.name + (with_tshape ? ", with T-shape" : ", without T-shape"));
      ConstrainedSolid mesh{c.fixture()};
      auto twin = c.fixture();
      TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
      // Read before the operation, while the apex index still names a vertex in its starting
      // place.
      const Point<3> final_position = c.point.value_or(mesh.solid().point(c.apex));
      const SplitCollapseInfo expected = c.plain(twin_modifier);

      const ConstraintOperationInfo result = c.constrained(mesh, with_tshape);

      EXPECT_EQ(result.vertex, expected.vertex);
      EXPECT_EQ(result.tetrahedra, expected.modified_tetrahedra);
      EXPECT_EQ(mesh.solid().point(result.vertex), final_position);
      // The caller knows the apex by its old index, so that index must lead to the reported
      // vertex, even in the cases where the position does not change.
      EXPECT_EQ(mesh.modifier->updated_vertex(c.apex), result.vertex);
      EXPECT_EQ(c.forbidden(mesh.constraints(), *mesh.modifier), with_tshape);
      test::expect_active_consistent(*mesh.modifier);
    }
  }
}

// The first tetrahedron of cube_1e3 (index order) with two opposite edges whose split at the
// middle of their midpoints, followed by the collapse of the two new vertices, is valid.
struct SplitSplitCollapseSite {
  PolyhedronFacetEdge first;
  PolyhedronFacetEdge second;
  // Vertex indices are kept next to the facet edges because the operation reshapes the tetrahedra
  // that the facet edges refer to. The constraints are queried afterwards by vertices.
  std::array<index_t, 2> first_vertices;
  std::array<index_t, 2> second_vertices;
  Point<3> point;
};

// Must run on the solid before any operation, since it goes through all tetrahedra by index
// without asking a modifier which are active.
std::optional<SplitSplitCollapseSite> find_split_split_collapse_site(
    const TetrahedralSolid<3>& solid) {
  // Each row lists the two ends of one edge, then those of the opposite edge. Four corners split
  // into two pairs in three ways, so these rows cover all six edges of a tetrahedron.
  constexpr std::array<std::array<local_index_t, 4>, 3> OPPOSITE_EDGES{
      {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}}};
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto vertices = solid.polyhedron_vertices(t);
    for (const auto& pair : OPPOSITE_EDGES) {
      const std::array<index_t, 2> first{{vertices[pair[0]], vertices[pair[1]]}};
      const std::array<index_t, 2> second{{vertices[pair[2]], vertices[pair[3]]}};
      // The middle of the two midpoints, ((a + b) / 2 + (c + d) / 2) / 2, equals the mean of the
      // four corners. The point is thus the same for the three pairs of a tetrahedron, and only
      // the edges being split differ.
      const Point<3> point = (solid.point(first[0]) + solid.point(first[1]) +
                              solid.point(second[0]) + solid.point(second[1])) /
                             4.0;
      // Naming t makes both facet edges belong to this same tetrahedron. The value is present
      // because the vertices were read from t itself.
      const PolyhedronFacetEdge first_edge =
          solid.polyhedron_facet_edge_from_vertices(first, t).value();
      const PolyhedronFacetEdge second_edge =
          solid.polyhedron_facet_edge_from_vertices(second, t).value();
      if (is_split_split_collapse_valid(solid, first_edge, second_edge, point)) {
        return SplitSplitCollapseSite{first_edge, second_edge, first, second, point};
      }
    }
  }
  return std::nullopt;
}

TEST(ConstraintModifierSplitSplitCollapse, ForbidsBothSplitEdges) {
  ConstrainedSolid cube{test::real_mesh("cube_1e3")};
  auto twin = test::real_mesh("cube_1e3");
  TetrahedralSolidModifier twin_modifier{twin->solid, twin->builder};
  // Searched on one mesh and used on both, so it has to be found before either is modified.
  const std::optional<SplitSplitCollapseSite> site = find_split_split_collapse_site(cube.solid());
  ASSERT_TRUE(site.has_value());
  const SplitCollapseInfo expected =
      twin_modifier.split_split_collapse(site->first, site->second, site->point);

  const ConstraintOperationInfo result =
      cube.constrained.split_split_collapse(site->first, site->second, site->point);

  EXPECT_EQ(result.vertex, expected.vertex);
  EXPECT_EQ(result.tetrahedra, expected.modified_tetrahedra);
  const Constraints& constraints = cube.constraints();
  const std::array<index_t, 2>& a = site->first_vertices;
  const std::array<index_t, 2>& b = site->second_vertices;
  // The operation takes no T-shape, unlike the swaps and the other split-collapses: it forbids
  // both split edges every time.
  EXPECT_TRUE(constraints.forbidden_edges.is_forbidden({a[1], a[0]}, *cube.modifier));
  EXPECT_TRUE(constraints.forbidden_edges.is_forbidden({b[1], b[0]}, *cube.modifier));
  // An edge joining one end of each split edge also belongs to the tetrahedron but was not split,
  // so it must stay allowed.
  EXPECT_FALSE(constraints.forbidden_edges.is_forbidden({a[0], b[0]}, *cube.modifier));
  test::expect_active_consistent(*cube.modifier);
}

// ---- Adjacency removals ----

TEST(ConstraintModifierRemoveDoubleAdjacency, ReturnsNothingAndForbidsTheEdge) {
  test::HandBuiltSolid built = test::double_adjacency();
  const index_t flat = built.tetrahedra[0];
  ConstrainedSolid mesh{std::move(built.mesh)};
  // The edge is taken from the first listed tetrahedron explicitly, because other tetrahedra may
  // hold the edge 0-1 too.
  const PolyhedronFacetEdge edge =
      mesh.solid().polyhedron_facet_edge_from_vertices({0, 1}, flat).value();

  const ConstraintRemovalInfo removal = mesh.constrained.remove_double_adjacency(edge);

  // No vertex is created and no tetrahedron reshaped, so the record is empty and the effect shows
  // only in the mesh and in the forbidden edge.
  EXPECT_FALSE(removal.vertex.has_value());
  EXPECT_THAT(removal.tetrahedra, IsEmpty());
  EXPECT_TRUE(mesh.constraints().forbidden_edges.is_forbidden({1, 0}, *mesh.modifier));
  EXPECT_THAT(test::active_tetrahedra(*mesh.modifier), SizeIs(4));
  test::expect_active_consistent(*mesh.modifier);
}

// triple_adjacency: vertex 5 inside the two flat tetrahedra.
TEST(ConstraintModifierRemoveTripleAdjacency, FiltersTheForbiddenEntriesOfARemovedVertex) {
  test::HandBuiltSolid built = test::triple_adjacency(true);
  const PolyhedronVertex vertex{built.tetrahedra[0], 0};
  Constraints constraints;
  constraints.forbidden_edges.add({5, 0});
  constraints.forbidden_facets.add({{5, 1, 2}});
  ConstrainedSolid mesh{std::move(built.mesh), std::move(constraints)};
  // The constraints above were written for vertex 5. If the fixture placed another vertex at this
  // corner, the filtering checks below would prove nothing, so stop here.
  ASSERT_EQ(mesh.solid().polyhedron_vertex(vertex), 5u);

  const ConstraintRemovalInfo removal = mesh.constrained.remove_triple_adjacency(vertex);

  EXPECT_FALSE(removal.vertex.has_value());
  EXPECT_THAT(removal.tetrahedra, IsEmpty());
  // An empty result means that the vertex is gone without a successor, unlike after a collapse,
  // where the old index leads to a new vertex. Entries naming 5 have nothing to follow and must be
  // erased.
  EXPECT_FALSE(mesh.modifier->updated_vertex(5).has_value());
  EXPECT_TRUE(mesh.constraints().forbidden_edges.empty());
  EXPECT_TRUE(mesh.constraints().forbidden_facets.empty());
  // When the vertex goes for good, the facet {0, 1, 2} is not forbidden. It becomes so only when
  // the vertex is put back, as the next test shows.
  EXPECT_FALSE(mesh.constraints().forbidden_facets.is_forbidden(std::array<index_t, 3>{0, 1, 2},
                                                                *mesh.modifier));
  EXPECT_THAT(test::active_tetrahedra(*mesh.modifier), SizeIs(2));
  test::expect_active_consistent(*mesh.modifier);
}

TEST(ConstraintModifierRemoveTripleAdjacency, PutsAnImmuableVertexBackWhereItWas) {
  struct Case {
    std::string name;
    bool with_bottom_cap;
    bool immuable;
    bool keep_vertex;
    // Putting the vertex back splits the facet {0, 1, 2}, and each cap on it gives three
    // tetrahedra: 6 between two caps, 3 when the facet is on the border.
    std::size_t nb_created;
  };
  const std::vector<Case> cases{
      {"immuable, facet between two caps", true, true, false, 6},
      {"immuable, border facet", false, true, false, 3},
      {"kept on request", true, false, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HandBuiltSolid built = test::triple_adjacency(c.with_bottom_cap);
    const PolyhedronVertex vertex{built.tetrahedra[1], 0};
    Constraints constraints;
    // The vertex can be kept for two separate reasons, its immuable mark or the caller's request.
    // The last case leaves the mark out so that the request is tested by itself.
    if (c.immuable) constraints.immuable_vertices.add(5);
    constraints.forbidden_edges.add({5, 3});
    ConstrainedSolid mesh{std::move(built.mesh), std::move(constraints)};
    const Point<3> position = mesh.solid().point(5);

    const ConstraintRemovalInfo removal =
        mesh.constrained.do_remove_triple_adjacency(vertex, c.keep_vertex);

    ASSERT_TRUE(removal.vertex.has_value());
    const index_t p = *removal.vertex;
    // The vertex is not left in place: it is removed and a new one inserted at the same point, so
    // its index changes and holders of 5 must resolve it through the modifier.
    EXPECT_NE(p, 5u);
    EXPECT_EQ(mesh.solid().point(p), position);
    EXPECT_EQ(mesh.modifier->updated_vertex(5), p);
    EXPECT_THAT(removal.tetrahedra, SizeIs(c.nb_created));
    for (const index_t t : removal.tetrahedra) {
      EXPECT_TRUE(mesh.modifier->is_tetrahedron_active(t));
      EXPECT_TRUE(holds(mesh.solid(), t, p));
    }
    const Constraints& after = mesh.constraints();
    // The mark follows the vertex to its new index, but keeping a vertex on request must not make
    // it immuable.
    EXPECT_EQ(after.immuable_vertices.is_immuable(p, *mesh.modifier), c.immuable);
    // Since the vertex has a successor this time, its entry is not filtered out: {5, 3} now
    // forbids the edge from p to 3.
    EXPECT_TRUE(after.forbidden_edges.is_forbidden({p, 3}, *mesh.modifier));
    EXPECT_TRUE(
        after.forbidden_facets.is_forbidden(std::array<index_t, 3>{2, 0, 1}, *mesh.modifier));
    test::expect_active_consistent(*mesh.modifier);
  }
}

}  // namespace
}  // namespace talvo
